#include "installer/preflight.h"

#include "installer/enginehost.h"
#include "installer/pages/options.h"
#include "installer/program/programbase.h"
#include "installer/program/programinit.h"
#include "installer/startup.h"

namespace {

// The lock as the run would meet it: taken (and kept) by the run, or only looked at.
wxString LockRefusal(InstallerProgramBase& program, bool update, LockCheck lock,
                     enginehost::LockRole role) {
    if (lock == LockCheck::kLater) return wxString();
    if (lock == LockCheck::kTake) {
        if (role == enginehost::kLockForSetup) return program.LockForInstallation(update);
        return program.TakeUninstallLock(role) ? wxString()
                                               : UninstallLockRefusal(program.GetProductTitle());
    }
    return enginehost::UninstallLockIsFree(program.GetTempFolder())
               ? wxString()
               : UninstallLockRefusal(program.GetProductTitle());
}

}  // namespace

wxString FolderRefusal(const wxFileName& folder) {
    if (!folder.IsAbsolute())
        return enginehost::Translate(wxT("This system has no folder for programs; please name the ")
                                         wxT("installation folder with --installdir."));
    return InstallFolderRefusal(folder);
}

wxString ChangeRefusal(InstallerProgramBase& program) {
    return program.InstallationRightsRefusal(program.InstallationToChange());
}

wxString InstallPreflight(InstallerProgramBase& program, const wxFileName& folder, bool update,
                          LockCheck lock) {
    // Root kept its own identity in another user's home only for an installation for all
    // users: one for the current user there is the user's own to make.
    if (ActsInAnotherUsersHome() && !program.IsForAllUsers()) return AnotherUsersHomeMessage();
    // An update runs the recorded installation's uninstaller first: one this run may not trust
    // is refused as such, whatever folder the new version would take.
    wxString refusal =
        update ? UntrustedInstallationRefusal(program.InstallationToChange()) : wxString();
    // Whatever gave the folder (the command line, the page, the recorded installation of an
    // update), no installation goes where the system keeps its own.
    if (refusal.empty()) refusal = FolderRefusal(folder);
    // A folder that can't take the files stops the run before anything is made, rather than at
    // the first copy.
    if (refusal.empty()) refusal = FolderWriteRefusal(folder);
    if (!refusal.empty()) return refusal;
    // One setup or uninstall of the product at a time; what follows is judged under the lock.
    refusal = LockRefusal(program, update, lock, enginehost::kLockForSetup);
    if (!refusal.empty()) return refusal;
    // One folder, one installation: another one's record would be replaced by this one's.
    if (program.HoldsAnotherInstallation(folder)) refusal = AnotherInstallationMessage(folder);
    // An update undoes the recorded installation first: not through a folder that has become a
    // link, as its uninstaller would refuse it, and nothing of it is undone that can't all be.
    if (refusal.empty() && update) refusal = LinkedFolderRefusal(program.InstallationToChange());
    if (refusal.empty() && update) refusal = ChangeRefusal(program);
    // Nor one whose undo can't begin: a record that can't be rewritten in its folder, a
    // temporary folder that can't take the copies of the uninstaller and of the record.
    if (refusal.empty() && update)
        refusal = program.PreviousRecordRefusal(program.InstallationToChange());
    if (refusal.empty() && update)
        refusal =
            program.TempCopiesRefusal(program.InstallationToChange(),
                                      program.GetExecutableName(wxT("UninstallUpdate")), true);
    if (!refusal.empty() && lock == LockCheck::kTake) program.ReleaseUninstallLock();
    return refusal;
}

wxString UninstallPreflight(InstallerProgramBase& program, LockCheck lock) {
    // Nothing is undone, and nothing asked, without the rights to undo all of it (a record that
    // can't be read included).
    wxString refusal = ChangeRefusal(program);
    if (!refusal.empty()) return refusal;
    // The installed uninstaller undoes the installation its record names: with none in the
    // recorded folder nor beside it, or one that lists no step, there is nothing to uninstall.
    // (Its temporary copy and the update's copy look for the record themselves and end without
    // one.)
    if (InstallerProgramBase::GetRunMode() == kRunModeUninstall && !IsUninstallTempCopy()) {
        const wxFileName folder = program.InstallationToChange();
        wxFileName record = folder;
        record.SetFullName(kRecordFileName);
        // (A record too long to be one was refused as such by the rights check.)
        if (!folder.IsOk() || !RecordHasSteps(record))
            return wxString::Format(
                enginehost::Translate(wxT("No installation of %s was found in '%s'; nothing was ")
                                          wxT("changed.")),
                program.GetProductTitle(),
                enginehost::IsolateLeftToRight(
                    (folder.IsOk() ? folder : enginehost::GetProgramFolder())
                        .GetPath(wxPATH_GET_VOLUME)));
        // An installation folder that has become a link, or an installation moved away from the
        // folder its record names, is not undone (the recorded folder that holds another
        // installation now is left alone, and said so, as the uninstall itself does).
        refusal = LinkedFolderRefusal(folder);
        if (refusal.empty()) refusal = MovedInstallationRefusal(folder);
        if (!refusal.empty()) {
            if (const wxString recorded = program.ReadInstallationDir(); !recorded.empty())
                program.LeavesAnotherInstallation(wxFileName::DirName(recorded));
            return refusal;
        }
    }
    // A second uninstall started while one runs would replace the first one's copies in the
    // temporary folder.
    refusal = LockRefusal(program, false, lock, enginehost::kLockForUninstall);
    // The installed uninstaller works through its copy and the copy of the record there: a
    // temporary folder that can't take them ends the uninstall with nothing undone.
    if (refusal.empty() && InstallerProgramBase::GetRunMode() == kRunModeUninstall &&
        !IsUninstallTempCopy())
        refusal = program.TempCopiesRefusal(program.InstallationToChange(),
                                            program.GetExecutableName(wxT("UninstallTemp")), false);
    return refusal;
}

wxString UninstallLockTakeRefusal(InstallerProgramBase& program) {
    return LockRefusal(program, false, LockCheck::kTake, enginehost::kLockForUninstall);
}

wxString ExtractPreflight(const wxFileName& target) { return FolderWriteRefusal(target); }
