// The updater step.
#include "installer/program/steprunupdater.h"

#include <wx/stattext.h>

#include "installer/enginehost.h"

namespace {
wxStaticText* g_progressLabel = nullptr;
}  // namespace

wxStaticText* GetProgressLabel() { return g_progressLabel; }
void SetProgressLabel(wxStaticText* label) { g_progressLabel = label; }

bool siRunUpdaterStep::DoInstall() {
    InstallerProgramBase* program = GetInstallerProgram();
    if (program && program->HasInstallationDir()) return program->RunPreviousUninstaller();
    return true;
}

wxString siRunUpdaterStep::GetDescription(wxWindow*) {
    InstallerProgramBase* program = GetInstallerProgram();
    const wxString name = program ? program->GetProductString(kProductDisplayName) : wxString();
    return wxString::Format(enginehost::Translate(wxT("Uninstalling previous version of %s")),
                            name);
}

bool RunUpdaterStepNow() {
    siRunUpdaterStep step;
    if (g_progressLabel) g_progressLabel->SetLabel(step.GetDescription(g_progressLabel));
    return step.DoInstall();
}
