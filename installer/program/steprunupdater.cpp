// The updater step.
#include "installer/program/steprunupdater.h"

#include "installer/enginehost.h"

// The result is the previous uninstaller's only when an installation folder is recorded; with no
// program or no folder there is nothing to undo.
bool siRunUpdaterStep::DoInstall() {
    InstallerProgramBase* program = GetInstallerProgram();
    if (program && program->HasInstallationDir()) return program->RunPreviousUninstaller();
    return true;
}

wxString siRunUpdaterStep::GetDescription(const enginehost::PathFit&) {
    InstallerProgramBase* program = GetInstallerProgram();
    const wxString name = program ? program->GetProductString(kProductDisplayName) : wxString();
    return wxString::Format(enginehost::Translate(wxT("Uninstalling previous version of %s")),
                            name);
}

// The text goes to `show` before DoInstall, so it is on screen while the uninstaller runs.
bool RunUpdaterStepNow(const std::function<void(const wxString&)>& show) {
    siRunUpdaterStep step;
    if (show) show(step.GetDescription(enginehost::PathFit()));
    return step.DoInstall();
}
