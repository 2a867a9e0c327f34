// Update and uninstall: the copies of the uninstaller and of the record in the temporary folder,
// the rebuild of the recorded steps, the run of the previous version's uninstaller, and the
// uninstall question.
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgout.h>
#include <wx/time.h>
#include <wx/utils.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/filesys.h"
#include "installer/enginehost.h"
#include "installer/program/exitstatus.h"
#include "installer/program/programbase.h"
#include "installer/program/programinit.h"
#include "installer/program/recordreader.h"
#include "installer/program/recordwriter.h"
#include "installer/program/stepcreatedir.h"
#include "installer/program/stepcreateshortcut.h"
#include "installer/program/uninstallentry.h"

wxString LinkedFolderRefusal(const wxFileName& folder) {
    if (!enginehost::IsSymbolicLink(folder)) return wxString();
    return wxString::Format(
        enginehost::Translate(
            wxT("The installation folder '%s' is a symbolic link; nothing is uninstalled.")),
        enginehost::IsolateLeftToRight(folder.GetPath(wxPATH_GET_VOLUME)));
}

wxString UntrustedInstallationRefusal(const wxFileName& folder) {
    if (!folder.IsOk()) return wxString();
    const wxString path = folder.GetPath(wxPATH_GET_VOLUME);
    if (path.empty() || enginehost::MayInstallIn(path)) return wxString();
    return wxString::Format(
        enginehost::Translate(wxT("The installation in '%s' is in a folder another user can ")
                                  wxT("change, so the system's administrator can't trust its ")
                                      wxT("uninstaller or its record; nothing was changed.")),
        enginehost::IsolateLeftToRight(path));
}

namespace {

wxString Quoted(const wxString& path) { return wxString::Format(wxT("\"%s\""), path); }

// Copies `source` over `target` and checks the result: whatever stood at the target before is
// removed first, and a copy that failed leaves nothing behind, so that a stale or planted file
// is never taken for the copy. A file is its own copy: an installation in the temporary folder
// has its record where the record's copy goes, and removing the "old copy" would delete it.
// Anything at a place, a link taken as itself (a dangling one too).
bool PlaceTaken(const wxString& path) { return enginehost::EntryExists(path); }

// `linkable`: a program that is never written in place (the installed uninstaller) is linked
// rather than copied where a link is as good as a copy, which costs neither time nor room.
bool CheckedCopy(FileSys* disk, const wxString& source, const wxString& target,
                 int* error = nullptr, bool linkable = false) {
    if (enginehost::IsSameFile(source, target)) return true;
    wxLogNull quiet;
    // A link at the place is removed as a link: the copy must never be written through it (a
    // dangling one would have the copy made wherever it points).
    if (PlaceTaken(target)) enginehost::RemoveFile(target);
    if (PlaceTaken(target)) {
        if (error) *error = EEXIST;
        return false;
    }
    if (linkable && enginehost::LinkAsCopy(source, target)) return true;
    // The disk file system copies a program whole through the kernel and keeps it executable.
    errno = 0;
    const bool copied = disk ? disk->Copy(source, target, 65536, nullptr, nullptr, nullptr)
                             : enginehost::CopyFile(source, target);
    // The reason is the failed call's, before the clean-up below.
    if (error) *error = errno;
    if (copied && enginehost::FileExists(target)) return true;
    enginehost::RemoveFile(target);
    return false;
}

wxString CopyFailureMessage(const wxString& source, const wxString& target) {
    return wxString::Format(enginehost::Translate(wxT("Could not copy '%s' to '%s'.")),
                            enginehost::IsolateLeftToRight(source),
                            enginehost::IsolateLeftToRight(target));
}

// A copy that failed: the translated sentence with both paths for the box, the system's reason
// (when there is one) beside it.
void LogCopyFailure(const wxString& source, const wxString& target, int error) {
    if (error) enginehost::LogReasonBesideTheBox(error, target);
    wxLogError(wxT("%s"), CopyFailureMessage(source, target));
}

wxString CantRunUninstallerMessage(const wxString& named) {
    return wxString::Format(enginehost::Translate(wxT("Can't run uninstaller '%s'")),
                            enginehost::IsolateLeftToRight(named));
}

// An installation folder that has become a symbolic link leads somewhere the installation never
// was: nothing there is the uninstall's to remove.
bool RefusesLinkedFolder(const wxFileName& folder) {
    const wxString refusal = LinkedFolderRefusal(folder);
    if (refusal.empty()) return false;
    wxLogError(wxT("%s"), refusal);
    return true;
}

}  // namespace

wxString InstallerProgramBase::PrepareUninstallerCopy(const wxString& copyName, bool* noSource) {
    if (noSource) *noSource = false;
    const wxString installedName = GetExecutableName(wxT("Uninstall"));
    wxFileName source = GetInstallFolderFile(installedName);
    if (!enginehost::FileExists(source.GetFullPath())) {
        // Only the uninstall looks beside the running program: that is the installed
        // uninstaller, whose record lies beside it. An update runs nothing but the uninstaller
        // of the recorded installation's folder, never one that stands beside the setup (a
        // downloads folder holds anything).
        if (GetRunMode() != kRunModeUninstall) {
            if (noSource) *noSource = true;
            return wxString();
        }
        source = enginehost::GetProgramFolder();
        source.SetFullName(installedName);
        // An uninstaller under another name than its build's (one renamed, or of the other
        // architecture's name) is itself the uninstaller to copy.
        if (!enginehost::FileExists(source.GetFullPath())) source = enginehost::GetProgramPath();
        if (!enginehost::FileExists(source.GetFullPath())) {
            if (noSource) *noSource = true;
            return wxString();
        }
    }
    // The copy is run with this run's rights: for root, only a file no one else could have put
    // there or changed since is copied (linked) and run.
    if (!enginehost::MayRunUninstallerFrom(source.GetFullPath())) {
        wxLogError(wxT("%s"), UntrustedInstallationRefusal(wxFileName::DirName(source.GetPath())));
        return wxString();
    }
    wxFileName target = GetTempFolder();
    if (!target.IsOk() || target.GetPath().empty()) return wxString();
    target.SetFullName(copyName);
    if (GetRunMode() == kRunModeUninstall && IsSilent())
        target.SetName(target.GetName() + wxT("-s"));
    // Already there (this run is that copy): nothing to copy onto itself.
    if (target.GetFullPath() == source.GetFullPath() ||
        enginehost::IsSameFile(target.GetFullPath(), source.GetFullPath()))
        return target.GetFullPath();
    int error = 0;
    if (!CheckedCopy(diskFileSys, source.GetFullPath(), target.GetFullPath(), &error, true)) {
        LogCopyFailure(source.GetFullPath(), target.GetFullPath(), error);
        return wxString();
    }
    return target.GetFullPath();
}

