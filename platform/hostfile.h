// Files and folders of the host, shaped after the calls the base library's disk file and disk
// file system make: open with a sharing rule, read, write, seek, map, find with a mask, delete,
// rename, make a folder, file times. Paths are native (UTF-8, "/" between folders).
//
// Sharing: a file opened through here is shared by readers and held alone by a writer, kept with
// advisory locks (flock) that every opener here takes: an open for writing fails while anyone
// else has the file open, an open for reading fails while someone has it open for writing, and
// deleting or renaming a file fails while it is open.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace hostfile {

enum Disposition {
    kCreateAlways = 2,  // create, or empty an existing file
    kOpenExisting = 3,  // open only an existing file
    kOpenAlways = 4,    // open, creating the file when missing, keeping its content
};

// Modes of what the program makes. Normally the umask decides, as for any program (folders and
// programs 0777, other files 0666, less the umask). While shared modes are on (an installation
// for all users), what is made is usable by every user whatever the umask, as package managers
// install: folders and programs 0755, other files 0644. Every creation of a file or folder here
// (Open, CreateDirectory, Beneath) and the desktop entries apply it.
enum class Made { Folder, Program, File };
void SetSharedModes(bool shared);
bool SharedModes();
// Gives a file or folder just made, or a file about to be written anew, its shared mode while
// shared modes are on; does nothing otherwise. False when the change failed.
bool ApplySharedMode(int fd, Made kind);
// Root installing for all users with a home that belongs to another user (HOME owned by that
// user, as sudo may keep it: winhost::RootWorksFor) gives what it makes there (the desktop entry
// in the user's desktop) to that user, so that the user can still change their own folders: the
// file or folder open as `fd` (any descriptor, O_PATH ones too), just made or written anew in the
// folder open as `folderFd`, takes that folder's owner and group when the folder belongs to the
// user root works for.
// Nothing happens for anyone but root, for a folder of another owner, nor for a file with other
// names (a hard link). A run for the user alone acts as the user from its start instead.
void GiveToHomeOwner(int fd, int folderFd);
// The kind of a file by its name: a program when it ends in ".exe" (any case).
Made KindOfFile(const std::string& name);

// Whether the system's answer `error` (an errno value) to an operation on a path says that
// nothing can stand at that path: no such entry, a file where a folder on the way should be, or
// a name too long to exist. Removing such an entry is no failure: there is nothing to remove.
bool CannotExist(int error);

// Opens a regular file for reading, or for reading and writing. A file created here whose name
// ends in ".exe" (any case) is made executable; a file opened to be created or written anew
// takes its shared mode (above). Returns a descriptor, or -1 on failure (missing
// file, folder, no permission, a running program opened for writing, or the file is in use).
// `existed`, when given with a disposition that creates, receives whether a regular file (or a
// link to one) stood at the path before the call, whatever the outcome: the open that makes a
// new file tells it, with no separate look at the path. A file made by the call but opened by
// someone else before it was locked counts as one that stood there: it is theirs.
int Open(const std::string& path, bool write, int disposition, bool* existed = nullptr);
void Close(int fd);

// Full transfers unless the end of the file or an error comes first; the count moved.
uint32_t Read(int fd, void* dest, uint32_t count);
uint32_t Write(int fd, const void* src, uint32_t count);
// Writes all of `bytes`; false when a write fails or moves nothing first.
bool WriteWhole(int fd, const std::string& bytes);
// Copies `count` bytes of the open file `from`, starting at `fromOffset` (its own position does
// not move), to the open file `to` at its position, which moves past them. A whole file copied
// into an empty one is cloned where the file system shares blocks between files; otherwise the
// kernel copies between the files itself where it can (no trip through a buffer of the
// program); elsewhere a plain read-and-write loop does. The count copied; less than `count` only on
// an error or at the end of `from`.
int64_t CopyRange(int from, int64_t fromOffset, int to, int64_t count);
// origin 0 start, 1 current, 2 end; the new position, or -1 (bad origin, negative result).
int64_t Seek(int fd, int64_t offset, int origin);
// Cuts the file at its current position.
bool SetEndOfFile(int fd);

