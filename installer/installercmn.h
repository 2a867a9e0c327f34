// The setup application and its start-up: naming the product, choosing the language, creating
// the installation program, checking the system, deciding the run mode from the program's own
// name and a previous installation, and then the silent run or the wizard.
#pragma once

#include <wx/filename.h>
#include <wx/msgout.h>
#include <wx/string.h>
#include <wx/vector.h>

#include "framework/app.h"
#include "installer/program/programbase.h"

class siPage;
class siWizard;

// The product's identity.
extern const wxChar kSetupFullName[];  // "Tessaline Amber 8"
extern const wxChar kSetupMaker[];     // "Corvanel"
extern const wxChar kSetupVersion[];   // "8.1.0"
// The product's number in the maker's product list.
constexpr int kSetupProductId = 14;
// The display name: empty until the product definition fills it with the full name.
wxString GetSetupDisplayName();
void SetSetupDisplayName(const wxString& name);

// The product's full name followed by " Setup": the setup's own base name.
wxString SetupTitleName();
// Whether a version is a test build: its last character is an odd decimal digit.
bool IsTestVersion(const wxString& version = kSetupVersion);

using siPageList = wxVector<siPage*>;

// Appends the descriptor unless its page kind is hidden; a hidden one is deleted.
void AddPageUnlessHidden(siPageList& pages, siPage* descriptor);

// Pages a product definition adds after the first page of a given kind.
struct siExtraPage {
    siPage* descriptor;
    int afterKind;
};
// Inserts every extra page after the first page of its kind (none when that kind is absent).
void InsertExtraPages(siPageList& pages);

// Set by the welcome page when the user picks another language: the wizard is built anew.
bool GetWizardRestart();
void SetWizardRestart(bool restart);

// Puts every program-wide value of a run back to how a run starts: the engine's
// (ResetEngineState), the wizard's and the pages' flags, and the application's page list. One
// run per process needs none of it; tests that start the setup several times do.
void ResetSetupState();

class siApp : public qvApp {
public:
    siApp();
    ~siApp() override;

    // The whole run; always false, so that no main loop follows.
    bool OnInit() override;
    bool OnStart() override;
    // The help, a test run, and a command line that is refused change nothing.
    bool ChangesNothing() override;
    // The setup program is its own uninstaller.
    wxFileName GetUninstallerPath() const override;
    // The uninstall key name (with the architecture suffix when the build differs from the
    // platform): the name the installation writes its settings under, and the setup reads the
    // scope under.
    wxString GetInstallationKeyName() const override;
    int GetProductId() const override { return kSetupProductId; }
    wxString GetVersionString() const override { return kSetupVersion; }

    siWizard* GetWizard() const { return wizard; }
    siPageList& GetPages() { return pages; }

private:
    // Shows the wizard over the page list (the run with windows).
    void RunWizard();
    // The installation or uninstallation without windows.
    void RunSilently();
    // A run that can't go on: the message in an error box (standard error without a display);
    // the run ends refused.
    void ShowStartError(const wxString& message);
    // The test run: the preflight of the mode's run, then the folder and scope it would use,
    // with nothing changed. False when it found the run refused (and said why).
    bool ReportTestRun();
    void ShowNeedsDisplay();

    siPageList pages;
    int mode = kRunModeNothing;
    siWizard* wizard = nullptr;
};

// The message output of silent runs: each text with a final line feed on the standard error of
// the process, written straight to it (not through the C stream).
class qvMessageOutputStderr : public wxMessageOutputStderr {
public:
    qvMessageOutputStderr();
    void Output(const wxString& str) override;
};
