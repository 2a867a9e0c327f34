// The finish page's window.
#include "installer/pages/finishedwiz.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "framework/translation.h"
#include "installer/pages/finished.h"
#include "installer/pages/wizardhost.h"
#include "installer/program/programbase.h"
#include "installer/program/steprunprogram.h"

// Each call makes a fresh finish-page window tied to this descriptor.
siWizPage* siInstallationFinishedPage::CreateWizPage() {
    return new siInstallationFinishedWizPage(this);
}

void siInstallationFinishedWizPage::CreateControls() {
    InstallerProgramBase* program = GetInstallerProgram();
    const wxString display = program->GetProductString(kProductDisplayName);
    // Boxes that are not built below stay null, and later code tests for null before using them.
    startBox = nullptr;
    helpBox = nullptr;
    readMeBox = nullptr;

    // Without a program in the payload, none of the three boxes is built, even when the payload
    // has help or a read-me.
    const bool hasProgram = program->PayloadHasProgram();
    if (hasProgram) {
        startBox =
            new wxCheckBox(this, wxID_ANY, wxString::Format(Translate(wxT("Start %s")), display));
        // Every offered action starts ticked, so Finish runs all of them unless the user unticks
        // some.
        startBox->SetValue(true);
        // The page is built before anything is installed, so the read-me is offered when the
        // installation will bring one; whether it is there is asked again when the page shows.
        if (WillHaveReadMe()) {
            readMeBox = new wxCheckBox(this, wxID_ANY, Translate(wxT("View 'Read me'")));
            readMeBox->SetValue(true);
        }
        if (program->PayloadHasHelp()) {
            helpBox = new wxCheckBox(this, wxID_ANY, Translate(wxT("View help")));
            helpBox->SetValue(true);
        }
    }

    wxString text = wxString::Format(
        Translate(wxT("Setup has finished installing %s on your computer.\n\nChoose the options "
                      "you want below.")),
        display);
    // Without anything to choose, only the first sentence.
    if (!hasProgram) text = text.BeforeFirst(wxT('\n'));
    auto* label = new wxStaticText(this, wxID_ANY, text, wxDefaultPosition,
                                   wxSize(80 * GetCharWidth(), -1), 0);
    wizardhost::FitTextHeight(label);

    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(label, wxSizerFlags(0).Expand().Border(wxALL));
    box->AddSpacer(4);
    // The boxes are stacked as start, read-me, help, and any that were not built are skipped.
    for (wxCheckBox* check : {startBox, readMeBox, helpBox}) {
        if (check) box->Add(check, wxSizerFlags(0).Expand().Border(wxLEFT | wxRIGHT | wxBOTTOM));
    }
    GetPageSizer()->Add(box, wxSizerFlags(1).Expand());
}

bool siInstallationFinishedWizPage::IsReadMeOffered() const {
    // OnPageShown hides the box when the read-me can't be shown, so a hidden box counts as not
    // offered.
    return readMeBox && readMeBox->IsShown();
}

void siInstallationFinishedWizPage::OnPageShown() {
    wxButton* back = nullptr;
    wxButton* next = nullptr;
    wxButton* cancel = nullptr;
    GetWizardButtons(&back, &next, &cancel);
    // Once installed, the user can neither go back nor cancel. Finish is the only way out.
    HideWizardButton(back);
    HideWizardButton(cancel);
    if (next) {
        next->Enable();
        next->SetLabel(Translate(wxT("Finish")));
    }

    // Hiding, then running Layout, closes the gap the box leaves, so the remaining boxes move up.
    if (readMeBox && (wizardhost::UseJapaneseHelp() || !FindReadMe())) {
        GetPageSizer()->Hide(readMeBox, true);
        GetPageSizer()->Layout();
    }

    wizardhost::StoreLastAskedCheckForUpdate();
}

bool siInstallationFinishedWizPage::OnNextPressed() {
    InstallerProgramBase* program = GetInstallerProgram();
    if (startBox && startBox->IsChecked()) {
        // For a display name "Foo", the target is the install folder's "Foo" with extension "exe",
        // giving "Foo.exe".
        wxFileName target =
            program->GetInstallFolderFile(program->GetProductString(kProductDisplayName));
        target.SetExt(wxT("exe"));
        program->AddStep(new siRunProgramStep(target.GetFullPath()));
    }
    if (helpBox && helpBox->IsChecked())
        program->AddStep(new siRunProgramStep(program->GetHelpPath().GetFullPath()));
    if (IsReadMeOffered() && readMeBox->IsChecked()) {
        wxFileName readMe;
        // When no read-me was found, readMe keeps the folder FindReadMe left in it and gets
        // "readme.txt" as its name. The FileExists test below queues nothing if that file is
        // absent too.
        if (!FindReadMe(&readMe)) readMe.SetFullName(wxT("readme.txt"));
        if (readMe.FileExists()) program->AddStep(new siRunProgramStep(readMe.GetFullPath()));
    }

    // The actions are offers, not part of the installation: nothing is reported, and the first
    // that fails ends the rest.
    const bool logging = wxLog::EnableLogging(false);
    // The loop ends at the first result other than kStepDone.
    while (program->ExecuteNextStep() == kStepDone) {
    }
    wxLog::EnableLogging(logging);
    // Finish always closes the wizard, even when one of the chosen actions failed.
    return true;
}