wxString RightsMessage() {
    return enginehost::Translate(
        wxT("You don't have the required user rights, please contact your administrator."));
}

bool InstallerProgramBase::MayChangeInstallation() {
    return !IsForAllUsers() || enginehost::CanWriteMachineSettings(true);
}

wxFileName InstallerProgramBase::InstallationToChange() {
    // The recorded folder when it holds this product's record, as the update and the uninstall
    // take it; else, for the installed uninstaller, its own folder with its record beside it.
    const wxString recorded = ReadInstallationDir();
    if (!recorded.empty()) {
        const wxFileName folder = wxFileName::DirName(recorded);
        wxFileName record = folder;
        record.SetFullName(kRecordFileName);
        if (enginehost::FileExists(record.GetFullPath()) && !HoldsAnotherInstallation(folder))
            return folder;
    }
    if (GetRunMode() != kRunModeUninstall || IsUninstallTempCopy()) return wxFileName();
    const wxFileName own = enginehost::GetProgramFolder();
    wxFileName record = own;
    record.SetFullName(kRecordFileName);
    return enginehost::FileExists(record.GetFullPath()) ? own : wxFileName();
}

namespace {

// The record last looked at, with the stamp it had when read.
struct LookedAt {
    wxString path;
    enginehost::FileStamp stamp{};
    std::shared_ptr<LookedAtRecord> record;
};
LookedAt g_lookedAt;

// "Uninstall/Steps/<id>/", for the entries of a step: made for every step of a record, without
// the cost of a formatted text.
wxString StepGroupPath(int id) {
    wxString path(kStepsGroup);
    path << wxT('/') << std::to_wstring(id) << wxT('/');
    return path;
}

}  // namespace

std::shared_ptr<LookedAtRecord> LookAtRecord(const wxFileName& path) {
    const wxString full = path.GetFullPath();
    enginehost::FileStamp before{};
    const bool stamped = enginehost::StampFile(full, &before);
    if (stamped && g_lookedAt.record && g_lookedAt.path == full && g_lookedAt.stamp == before)
        return g_lookedAt.record;
    std::shared_ptr<LookedAtRecord> record;
    {
        wxLogNull quiet;
        record = std::make_shared<LookedAtRecord>(path);
    }
    // Kept only when the file stood still while it was read, and for a second before: a write
    // within the clock's tick of the last one would leave its times as they were.
    enginehost::FileStamp after{};
    const int64_t secondAgo =
        (static_cast<int64_t>(wxGetUTCTimeMillis().GetValue()) - 1000) * 1000000;
    if (stamped && enginehost::StampFile(full, &after) && after == before &&
        static_cast<int64_t>(before[3]) < secondAgo && static_cast<int64_t>(before[4]) < secondAgo)
        g_lookedAt = {full, before, record};
    else
        ForgetLookedAtRecords();
    return record;
}

void ForgetLookedAtRecords() { g_lookedAt = LookedAt(); }

std::shared_ptr<LookedAtRecord> TakeLookedAtRecord(const wxFileName& path) {
    const wxString full = path.GetFullPath();
    enginehost::FileStamp now{};
    std::shared_ptr<LookedAtRecord> kept;
    if (g_lookedAt.record && g_lookedAt.path == full && enginehost::StampFile(full, &now) &&
        now == g_lookedAt.stamp)
        kept = g_lookedAt.record;
    ForgetLookedAtRecords();
    return kept;
}

