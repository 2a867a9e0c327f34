// The folder step and the removal of the folders that an uninstall leaves empty.
#include "installer/program/stepcreatedir.h"

#include <wx/filefn.h>
#include <wx/log.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <utility>

#include "base/diskfilesys.h"
#include "installer/enginehost.h"

namespace {

wxArrayString g_createdFolders;

using FileIdentity = std::pair<uint64_t, uint64_t>;

// The identity of what a path leads to, or with `follow` false of the entry itself (a link).
bool IdentityOf(const wxString& path, FileIdentity& id, bool follow = true) {
    return !path.empty() && enginehost::IdentifyEntry(path, follow, &id);
}

// The folders that belong to the host, not to any installation. On Windows they are never
// empty; here a fresh desktop or Start-menu folder can be, and must survive an uninstall.
// `looking`: for a check that changes nothing; the documents folder, which no installation
// makes a step for, is left out (asking for it makes it).
std::set<FileIdentity> HostFolders(bool looking = false) {
    wxArrayString paths;
    const enginehost::FolderKind kinds[] = {
        enginehost::kFolderTemp,    enginehost::kFolderWindows,  enginehost::kFolderProgramFiles,
        enginehost::kFolderDesktop, enginehost::kFolderPrograms, enginehost::kFolderDocuments};
    for (enginehost::FolderKind kind : kinds) {
        if (looking && kind == enginehost::kFolderDocuments) continue;
        wxFileName folder = enginehost::GetSpecialFolder(kind);
        if (folder.IsOk()) paths.Add(folder.GetPath(wxPATH_GET_VOLUME));
    }
    for (const wxString& shell : GetShortcutFolders().all) paths.Add(shell);
    wxString programFiles64;
    if (enginehost::ReadProgramFilesDir64(programFiles64)) paths.Add(programFiles64);
    paths.Add(enginehost::GetHomeFolder());
    paths.Add(wxT("/"));

    // A host folder that is a link of the user's counts both as the link and as its folder.
    std::set<FileIdentity> result;
    for (const wxString& path : paths) {
        FileIdentity id;
        if (IdentityOf(path, id)) result.insert(id);
        if (IdentityOf(path, id, false)) result.insert(id);
    }
    return result;
}

// Whether another file system is mounted on the folder: it lies on another device than the
// folder that holds it.
bool IsMountPoint(const wxFileName& folder) {
    wxFileName parent = folder;
    parent.RemoveLastDir();
    FileIdentity own, above;
    return IdentityOf(folder.GetPath(wxPATH_GET_VOLUME), own, false) &&
           IdentityOf(parent.GetPath(wxPATH_GET_VOLUME), above) && own.first != above.first;
}

}  // namespace

siCreateDirStep::siCreateDirStep(const wxFileName& dir)
    : folder(dir.GetFullPath()), recorded(true) {}

bool siCreateDirStep::DoInstall() {
    const wxFileName dir = GetFolder();
    // A folder that cannot be made shows up as failures of the copies into it. One below the
    // installation folder is made from that folder, never through a link standing in it.
    auto* disk = dynamic_cast<Win32DiskFileSys*>(diskFileSys);
    const wxString path = dir.GetPath(wxPATH_GET_VOLUME);
    if (disk && disk->IsConfined(path)) {
        disk->MakeDirs(path);
        return true;
    }
    // A folder for shortcuts (a program group and its outer levels) is made from the shell folder
    // that holds it, as the undo removes it: a link on the way is the user's or another
    // program's, and nothing is made through it.
    const wxString root = ShortcutRootOf(dir);
    bool throughLink = false;
    if (root.empty()) {
        enginehost::MakeDirPath(dir);
    } else if (!enginehost::MakeFoldersBelow(root, path, &throughLink) && throughLink) {
        WarnLinkedPlace(enginehost::LinkBelow(root, path));
    }
    return true;
}

void siCreateDirStep::NoteWhetherItStands() {
    FileIdentity id;
    stood = IdentityOf(GetFolder().GetPath(wxPATH_GET_VOLUME), id, false);
}

bool siCreateDirStep::Uninstall() {
    if (stood) return true;
    const wxString& path = folder;
    // An entry without a path names no folder that this installation made.
    if (!path.empty() && g_createdFolders.Index(path, true) == wxNOT_FOUND) {
        g_createdFolders.Add(path);
    }
    return true;
}

void siCreateDirStep::WriteRecord() {
    WriteRecordString(wxT("strPath"), GetFolder().GetPath(wxPATH_GET_VOLUME));
}