// Maps the whole file shared, readable (and writable when `write`). An empty file does not map;
// a read-write mapping of a file opened for reading fails. *length receives the mapped size.
void* Map(int fd, bool write, int64_t* length);
void Unmap(void* view, int64_t length);
// A hint before reading mapped memory through once (writing it to a file, say): its pages are
// entered into the process's page tables in one go rather than one fault at a time. Nothing
// happens where the system can't.
void PrefetchMapped(const void* address, uint64_t length);

// Whether the open file carries an execute permission bit.
bool IsExecutable(int fd);
// Adds execute permission wherever the file grants read permission. A link at the path is not
// followed: false.
bool MakeExecutable(const std::string& path);
// The same for an open file: no name is looked up again, so no link put there meanwhile is
// followed.
bool MakeExecutable(int fd);

struct FindData {
    std::string name;  // the last component
    bool isDir = false;
    bool isLink = false;  // a symbolic link (isDir tells where it leads)
    uint64_t size = 0;    // 0 for folders
    timespec modified{};
    timespec created{};  // birth time where the file system keeps one, else the modified time
    timespec accessed{};
};

// Windows mask matching: "*" any run, "?" one character (or none at the end of the name or
// before a dot), "*.*" everything, a trailing ".*" also matches names without an extension;
// ASCII letters match either case.
bool MatchMask(const std::string& name, const std::string& mask);

// Entries of a folder matching a mask, without "." and "..", ordered by name ignoring ASCII case
// (as the Windows file system enumerates them). An empty folder text means the current folder.
std::vector<FindData> FindAll(const std::string& folder, const std::string& mask);
// The entry a path names; when no entry has that exact name and the last component holds "*"
// or "?", the first entry of its folder matching it as a mask. False when nothing is found.
bool FindFirst(const std::string& pattern, FindData* found);

// Puts a file with `bytes` at `path` in one step: the bytes go to a new file beside it (the
// whole name, a dot, then six random characters), which is then renamed over the
// path, so that a failure leaves whatever stood there as it was and never a partial file. The new
// file is removed again on any failure. It takes the mode of a regular file it replaces, else
// that of a file made here. False with `*error` set to the system's error number of the call
// that failed (a folder at the path: EISDIR; a full disk: ENOSPC).
bool ReplaceWhole(const std::string& path, const std::string& bytes, int* error);
// Removes the temporary files that killed runs left of their ReplaceWhole of `path`.
void RemoveReplaceLeftovers(const std::string& path);
// The paths of the files that RemoveReplaceLeftovers(path) would remove now (hostfile::StaleTemps).
std::vector<std::string> ReplaceLeftovers(const std::string& path);
// Whether ReplaceWhole could begin at `path`: its temporary file can be made beside it (and is
// removed again at once). False with `*error` set to the system's reason (a read-only file
// system: EROFS; no inode left: ENOSPC).
bool CanReplaceWhole(const std::string& path, int* error);
constexpr int kNoFolder = -1;
// Puts a copy of `count` bytes of the open file `from`, from `fromOffset`, at `name` in the
// folder `dirFd` (a path when `dirFd` is kNoFolder) in one step, as ReplaceWhole does: the bytes
// go to a new file beside it, which is then renamed over the name. Whatever stood there is never
// written: not a file that has other names too (a program linked elsewhere by LinkAsCopy), nor
// what a link at the place leads to. The new file takes the permissions (never a set-id bit) and
// owner of a regular file it replaces, else those of a file made by Open; it is executable when
// `from` is. False with
// errno when anything fails; whatever stood at the name is then as it was.
bool ReplaceWithCopy(int from, int64_t fromOffset, int64_t count, int dirFd,
                     const std::string& name);
