// The setup's wizard window.
#include "installer/wizard.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgout.h>
#include <wx/sizer.h>

#include <memory>

#include "framework/language.h"
#include "framework/translation.h"
#include "installer/pages/page.h"
#include "installer/pages/wizardhost.h"
#include "installer/pages/wizpage.h"
#include "installer/program/programbase.h"
#include "installer/setupproduct.h"
#include "platform/msgbox.h"
#include "platform/sysreason.h"

namespace {

#include "installer/windowicon.xpm"

bool g_abortConfirmed = false;

// Right to left for the languages written that way.
wxLayoutDirection InterfaceLayoutDirection() {
    return IsUiRightToLeft() ? wxLayout_RightToLeft : wxLayout_LeftToRight;
}

void SetLayoutDirectionDeep(wxWindow* window, wxLayoutDirection direction) {
    window->SetLayoutDirection(direction);
    for (wxWindow* child : window->GetChildren()) SetLayoutDirectionDeep(child, direction);
}

// wxWidgets sets the direction of each of its windows (above), but not of the parts GTK builds
// them from, which would leave a check box's label or a radio button's circle on the wrong side:
// those follow the toolkit's default direction.
void SetInterfaceDirection(wxLayoutDirection direction) {
    winhost::SetToolkitDirection(direction == wxLayout_RightToLeft);
}

}  // namespace

wxBEGIN_EVENT_TABLE(siWizard, wxWizard)
    EVT_WIZARD_PAGE_CHANGED(wxID_ANY, siWizard::OnPageChanged)
    EVT_WIZARD_CANCEL(wxID_ANY, siWizard::OnWizardCancel)
    EVT_CLOSE(siWizard::OnClose)
wxEND_EVENT_TABLE()

siWizard::siWizard() : wxWizard(nullptr, wxID_ANY, wxEmptyString, wxNullBitmap) {
    SetIcon(GetWindowIcon());
}

bool siWizard::RunWizardFrom(wxWizardPage* first) {
    firstPage = first;
    return wxWizard::RunWizard(first);
}

void siWizard::EndForRestart() {
    if (IsModal()) EndModal(kRestartCode);
}

void siWizard::EndAfterFailure() {
    if (IsModal()) EndModal(wxID_CANCEL);
}

void siWizard::YieldWhileWorking() { wxTheApp->SafeYieldFor(this, wxEVT_CATEGORY_ALL); }

void siWizard::OnClose(wxCloseEvent& event) {
    // Closing in the middle of an installation would leave it half done.
    if (working && event.CanVeto()) {
        event.Veto();
        return;
    }
    event.Skip();
}

void siWizard::OnPageChanged(wxWizardEvent& event) {
    // The page has set its labels already; the title follows the run mode, which can change
    // during a run.
    SetTitle(WizardTitle());
    event.Skip();
}

void siWizard::OnWizardCancel(wxWizardEvent& event) {
    if (IsAbortConfirmed() || !GetCurrentPage()) return;
    // Everything is done on the finish page: closing it abandons nothing.
    auto* page = dynamic_cast<siWizPage*>(GetCurrentPage());
    if (page && page->GetDescriptor()->GetPageKind() == kPageInstallationFinished) return;
    if (wizardhost::AskYesNo(Translate(wxT("Are you sure you want to abort?")), this,
                             wxEmptyString)) {
        SetAbortConfirmed(true);
    } else {
        event.Veto();
    }
}

wxString WizardTitle() {
    wxString format;
    switch (InstallerProgramBase::GetRunMode()) {
        case kRunModeInstall:
            format = wxT("%s %s Setup");
            break;
        case kRunModeInstallOver:
            format = wxT("%s %s Updater");
            break;
        case kRunModeUninstall:
            format = wxT("%s %s Uninstallation");
            break;
        default:
            return wxString();
    }
    InstallerProgramBase* program = GetInstallerProgram();
    if (!program) return wxString();
    // The translation table guarantees that every translation keeps the source's conversions.
    return wxString::Format(Translate(format), program->GetEntryTitle(),
                            program->GetDisplayVersion());
}

