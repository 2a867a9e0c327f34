#include "framework/fileutil.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/dir.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/process.h>
#include <wx/textfile.h>
#include <wx/time.h>
#include <wx/utils.h>

#include <algorithm>
#include <vector>

#include "base/diskfilesys.h"
#include "framework/dialogutil.h"
#include "framework/language.h"
#include "framework/translation.h"
#include "platform/hostbeneath.h"
#include "platform/hostenv.h"
#include "platform/hostfile.h"
#include "platform/osinfo.h"
#include "platform/ownedtemp.h"
#include "platform/restart.h"
#include "platform/shellfolders.h"

namespace {

const int kNormalise = wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE;

// The "[rename]" request of the 9x family: "NUL=<short path>" in WININIT.INI of the Windows folder.
bool AddWininitRequest(const wxString& fullPath) {
    wxString shortPath = winhost::GetShortPathName(fullPath);
    if (shortPath.empty()) return false;
    wxTextFile file(winhost::GetWindowsDirectory() + "/WININIT.INI");
    bool opened = file.Exists() ? file.Open(wxConvAuto()) : file.Create();
    if (!opened) return false;
    size_t count = file.GetLineCount();
    size_t section = count;
    for (size_t i = 0; i < count; ++i) {
        if (file[i].Lower().Find("[rename]") != wxNOT_FOUND) {
            section = i;
            break;
        }
    }
    if (section < count) {
        file.InsertLine("NUL=" + shortPath, section + 1);
    } else {
        if (count > 0) file.AddLine("");
        file.AddLine("[Rename]");
        file.AddLine("NUL=" + shortPath);
    }
    return file.Write(wxTextFileType_None, wxConvAuto());
}

// A folder path as text with a trailing separator, for comparing.
wxString FolderText(const wxFileName& folder) {
    return folder.GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR);
}

}  // namespace

bool ScheduleDeleteAtReboot(const wxFileName& path) {
    if (!path.HasName() && !path.HasExt()) return true;
    wxString full = path.GetFullPath();
    if (winhost::GetOsVersion() == wxOS_WINDOWS_NT) return winhost::MoveFileDelayUntilReboot(full);
    return AddWininitRequest(full);
}

bool MakeDirPath(const wxFileName& folder, int* errorOut) {
    if (folder.HasName() || folder.HasExt()) return true;
    wxFileName copy(folder);
    copy.Normalize(kNormalise);
    wxString failed;
    int error = 0;
    if (MakeFolderPath(FolderText(copy), &failed, &error)) return true;
    if (errorOut) *errorOut = error;
    const wxString path = failed + wxFileName::GetPathSeparator();
    {
        LogBesideTheBox besideTheBox;
        wxLogSysError(static_cast<long>(error), _("Directory '%s' couldn't be created"), path);
    }
    wxLogError(wxT("%s"), FillPathFormat(Translate(wxT("An error occured while creating '%s'")),
                                         IsolateLeftToRight(path)));
    return false;
}

wxString ExistingAncestorFolder(const wxFileName& path) {
    if (path.HasName() || path.HasExt()) return path.GetFullPath();
    wxFileName copy(path);
    copy.Normalize(kNormalise);
    for (size_t n = copy.GetDirCount(); n > 0; --n) {
        if (copy.DirExists()) break;
        copy.RemoveLastDir();
    }
    return copy.DirExists() ? copy.GetFullPath() : wxString();
}

namespace {

// The test file's name: hidden and tagged as every temporary of the program is, so that no
// file of the user's ("12-345.tmp") is ever taken for one: ".~winhost~<number>-<process id>.tmp".
const wxChar kTestFileStart[] = wxT(".~winhost~");
// What the test file holds: one block of the drive's, the least a file with data takes.
const size_t kTestFileSize = 4096;

// Whether the file is a regular one holding no more than a test block of zeros (what a test file
// is given). Opened without waiting and without following a link: a pipe or a link of that name
// is none of ours.
bool HoldsNothingButZeros(const wxFileName& path) {
    const int fd = open(winhost::ToFs(path.GetFullPath()).c_str(),
                        O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    std::vector<char> bytes(kTestFileSize + 1, '\0');
    ssize_t got = -1;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<size_t>(st.st_size) <= kTestFileSize)
        got = read(fd, bytes.data(), bytes.size());
    close(fd);
    if (got < 0 || static_cast<size_t>(got) > kTestFileSize) return false;
    return std::all_of(bytes.begin(), bytes.begin() + got, [](char c) { return c == '\0'; });
}

// The test files of runs that were killed between making and deleting theirs: at most the test
// block of zeros, of this user, named ".~winhost~<number>-<process id>.tmp" after a process that is
// gone.
void RemoveStaleTestFiles(const wxString& folder) {
    wxLogNull quiet;
    wxDir dir(folder);
    if (!dir.IsOpened()) return;
    wxArrayString stale;
    wxString name;
    const wxString start = kTestFileStart;
    for (bool more = dir.GetFirst(&name, start + wxT("*-*.tmp"), wxDIR_FILES | wxDIR_HIDDEN); more;
         more = dir.GetNext(&name)) {
        const wxString rest = name.Mid(start.length());
        const wxString number = rest.BeforeFirst(wxT('-'));
        const wxString process = rest.AfterFirst(wxT('-')).BeforeLast(wxT('.'));
        unsigned long n = 0, pid = 0;
        if (number.empty() || process.empty() ||
            number.find_first_not_of(wxT("0123456789")) != wxString::npos ||
            process.find_first_not_of(wxT("0123456789")) != wxString::npos || !number.ToULong(&n) ||
            n > 1023 || !process.ToULong(&pid) || pid == 0 || pid == wxGetProcessId() ||
            wxProcess::Exists(static_cast<int>(pid)))
            continue;
        stale.Add(name);
    }
    for (const wxString& file : stale) {
        const wxFileName path(folder, file);
        if (HoldsNothingButZeros(path)) hostfile::RemoveIfUnheld(winhost::ToFs(path.GetFullPath()));
    }
}

}  // namespace

