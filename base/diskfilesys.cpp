#include "base/diskfilesys.h"

#include <cerrno>
#include <string>
#include <vector>

#include "base/nativename.h"
#include "platform/hostfile.h"

namespace {

std::string Native(const wxString& name) { return NativeNameBytes(name); }

void ToFileDateTime(const timespec& t, FileDateTime* out) {
    hostfile::LocalTime local;
    if (!out || !hostfile::ToLocalTime(t, &local)) return;
    out->day = local.day;
    out->month = local.month;
    out->year = local.year;
    out->hour = local.hour;
    out->minute = local.minute;
    out->second = local.second;
    out->millisecond = local.millisecond;
}

// The names of one folder's entries of the wanted kind, in enumeration order.
void ListFolder(const std::string& folder, const std::string& mask, bool folders, bool forDescent,
                std::vector<std::string>* names) {
    for (const hostfile::FindData& e : hostfile::FindAll(folder, mask)) {
        if (e.isDir != folders) continue;
        // A linked folder is listed but not descended into: it may lead back up the tree.
        if (forDescent && e.isLink) continue;
        names->push_back(e.name);
    }
}

// The coarsest steps in which file systems keep the times (FAT: 2 seconds for the modification
// time, a day for the access time); a time read back within one step of the one set was kept.
const int64_t kModifiedGrain = 2;
const int64_t kAccessedGrain = 24 * 60 * 60;

bool Near(const timespec& kept, const timespec& wanted, int64_t grain) {
    const int64_t diff = static_cast<int64_t>(kept.tv_sec) - static_cast<int64_t>(wanted.tv_sec);
    return diff > -grain && diff < grain;
}

}  // namespace

Win32DiskFileSys* CreateDiskFileSys() { return new Win32DiskFileSys(); }

void Win32DiskFileSys::ConfineBelow(const wxString& folder) {
    beneath.reset();
    const std::string path = Native(folder);
    if (!path.empty()) beneath.reset(new hostfile::Beneath(path, false));
}

bool Win32DiskFileSys::Below(const wxString& name, std::string* relative) const {
    return beneath && beneath->Relative(Native(name), relative);
}

OruFile* Win32DiskFileSys::OpenWithMode(const wxString& name, int openMode) {
    std::string relative;
    if (openMode != OruFile::kReadOnly && Below(name, &relative)) {
        const int disposition = DispositionOf(openMode);
        if (disposition < 0) return nullptr;
        const int fd = beneath->Open(relative, true, disposition);
        return fd < 0 ? nullptr : new Win32DiskFile(fd, name, openMode);
    }
    Win32DiskFile* file = new Win32DiskFile(name, openMode);
    if (!file->IsOpen()) {
        delete file;
        file = nullptr;
    }
    if (openMode == OruFile::kReadOnly) AddToListFile(name);
    return file;
}

OruFile* Win32DiskFileSys::Create(const wxString& name, bool* existed) {
    std::string relative;
    if (Below(name, &relative)) {
        const int fd = beneath->Open(relative, true, hostfile::kCreateAlways, existed);
        return fd < 0 ? nullptr : new Win32DiskFile(fd, name, OruFile::kCreated);
    }
    Win32DiskFile* file = new Win32DiskFile(name, OruFile::kCreated, existed);
    if (!file->IsOpen()) {
        delete file;
        file = nullptr;
    }
    return file;
}

OruFile* Win32DiskFileSys::Open(const wxString& name) {
    return OpenWithMode(name, OruFile::kReadOnly);
}

OruFile* Win32DiskFileSys::OpenReadWrite(const wxString& name) {
    return OpenWithMode(name, OruFile::kReadWrite);
}

bool Win32DiskFileSys::FileExists(const wxString& name) {
    hostfile::FindData found;
    return hostfile::FindFirst(Native(name), &found) && !found.isDir;
}

bool Win32DiskFileSys::DirExists(const wxString& name) {
    std::string path = Native(name);
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    hostfile::FindData found;
    return hostfile::FindFirst(path, &found) && found.isDir;
}

