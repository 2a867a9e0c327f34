// The backward walks: the uninstall (run mode 3) and the undo of an old installation before an
// update (run mode 1). Both undo the rebuilt steps from the last to the first and end with the
// same clean-up; they differ in when the installed record goes and in which steps they spare.
#include <wx/filefn.h>
#include <wx/log.h>

#include "installer/program/programbase.h"
#include "installer/program/programinit.h"
#include "installer/program/recordwriter.h"
#include "installer/program/stepcreatedir.h"
#include "installer/setuphost.h"

namespace {
// The index of a walk whose clean-up is done: later calls change nothing.
const int kWalkDone = -1;
}  // namespace

int InstallerProgramBase::ExecuteUninstallStep() {
    if (!ready) return kStepsNotReady;
    if (currentIndex <= kWalkDone) return kStepsFinished;
    if (currentIndex == GetNumberOfSteps() + 1) {
        // From now on the installation can't be uninstalled a second time from its folder; the
        // temporary record keeps the data of this run.
        wxLogNull quiet;
        wxRemoveFile(GetInstalledRecordPath().GetFullPath());
        // Temporary files of the record that killed runs left would keep the folder.
        RecordWriter::RemoveLeftovers(GetInstalledRecordPath().GetFullPath());
    }
    if (--currentIndex > 0) return GetStep(currentIndex - 1)->Uninstall() ? kStepDone : kStepFailed;

    if (recordFile) recordFile->SetFlushOnClose();
    DeleteRecordFile();
    const wxString tempRecord = GetTempRecordPath().GetFullPath();
    if (wxFileExists(tempRecord) && !wxRemoveFile(tempRecord))
        wxLogWarning(wxT("Could not delete %s"), tempRecord);
    const wxFileName self = setuphost::GetProgramPath();
    setuphost::ScheduleDeleteAtReboot(self);
    // The temporary copy needn't wait for the restart: it removes its file when its run ends.
    if (IsUninstallTempCopy()) programFileToRemove = self;
    DeleteUninstallRegistration();
    DeleteCreatedDirs();
    currentIndex = kWalkDone;
    return kStepsFinished;
}

int InstallerProgramBase::ExecuteUpdateUninstallStep() {
    if (!ready) return kStepsNotReady;
    if (currentIndex <= kWalkDone) return kStepsFinished;
    if (--currentIndex > 0)
        return GetStep(currentIndex - 1)->UninstallUnlessUpdate() ? kStepDone : kStepFailed;

    const wxFileName installedRecord = GetInstalledRecordPath();
    if (installedRecord.FileExists()) wxRemoveFile(installedRecord.GetFullPath());
    RecordWriter::RemoveLeftovers(installedRecord.GetFullPath());
    if (recordFile) recordFile->SetFlushOnClose();
    DeleteRecordFile();
    {
        wxLogNull quiet;
        wxRemoveFile(GetTempRecordPath().GetFullPath());
    }
    setuphost::ScheduleDeleteAtReboot(setuphost::GetProgramPath());
    DeleteUninstallRegistration();
    DeleteCreatedDirs();
    currentIndex = kWalkDone;
    return kStepsFinished;
}
