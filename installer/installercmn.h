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
#include "installer/setupproduct.h"
#include "installer/wizard.h"

class siPage;
class siWizard;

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
    // What the start decided (GetStartDecision): the help, a test run and every refusal of the
    // start change nothing.
    bool ChangesNothing() override;
    // A run changes nothing until what it will meet has been checked: it only looks from the
    // start, and begins its changes (the settings migrations, a host that makes folders and
    // writes hives, the record on its temporary file) once its preflight has passed.
    bool DefersChanges() override { return true; }
    void ChangesBegun() override;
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
    // The start's refusal, the help or the command line's errors: shown here, once the
    // interface language is known. True when the run ends with it.
    bool ShowStartRefusal();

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