namespace {

// Whether `path` lies below the folder `below` (its path with a final "/") by names alone: no
// empty, "." or ".." ones after it, nothing at its end but a name.
bool IsPlainBelow(const wxString& path, const wxString& below) {
    if (below.length() < 2 || !path.StartsWith(below) || path.length() == below.length())
        return false;
    const wxString rest = path.Mid(below.length());
    const wxString slashed = wxT("/") + rest + wxT("/");
    return !slashed.Contains(wxT("//")) && !slashed.Contains(wxT("/./")) &&
           !slashed.Contains(wxT("/../"));
}

// What the undo of the record `record` (in the installation folder `folder`) removes, as its steps
// read their entries back: the files it copied into the folder, its shortcuts with their group's
// submenu files, and the folders it made (to be removed once empty; the host's own excepted).
// Entries naming other places are left alone by the undo, and here. With them the temporary files
// that killed runs left, which the walk sweeps beside the record, the uninstaller `uninstaller`,
// the shortcuts and the submenu files before it removes any folder. `settingHives` tells in which
// hives (the user's: [0], the machine's: [1]) the undo deletes settings the record lists.
void PlacesTheUndoRemoves(const wxFileName& folder, const wxFileName& record,
                          const wxString& uninstaller, wxArrayString* files,
                          wxArrayString* folders, bool settingHives[2]) {
    wxLogNull quiet;
    const std::shared_ptr<LookedAtRecord> looked = LookAtRecord(record);
    StepRecordFile& steps = looked->steps;
    const ShortcutFolders& shell = GetShortcutFolders();
    const wxString below = folder.GetPath(wxPATH_GET_VOLUME) + wxT("/");
    const wxString extension = enginehost::ShortcutExtension();
    wxArrayString groups;
    wxArrayString written;  // shortcuts and menu files, each written through temporary files
    for (const int id : steps.GetStepIds()) {
        const wxString group = StepGroupPath(id);
        // Only a copy's entry names a target (a copy of either kind): read first, it spares the
        // record's thousands of copies a second look-up.
        wxString target, type;
        if (steps.ReadText(group + wxT("strTarget"), target)) {
            // A plain path below the folder is taken as it is; anything else as the step takes
            // it.
            if (IsPlainBelow(target, below)) {
                files->Add(target);
                continue;
            }
            // Named as the undo removes it: "lnk/./x" is "lnk/x", which a link at "lnk" keeps
            // out of the undo, and of the check.
            const wxFileName file(target);
            if (!target.empty() && IsUndoablePath(file, folder))
                files->Add(WithoutDotFolders(file).GetFullPath());
            continue;
        }
        steps.ReadText(group + wxT("StepType"), type);
        if (type == wxT("CreateDirectory")) {
            wxString path;
            steps.ReadText(group + wxT("strPath"), path);
            const wxFileName made = wxFileName::DirName(path);
            if (path.empty() || !IsUndoablePath(made)) continue;
            const bool inInstallation =
                IsUndoablePath(made, folder) ||
                (made.GetDirCount() > 0 && IsUndoablePath(folder, made)) ||
                made.GetPath(wxPATH_GET_VOLUME) == folder.GetPath(wxPATH_GET_VOLUME);
            if (inInstallation || !FolderHolding(made, shell.startMenus).empty())
                folders->Add(made.GetPath(wxPATH_GET_VOLUME));
        } else if (type == wxT("SetPrefsValue") || type == wxT("RegistryMakeKey")) {
            // A machine-wide value is deleted where its write went: the machine's hive when it
            // may be written, else the user's. Everything else lies in the user's hive.
            wxString keyType;
            if (type == wxT("SetPrefsValue")) steps.ReadText(group + wxT("KeyType"), keyType);
            settingHives[!keyType.empty() && enginehost::CanWriteMachineSettings(true)] = true;
        } else if (type == wxT("CreateShortcut")) {
            wxString at, name;
            steps.ReadText(group + wxT("strShortcutPath"), at);
            steps.ReadText(group + wxT("strShortcutName"), name);
            const wxFileName dir(at);
            if (at.empty() || !IsShortcutName(name) || !IsUndoablePath(dir) ||
                FolderHolding(dir, shell.all).empty())
                continue;
            wxFileName link = dir;
            link.SetName(name);
            link.SetExt(extension);
            files->Add(link.GetFullPath());
            written.Add(link.GetFullPath());
            // Undoing the group's shortcuts rewrites its submenu, and removes it with the last.
            const wxString groupPath = dir.GetPath(wxPATH_GET_VOLUME);
            if (groups.Index(groupPath) == wxNOT_FOUND) {
                groups.Add(groupPath);
                for (const wxString& menuFile : enginehost::ProgramGroupMenuFiles(groupPath)) {
                    files->Add(menuFile);
                    written.Add(menuFile);
                }
            }
        }
    }
    WX_APPEND_ARRAY(*files, enginehost::ShortcutLeftovers(written));
    files->Add(record.GetFullPath());
    WX_APPEND_ARRAY(*files, enginehost::ReplaceLeftovers(record.GetFullPath()));
    WX_APPEND_ARRAY(*files, enginehost::ReplaceLeftovers(uninstaller));
    *folders = FoldersAnUndoMayRemove(*folders);
}

}  // namespace

