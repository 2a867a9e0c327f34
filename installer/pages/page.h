// Page descriptors: every wizard page exists as a small descriptor (`siPage`) that the start-up
// makes for each page of the run, also in a silent run where no window is ever shown. The
// descriptor reads the page's command-line switches and defaults into the program
// (`ApplyOptions`) and adds the page's installation steps (`AddSteps`); the page's window
// (`siWizPage`) is made from it only when the wizard is shown.
#pragma once

class siWizard;
class siWizPage;

// Page kinds.
enum {
    kPageWelcome = 0,
    kPageEula = 1,
    kPageOptions = 2,
    kPageProgramGroup = 3,
    kPageCopyProgress = 4,
    kPageInstallationFinished = 5,
    kPageUninstall = 6,
    kPageUninstallFeedback = 7,
    kPageKindCount = 8,
};

class siPage {
public:
    siPage() = default;
    virtual ~siPage() = default;
    siPage(const siPage&) = delete;
    siPage& operator=(const siPage&) = delete;

    // Reads the page's switches and defaults into program-wide values; runs in every run, before
    // any window exists, and again each time the wizard is rebuilt.
    virtual void ApplyOptions() {}
    // Adds the page's installation steps to the installation program.
    virtual void AddSteps() {}
    // A new window object for the page, not yet created as a window; the wizard's pages supply
    // their own (none without the wizard).
    virtual siWizPage* CreateWizPage() { return nullptr; }
    virtual int GetPageKind() = 0;

    // The window of the page in the current wizard (always null in a silent run), and that
    // wizard. The wizard owns the window.
    siWizPage* page = nullptr;
    siWizard* wizard = nullptr;
};

// Applies the descriptor's options and, unless the run is silent, makes its window on the
// wizard.
void CreatePageWindow(siPage* descriptor, siWizard* wizard);

// Hidden-page flags, one per kind 0 to 7; any other kind is never hidden.
bool IsPageKindHidden(int kind);
void ClearHiddenPages();

// Whether the run mode is not a fresh installation; decided at the first call and kept.
bool IsUpdating();
// Forgets the kept answer (tests that run several modes in one process).
void ResetIsUpdating();