bool CanWriteToFolder(const wxFileName& folder, int* error) {
    wxFileName ancestor = wxFileName::DirName(ExistingAncestorFolder(folder));
    wxFileName copy(folder);
    if (!MakeDirPath(copy, error)) {
        RemoveCreatedFolders(copy, ancestor);
        return false;
    }
    wxFileName target(copy);
    target.Normalize(kNormalise);
    // The test file gets a name nothing uses yet and is created exclusively, so a file that was
    // already there is never overwritten or deleted.
    RemoveStaleTestFiles(target.GetPath());
    const long start = static_cast<long>(wxGetLocalTimeMillis().GetValue() & 0x3FF);
    const unsigned long pid = wxGetProcessId();
    // Made and removed in the folder opened once (for root along root's way: never where a link
    // a user put on the way leads).
    bool created = false;
    const int folderFd =
        hostfile::Beneath(winhost::ToFs(target.GetPath(wxPATH_GET_VOLUME)), true).OpenFolderFd("");
    int reason = errno;
    for (long attempt = 0; folderFd >= 0 && attempt < 1024; ++attempt) {
        const std::string name =
            winhost::ToFs(wxString(kTestFileStart) +
                          wxString::Format("%ld-%lu.tmp", (start + attempt) & 0x3FF, pid));
        const int fd = openat(folderFd, name.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        reason = errno;
        if (fd < 0 && reason == EEXIST) continue;
        if (fd >= 0) {
            // An empty file takes no room: a full drive still makes one. A block of data must
            // fit as well, or the copy would stop at its first file.
            const std::vector<char> block(kTestFileSize, '\0');
            errno = 0;
            created = write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size()) &&
                      fdatasync(fd) == 0;
            reason = errno ? errno : ENOSPC;
            close(fd);
            unlinkat(folderFd, name.c_str(), 0);
        }
        break;
    }
    if (folderFd >= 0) close(folderFd);
    if (!created && error) *error = reason;
    RemoveCreatedFolders(copy, ancestor);
    return created;
}

bool RemoveCreatedFolders(const wxFileName& deeper, const wxFileName& ancestor) {
    if (ancestor.HasName() || ancestor.HasExt()) return false;
    wxFileName current(deeper), top(ancestor);
    current.Normalize(kNormalise);
    top.Normalize(kNormalise);
    const wxString topText = FolderText(top);
    // File names on this system tell case apart, so the comparison does too: a folder that
    // differs from the ancestor only in case is another folder.
    if (!FolderText(current).StartsWith(topText)) return false;
    // Each folder is removed in its parent reached from the ancestor (for root along root's way),
    // never through a link: one put in a folder's place meanwhile leads elsewhere, and is not
    // the folder either (an empty folder alone goes).
    hostfile::Beneath below(winhost::ToFs(top.GetPath(wxPATH_GET_VOLUME)), true);
    for (size_t rounds = current.GetDirCount(); rounds > 0; --rounds) {
        if (FolderText(current) == topText) return true;
        std::string relative;
        if (!below.Relative(winhost::ToFs(current.GetPath(wxPATH_GET_VOLUME)), &relative))
            return false;
        const size_t slash = relative.rfind('/');
        const int parent = below.OpenFolderFd(
            slash == std::string::npos ? std::string() : relative.substr(0, slash));
        const std::string name = relative.substr(slash == std::string::npos ? 0 : slash + 1);
        // Nothing standing there (the making stopped above it) is nothing to remove.
        const bool gone = parent >= 0 ? unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 ||
                                            hostfile::CannotExist(errno)
                                      : hostfile::CannotExist(errno);
        if (parent >= 0) close(parent);
        if (!gone) return false;
        current.RemoveLastDir();
    }
    return true;
}
