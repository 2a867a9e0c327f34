// The backward walks: the uninstall (run mode 3) and the undo of an old installation before an
// update (run mode 1). Both undo the rebuilt steps from the last to the first and end with the
// same clean-up; they differ in which steps they spare and in what they say.
//
// A walk ends with the installation gone or still uninstallable: what the system refused to
// undo (a read-only or busy place, a hive that can't be written) stays listed in the record in
// the installation folder, and the uninstaller, the setting by which its copy finds the folder
// and the uninstall entry stay with it, so that the uninstall can be run again.
#include <wx/filefn.h>
#include <wx/log.h>

#include <algorithm>
#include <cerrno>

#include "installer/enginehost.h"
#include "installer/program/programbase.h"
#include "installer/program/programinit.h"
#include "installer/program/recordwriter.h"
#include "installer/program/stepcreatedir.h"
#include "installer/program/stepregistry.h"
#include "installer/program/uninstallentry.h"

namespace {

// Removes a file; when that fails and `say`, the system's reason goes to the log beside the box
// that says so.
// `why` (may be null) receives the system's reason in the interface language (empty when it has
// no wording of it, which then goes beside the box); without it, the reason goes beside the box.
bool RemoveOrSayWhy(const wxString& path, bool say = true, wxString* why = nullptr) {
    int reason = 0;
    {
        wxLogNull quiet;
        errno = 0;
        if (enginehost::RemoveFile(path)) return true;
        reason = errno;
    }
    // Nothing can stand there: nothing is left.
    if (enginehost::CannotExist(reason)) return true;
    if (say && reason) {
        if (why)
            *why = enginehost::SystemReason(reason, path);
        else
            enginehost::LogReasonBesideTheBox(reason, path);
    }
    return false;
}
// The index of a walk whose clean-up is done: later calls change nothing.
const int kWalkDone = -1;

// What keeps an installation uninstallable: its uninstaller (the one local copy), and the
// setting through which the uninstaller's copy in the temporary folder finds the folder.
bool KeepsUninstallable(siStep* step) {
    if (step->GetTypeId() == kStepLocalFileCopy) return true;
    auto* value = dynamic_cast<siRegistrySetValueStep*>(step);
    return value && value->GetKey().AfterLast(wxT('/')).CmpNoCase(wxT("InstallationDir")) == 0;
}

// Anything at a place, a link taken as itself.
bool Stands(const wxString& path) {
    std::pair<uint64_t, uint64_t> id;
    return !path.empty() && enginehost::IdentifyEntry(path, false, &id);
}

}  // namespace

int InstallerProgramBase::ExecuteUninstallStep() { return WalkBack(false); }

int InstallerProgramBase::ExecuteUpdateUninstallStep() { return WalkBack(true); }

int InstallerProgramBase::WalkBack(bool update) {
    if (!ready) return kStepsNotReady;
    if (currentIndex <= kWalkDone) return kStepsFinished;
    if (currentIndex == GetNumberOfSteps() + 1) {
        deferredSteps.clear();
        leftSomething = false;
        // Temporary files of the record, and of the uninstaller written beside its place, that
        // killed runs left would keep the folder.
        RecordWriter::RemoveLeftovers(GetInstalledRecordPath().GetFullPath());
        enginehost::RemoveReplaceLeftovers(
            GetInstallFolderFile(GetExecutableName(wxT("Uninstall"))).GetFullPath());
    }
    // The installed record stays until the end of the walk: a walk that is stopped half-way, or
    // that can't undo everything, leaves the rest uninstallable.
    if (--currentIndex > 0) {
        siStep* step = GetStep(currentIndex - 1);
        if (KeepsUninstallable(step) && !(update && step->GetUpdateFlag())) {
            deferredSteps.push_back(step);
            return kStepDone;
        }
        const bool undone = update ? step->UninstallUnlessUpdate() : step->Uninstall();
        return undone ? kStepDone : kStepFailed;
    }
    FinishWalk(update);
    currentIndex = kWalkDone;
    return kStepsFinished;
}