namespace {

// Forgets a recorded folder (clears it, with the warning) that this installation can't have made.
void ForgetUnlessMade(wxFileName& folder, const wxString& path) {
    // A folder that climbs with ".." is some other folder than the one the step made.
    ClearUnlessUndoable(folder, path);
    if (!folder.IsOk() || path.empty()) return;
    // Folders are made in the installation folder and above it (those that were missing), for
    // the program group in a Start-menu folder, and the desktop's for the desktop shortcut (a
    // host folder, which stays): an entry naming any other folder is not this installation's.
    const InstallerProgramBase* program = GetInstallerProgram();
    const wxFileName installFolder = program ? program->GetInstallFolder() : wxFileName();
    const bool inInstallation =
        !installFolder.GetPath().empty() &&
        (IsUndoablePath(folder, installFolder) ||
         (folder.GetDirCount() > 0 && IsUndoablePath(installFolder, folder)));
    const wxString own = folder.GetPath(wxPATH_GET_VOLUME);
    const ShortcutFolders& shell = GetShortcutFolders();
    if (inInstallation || !FolderHolding(folder, shell.startMenus).empty() ||
        shell.desktops.Index(own) != wxNOT_FOUND)
        return;
    // Said as it is, not called a stranger's: the desktop of another user's, which an
    // installation for all users made from that user's home has its desktop icon on, is out of
    // this run's reach.
    wxLogWarning(wxT("%s"),
                 wxString::Format(
                     enginehost::Translate(
                         wxT("The uninstall record names the folder '%s', which is neither in ")
                             wxT("the installation folder nor on the desktop or in the Start menu ")
                                 wxT("of the user running this uninstall or of all users; it is ")
                                     wxT("left in place.")),
                     enginehost::IsolateLeftToRight(path)));
    folder.Clear();
}

}  // namespace

void siCreateDirStep::ReadRecord() {
    wxString path;
    ReadRecordString(wxT("strPath"), path);
    wxFileName dir = wxFileName::DirName(path);
    ForgetUnlessMade(dir, path);
    folder = dir.GetFullPath();
}

wxString siCreateDirStep::GetDescription(const enginehost::PathFit& fit) {
    return enginehost::FitPath(fit, GetFolder(),
                               enginehost::Translate(wxT("Creating folder '%s'")));
}

wxArrayString& GetCreatedFolders() { return g_createdFolders; }

wxArrayString FoldersAnUndoMayRemove(const wxArrayString& folders) {
    wxArrayString kept;
    if (folders.IsEmpty()) return kept;
    const std::set<FileIdentity> hostFolders = HostFolders(true);
    for (const wxString& path : folders) {
        FileIdentity id;
        if (IdentityOf(path, id, false) && hostFolders.count(id)) continue;
        kept.Add(path);
    }
    return kept;
}

void DeleteCreatedDirs(wxArrayString* failed) {
    std::stable_sort(g_createdFolders.begin(), g_createdFolders.end(),
                     [](const wxString& a, const wxString& b) { return a.length() < b.length(); });
    std::set<FileIdentity> hostFolders;
    bool rootsKnown = false;
    wxString installFolder;
    while (!g_createdFolders.IsEmpty()) {
        const wxString entry = g_createdFolders.Last();
        g_createdFolders.RemoveAt(g_createdFolders.GetCount() - 1);
        const wxFileName folder = wxFileName::DirName(entry);
        const wxString path = folder.GetPath(wxPATH_GET_VOLUME);
        if (path.empty()) continue;  // the root folder
        if (!rootsKnown) {
            hostFolders = HostFolders();
            if (const InstallerProgramBase* program = GetInstallerProgram())
                installFolder = program->GetInstallFolder().GetPath(wxPATH_GET_VOLUME);
            rootsKnown = true;
        }
        // The entry as it stands: a link at its place is not the folder it leads to.
        FileIdentity id;
        if (IdentityOf(path, id, false) && hostFolders.count(id)) continue;
        // A folder with a file system mounted on it is the mount's while it is mounted: no
        // installation made that, and it stays without being a failure.
        if (IsMountPoint(folder)) continue;

        // Removed by its own name from the folder that holds it, never through a link: from the
        // installation folder, a shell folder, or else the folder right above it.
        wxString root;
        bool followRoot = true;
        if (!installFolder.empty() && IsUndoablePath(folder, wxFileName::DirName(installFolder))) {
            root = installFolder;
            followRoot = false;
        } else {
            root = ShortcutRootOf(folder);
            // A link at a shortcut folder's place was never written through (the installation
            // refuses it): it is the user's or another program's, and stays.
            FileIdentity id;
            bool isLink = false;
            if (!root.empty() && enginehost::IdentifyEntry(path, false, &id, &isLink) && isLink) {
                WarnLinkedPlace(path);
                continue;
            }
        }
        if (root.empty()) {
            wxFileName parent = folder;
            parent.RemoveLastDir();
            root = parent.GetPath(wxPATH_GET_VOLUME);
            if (root.empty()) root = wxT("/");
        }
        wxString link;
        errno = 0;
        switch (enginehost::RemoveEntryBelow(root, followRoot, path, true, &link)) {
            case enginehost::kEntryRemoved:
            case enginehost::kEntryAbsent:
            case enginehost::kEntryNotEmpty:  // in use: something else is in it
                break;
            case enginehost::kEntryRefused:
                WarnLinkedPlace(link);
                break;
            default: {
                // A read-only place: said with the system's reason in the interface language, or
                // beside the box when it has no wording of it.
                const int reason = errno ? errno : EIO;
                // Busy is what the system says of a mount point (a bind mount on the same
                // device, which the device test above can't tell): the mount's, not ours.
                if (reason == EBUSY) break;
                const wxString said =
                    wxString::Format(enginehost::Translate(wxT("Couldn't remove folder '%s'")),
                                     enginehost::IsolateLeftToRight(path));
                wxLogError(wxT("%s"),
                           enginehost::WithReason(said, enginehost::SystemReason(reason, path)));
                if (failed) failed->Add(path);
                break;
            }
        }
    }
}
