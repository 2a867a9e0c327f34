// The backward walks of the update and the uninstall. Until they are built, the run modes that
// use them have no runner, and the runner says so.
#include "installer/program/programbase.h"

int InstallerProgramBase::ExecuteUninstallStep() { return kStepFailed; }

int InstallerProgramBase::ExecuteUpdateUninstallStep() { return kStepFailed; }