wxString InstallerProgramBase::InstallationRightsRefusal(const wxFileName& folder) {
    if (!MayChangeInstallation()) return RightsMessage();
    if (!folder.IsOk()) return wxString();
    const wxString path = folder.GetPath(wxPATH_GET_VOLUME);
    // Looked at anew on every call: a check made before the user waited on a page (or answered
    // a question) says nothing of the places now, and the run that changes them must know.
    if (path.empty()) return wxString();
    // Nothing of an installation another user could have replaced is run or undone as root.
    if (const wxString refusal = UntrustedInstallationRefusal(folder); !refusal.empty())
        return refusal;
    wxFileName record = folder;
    record.SetFullName(kRecordFileName);
    wxString place;
    int error = 0;
    // Everything the undo removes or rewrites is checked before it removes anything, and only
    // that: a place that refuses any of it would leave half an installation, while a place the
    // undo leaves alone (an empty folder of someone else's in the installation) is no reason to
    // refuse. The record is read to know what that is, and, when something stays, rewritten.
    // A record too long to be one can't say what the undo would remove: nothing is undone.
    if (!StepRecordFile::MayBeRecord(record, false))
        return StepRecordFile::UnreadableMessage(record.GetFullPath());
    if (enginehost::FileExists(record.GetFullPath()) &&
        !enginehost::IsFileReadable(record.GetFullPath())) {
        place = record.GetFullPath();
        error = EACCES;
    } else if (enginehost::FileExists(record.GetFullPath())) {
        wxArrayString files, folders;
        wxFileName uninstaller = folder;
        uninstaller.SetFullName(GetExecutableName(wxT("Uninstall")));
        bool settingHives[2] = {false, false};
        PlacesTheUndoRemoves(folder, record, uninstaller.GetFullPath(), &files, &folders,
                             settingHives);
        if (enginehost::MayRemoveAll(path, files, folders, &place, &error)) {
            // A hive the undo changes (deleting the uninstall entry, or the installation's
            // settings) is rewritten beside itself under its lock. The entry's hive is read
            // whatever it holds: a hive that can't be read fails the entry's deletion too.
            const bool entryMachineWide = IsForAllUsers();
            const wxString key = GetProductString(kProductUninstallKey);
            bool may = true;
            for (const bool machineWide : {false, true}) {
                const bool entryHive = machineWide == entryMachineWide && !key.empty();
                if (!may || (!entryHive && !settingHives[machineWide])) continue;
                const bool rewrite = settingHives[machineWide] ||
                                     (entryHive && enginehost::EntryKeyExists(
                                                       machineWide, kUninstallEntriesKey + key));
                may = enginehost::MayChangeHive(machineWide, rewrite, &place, &error);
            }
            if (may) {
                rightsCheckedFor = path;
                return wxString();
            }
        }
    } else {
        return wxString();
    }
    // The reason in the interface language, or beside the box when it has no wording of it.
    const wxString reason = enginehost::SystemReason(error, place);
    if (reason.empty())
        return wxString::Format(
            enginehost::Translate(wxT("You don't have the rights to change the installation in "
                                      "'%s': '%s' can't be removed or rewritten; nothing was "
                                      "changed.")),
            enginehost::IsolateLeftToRight(path), enginehost::IsolateLeftToRight(place));
    return wxString::Format(
        enginehost::Translate(wxT("You don't have the rights to change the installation in "
                                  "'%s': '%s' can't be removed or rewritten (%s); nothing was "
                                  "changed.")),
        enginehost::IsolateLeftToRight(path), enginehost::IsolateLeftToRight(place), reason);
}

namespace {

// What a record says of its installation: the product it names, else the file name of the
// uninstaller it copied. Both empty for a record that tells neither. Read as the uninstall reads
// a record, so that a damaged or planted one costs no more here than there.
// The uninstaller a record's copy step put in place, as the record names it ("" without one).
wxString FindRecordedUninstaller(StepRecordFile& record) {
    for (const int id : record.GetStepIds()) {
        const wxString group = StepGroupPath(id);
        wxString type, target;
        if (!record.ReadText(group + wxT("StepType"), type) || type != wxT("LocalFileCopy"))
            continue;
        record.ReadText(group + wxT("strTarget"), target);
        if (wxFileName(target).GetFullName().Left(9).CmpNoCase(wxT("Uninstall")) == 0)
            return target;
    }
    return wxString();
}

const wxString& RecordedUninstaller(LookedAtRecord& record) {
    if (!record.uninstallerKnown) {
        record.uninstaller = FindRecordedUninstaller(record.steps);
        record.uninstallerKnown = true;
    }
    return record.uninstaller;
}

void ReadRecordOwner(const wxFileName& path, wxString* product, wxString* uninstaller) {
    const std::shared_ptr<LookedAtRecord> record = LookAtRecord(path);
    if (record->steps.ReadText(kProductKey, *product) && !product->empty()) return;
    *uninstaller = wxFileName(RecordedUninstaller(*record)).GetFullName();
}

// The folder a record says its installation was made in (that of the uninstaller it copied),
// when that is another than `folder`, where the record now lies: the installation was moved,
// and its record's every path names the old place.
wxString MovedFrom(const wxFileName& folder) {
    wxFileName path = wxFileName::DirName(folder.GetPath(wxPATH_GET_VOLUME));
    path.SetFullName(kRecordFileName);
    if (!enginehost::FileExists(path.GetFullPath())) return wxString();
    const wxString uninstaller = RecordedUninstaller(*LookAtRecord(path));
    if (uninstaller.empty()) return wxString();
    const wxFileName recorded(uninstaller);
    const wxString from = recorded.GetPath(wxPATH_GET_VOLUME);
    const wxString here = path.GetPath(wxPATH_GET_VOLUME);
    // The same folder by another spelling (a link on the way, as the system names the running
    // program by its resolved path) is no move.
    if (!recorded.IsAbsolute() || from == here || enginehost::IsSameFile(from, here))
        return wxString();
    return from;
}

}  // namespace

wxString MovedInstallationRefusal(const wxFileName& folder) {
    const wxString from = MovedFrom(folder);
    if (from.empty()) return wxString();
    return wxString::Format(
        enginehost::Translate(wxT("The installation in '%s' was made in '%s', which its record ")
                                  wxT("names; nothing is uninstalled. Move it back there to ")
                                      wxT("uninstall it.")),
        enginehost::IsolateLeftToRight(folder.GetPath(wxPATH_GET_VOLUME)),
        enginehost::IsolateLeftToRight(from));
}

wxString AnotherInstallationMessage(const wxFileName& folder) {
    return wxString::Format(
        enginehost::Translate(
            wxT("The folder '%s' holds another installation. Please choose another folder.")),
        enginehost::IsolateLeftToRight(folder.GetPath(wxPATH_GET_VOLUME)));
}

wxString UninstallRunningMessage(const wxString& productTitle) {
    return wxString::Format(enginehost::Translate(wxT("An uninstall of %s is already running.")),
                            productTitle);
}

bool InstallerProgramBase::LeavesAnotherInstallation(const wxFileName& folder) {
    if (!HoldsAnotherInstallation(folder)) return false;
    wxLogWarning(
        wxT("%s"),
        wxString::Format(enginehost::Translate(wxT("The folder '%s' holds another ") wxT(
                             "installation, which is not undone; ") wxT("it is left alone.")),
                         enginehost::IsolateLeftToRight(folder.GetPath(wxPATH_GET_VOLUME))));
    return true;
}

