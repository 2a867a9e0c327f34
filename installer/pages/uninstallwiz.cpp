// The uninstall wizard's pages.
#include "installer/pages/uninstallwiz.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>

#include "framework/translation.h"
#include "installer/pages/uninstall.h"
#include "installer/pages/wizardhost.h"
#include "installer/program/programbase.h"
#include "installer/wizard.h"

siWizPage* siUninstallPage::CreateWizPage() { return new siUninstallWizPage(this); }

siWizPage* siUninstallFeedbackPage::CreateWizPage() { return new siUninstallFeedbackWizPage(this); }

void siUninstallWizPage::CreateControls() {
    // Reset on every build, so a newly built page runs the uninstall once again.
    done = false;
    InstallerProgramBase* program = GetInstallerProgram();
    auto* title = new wxStaticText(
        this, wxID_ANY,
        wxString::Format(Translate(wxT("Uninstalling %s...")), program->GetProductTitle()));
    // Both lines span the page whatever they show, so paths are shortened to the page's width.
    labelText = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 wxST_NO_AUTORESIZE);
    statusText = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxST_NO_AUTORESIZE);
    // Starts with a range of 0; PerformUninstallation sets the real range before the first step.
    gauge = new wxGauge(this, wxID_ANY, 0, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL);

    const wxSizerFlags flags = wxSizerFlags(0).Expand().Border(wxALL);
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(title, flags);
    // The two stretch spacers keep the step texts midway between the title and the gauge.
    box->AddStretchSpacer(1);
    box->Add(labelText, flags);
    box->Add(statusText, flags);
    box->AddStretchSpacer(1);
    box->Add(gauge, flags);
    GetPageSizer()->Add(box, wxSizerFlags(1).Expand());
}

void siUninstallWizPage::OnPageShown() {
    wxButton* back = nullptr;
    wxButton* next = nullptr;
    wxButton* cancel = nullptr;
    GetWizardButtons(&back, &next, &cancel);
    // Disabled so the user cannot start the run a second time; the queued event below does the
    // pressing instead.
    if (next) next->Disable();
    HideWizardButton(cancel);
    HideWizardButton(back);
    // Without a Next button no click is queued, so the uninstall is never started from here.
    if (!next) return;
    // The wizard takes this for a click on Next once the event loop runs: the move to the next
    // page then runs the uninstall while this page is on the screen.
    wxCommandEvent click(wxEVT_BUTTON, wxID_FORWARD);
    click.SetEventObject(next);
    AddPendingEvent(click);
}

bool siUninstallWizPage::OnNextPressed() {
    // A repeated Next skips the run and only returns true.
    if (!done) {
        PerformUninstallation();
        // done is set before the result is checked, so a vetoed move never runs the steps again.
        done = true;
        // What could not be removed is said in the error boxes; the feedback page, which thanks
        // for a removal, doesn't follow, and the wizard ends.
        if (GetInstallerProgram()->LeftSomething()) {
            if (auto* wizard = dynamic_cast<siWizard*>(GetParent())) wizard->EndAfterFailure();
            return false;
        }
    }
    return true;
}

void siUninstallWizPage::PerformUninstallation() {
    // The wizard is marked as working for the whole run and unmarked when the scope ends.
    WorkingScope working(dynamic_cast<siWizard*>(GetParent()));
    InstallerProgramBase* program = GetInstallerProgram();
    // The step count is read before the run mode is switched to uninstall.
    const int count = program->GetNumberOfSteps();
    InstallerProgramBase::SetRunMode(kRunModeUninstall);
    // A count of 0 or less gives the bar a nominal range of 10.
    const int range = count > 0 ? count : 10;
    gauge->SetRange(range);
    labelText->SetLabel(Translate(wxT("Uninstalling:")));

    int calls = 0;
    int result;
    // Runs at least once; a failed step does not stop the loop, and only a result other than done
    // or failed ends it.
    do {
        result = program->ExecuteNextStep();
        statusText->SetLabel(
            program->GetCurrentStepDescription(enginehost::FitToWindow(statusText)));
        ++calls;
        // The last call (the one that finishes) is counted too; the bar never goes past full.
        gauge->SetValue(std::min(calls, range));
        // Lets the labels and gauge repaint and pending events run between steps.
        YieldToInterface();
    } while (result == kStepDone || result == kStepFailed);
    // With a count of 0 the bar would stop wherever the calls left it within the nominal 10, so it
    // is filled here.
    if (count == 0) gauge->SetValue(range);
}

void siUninstallFeedbackWizPage::CreateControls() {
    InstallerProgramBase* program = GetInstallerProgram();
    auto* text = new wxStaticText(
        this, wxID_ANY,
        wxString::Format(Translate(wxT("Would you like to visit the feedback page for %s and tell "
                                       "us why you have removed the software?\n\nYour input is "
                                       "very much appreciated and helps us build a better "
                                       "product.")),
                         program->GetProductTitle()),
        wxDefaultPosition, wxSize(80 * GetCharWidth(), -1), 0);
    wizardhost::FitTextHeight(text);
    feedbackBox =
        new wxCheckBox(this, wxID_ANY, Translate(wxT("Yes, take me to the feedback page")));

    auto* box = new wxBoxSizer(wxVERTICAL);
    // The text takes the page's spare height, which pushes the box to the bottom.
    box->Add(text, wxSizerFlags(1));
    box->Add(feedbackBox, wxSizerFlags(0).Expand().Border(wxALL));
    GetPageSizer()->Add(box, wxSizerFlags(1).Expand());
}

void siUninstallFeedbackWizPage::OnPageShown() {
    wxButton* back = nullptr;
    wxButton* next = nullptr;
    wxButton* cancel = nullptr;
    GetWizardButtons(&back, &next, &cancel);
    if (next) {
        // Next comes here disabled by the uninstall page, and OnWizardPageChanged has already set
        // the standard "Next >" label, so both the enabling and "Finish" override them.
        next->Enable();
        next->SetLabel(Translate(wxT("Finish")));
    }
    HideWizardButton(cancel);
    HideWizardButton(back);
}

bool siUninstallFeedbackWizPage::OnNextPressed() {
    // The browser opens only when the box is ticked; either way the wizard moves on.
    if (feedbackBox->IsChecked()) {
        InstallerProgramBase* program = GetInstallerProgram();
        wizardhost::OpenUrlInBrowser(wizardhost::BuildFeedbackUrl(
            program->GetProductString(kProductFullName) + wxT(" ") + program->GetDisplayVersion()));
    }
    return true;
}
