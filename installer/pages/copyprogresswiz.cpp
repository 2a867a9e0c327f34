// The copy-progress page's window and the installation driver.
#include "installer/pages/copyprogresswiz.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/log.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/stopwatch.h>
#include <wx/time.h>
#include <wx/utils.h>

#include <algorithm>

#include "framework/translation.h"
#include "installer/enginehost.h"
#include "installer/pages/copyprogress.h"
#include "installer/pages/page.h"
#include "installer/preflight.h"
#include "installer/program/exitstatus.h"
#include "installer/program/programbase.h"
#include "installer/program/steprunupdater.h"
#include "installer/wizard.h"
#include "platform/msgbox.h"

siWizPage* siCopyProgressPage::CreateWizPage() { return new siCopyProgressWizPage(this); }

void siCopyProgressWizPage::CreateControls() {
    InstallerProgramBase* program = GetInstallerProgram();
    const wxString title = program->GetProductTitle();
    wxString text = wxString::Format(
        Translate(IsUpdating()
                      ? wxT("Setup is now ready to update %s on your computer.")
                      : wxT("Setup is now ready to begin installing %s on your computer.")),
        title);
    text += wxT("\n");
    text += Translate(
        wxT("Click Install to continue with the installation, or click Back if you want to review "
            "or change any settings."));

    introText = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                 wxSize(80 * GetCharWidth(), -1), 0);
    gauge = new wxGauge(this, wxID_ANY, 0, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL);
    statusText = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxST_NO_AUTORESIZE);

    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(introText, wxSizerFlags(1).Expand());
    box->Add(statusText, wxSizerFlags(1).Expand());
    box->Add(gauge, wxSizerFlags(0).Expand());
    GetPageSizer()->Add(box, wxSizerFlags(1).Expand());

    done = false;
    introText->SetLabel(text);
    keyWatch.SetOwner(this);
    Bind(
        wxEVT_TIMER,
        [this](wxTimerEvent&) {
            if (winhost::IsButtonKeyHeld()) return;
            keyHeld = false;
            keyWatch.Stop();
        },
        keyWatch.GetId());
}

siCopyProgressWizPage::~siCopyProgressWizPage() {
    if (watching) wxEvtHandler::RemoveFilter(&pressWatch);
}

void siCopyProgressWizPage::OnPageShown() {
    wxButton* next = nullptr;
    GetWizardButtons(nullptr, &next, nullptr);
    if (next) next->SetLabel(Translate(wxT("Install")));
    shownAt = wxGetUTCTimeMillis();
    // Its repeats are no new press: Enter held on the page before would press Install.
    keyHeld = winhost::IsButtonKeyHeld();
    if (keyHeld && !keyWatch.IsRunning()) keyWatch.Start(20);
    lastPress = Press::None;
    keysDown.clear();
    if (!watching) {
        wxEvtHandler::AddFilter(&pressWatch);
        watching = true;
    }
}

int siCopyProgressWizPage::PressWatch::FilterEvent(wxEvent& event) {
    const wxEventType type = event.GetEventType();
    const bool key = type == wxEVT_KEY_DOWN || type == wxEVT_KEY_UP;
    const bool button = type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK ||
                        type == wxEVT_MIDDLE_DOWN || type == wxEVT_RIGHT_DOWN;
    if (!key && !button) return wxEventFilter::Event_Skip;
    wxWindow* wizard = page->GetParent();
    auto* shown = dynamic_cast<wxWizard*>(wizard);
    if (!shown || shown->GetCurrentPage() != page) return wxEventFilter::Event_Skip;
    if (!key) {
        page->NotePress(false);
        return wxEventFilter::Event_Skip;
    }
    // GTK tells no repeat from a new press: a key that goes down again without having come up
    // is held (its repeats may still come after the keyboard has been seen free). The key's
    // code on the keyboard, whatever it means in the layout.
    const long code = static_cast<long>(static_cast<wxKeyEvent&>(event).GetRawKeyFlags());
    if (type == wxEVT_KEY_UP) {
        page->keysDown.erase(code);
        return wxEventFilter::Event_Skip;
    }
    // A held key repeats many times a second: one not seen for longer has come up unseen.
    const wxLongLong now = wxGetUTCTimeMillis();
    const auto seen = page->keysDown.find(code);
    const bool repeated =
        seen != page->keysDown.end() && now - seen->second < kRepeatGap && now >= seen->second;
    page->keysDown[code] = now;
    page->NotePress(repeated);
    return wxEventFilter::Event_Skip;
}

