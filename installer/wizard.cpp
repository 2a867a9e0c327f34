// The setup's wizard window.
#include "installer/wizard.h"

#include <wx/bitmap.h>
#include <wx/sizer.h>

#include "framework/translation.h"
#include "installer/installercmn.h"
#include "installer/pages/page.h"
#include "installer/pages/wizardhost.h"
#include "installer/pages/wizpage.h"
#include "installer/program/programbase.h"

namespace {

#include "installer/windowicon.xpm"

bool g_abortConfirmed = false;

}  // namespace

wxBEGIN_EVENT_TABLE(siWizard, wxWizard)
    EVT_WIZARD_PAGE_CHANGED(wxID_ANY, siWizard::OnPageChanged)
    EVT_WIZARD_CANCEL(wxID_ANY, siWizard::OnWizardCancel)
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

void siWizard::OnPageChanged(wxWizardEvent& event) {
    // The page has set its labels already; the title follows the run mode, which can change
    // during a run.
    SetTitle(WizardTitle());
    event.Skip();
}

void siWizard::OnWizardCancel(wxWizardEvent& event) {
    if (IsAbortConfirmed()) return;
    siWizPage* page = dynamic_cast<siWizPage*>(GetCurrentPage());
    if (!GetCurrentPage()) return;
    // Everything is done on the finish page: closing it abandons nothing.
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

bool IsAbortConfirmed() { return g_abortConfirmed; }
void SetAbortConfirmed(bool confirmed) { g_abortConfirmed = confirmed; }

wxIcon GetWindowIcon() {
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(kWindowIconXpm));
    return icon;
}

void RunWizardPasses(const wxVector<siPage*>& pages, siWizard** current) {
    do {
        SetWizardRestart(false);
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