wxString UninstallLockRefusal(const wxString& productTitle) {
    const wxString failure = enginehost::UninstallLockFailure();
    // What runs is named only when the lock's holder said what it is.
    if (failure.empty()) {
        switch (enginehost::UninstallLockHolder()) {
            case enginehost::kHolderUninstall:
                return UninstallRunningMessage(productTitle);
            case enginehost::kHolderSetup:
                return wxString::Format(
                    enginehost::Translate(wxT("A setup of %s is already running.")), productTitle);
            case enginehost::kHolderUnknown:
                break;
        }
        return wxString::Format(
            enginehost::Translate(wxT("Another setup or uninstall of %s is running.")),
            productTitle);
    }
    // The system's reason is English: it goes to standard error; the box speaks the interface
    // language.
    wxMessageOutputStderr().Output(failure);
    const wxString lock = enginehost::UninstallLockFailurePath();
    if (lock.empty())
        return enginehost::Translate(wxT("There is no temporary folder for the uninstall."));
    return wxString::Format(
        enginehost::Translate(wxT("The uninstall lock '%s' could not be taken.")),
        enginehost::IsolateLeftToRight(lock));
}

wxString InstallationChangedMessage(const wxString& productTitle) {
    return wxString::Format(
        enginehost::Translate(wxT("Another run installed or uninstalled %s while this setup ") wxT(
            "started; nothing was installed. Please run the setup ") wxT("again.")),
        productTitle);
}

bool InstallerProgramBase::HoldsAnotherInstallation(const wxFileName& folder) {
    wxFileName record = wxFileName::DirName(folder.GetPath(wxPATH_GET_VOLUME));
    record.SetFullName(kRecordFileName);
    if (!enginehost::FileExists(record.GetFullPath())) return false;
    wxString product, uninstaller;
    ReadRecordOwner(record, &product, &uninstaller);
    if (!product.empty()) return product != GetProductString(kProductUninstallKey);
    return !uninstaller.empty() && uninstaller.CmpNoCase(GetExecutableName(wxT("Uninstall"))) != 0;
}

bool InstallerProgramBase::DoPrepareUpdateOrUninstall(bool forUpdate) {
    LoadInstallationDir();
    // Only this product's installation is undone: a recorded folder that holds another one
    // now (the folder removed by hand, another product installed there) is not ours. The
    // uninstall then looks beside the running program, as without a record there.
    if (LeavesAnotherInstallation(GetInstallFolder())) {
        if (forUpdate) return false;
        SetInstallFolder(enginehost::GetProgramFolder());
    }
    if (RefusesLinkedFolder(GetInstallFolder())) return false;
    // Half an uninstall would leave an installation that can neither be used nor removed: none
    // of it is undone without the rights to undo all of it.
    // A process that has found at its start that it may change its installation (moments ago,
    // under the uninstall lock) doesn't read the record again to find it.
    const wxString refusal =
        rightsCheckedFor.empty() ? InstallationRightsRefusal(InstallationToChange()) : wxString();
    if (!refusal.empty()) {
        wxLogError(wxT("%s"), refusal);
        return false;
    }
    if (!forUpdate && !IsUninstallTempCopy()) {
        // A moved installation's record names the folder it was made in, where nothing of it
        // is left (or another installation is): undoing it would remove its record and leave
        // all of it, with nothing left to uninstall it by. It is moved back first.
        wxFileName folder = GetInstallFolder();
        if (!enginehost::FileExists(GetInstalledRecordPath().GetFullPath()))
            folder = enginehost::GetProgramFolder();
        if (const wxString refusal = MovedInstallationRefusal(folder); !refusal.empty()) {
            wxLogError(wxT("%s"), refusal);
            return false;
        }
        // The installed uninstaller can't remove its own folder while it runs from it: a copy in
        // the temporary folder does the work.
        const wxString copy = PrepareUninstallerCopy(GetExecutableName(wxT("UninstallTemp")));
        if (!copy.empty() && enginehost::FileExists(copy)) {
            // The copy inherits this uninstall's lock: no second uninstall can start in between.
            enginehost::HandOverUninstallLock();
            if (IsSilent()) {
                // A silent uninstall returns when the uninstall has ended, with its outcome: a
                // script waits for this process. The system runs this program on while the copy
                // removes its file.
                wxArrayString argv;
                argv.Add(copy);
                const long code = enginehost::Execute(argv, wxEXEC_SYNC | wxEXEC_NODISABLE);
                ForgetLookedAtRecords();
                enginehost::UninstallLockHandedOver(code != -1);
                if (code == -1) {
                    // Not started, or ended by a signal: judged by what it left, as an update
                    // judges the uninstaller it runs. A walk removes the record at its end; a
                    // record still there was not (wholly) undone, and can be uninstalled again.
                    wxFileName record = folder;
                    record.SetFullName(kRecordFileName);
                    if (RecordHasSteps(record)) {
                        wxLogError(wxT("%s"),
                                   wxString::Format(
                                       enginehost::Translate(wxT("Execution of '%s' failed.")),
                                       enginehost::IsolateLeftToRight(copy)));
                        SetExitStatus(kExitIncomplete);
                    } else {
                        SetExitStatus(kExitDone);
                    }
                } else {
                    SetExitStatus(code >= kExitDone && code <= kExitDeclined
                                      ? static_cast<SetupExitCode>(code)
                                      : kExitIncomplete);
                }
            } else {
                const bool started = enginehost::DoRunProgram(Quoted(copy), 0);
                enginehost::UninstallLockHandedOver(started);
                // The wizard's uninstaller has done its part once the copy runs.
                if (started) SetExitStatus(kExitDone);
            }
        } else {
            // Named by the copy, or by this uninstaller when no copy could be made.
            const wxString named = copy.empty() ? enginehost::GetProgramPath().GetFullPath() : copy;
            wxLogError(wxT("%s"), CantRunUninstallerMessage(named));
        }
        return false;
    }

    wxFileName record = GetInstalledRecordPath();
    if (!enginehost::FileExists(record.GetFullPath())) {
        SetInstallFolder(enginehost::GetProgramFolder());
        if (RefusesLinkedFolder(GetInstallFolder())) return false;
        record = GetInstalledRecordPath();
        if (!enginehost::FileExists(record.GetFullPath()) ||
            LeavesAnotherInstallation(GetInstallFolder()))
            return false;
    }
    // A file of gigabytes (a sparse one costs no disk) would fill the temporary folder.
    if (!StepRecordFile::MayBeRecord(record)) return false;
    const wxFileName tempRecord = GetTempRecordPath();
    // Replaying a stale record left in the temporary folder would undo another installation.
    int copyError = 0;
    if (!tempRecord.IsOk() || tempRecord.GetPath().empty() ||
        !CheckedCopy(diskFileSys, record.GetFullPath(), tempRecord.GetFullPath(), &copyError)) {
        LogCopyFailure(record.GetFullPath(), tempRecord.GetFullPath(), copyError);
        return false;
    }
    if (!recordFile) SetRecordFile(new StepRecordFile());
    // The record as the checks above read it, when the file is still the one they read (the
    // copy just made of it holds the same bytes); else the copy is read. Its damage is said of
    // the installed record, the one the user knows.
    if (const std::shared_ptr<LookedAtRecord> checked = TakeLookedAtRecord(record))
        recordFile->Adopt(checked->steps, tempRecord, record.GetFullPath());
    else
        recordFile->Open(tempRecord, record.GetFullPath());
    if (recordFile->GetStepCount() == 0) {
        // Nothing to undo: the copy of the record is of no use either, unless it is the record.
        DeleteRecordFile();
        if (!enginehost::IsSameFile(record.GetFullPath(), tempRecord.GetFullPath())) {
            wxLogNull quiet;
            enginehost::RemoveFile(tempRecord.GetFullPath());
        }
        return false;
    }
    RebuildStepsFromRecord();
    ready = true;
    currentIndex = GetNumberOfSteps() + 1;
    return true;
}