void InstallerProgramBase::FinishWalk(bool update) {
    const wxArrayString noted = GetCreatedFolders();
    wxArrayString refusedFolders;
    DeleteCreatedDirs(&refusedFolders);
    bool complete = refusedFolders.IsEmpty();
    for (int i = 0; complete && i < GetNumberOfSteps(); ++i) complete = !GetStep(i)->UndoFailed();
    // Only once nothing else is left: the entry, then the uninstaller, then its setting. Whichever
    // of them can't go, those after it stay, and the uninstall can be run again.
    if (complete) complete = DeleteUninstallRegistration();
    std::vector<siStep*> kept;
    for (siStep* step : deferredSteps) {
        if (complete) {
            step->Uninstall();
            if (!step->UndoFailed()) continue;
            complete = false;
        }
        kept.push_back(step);
    }
    deferredSteps.clear();
    leftSomething = !complete;

    const wxFileName installedRecord = GetInstalledRecordPath();
    std::unique_ptr<StepRecordFile> rest;
    if (!complete) {
        // Folders that still stand are kept as well: the next walk removes them once empty.
        std::vector<siStep*> left;
        for (int i = 0; i < GetNumberOfSteps(); ++i) {
            siStep* step = GetStep(i);
            auto* folder = dynamic_cast<siCreateDirStep*>(step);
            if (step->UndoFailed() || std::find(kept.begin(), kept.end(), step) != kept.end() ||
                (folder && Stands(folder->GetFolder().GetPath(wxPATH_GET_VOLUME))))
                left.push_back(step);
        }
        rest = RecordOfWhatIsLeft(left);
    }
    if (recordFile) recordFile->SetFlushOnClose();
    DeleteRecordFile();
    const wxString tempRecord = GetTempRecordPath().GetFullPath();
    // An installation in the temporary folder has its record where the copy is: that file is
    // then the record itself, replaced below.
    const bool recordIsCopy = enginehost::IsSameFile(installedRecord.GetFullPath(), tempRecord);
    // A file that stays is said with its reason, as a folder that stays is.
    const auto couldNotDelete = [](const wxString& file, const wxString& why) {
        const wxString said = wxString::Format(enginehost::Translate(wxT("Could not delete %s")),
                                               enginehost::IsolateLeftToRight(file));
        return enginehost::WithReason(said, why);
    };
    wxString why;
    if ((complete || !recordIsCopy) && enginehost::FileExists(tempRecord) &&
        !RemoveOrSayWhy(tempRecord, !update, &why) && !update) {
        wxLogWarning(wxT("%s"), couldNotDelete(tempRecord, why));
    }
    if (complete) {
        // A record that stays where nothing else of the installation does is said, not hidden.
        const wxString record = installedRecord.GetFullPath();
        why.clear();
        if (enginehost::FileExists(record) && !RemoveOrSayWhy(record, true, &why))
            wxLogError(wxT("%s"), couldNotDelete(record, why));
        // The installation folder, and those above it, now hold nothing of the installation.
        GetCreatedFolders() = noted;
        DeleteCreatedDirs();
    } else {
        // Written beside the record and renamed over it: the record that was there stays when
        // this fails (its reason is said), and lists everything the walk had to undo.
        rest->SetTarget(installedRecord);
        rest->Close();
        // Said to stay only where both do: a walk that failed on the entry itself, or found it
        // gone already, can't promise either.
        const wxString key = GetProductString(kProductUninstallKey);
        const bool uninstallable =
            Stands(GetInstallFolderFile(GetExecutableName(wxT("Uninstall"))).GetFullPath()) &&
            !key.empty() && enginehost::EntryKeyExists(IsForAllUsers(), kUninstallEntriesKey + key);
        const wxString said =
            uninstallable
                ? enginehost::Translate(wxT("%s could not be removed completely. What is left is "
                                            "listed in '%s'; the uninstaller and the uninstall "
                                            "entry stay, so that the uninstall can be run again "
                                            "once the causes above are mended."))
                : enginehost::Translate(wxT("%s could not be removed completely. What is left is "
                                            "listed in '%s'."));
        wxLogError(wxT("%s"),
                   wxString::Format(said, GetProductTitle(),
                                    enginehost::IsolateLeftToRight(installedRecord.GetFullPath())));
    }
    // The walk ends when the room of what it removed is free, not merely when the names are gone.
    enginehost::WaitForRemovedFiles();
    const wxFileName self = enginehost::GetProgramPath();
    enginehost::ScheduleDeleteAtReboot(self);
    // The temporary copy needn't wait for the restart: it removes its file when its run ends.
    if (!update && IsUninstallTempCopy()) programFileToRemove = self;
}

std::unique_ptr<StepRecordFile> InstallerProgramBase::RecordOfWhatIsLeft(
    const std::vector<siStep*>& left) {
    std::unique_ptr<StepRecordFile> rest = StepRecordFile::InMemory();
    wxString product;
    if (recordFile && recordFile->ReadText(kProductKey, product) && !product.empty())
        rest->SetProduct(product);
    // The ids stay those of the first record: the count is the same, and the entries that were
    // undone have no group any more, as a step that never ran has none.
    rest->SetStepCount(recordFile ? recordFile->GetStepCount()
                                  : static_cast<unsigned>(GetNumberOfSteps()));
    for (siStep* step : left) {
        step->SetContext(step->GetRecordId(), rest.get(), config, payloadFileSys, diskFileSys);
        step->WriteRecordEntry();
    }
    return rest;
}
