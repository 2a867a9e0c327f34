// The setup's wizard window: the dialog that carries the pages, names the product, its version
// and the kind of run in its title, and asks before the user abandons the run.
#pragma once

#include <wx/icon.h>
#include <wx/string.h>
#include <wx/vector.h>
#include <wx/wizard.h>

class siPage;

class siWizard : public wxWizard {
public:
    // No parent, an empty title (set on every page change) and no wizard bitmap.
    siWizard();

    // Remembers the first page and runs the wizard from it (modal). False when the run was
    // cancelled or ended for a rebuild.
    virtual bool RunWizardFrom(wxWizardPage* first);

    // The page the wizard was last run from.
    wxWizardPage* GetFirstPage() const { return firstPage; }

    // Ends the modal run so that the caller builds a new wizard (the language changed). The
    // window itself stays alive until the caller destroys it.
    void EndForRestart();

    // Ends the modal run as a cancel does, without the abort question: the installation could
    // not be made and was undone (the run ends with the usual exit code, not the abort's).
    void EndAfterFailure();

    // The code a run ended by EndForRestart returns from ShowModal.
    static const int kRestartCode = 0x5e7;

    // While the wizard works (installs or uninstalls), its window can't be closed.
    void SetWorking(bool value) { working = value; }
    bool IsWorking() const { return working; }

    // Lets the interface paint and process its events in the middle of long work. Every other
    // top-level window is disabled; this one stays enabled so that it keeps its look (a disabled
    // GTK window greys out and its gauge shows no progress), and what could act on it is
    // disabled, hidden or refused while it works.
    void YieldWhileWorking();

private:
    void OnPageChanged(wxWizardEvent& event);
    void OnWizardCancel(wxWizardEvent& event);
    void OnClose(wxCloseEvent& event);

    wxWizardPage* firstPage = nullptr;
    bool working = false;

    wxDECLARE_EVENT_TABLE();
};

// The wizard's title for the current run mode: "%s %s Setup", "%s %s Updater" or
// "%s %s Uninstallation" (translated) with the entry title and the version; empty in any other
// mode. Also the caption of the failed-copy box.
wxString WizardTitle();

// Set once the user has answered Yes to "Are you sure you want to abort?"; outlives the windows,
// so a rebuilt wizard does not ask again.
bool IsAbortConfirmed();
void SetAbortConfirmed(bool confirmed);

// While one lives, the log's messages go on to the log target that was there before the wizard
// (standard error when there was none) but not into the message box the wizard shows: for the
// library's own lines (system error texts, registry errors, in English) behind a page's
// translated refusal, which is what the user reads.
class LogBesideTheBox {
public:
    LogBesideTheBox();
    ~LogBesideTheBox();
    LogBesideTheBox(const LogBesideTheBox&) = delete;
    LogBesideTheBox& operator=(const LogBesideTheBox&) = delete;
};

// The program's own window icon (32 x 32), built into the program.
wxIcon GetWindowIcon();

// Builds and runs the wizard over the page descriptors, again and again while the restart flag is
// set after a run: each pass makes a new siWizard, lets every descriptor create its window, links
// the windows in list order and runs the wizard from the first one. The wizard of a pass is
// destroyed only after its modal run has returned. `current` (may be null) is kept pointing at
// the wizard that exists, and is null afterwards.
void RunWizardPasses(const wxVector<siPage*>& pages, siWizard** current);