bool InstallerProgramBase::TakeUninstallLock(enginehost::LockRole role) {
    if (!enginehost::AcquireUninstallLock(GetTempFolder(), role)) return false;
    if (enginehost::HoldsFreshUninstallLock()) RemoveUninstallLeftovers();
    return true;
}

wxString InstallerProgramBase::LockForInstallation(bool update) {
    // Nothing is undone or installed while another setup or an uninstall works on the
    // installation: two installing into one folder at once would each record only the folders
    // they made, and the record that stays would leave the other's behind at the uninstall.
    if (!TakeUninstallLock(enginehost::kLockForSetup))
        return UninstallLockRefusal(GetProductTitle());
    // Another run may have installed or uninstalled the product since this one looked: going on
    // would strand what that run's record holds.
    if (HasInstallationDir() == update) return wxString();
    ReleaseUninstallLock();
    return InstallationChangedMessage(GetProductTitle());
}

void InstallerProgramBase::RemoveUninstallLeftovers() {
    const wxFileName temp = GetTempFolder();
    if (!temp.IsOk() || temp.GetPath().empty()) return;
    const wxString folder = temp.GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR);
    // The copies of the uninstaller under every name this product gives them, on this system.
    wxArrayString names;
    bool installedHere = false;
    for (const wxString& suffix : {wxString(), ArchitectureSuffix()}) {
        names.Add(wxT("UninstallTemp") + suffix + wxT(".exe"));
        names.Add(wxT("UninstallTemp") + suffix + wxT("-s.exe"));
        names.Add(wxT("UninstallUpdate") + suffix + wxT(".exe"));
        installedHere = installedHere ||
                        enginehost::FileExists(folder + wxT("Uninstall") + suffix + wxT(".exe"));
    }
    // The copy of the record, unless an installation in the temporary folder itself has its
    // record there.
    if (!installedHere) names.Add(kRecordFileName);
    const wxFileName self = enginehost::GetProgramPath();
    for (const wxString& name : names) {
        const wxString path = folder + name;
        if (self.IsOk() && enginehost::IsSameFile(path, self.GetFullPath())) continue;
        enginehost::RemoveIfUnheld(path);
    }
    // And the temporary files of writes of that copy.
    RecordWriter::RemoveLeftovers(folder + kRecordFileName);
}

void InstallerProgramBase::ReleaseUninstallLock() { enginehost::ReleaseUninstallLock(); }

bool RecordHasSteps(const wxFileName& path) {
    if (!enginehost::FileExists(path.GetFullPath())) return false;
    return !LookAtRecord(path)->steps.GetStepIds().empty();
}

wxString PreviousVersionKeptMessage(const wxString& productTitle) {
    return wxString::Format(enginehost::Translate(wxT("Setup could not uninstall the previous "
                                                      "version of %s and has stopped; nothing "
                                                      "was changed.")),
                            productTitle);
}

wxString PreviousVersionPartlyKeptMessage(const wxString& productTitle) {
    return wxString::Format(
        enginehost::Translate(wxT("Setup could not completely uninstall the previous version of "
                                  "%s and has stopped; what is left of it can still be "
                                  "uninstalled.")),
        productTitle);
}