int32_t Win32DiskFileSys::List(Utf8StringList& list, const char* path, int flags) {
    const uint32_t before = list.count;
    const std::string whole = path ? path : "";
    const size_t slash = whole.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : whole.substr(0, slash + 1);
    const std::string mask = whole.substr(folder.size());
    const std::string prefix = (flags & kKeepPrefix) ? folder : "";

    std::vector<std::string> names;
    ListFolder(folder, mask, (flags & kFolders) != 0, false, &names);
    for (const std::string& n : names) list.Add((prefix + n).c_str());

    if (flags & kRecurse) {
        // Every sub-folder is descended into, whatever the mask.
        std::vector<std::string> subs;
        ListFolder(folder, "*", true, true, &subs);
        for (const std::string& s : subs) {
            Utf8StringList below;
            List(below, (folder + s + "/" + mask).c_str(), flags);
            if (!(flags & kKeepPrefix)) below.PrependToAll((s + "/").c_str());
            list.AddAll(below);
        }
    }
    return static_cast<int32_t>(list.count - before);
}

bool Win32DiskFileSys::Delete(const wxString& name) {
    std::string relative;
    if (Below(name, &relative)) return beneath->RemoveFile(relative) == hostfile::Beneath::kRemoved;
    return hostfile::DeleteFile(Native(name));
}

bool Win32DiskFileSys::Rename(const wxString& oldName, const wxString& newName) {
    return hostfile::MoveFile(Native(oldName), Native(newName));
}

bool Win32DiskFileSys::MakeDirs(const wxString& name) {
    std::string relative;
    if (Below(name, &relative)) {
        // The confining folder as any other, then what lies below it without following links.
        const wxString top = NativeNameToWx(beneath->Root().c_str());
        return MakeDirs(top) && beneath->MakeFolders(relative);
    }
    if (DirExists(name)) return true;
    return MakeFolderPath(name, nullptr, nullptr);
}

bool MakeFolderPath(const wxString& name, wxString* failed, int* error) {
    std::string path = Native(name);
    if (path.empty()) return false;
    if (path.back() != '/') path += '/';
    for (size_t slash = path.find('/'); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (prefix.empty()) continue;  // the root
        hostfile::FindData found;
        if (hostfile::FindFirst(prefix, &found) && found.isDir) continue;
        if (hostfile::CreateDirectory(prefix)) continue;
        const int reason = errno;
        // Another process (a second setup at the same time) may have made the folder between
        // the test and the creation: it is there, which is all that was asked.
        if (hostfile::FindFirst(prefix, &found) && found.isDir) continue;
        if (failed) *failed = NativeNameToWx(prefix.c_str());
        if (error) *error = reason;
        return false;
    }
    return true;
}

bool Win32DiskFileSys::ReplaceFrom(OruFile* source, const wxString& target) {
    auto* disk = dynamic_cast<Win32DiskFile*>(source);
    if (!disk) return false;
    const int64_t start = source->Tell();
    const int64_t size = source->GetSize();
    if (start < 0 || size < 0) return false;
    const int64_t count = size > start ? size - start : 0;
    std::string relative;
    if (!Below(target, &relative))
        return hostfile::ReplaceWithCopy(disk->fileHandle, start, count, hostfile::kNoFolder,
                                         Native(target));
    // Below the confining folder: in the folder reached from it, never through a link.
    const size_t slash = relative.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : relative.substr(0, slash);
    const int folderFd = beneath->OpenFolderFd(folder);
    if (folderFd < 0) return false;
    const bool ok = hostfile::ReplaceWithCopy(disk->fileHandle, start, count, folderFd,
                                              relative.substr(folder.empty() ? 0 : slash + 1));
    hostfile::Close(folderFd);
    return ok;
}

bool Win32DiskFileSys::CopyFrom(OruFile* source, const wxString& target, uint32_t bufferSize,
                                void* buffer, std::atomic<int64_t>* done,
                                std::atomic<int64_t>* totalOrCancel) {
    return CopyFrom(source, target, bufferSize, buffer, done, totalOrCancel, nullptr);
}