void siCopyProgressWizPage::NotePress(bool repeated) {
    // A key held as the page came goes on repeating: nothing goes down anew until it is let go.
    lastPress = !repeated && !keyHeld && IsSettled() ? Press::New : Press::Old;
}

bool siCopyProgressWizPage::IsSettled() const {
    const long doubleClick = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);
    const long settle = std::max(kSettleTime, doubleClick);
    const wxLongLong since = wxGetUTCTimeMillis() - shownAt;
    // A clock set back counts as time passed.
    return !keyHeld && (since >= settle || since < 0);
}

bool siCopyProgressWizPage::OnNextPressed() {
    if (!done) {
        // One press, one activation: a press or click that began too early is ignored once.
        const bool old = lastPress == Press::Old;
        lastPress = Press::None;
        if (!IsSettled() || old) return false;
        if (!PerformInstallation()) return false;
        done = true;
    }
    return true;
}

bool siCopyProgressWizPage::PerformInstallation() {
    InstallerProgramBase* program = GetInstallerProgram();
    // Refused before anything on the page changes: the user can press Install again once the
    // other run has ended, or leave.
    const bool update = InstallerProgramBase::GetRunMode() == kRunModeInstallOver;
    // What the installation will meet, as its test run foresees it; the lock is taken here and
    // kept to the end of the installation.
    const wxString refusal =
        InstallPreflight(*program, program->GetInstallFolder(), update, LockCheck::kTake);
    if (!refusal.empty()) {
        wxLogError(wxT("%s"), refusal);
        return false;
    }

    wxButton* back = nullptr;
    wxButton* next = nullptr;
    wxButton* cancel = nullptr;
    GetWizardButtons(&back, &next, &cancel);
    auto* wizard = dynamic_cast<siWizard*>(GetParent());
    WorkingScope working(wizard);
    // There is no way back from here, and no stopping half-way.
    if (next) next->Disable();
    HideWizardButton(cancel);
    HideWizardButton(back);

    introText->SetLabel(Translate(wxT("Performing installation...")));

    // The previous version stays whole when its undo can't run: nothing is installed over it,
    // and the wizard ends after the error box, as after an installation that was undone.
    wxStaticText* status = statusText;
    if (update && !RunUpdaterStepNow([status](const wxString& text) { status->SetLabel(text); })) {
        SetExitStatus(program->InstallationOutcome());
        program->ReleaseUninstallLock();
        if (wizard) wizard->EndAfterFailure();
        return false;
    }
    program->PrepareInstall();

    // The pages' own steps come after the product's, in page order.
    wxWizardPage* page = wizard ? wizard->GetFirstPage() : nullptr;
    while (auto* simple = dynamic_cast<wxWizardPageSimple*>(page)) {
        if (auto* wizPage = dynamic_cast<siWizPage*>(simple)) wizPage->GetDescriptor()->AddSteps();
        page = simple->GetNext();
    }

    RunStepsWithProgress();
    // The uninstall entry, and the record put into the installation folder; an installation
    // that is not complete, and so could not be uninstalled, is undone instead (its error box
    // has said so).
    const bool finished = program->FinishInstall();
    SetExitStatus(program->InstallationOutcome());
    // The record is in place (or nothing is): an uninstall may start.
    program->ReleaseUninstallLock();
    if (program->WasUndone()) {
        // Nothing is installed: the finish page would say otherwise and offer to start a
        // program that isn't there. The error box has said what happened; the wizard ends.
        if (wizard) wizard->EndAfterFailure();
        return false;
    }
    if (finished) introText->SetLabel(Translate(wxT("Installation complete!")));
    return true;
}

void siCopyProgressWizPage::RunStepsWithProgress() {
    InstallerProgramBase* program = GetInstallerProgram();
    gauge->SetRange(program->GetNumberOfSteps());
    statusText->SetLabel(program->GetCurrentStepDescription(enginehost::FitToWindow(statusText)));

    wxStopWatch watch;
    int counter = 0;
    long nextRefresh = 0;
    for (;;) {
        const int result = program->ExecuteNextStep();
        // A runner that is not ready would never finish: that ends the loop too.
        if (result == kStepsFinished || result == kStepsNotReady) break;
        ++counter;
        if (watch.Time() < nextRefresh) continue;
        statusText->SetLabel(
            program->GetCurrentStepDescription(enginehost::FitToWindow(statusText)));
        gauge->SetValue(std::min(counter, gauge->GetRange()));
        YieldToInterface();
        nextRefresh = watch.Time() + kRefreshInterval;
    }
}