namespace {

// The bytes of a record, to tell whether a walk changed it: one that could not undo everything
// replaces it with the record of what is left.
std::string RecordBytes(const wxFileName& path) {
    std::string bytes;
    RecordReader::ReadFileBytes(path.GetFullPath(), &bytes);
    return bytes;
}

// The places on the disk that a record's entries name: the files it copied, the folders it
// made and its shortcuts. What an undo removes is among them. A relative one names nothing:
// it is never looked up in the current folder.
std::vector<wxString> PlacesNamedBy(const wxFileName& path) {
    std::vector<wxString> places;
    if (!enginehost::FileExists(path.GetFullPath())) return places;
    wxLogNull quiet;
    const std::shared_ptr<LookedAtRecord> looked = LookAtRecord(path);
    StepRecordFile& record = looked->steps;
    for (const int id : record.GetStepIds()) {
        const wxString group = StepGroupPath(id);
        wxString type, place;
        record.ReadText(group + wxT("StepType"), type);
        if (type == wxT("DataFileCopy") || type == wxT("LocalFileCopy")) {
            record.ReadText(group + wxT("strTarget"), place);
        } else if (type == wxT("CreateDirectory")) {
            record.ReadText(group + wxT("strPath"), place);
        } else if (type == wxT("CreateShortcut")) {
            wxString folder, name;
            record.ReadText(group + wxT("strShortcutPath"), folder);
            record.ReadText(group + wxT("strShortcutName"), name);
            if (folder.empty() || name.empty()) continue;
            wxFileName link(folder);
            link.SetName(name);
            link.SetExt(enginehost::ShortcutExtension());
            place = link.GetFullPath();
        }
        if (!place.empty() && wxFileName(place).IsAbsolute()) places.push_back(place);
    }
    return places;
}

// Of `places`, those that stand now (a link taken as itself).
std::vector<wxString> Standing(const std::vector<wxString>& places) {
    std::vector<wxString> standing;
    for (const wxString& place : places) {
        std::pair<uint64_t, uint64_t> id;
        if (enginehost::IdentifyEntry(place, false, &id)) standing.push_back(place);
    }
    return standing;
}

}  // namespace

wxString InstallerProgramBase::PreviousRecordRefusal(const wxFileName& folder) {
    if (!folder.IsOk() || folder.GetPath().empty()) return wxString();
    wxFileName uninstaller = folder;
    uninstaller.SetFullName(GetExecutableName(wxT("Uninstall")));
    if (!enginehost::FileExists(uninstaller.GetFullPath())) return wxString();
    wxFileName record = folder;
    record.SetFullName(kRecordFileName);
    // The real test makes (and removes) a file beside the record, which a run that only looks
    // may not: it asks whether the folder could hold one.
    int error = 0;
    if (enginehost::IsLookOnly()
            ? enginehost::CouldMakeFileIn(folder.GetPath(wxPATH_GET_VOLUME), &error)
            : enginehost::CanReplaceWhole(record.GetFullPath(), &error))
        return wxString();
    enginehost::LogReasonBesideTheBox(error, record.GetFullPath());
    return PreviousVersionKeptMessage(GetProductTitle());
}

wxString InstallerProgramBase::TempCopiesRefusal(const wxFileName& folder, const wxString& copyName,
                                                 bool update) {
    const wxFileName temp = GetTempFolder();
    if (!folder.IsOk() || folder.GetPath().empty() || !temp.IsOk() || temp.GetPath().empty())
        return wxString();
    const wxString tempPath = temp.GetPath(wxPATH_GET_VOLUME);
    // The uninstaller the copy is made of: the installation's, else (an uninstall) the running
    // one. An update over an installation without one undoes nothing, and copies nothing.
    wxFileName source = folder;
    source.SetFullName(GetExecutableName(wxT("Uninstall")));
    if (!enginehost::FileExists(source.GetFullPath())) {
        if (update) return wxString();
        source = enginehost::GetProgramPath();
    }
    wxFileName copy = temp;
    copy.SetFullName(copyName);
    if (!update && IsSilent()) copy.SetName(copy.GetName() + wxT("-s"));
    wxFileName record = folder;
    record.SetFullName(kRecordFileName);
    const wxFileName recordCopy = GetTempRecordPath();
    // What the runs make there, in the order they make it: the lock's file, this run's record
    // file, the copy of the uninstaller, the record file of the run of that copy, and the copy
    // of the record (an empty file takes an inode all the same). Only a copy that fails stops
    // the undo (a record file with no room stays in memory), but each file takes its room first.
    struct Made {
        uint64_t bytes;
        wxString source, target;  // a copy's; empty for another file
    };
    std::vector<Made> made;
    wxFileName lock = temp;
    lock.SetFullName(wxT("Uninstall.lock"));
    if (!enginehost::EntryExists(lock.GetFullPath())) made.push_back({0, {}, {}});
    if (recordFile && recordFile->GetTempPath().empty()) made.push_back({0, {}, {}});
    uint64_t size = 0;
    if (!enginehost::IsSameFile(source.GetFullPath(), copy.GetFullPath()) &&
        !enginehost::WouldLinkAsCopy(source.GetFullPath(), tempPath) &&
        enginehost::GetFileSize(source.GetFullPath(), &size))
        made.push_back({size, source.GetFullPath(), copy.GetFullPath()});
    made.push_back({0, {}, {}});
    if (!enginehost::IsSameFile(record.GetFullPath(), recordCopy.GetFullPath()) &&
        enginehost::GetFileSize(record.GetFullPath(), &size))
        made.push_back({size, record.GetFullPath(), recordCopy.GetFullPath()});
    std::vector<uint64_t> sizes;
    for (const Made& each : made) sizes.push_back(each.bytes);
    size_t first = 0;
    if (enginehost::HasRoomFor(tempPath, sizes, &first)) return wxString();
    // The copy that would fail: the first one from there on.
    while (first < made.size() && made[first].target.empty()) ++first;
    if (first == made.size()) return wxString();
    const Made& failed = made[first];
    enginehost::LogReasonBesideTheBox(ENOSPC, failed.target);
    wxString refusal = CopyFailureMessage(failed.source, failed.target);
    if (update)
        refusal << wxT('\n') << PreviousVersionKeptMessage(GetProductTitle());
    else if (failed.target == copy.GetFullPath())
        refusal << wxT('\n')
                << CantRunUninstallerMessage(enginehost::GetProgramPath().GetFullPath());
    return refusal;
}

