// The engine's adapter for the run itself: the program's own file, its settings, the uninstall
// lock and starting programs.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "base/nativename.h"
#include "framework/app.h"
#include "framework/config.h"
#include "framework/dialogutil.h"
#include "framework/fileutil.h"
#include "framework/product.h"
#include "framework/specialfolders.h"
#include "installer/enginehost.h"
#include "platform/hostbeneath.h"
#include "platform/hostenv.h"
#include "platform/hostfile.h"
#include "platform/hostpaths.h"
#include "platform/msgbox.h"
#include "platform/registry_store.h"
#include "platform/regkey.h"
#include "platform/restart.h"
#include "platform/runlock.h"

namespace enginehost {

namespace {
winhost::RunLock g_uninstallLock;
bool g_borrowed = false;
// Why the last attempt to take the lock failed, when not because another run holds it, in
// English with the system's reason; and the lock's path then (empty: no temporary folder).
wxString g_lockRefusal;
wxString g_lockPath;
LockHolder g_lockHolder = kHolderUnknown;
}  // namespace

namespace {

// The lock's file in the temporary folder; empty (with the refusal said) when there is none.
wxString LockFilePath(const wxFileName& tempFolder) {
    g_lockRefusal.clear();
    g_lockPath.clear();
    g_lockHolder = kHolderUnknown;
    if (!tempFolder.IsOk() || tempFolder.GetPath().empty()) {
        g_lockRefusal = wxT("There is no temporary folder for the uninstall.");
        return wxString();
    }
    wxFileName lock = tempFolder;
    lock.SetFullName(wxT("Uninstall.lock"));
    return lock.GetFullPath();
}

// After an attempt on the lock at `path` that failed: why, and who holds it.
void NoteRefusal(winhost::RunLock& lock, const wxString& path) {
    const std::string& role = lock.HolderRole();
    g_lockHolder = role == "setup"       ? kHolderSetup
                   : role == "uninstall" ? kHolderUninstall
                                         : kHolderUnknown;
    const wxString reason = lock.FailureReason();
    if (reason.empty()) return;
    g_lockPath = path;
    g_lockRefusal =
        wxString::Format(wxT("The uninstall lock '%s' could not be taken: %s."), path, reason);
}

}  // namespace

bool AcquireUninstallLock(const wxFileName& tempFolder, LockRole role) {
    // A run that changes nothing takes no lock (its file, the temporary folder and the clearing
    // of leftovers that come with it are changes): it only learns whether another run holds it.
    if (winhost::IsLookOnly()) return UninstallLockIsFree(tempFolder);
    const wxString path = LockFilePath(tempFolder);
    if (path.empty()) return false;
    g_uninstallLock.SetRole(role == kLockForUninstall ? "uninstall" : "setup");
    if (g_uninstallLock.AdoptOrAcquire(path)) return true;
    NoteRefusal(g_uninstallLock, path);
    return false;
}

bool UninstallLockIsFree(const wxFileName& tempFolder) {
    const wxString path = LockFilePath(tempFolder);
    if (path.empty()) return false;
    winhost::RunLock probe;
    if (!probe.IsFree(path)) {
        NoteRefusal(probe, path);
        return false;
    }
    // Free, but the run must open the lock's file for writing, or make it where none stands (a
    // link in its place is replaced by it): a temporary folder that could not hold it (a
    // read-only one, one out of inodes) refuses the run there, as it would.
    const std::string bytes = NativeNameBytes(path);
    struct stat st;
    int error = 0;
    if (lstat(bytes.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        if (faccessat(AT_FDCWD, bytes.c_str(), R_OK | W_OK, AT_EACCESS) != 0) error = errno;
    } else {
        hostfile::CouldMakeFileIn(NativeNameBytes(tempFolder.GetPath(wxPATH_GET_VOLUME)), &error);
    }
    if (error == 0) return true;
    g_lockPath = path;
    g_lockRefusal = wxString::Format(wxT("The uninstall lock '%s' could not be taken: %s."), path,
                                     winhost::FromFs(strerror(error)));
    return false;
}

LockHolder UninstallLockHolder() { return g_lockHolder; }

wxString UninstallLockFailure() { return g_lockRefusal; }

wxString UninstallLockFailurePath() { return g_lockPath; }

bool HoldsFreshUninstallLock() { return g_uninstallLock.IsHeld() && !g_uninstallLock.IsAdopted(); }

bool BorrowUninstallLock(const wxFileName& tempFolder) {
    if (!AcquireUninstallLock(tempFolder, kLockForSetup)) return false;
    g_borrowed = g_uninstallLock.IsAdopted();
    return true;
}

void HandOverUninstallLock() { g_uninstallLock.HandOver(); }

void UninstallLockHandedOver(bool started) { g_uninstallLock.HandedOver(started); }

bool TakeBackUninstallLock() { return g_uninstallLock.TakeBack(); }

void ReleaseUninstallLock() {
    // The setup that lent the lock goes on with its installation under it.
    if (g_borrowed)
        g_uninstallLock.LetGo();
    else
        g_uninstallLock.Release();
    g_borrowed = false;
}

wxConfigBase* CreateProgramConfig(const wxString& name) { return CreateConfig(name, false); }

void WriteLine(int fd, const wxString& text) {
    wxString line = text;
    if (!line.EndsWith(wxT("\n"))) line += wxT("\n");
    const wxScopedCharBuffer bytes = line.utf8_str();
    hostfile::Write(fd, bytes.data(), static_cast<uint32_t>(bytes.length()));
}

bool CanWriteMachineSettings(bool quiet) { return ::CanWriteMachineSettings(quiet); }

bool IsInstalledForAllUsers(const wxString& name) {
    if (name.empty()) {
        const qvApp* app = qvGetApp();
        return app && app->IsInstalledForAllUsers();
    }
    return IsInstalledForAllUsersUnder(kConfigVendor, name);
}

bool ScheduleDeleteAtReboot(const wxFileName& path) { return ::ScheduleDeleteAtReboot(path); }

void DeleteLegacySettings(const wxString& productName) {
    BuildProductRegistry();
    const scProduct* product = nullptr;
    for (const scProduct* candidate : GetProductRegistry()) {
        if (candidate->GetName().CmpNoCase(productName) == 0) {
            product = candidate;
            break;
        }
    }
    if (!product) return;
    wxArrayString names;
    product->GetRegistryNames(names);
    for (const wxString& name : names) {
        RegKey key(wxString::Format(wxT("HKEY_CURRENT_USER\\SOFTWARE\\Quillfold\\%s"), name));
        if (key.Exists()) key.DeleteSelf();
    }
}

bool DeleteOwnProgramFile(const wxFileName& path) {
    return winhost::DeleteOwnProgramFile(path.GetFullPath());
}

wxFileName GetProgramPath() { return ::GetProgramPath(); }

wxFileName GetProgramFolder() { return ::GetProgramFolder(); }

void ApplyStartupLanguage() { ::ApplyStartupLanguage(); }

bool AskYesNoBox(const wxString& message, const wxString& caption) {
    return winhost::MessageBox(message, caption, wxYES_NO | wxCENTRE) == wxYES;
}

bool HasDisplay() { return winhost::HasDisplay(); }

wxString GetUserHome() { return winhost::HomeFolder(); }

bool IsMachineFolder(const wxString& folder) { return winhost::IsMachineFolder(folder); }

bool HasTooLongName(const wxString& folder) { return winhost::HasTooLongName(folder); }

bool MayInstallIn(const wxString& folder) { return winhost::RootMayInstallIn(folder); }

bool MayRunUninstallerFrom(const wxString& file) { return winhost::RootMayRunFrom(file); }

bool CouldWriteToFolder(const wxString& folder, int* error) {
    return hostfile::CouldWriteToFolder(winhost::ToFs(folder), error);
}

bool CouldMakeFileIn(const wxString& folder, int* error) {
    return hostfile::CouldMakeFileIn(winhost::ToFs(folder), error);
}

bool HasRoomFor(const wxString& folder, const std::vector<uint64_t>& sizes, size_t* first) {
    return hostfile::HasRoomFor(winhost::ToFs(folder), sizes, first);
}

void SetLookOnly(bool lookOnly) { winhost::SetLookOnly(lookOnly); }

bool IsLookOnly() { return winhost::IsLookOnly(); }

bool IsSameFile(const wxString& a, const wxString& b) {
    return hostfile::IsSameFile(NativeNameBytes(a), NativeNameBytes(b));
}

bool MayChangeTree(const wxString& folder, wxString* place, int* error) {
    std::string at;
    *error = 0;
    if (hostfile::MayChangeTree(NativeNameBytes(folder), &at, error)) return true;
    *place = winhost::FromFs(at.c_str());
    return false;
}

bool MayRemoveAll(const wxString& root, const wxArrayString& files, const wxArrayString& folders,
                  wxString* place, int* error) {
    std::vector<std::string> filePaths, folderPaths;
    filePaths.reserve(files.size());
    for (const wxString& file : files) filePaths.push_back(NativeNameBytes(file));
    for (const wxString& folder : folders) folderPaths.push_back(NativeNameBytes(folder));
    std::string at;
    *error = 0;
    if (hostfile::MayRemoveAll(NativeNameBytes(root), filePaths, folderPaths, &at, error))
        return true;
    *place = winhost::FromFs(at.c_str());
    return false;
}

bool EntryKeyExists(bool machineWide, const wxString& path) {
    wxLogNull quiet;
    return RegKey(machineWide ? RegKey::HKLM : RegKey::HKCU, path, RegKey::WOW64ViewMode_64)
        .Exists();
}

bool MayChangeHive(bool machineWide, bool rewrite, wxString* place, int* error) {
    // What the store logs (a damaged hive, one that is no file) is why the box refuses.
    LogBesideTheBox besideTheBox;
    std::string at;
    *error = 0;
    if (winhost::RegHiveChangeRefusal(
            machineWide ? winhost::RegHive::LocalMachine : winhost::RegHive::CurrentUser, rewrite,
            &at, error) == winhost::kRegOk)
        return true;
    *place = winhost::FromFs(at.c_str());
    return false;
}

bool LinkAsCopy(const wxString& from, const wxString& to) {
    return hostfile::LinkAsCopy(NativeNameBytes(from), NativeNameBytes(to));
}

bool WouldLinkAsCopy(const wxString& from, const wxString& toFolder) {
    return hostfile::WouldLinkAsCopy(NativeNameBytes(from), NativeNameBytes(toFolder));
}

bool DoRunProgram(const wxArrayString& argv, int flags) {
    if (argv.IsEmpty() || argv[0].empty()) return false;
    const bool sync = (flags & wxEXEC_SYNC) != 0;
    const long result = Execute(argv, flags);
    // Asynchronous: a process id, 0 when nothing started. Synchronous: the program's exit code,
    // -1 when it could not be started; any exit code means it ran.
    const bool started = sync ? result != -1 : result != 0;
    if (started) return true;
    wxString command;
    for (size_t i = 0; i < argv.GetCount(); ++i) {
        if (i) command << wxT(' ');
        command << argv[i];
    }
    wxLogError(wxT("%s"), wxString::Format(enginehost::Translate(wxT("Execution of '%s' failed.")),
                                           enginehost::IsolateLeftToRight(command)));
    return false;
}

bool DoRunProgram(const wxString& program, int flags) {
    wxString path = program;
    if (path.length() >= 2 && path[0] == wxT('"') && path.Last() == wxT('"')) {
        path = path.Mid(1, path.length() - 2);
    }
    if (path.empty()) return false;
    wxArrayString argv;
    argv.Add(path);
    return DoRunProgram(argv, flags);
}

}  // namespace enginehost
