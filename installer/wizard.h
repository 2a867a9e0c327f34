// The setup's wizard window: the dialog that carries the pages, names the product, its version
// and the kind of run in its title, and asks before the user abandons the run.
#pragma once

#include <wx/icon.h>
#include <wx/log.h>
#include <wx/string.h>
#include <wx/vector.h>
#include <wx/wizard.h>

#include "framework/dialogutil.h"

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

// Set by the welcome page when the user picks another language: the wizard is built anew.
bool GetWizardRestart();
void SetWizardRestart(bool restart);

// Set once the user has answered Yes to "Are you sure you want to abort?"; outlives the windows,
// so a rebuilt wizard does not ask again.
bool IsAbortConfirmed();
void SetAbortConfirmed(bool confirmed);

// The log of the interface: errors and warnings are shown in one message box per batch, as
// wxWidgets' own log window would, but through the host's message-box seam, in the program's own
// translated box; every message also goes on to the log target that was there before (not to
// wxWidgets' log window, which would show it a second time). Messages logged while a
// LogBesideTheBox lives stay out of the box. Made for the start-up's whole run when there is a
// display, and by RunWizardPasses when none is active.
class InterfaceLog : public wxLog {
public:
    InterfaceLog();
    ~InterfaceLog() override;
    InterfaceLog(const InterfaceLog&) = delete;
    InterfaceLog& operator=(const InterfaceLog&) = delete;

    void Flush() override;

protected:
    void DoLogRecord(wxLogLevel recordLevel, const wxString& message,
                     const wxLogRecordInfo& info) override;

private:
    wxLog* previous;
    wxLog* onward = nullptr;
    wxString text;
    wxLogLevel level = wxLOG_Warning;
};

// The program's own window icon (32 x 32), built into the program.
wxIcon GetWindowIcon();

// Builds and runs the wizard over the page descriptors, again and again while the restart flag is
// set after a run: each pass makes a new siWizard, lets every descriptor create its window, links
// the windows in list order and runs the wizard from the first one. The wizard of a pass is
// destroyed only after its modal run has returned. `current` (may be null) is kept pointing at
// the wizard that exists, and is null afterwards.
void RunWizardPasses(const wxVector<siPage*>& pages, siWizard** current);