bool InstallerProgramBase::RunPreviousUninstaller() {
    const wxFileName chosen = GetInstallFolder();
    // The recorded folder's uninstaller runs only on that folder's record of this product:
    // without a record there it would have nothing of ours to undo, and with another
    // installation's it would undo that one.
    if (!LoadInstallationDir() || !enginehost::FileExists(GetInstalledRecordPath().GetFullPath()) ||
        LeavesAnotherInstallation(GetInstallFolder())) {
        SetInstallFolder(chosen);
        return true;
    }
    const wxFileName oldRecord = GetInstalledRecordPath();
    // A walk that can't undo everything lists what is left in the record it writes in place of
    // this one. Where no record can be written (a read-only installation folder) it would remove
    // what it can (the shortcuts, say) and leave the old record, which no longer says so: the
    // previous version is left whole instead, before anything of it is removed. (Without its
    // uninstaller nothing undoes it, and the update goes on over it, below.)
    // (The preflight has judged this before the lock; the place is looked at again here.)
    if (const wxString refusal = PreviousRecordRefusal(GetInstallFolder()); !refusal.empty()) {
        SetInstallFolder(chosen);
        wxLogError(wxT("%s"), refusal);
        previousKept = true;
        return false;
    }
    const std::string oldRecordBytes = RecordBytes(oldRecord);
    // What of the previous version stands before its undo: the undo that stops is told by what
    // it removed, whatever its uninstaller's version does with the record.
    const std::vector<wxString> placesBefore = Standing(PlacesNamedBy(oldRecord));
    bool noUninstaller = false;
    const wxString copy =
        PrepareUninstallerCopy(GetExecutableName(wxT("UninstallUpdate")), &noUninstaller);
    SetInstallFolder(chosen);
    // An installation whose uninstaller is gone can't be undone by it: the update goes on over
    // it. One whose uninstaller is there but could not be copied (a full temporary folder) is
    // left whole, and nothing is installed over it.
    if (copy.empty()) {
        if (noUninstaller) return true;
        wxLogError(wxT("%s"), PreviousVersionKeptMessage(GetProductTitle()));
        previousKept = true;
        return false;
    }

    const bool busy = enginehost::HasDisplay();
    if (busy) enginehost::BeginBusyCursor();
    // The update copy shares the lock while this run waits for it; one of a version that knows
    // no lock runs under it all the same. Afterwards this run keeps it for its installation
    // (taken anew when the copy deleted the file at its end); should another run have taken it
    // in that moment, the previous installation is undone already and what follows is this
    // run's own installation, which no uninstall finds before its record is in place.
    enginehost::HandOverUninstallLock();
    const bool ran = enginehost::DoRunProgram(Quoted(copy), wxEXEC_SYNC | wxEXEC_NODISABLE);
    enginehost::TakeBackUninstallLock();
    ForgetLookedAtRecords();
    {
        wxLogNull quiet;
        if (!enginehost::RemoveFile(copy)) {
            wxMilliSleep(1000);
            enginehost::RemoveFile(copy);
        }
    }
    // The walk removes the record at its end: a record still there with steps in it was not
    // undone (the copy could not start, or could not begin its walk), and installing over it
    // would replace it and strand what it names.
    if (!ran || RecordHasSteps(oldRecord)) {
        if (busy) enginehost::EndBusyCursor();
        // A walk that undid a part lists the rest in the record (or leaves the whole record,
        // which still names the rest): its own errors have said what it could not remove, and
        // the rest stays uninstallable. "Nothing was changed" only when nothing is gone.
        previousKept = true;
        previousPartlyKept = RecordBytes(oldRecord) != oldRecordBytes ||
                             Standing(placesBefore).size() != placesBefore.size();
        wxLogError(wxT("%s"), previousPartlyKept
                                  ? PreviousVersionPartlyKeptMessage(GetProductTitle())
                                  : PreviousVersionKeptMessage(GetProductTitle()));
        return false;
    }
    previousUndone = true;
    enginehost::DeleteLegacySettings(GetProductString(kProductFullName));
    if (busy) enginehost::EndBusyCursor();
    return true;
}

bool InstallerProgramBase::ConfirmUninstall() {
    const wxString message = wxString::Format(
        enginehost::Translate(wxT("Are you sure you want to completely remove %s and all of "
                                  "its components?")),
        GetProductTitle());
    const wxString caption =
        wxString::Format(enginehost::Translate(wxT("Uninstall %s")),
                         wxString::Format(wxT("%s %s"), GetEntryTitle(), GetDisplayVersion()));
    return enginehost::AskYesNoBox(message, caption);
}

bool InstallerProgramBase::ConfirmExitSetup() {
    return enginehost::AskYesNo(
        enginehost::Translate(
            wxT("Setup is not complete. If you quit Setup now, the program will not be "
                "properly installed.\n\nYou may run Setup at a later time to complete the "
                "installation.\n\nExit Setup?")),
        nullptr, enginehost::Translate(wxT("Exit Setup")));
}