bool Win32DiskFileSys::CopyFrom(OruFile* source, const wxString& target, uint32_t bufferSize,
                                void* buffer, std::atomic<int64_t>* done,
                                std::atomic<int64_t>* totalOrCancel, bool* existed) {
    auto* disk = dynamic_cast<Win32DiskFile*>(source);
    bool ok;
    if (disk && !done && !totalOrCancel) {
        // A file of the disk to the disk, with nobody counting: the host copies it in one go,
        // without the program's buffer (a large program copied as the uninstaller).
        ok = false;
        const int64_t start = source->Tell();
        const int64_t size = source->GetSize();
        OruFile* out = Create(target, existed);
        // Opened (and so emptied) by this copy: what stands there now is this copy's.
        if (out && existed) *existed = false;
        auto* outDisk = dynamic_cast<Win32DiskFile*>(out);
        if (outDisk && start >= 0 && size >= 0) {
            const int64_t count = size > start ? size - start : 0;
            ok = hostfile::CopyRange(disk->fileHandle, start, outDisk->fileHandle, count) == count;
            // Through the open file: the name may lead elsewhere by now.
            if (ok && hostfile::IsExecutable(disk->fileHandle))
                hostfile::MakeExecutable(outDisk->fileHandle);
        }
        if (out) out->UnmapAndClose();
        return ok;
    }
    ok = FileSys::CopyFrom(source, target, bufferSize, buffer, done, totalOrCancel);
    if (ok && disk && hostfile::IsExecutable(disk->fileHandle)) {
        std::string relative;
        if (Below(target, &relative)) {
            const int fd = beneath->Open(relative, false, hostfile::kOpenExisting);
            if (fd >= 0) {
                hostfile::MakeExecutable(fd);
                hostfile::Close(fd);
            }
        } else {
            hostfile::MakeExecutable(Native(target));
        }
    }
    return ok;
}

bool Win32DiskFileSys::GetFileTimes(const wxString& name, FileDateTime* modified,
                                    FileDateTime* created, FileDateTime* accessed) {
    hostfile::FindData found;
    if (!hostfile::FindFirst(Native(name), &found)) return false;
    ToFileDateTime(found.modified, modified);
    ToFileDateTime(found.created, created);
    ToFileDateTime(found.accessed, accessed);
    return true;
}

bool Win32DiskFileSys::SetFileTimes(const wxString& name, const FileDateTime& time,
                                    bool setModified, bool /*setCreated*/, bool setAccessed) {
    // A date that does not exist (30 February) is refused, not carried into the next month.
    if (!IsValidFileDate(time)) return false;
    hostfile::LocalTime local{time.day,    time.month,  time.year,       time.hour,
                              time.minute, time.second, time.millisecond};
    timespec t;
    if (!hostfile::FromLocalTime(local, &t)) return false;
    const std::string path = Native(name);
    hostfile::FindData before;
    if (!hostfile::FindFirst(path, &before)) return false;
    if (!setModified && !setAccessed) return true;
    if (!hostfile::SetFileTimes(path, setModified ? &t : nullptr, setAccessed ? &t : nullptr))
        return false;
    // A file system clamps a time outside the range it keeps, and says nothing: read the times
    // back, and when one landed elsewhere than asked, put the old ones back and refuse.
    hostfile::FindData after;
    const bool kept = hostfile::FindFirst(path, &after) &&
                      (!setModified || Near(after.modified, t, kModifiedGrain)) &&
                      (!setAccessed || Near(after.accessed, t, kAccessedGrain));
    if (!kept) {
        hostfile::SetFileTimes(path, setModified ? &before.modified : nullptr,
                               setAccessed ? &before.accessed : nullptr);
    }
    return kept;
}

bool Win32DiskFileSys::GetFileSize(const wxString& name, int64_t* size) {
    hostfile::FindData found;
    if (!hostfile::FindFirst(Native(name), &found)) return false;
    if (size) *size = static_cast<int64_t>(found.size);
    return true;
}