// Makes `to` another name of the file at `from`, where that serves as well as a copy of it and
// costs nothing: a regular file (a link at `from` is not followed) on the file system of `to`,
// that belongs to the owner of the folder of `to` and that neither group nor others may write,
// so that no one but its owner can change what is found under the new name. Nothing may stand
// at `to`. False with errno otherwise (EXDEV: another file system; EPERM: another's file, or the
// system refused, as fs.protected_hardlinks does); the caller copies then. Whatever shares a
// file this way must never be written in place afterwards (ReplaceWithCopy).
bool LinkAsCopy(const std::string& from, const std::string& to);
// Whether LinkAsCopy from `from` to a new name in the folder `toFolder` would link rather than
// leave the copy to the caller, judged by the same tests without linking.
bool WouldLinkAsCopy(const std::string& from, const std::string& toFolder);
// Deletes a file (not a folder); fails while it is open.
bool DeleteFile(const std::string& path);
// Renames or moves a file or folder; never replaces an existing target; fails while the file is
// open. A file moved to another file system is copied and the original deleted.
bool MoveFile(const std::string& from, const std::string& to);
bool CreateDirectory(const std::string& path);
// The names of a path's levels, in order, empty ones left out ("/a//b/" gives "a" and "b").
std::vector<std::string> PathNames(const std::string& path);
// Whether the absolute folder `path` could be made (with its missing parents) and written to,
// judged without making or writing anything. False with `*error` (may be null) set to what the
// system would answer: ENOTDIR (a file, or a link that leads nowhere, on the way), EEXIST (one at
// the folder's own place), ENOENT (a link on the way that leads nowhere), EACCES, EROFS,
// ELOOP, ENAMETOOLONG.
bool CouldWriteToFolder(const std::string& path, int* error);
// Whether the entry `name` in `dirFd` (or the folder itself for ".") is immutable or append-only:
// no one, root included, may remove, replace or rewrite it, nor anything in such a folder, until
// the mark is cleared. A link is judged as itself. False where the system doesn't tell.
bool IsFixedAt(int dirFd, const char* name);
// Whether a new file could be made in the folder `folder` now, judged without making it: the
// folder can be written (CouldWriteToFolder) and its file system has an inode left for this
// process (one that counts none says nothing by its zero). False with `*error` (may be null) set
// to what the system would answer: EROFS, EACCES, ENOSPC, ...
bool CouldMakeFileIn(const std::string& folder, int* error);
// Whether new files of `sizes` bytes each, made in this order, fit in the folder `folder` now:
// an inode and the blocks of its bytes for each, of what its file system has free for this
// process. False with the index of the first that would not fit in `*first`; true where the
// folder can't be looked at (the writes there say why then).
bool HasRoomFor(const std::string& folder, const std::vector<uint64_t>& sizes, size_t* first);
// Whether two paths lead to one and the same existing file (the same file of the same device,
// whatever the names or links on the way): copying it onto itself would empty it.
bool IsSameFile(const std::string& a, const std::string& b);
// Whether this process may remove and rewrite everything below the folder `folder` (itself
// included): it may list, search and write each folder (a read-only file system refuses), and in
// a folder with the sticky bit only its own entries or those of its own folder are its to
// remove. Links are neither followed nor looked into (they are removed as themselves). False
// with the first place that refuses in *place and the reason (errno) in *error; true when
// everything may be changed or `folder` is not there.
bool MayChangeTree(const std::string& folder, std::string* place, int* error);
// Whether a folder stands at `path` (links followed). With "*" or "?" in the last component,
// whether the first entry of its folder that matches it as a shell pattern (a leading dot only
// by a dot) is a folder.
bool FolderExists(const std::string& path);
// What a path leads to (with `follow` false: the entry itself), told apart from every other
// file by its device and number; `isLink` tells that the entry is a symbolic link.
struct EntryIdentity {
    uint64_t device = 0;
    uint64_t number = 0;
    bool isLink = false;
    // What tells one state of the same file from another: its size, and the times of its last
    // change of content and of its entry, in nanoseconds.
    uint64_t size = 0;
    int64_t modified = 0;
    int64_t changed = 0;
};
// False when nothing stands there.
bool IdentifyEntry(const std::string& path, bool follow, EntryIdentity* id);
// Sets the modification and/or access time (null leaves one unchanged).
bool SetFileTimes(const std::string& path, const timespec* modified, const timespec* accessed);

// Broken-down local time, as the file-time records of the base library hold it.
struct LocalTime {
    int32_t day, month, year, hour, minute, second, millisecond;
};
bool ToLocalTime(const timespec& t, LocalTime* out);
bool FromLocalTime(const LocalTime& local, timespec* out);

}  // namespace hostfile