InterfaceLog::InterfaceLog() : previous(wxLog::SetActiveTarget(this)) {
    // wxWidgets' own log window would show every message a second time, with its English button.
    onward = dynamic_cast<wxLogGui*>(previous) ? nullptr : previous;
}

InterfaceLog::~InterfaceLog() {
    Flush();
    wxLog::SetActiveTarget(previous);
}

void InterfaceLog::Flush() {
    if (!text.empty()) {
        const bool error = level <= wxLOG_Error;
        const wxString caption =
            wxString::Format(Translate(error ? wxT("%s Error") : wxT("%s Warning")),
                             wxTheApp ? wxTheApp->GetAppDisplayName() : wxString());
        // Shown once: a box may let the log flush again while it is open.
        const wxString message = text;
        text.clear();
        level = wxLOG_Warning;
        winhost::MessageBox(message, caption,
                            wxOK | wxCENTRE | (error ? wxICON_ERROR : wxICON_WARNING));
    }
    if (onward) onward->Flush();
}

void InterfaceLog::DoLogRecord(wxLogLevel recordLevel, const wxString& message,
                               const wxLogRecordInfo& info) {
    // A line that carries the system's reason as the library words it ("... (error 20: Not a
    // directory)", a registry error) is English through and through: in another interface
    // language it goes beside the box, like the lines of a LogBesideTheBox scope.
    wxUIntPtr value = 0;
    const bool libraryLine = info.GetNumValue(wxLOG_KEY_SYS_ERROR_CODE, &value) ||
                             info.GetNumValue(winhost::kLibraryLineKey, &value);
    const bool beside = IsLoggingBesideTheBox() || (GetCurrentLanguage() != 0 && libraryLine);
    if (onward) {
        onward->LogRecord(recordLevel, message, info);
    } else if (beside && recordLevel <= wxLOG_Warning) {
        wxMessageOutputStderr().Output(message);
    }
    if (recordLevel > wxLOG_Warning || beside) return;
    if (!text.empty()) text += wxT("\n");
    text += message;
    if (recordLevel < level) level = recordLevel;
}

namespace {
bool g_wizardRestart = false;
}  // namespace

bool GetWizardRestart() { return g_wizardRestart; }
void SetWizardRestart(bool restart) { g_wizardRestart = restart; }

bool IsAbortConfirmed() { return g_abortConfirmed; }
void SetAbortConfirmed(bool confirmed) { g_abortConfirmed = confirmed; }

wxIcon GetWindowIcon() {
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(kWindowIconXpm));
    return icon;
}

void RunWizardPasses(const wxVector<siPage*>& pages, siWizard** current) {
    // The start-up shows the log in the interface's boxes already; a second one would show each
    // message twice.
    std::unique_ptr<InterfaceLog> log;
    if (!dynamic_cast<InterfaceLog*>(wxLog::GetActiveTarget())) log.reset(new InterfaceLog);
    do {
        SetWizardRestart(false);
        // Windows are made left to right, as wxWidgets expects them, and turned afterwards.
        SetInterfaceDirection(wxLayout_LeftToRight);
        siWizard* wizard = new siWizard();
        if (current) *current = wizard;
        for (siPage* descriptor : pages) CreatePageWindow(descriptor, wizard);
        for (size_t i = 0; i + 1 < pages.size(); ++i) {
            siWizPage* page = pages[i]->page;
            siWizPage* next = pages[i + 1]->page;
            if (page && next) {
                page->SetNext(next);
                next->SetPrev(page);
            }
        }
        // The whole window reads in the interface language's direction.
        SetInterfaceDirection(InterfaceLayoutDirection());
        SetLayoutDirectionDeep(wizard, InterfaceLayoutDirection());
        siWizPage* first = pages.empty() ? nullptr : pages[0]->page;
        if (first) {
            // The wizard sizes itself to the page.
            wizard->GetPageAreaSizer()->Add(first, 0, 0, 0);
            wizard->RunWizardFrom(first);
        }
        // The modal run has returned, so nothing of this wizard is running any more: only now
        // may it go. A language change has ended the run to get here.
        wizard->Destroy();
        if (current) *current = nullptr;
        for (siPage* descriptor : pages) {
            descriptor->page = nullptr;
            descriptor->wizard = nullptr;
        }
    } while (GetWizardRestart());
}
