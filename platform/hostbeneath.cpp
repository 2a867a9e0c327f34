#include "platform/hostbeneath.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "platform/hostfile.h"
#include "platform/hostfile_internal.h"
#include "platform/hostpaths.h"
#include "platform/laterclose.h"

namespace hostfile {

namespace {

bool g_walkOnly = false;

int CloseKeepingErrno(int fd) {
    const int saved = errno;
    if (fd >= 0) close(fd);
    errno = saved;
    return -1;
}

// Whether the name in the folder is a symbolic link (errno is kept).
bool IsLinkAt(int dirFd, const char* name) {
    const int saved = errno;
    struct stat st;
    const bool link = fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
    errno = saved;
    return link;
}

// Removes the name from the folder. A regular file is held open across its removal and closed on
// another thread (CloseLater): the freeing of its blocks, the slow part, is then not waited for.
int UnlinkFreeingLater(int dirFd, const char* name, bool regular) {
    const int held = regular ? openat(dirFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC) : -1;
    if (unlinkat(dirFd, name, 0) != 0) return CloseKeepingErrno(held);
    CloseLater(held);
    return 0;
}

// One folder below an opened one, never through a link: ELOOP when a link stands there.
int OpenChildFolder(int dirFd, const char* name) {
    int fd;
    do {
        fd = openat(dirFd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && IsLinkAt(dirFd, name)) errno = ELOOP;
    return fd;
}

// A regular file made anew at the name, locked. Someone else may open it between the creation
// and the lock: the file is then theirs (`taken`), as if it had stood there before.
int CreateExclusive(int dirFd, const char* name, int flags, mode_t perms, bool* taken = nullptr) {
    int fd;
    do {
        fd = openat(dirFd, name, flags | O_CREAT | O_EXCL, perms);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (taken) *taken = true;
        return CloseKeepingErrno(fd);
    }
    if (fd >= 0) {
        ApplySharedMode(fd, KindOfFile(name));
        GiveToHomeOwner(fd, dirFd);
    }
    return fd;
}

// Names only: no empty, "." or ".." ones, which would name the folder itself or climb out of it.
bool PlainRelative(const std::string& relative) {
    if (relative.empty() || relative[0] == '/') return false;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        const size_t length = end - start;
        if (length == 0 || (relative[start] == '.' &&
                            (length == 1 || (length == 2 && relative[start + 1] == '.'))))
            return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

void Beneath::SetWalkOnly(bool walk) { g_walkOnly = walk; }

Beneath::Beneath(const std::string& rootPath, bool follow) : root(rootPath), followRoot(follow) {
    while (root.size() > 1 && root.back() == '/') root.pop_back();
}

Beneath::~Beneath() {
    Forget();
    if (rootFd >= 0) close(rootFd);
}

void Beneath::Forget() {
    if (cachedFd >= 0) close(cachedFd);
    cachedFd = -1;
    cachedFolder.clear();
    ForgetListing();
    if (rootFd >= 0) close(rootFd);
    rootFd = -1;
}

bool Beneath::Relative(const std::string& path, std::string* relative) const {
    if (root.empty() || root[0] != '/') return false;
    const std::string prefix = root == "/" ? root : root + "/";
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return false;
    std::string rest = path.substr(prefix.size());
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    if (!PlainRelative(rest)) return false;
    if (relative) *relative = rest;
    return true;
}

int Beneath::RootFd() {
    if (rootFd >= 0) return rootFd;
    int fd;
    if (geteuid() == 0 && followRoot && !root.empty() && root[0] == '/') {
        // Root never reaches the folder through a link a user could change.
        fd = winhost::OpenAlongWay(root, O_PATH);
        if (fd < 0) return -1;
        rootFd = fd;
        return rootFd;
    }
    do {
        fd = open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | (followRoot ? 0 : O_NOFOLLOW));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        struct stat st;
        const int saved = errno;
        errno =
            (!followRoot && lstat(root.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ? ELOOP : saved;
        return -1;
    }
    rootFd = fd;
    return rootFd;
}

int Beneath::OpenFolder(const std::string& relativeFolder) {
    const int base = RootFd();
    if (base < 0) return -1;
    if (!g_walkOnly) {
        open_how how;
        std::memset(&how, 0, sizeof how);
        how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        long fd;
        do {
            fd = syscall(SYS_openat2, base, relativeFolder.c_str(), &how, sizeof how);
        } while (fd < 0 && (errno == EINTR || errno == EAGAIN));
        if (fd >= 0) return static_cast<int>(fd);
        // Systems without openat2 (or that forbid it) walk instead.
        if (errno != ENOSYS && errno != EPERM) return -1;
    }
    int current = base;
    size_t start = 0;
    while (start < relativeFolder.size()) {
        size_t end = relativeFolder.find('/', start);
        if (end == std::string::npos) end = relativeFolder.size();
        const std::string name = relativeFolder.substr(start, end - start);
        const int next = OpenChildFolder(current, name.c_str());
        if (current != base) CloseKeepingErrno(current);
        if (next < 0) return -1;
        current = next;
        start = end + 1;
    }
    return current == base ? dup(base) : current;
}

int Beneath::ParentFd(const std::string& relative, std::string* name) {
    if (!PlainRelative(relative)) {
        errno = EINVAL;
        return -1;
    }
    const size_t slash = relative.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : relative.substr(0, slash);
    *name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    if (folder.empty()) return RootFd();
    if (cachedFd >= 0 && folder == cachedFolder) return cachedFd;
    const int fd = OpenFolder(folder);
    if (fd < 0) return -1;
    if (cachedFd >= 0) close(cachedFd);
    cachedFd = fd;
    cachedFolder = folder;
    ForgetListing();
    return fd;
}

void Beneath::ForgetListing() {
    listed = false;
    listing.clear();
    lockedNumbers.clear();
    locksKnown = false;
}

namespace {

// The file numbers of every lock the system lists (/proc/locks: "1: FLOCK ADVISORY WRITE 123
// 08:02:4711 0 EOF", the number after the device); false when the list can't be read.
bool ReadLockedNumbers(std::unordered_set<unsigned long long>* numbers) {
    FILE* locks = fopen("/proc/locks", "re");
    if (!locks) return false;
    char line[512];
    while (fgets(line, sizeof line, locks)) {
        char* save = nullptr;
        for (char* word = strtok_r(line, " \t\n", &save); word;
             word = strtok_r(nullptr, " \t\n", &save)) {
            const char* first = strchr(word, ':');
            const char* second = first ? strchr(first + 1, ':') : nullptr;
            if (!second || strchr(second + 1, ':')) continue;
            char* end = nullptr;
            const unsigned long long number = strtoull(second + 1, &end, 10);
            if (end != second + 1 && *end == '\0') numbers->insert(number);
            break;
        }
    }
    const bool read = !ferror(locks);
    fclose(locks);
    return read;
}

}  // namespace

bool Beneath::ListCachedFolder() {
    if (listed) return true;
    if (cachedFd < 0) return false;
    const int fd = openat(cachedFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* list = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!list) {
        CloseKeepingErrno(fd);
        return false;
    }
    while (const dirent* entry = readdir(list)) {
        listing[entry->d_name] =
            Listed{entry->d_type, static_cast<unsigned long long>(entry->d_ino)};
    }
    closedir(list);
    locksKnown = ReadLockedNumbers(&lockedNumbers);
    listed = true;
    return true;
}

int Beneath::Open(const std::string& relative, bool write, int disposition, bool* existed) {
    const bool creates = disposition == kCreateAlways || disposition == kOpenAlways;
    if (existed) *existed = false;
    if ((creates && !write) || (!creates && disposition != kOpenExisting)) return -1;
    if (relative.empty()) return -1;
    // A folder kept from an earlier call may have gone since: it is looked up once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt) Forget();
        std::string name;
        const int dirFd = ParentFd(relative, &name);
        if (dirFd < 0) {
            if (errno == ENOENT) continue;
            return -1;
        }
        const int flags = (write ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW;
        const mode_t perms = KindOfFile(name) == Made::Program ? 0777 : 0666;
        if (!creates) {
            int fd;
            do {
                fd = openat(dirFd, name.c_str(), flags | O_NONBLOCK);
            } while (fd < 0 && errno == EINTR);
            if (fd < 0) return -1;
            return FinishOpen(fd, write, false);
        }
        bool taken = false;
        int fd = CreateExclusive(dirFd, name.c_str(), flags, perms, &taken);
        if (fd >= 0) return fd;
        if (taken) {
            if (existed) *existed = true;
            return -1;
        }
        if (errno == ENOENT) continue;
        if (errno != EEXIST) return -1;
        struct stat st;
        if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
        if (S_ISLNK(st.st_mode)) {
            // The link goes, never what it leads to; the file takes its place.
            if (unlinkat(dirFd, name.c_str(), 0) != 0) return -1;
            return CreateExclusive(dirFd, name.c_str(), flags, perms);
        }
        if (existed) *existed = S_ISREG(st.st_mode);
        do {
            fd = openat(dirFd, name.c_str(), flags | O_CREAT | O_NONBLOCK, perms);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) return -1;
        fd = FinishOpen(fd, write, disposition == kCreateAlways);
        if (fd >= 0) {
            ApplySharedMode(fd, KindOfFile(name));
            GiveToHomeOwner(fd, dirFd);
        }
        return fd;
    }
    return -1;
}

bool Beneath::MakeFolders(const std::string& relative) {
    return MakeFolders(relative, SharedModes());
}

int Beneath::OpenFolderFd(const std::string& relativeFolder) {
    if (relativeFolder.empty()) {
        const int base = RootFd();
        return base < 0 ? -1 : fcntl(base, F_DUPFD_CLOEXEC, 0);
    }
    if (!PlainRelative(relativeFolder)) {
        errno = EINVAL;
        return -1;
    }
    return OpenFolder(relativeFolder);
}

bool Beneath::MakeFolders(const std::string& relative, bool shared) {
    if (!PlainRelative(relative)) return false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt) Forget();
        const int base = RootFd();
        if (base < 0) return false;
        int current = base;
        bool ok = true;
        size_t start = 0;
        while (ok && start < relative.size()) {
            size_t end = relative.find('/', start);
            if (end == std::string::npos) end = relative.size();
            const std::string name = relative.substr(start, end - start);
            // A folder made meanwhile by someone else is as good as one made here.
            const bool made = mkdirat(current, name.c_str(), 0777) == 0;
            if (!made && errno != EEXIST) ok = false;
            const int next = ok ? OpenChildFolder(current, name.c_str()) : -1;
            if (made && next >= 0) GiveToHomeOwner(next, current);
            if (made && next >= 0 && shared) {
                // The walk's descriptors are O_PATH ones, which can't change a mode.
                const int folder =
                    openat(current, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (folder >= 0) {
                    fchmod(folder, 0755);
                    close(folder);
                }
            }
            if (current != base) CloseKeepingErrno(current);
            current = next;
            ok = next >= 0;
            start = end + 1;
        }
        if (current >= 0 && current != base) close(current);
        if (ok) return true;
        if (errno != ENOENT) return false;
    }
    return false;
}

namespace {

// Nothing can stand where a folder on the way is a file, or where a name is too long: such an
// entry is absent, as one that isn't there.
Beneath::Removal FailureOf(int error) {
    if (error == ELOOP) return Beneath::kRefused;
    if (CannotExist(error)) return Beneath::kAbsent;
    return Beneath::kFailed;
}

// Whether the folder `name` of `dirFd` holds anything, a link there not followed; false when it
// can't be listed (errno kept either way). Asked after a failed rmdir: the system may answer a
// removal its parent refuses (append-only, read-only) before it looks at the folder's entries.
bool HoldsSomething(int dirFd, const char* name) {
    const int saved = errno;
    const int fd = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR* list = fd >= 0 ? fdopendir(fd) : nullptr;
    bool holds = false;
    if (list) {
        while (const dirent* entry = readdir(list)) {
            if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
                holds = true;
                break;
            }
        }
        closedir(list);
    } else if (fd >= 0) {
        close(fd);
    }
    errno = saved;
    return holds;
}

// What a failed rmdir of the folder `name` of `dirFd` means: a folder that still holds something
// stays whatever else the system says of its removal (the undo would not have removed it), as
// one the system calls not empty.
Beneath::Removal FolderRemovalFailure(int dirFd, const char* name) {
    const int error = errno;
    if (error == ENOTEMPTY || error == EEXIST) return Beneath::kNotEmpty;
    if (error != ELOOP && !CannotExist(error) && HoldsSomething(dirFd, name))
        return Beneath::kNotEmpty;
    return FailureOf(error);
}

}  // namespace

Beneath::Removal Beneath::RemoveFile(const std::string& relative) {
    if (relative.empty()) return kFailed;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt) Forget();
        std::string name;
        const int dirFd = ParentFd(relative, &name);
        if (dirFd < 0) {
            if (errno == ENOENT && attempt == 0) continue;
            return FailureOf(errno);
        }
        // The folder's entries are listed once for all the removals in it (an uninstall removes
        // a folder's files one after another): the listing tells each entry's kind, and the
        // system's list of locks which files someone holds, so that a file no one holds goes
        // with one call. A name the listing doesn't know (made since) is looked at as below.
        if (dirFd == cachedFd && ListCachedFolder()) {
            const auto found = listing.find(name);
            if (found != listing.end() && found->second.type != DT_UNKNOWN &&
                found->second.type != DT_DIR) {
                const Listed entry = found->second;
                const bool mayBeHeld =
                    entry.type == DT_REG && (!locksKnown || lockedNumbers.count(entry.number));
                if (!mayBeHeld) {
                    if (UnlinkFreeingLater(dirFd, name.c_str(), entry.type == DT_REG) == 0) {
                        listing.erase(found);
                        return kRemoved;
                    }
                    // Gone or changed since the listing: looked at afresh.
                    listing.erase(found);
                    if (errno != ENOENT && errno != EISDIR) return FailureOf(errno);
                }
            }
        }
        struct stat st;
        if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT && attempt == 0) continue;
            return FailureOf(errno);
        }
        // A folder at the file's place (one of the user's): the file isn't there, and the
        // folder is not the undo's to remove, as a file at a folder's place isn't (RemoveFolder).
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return kAbsent;
        }
        if (S_ISREG(st.st_mode)) {
            // Held open through hostfile::Open: in use, as on the system the setup was made for.
            const int fd =
                openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
            if (fd >= 0) {
                const bool busy = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
                close(fd);
                if (busy) {
                    errno = EBUSY;
                    return kFailed;
                }
            }
        }
        return UnlinkFreeingLater(dirFd, name.c_str(), S_ISREG(st.st_mode)) == 0 ? kRemoved
                                                                                 : FailureOf(errno);
    }
    return kFailed;
}

Beneath::Removal Beneath::RemoveFolder(const std::string& relative) {
    struct stat st;
    if (relative.empty()) {
        Forget();
        if (lstat(root.c_str(), &st) != 0) return FailureOf(errno);
        if (S_ISLNK(st.st_mode)) {
            errno = ELOOP;
            return kRefused;
        }
        if (rmdir(root.c_str()) == 0) return kRemoved;
        return FolderRemovalFailure(AT_FDCWD, root.c_str());
    }
    // The folder may be the one kept open for names in it.
    if (cachedFolder == relative ||
        cachedFolder.compare(0, relative.size() + 1, relative + "/") == 0) {
        if (cachedFd >= 0) close(cachedFd);
        cachedFd = -1;
        cachedFolder.clear();
        ForgetListing();
    }
    std::string name;
    const int dirFd = ParentFd(relative, &name);
    if (dirFd < 0) return FailureOf(errno);
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return FailureOf(errno);
    if (S_ISLNK(st.st_mode)) return unlinkat(dirFd, name.c_str(), 0) == 0 ? kRemoved : kFailed;
    // Something else than a folder at its place (a file of the user's): the folder isn't there,
    // and what is there is not the undo's to remove.
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return kAbsent;
    }
    if (unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) == 0) {
        if (dirFd == cachedFd) listing.erase(name);
        return kRemoved;
    }
    return FolderRemovalFailure(dirFd, name.c_str());
}

namespace {

// The folder and the last name of an absolute path ("/a/b" gives "/a" and "b"; "/a" gives "/" and
// "a"); false for "/" and for what isn't absolute.
bool SplitAbsolute(std::string path, std::string* folder, std::string* name) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path.size() < 2 || path[0] != '/') return false;
    const size_t slash = path.rfind('/');
    *folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    *name = path.substr(slash + 1);
    return true;
}

std::string Joined(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

}  // namespace

bool IsFixedAt(int dirFd, const char* name) {
#if defined(STATX_ATTR_IMMUTABLE) && defined(STATX_ATTR_APPEND)
    struct statx sx;
    if (statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, 0, &sx) != 0) return false;
    const uint64_t fixed =
        (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND) & sx.stx_attributes_mask & sx.stx_attributes;
    return fixed != 0;
#else
    (void)dirFd;
    (void)name;
    return false;
#endif
}

namespace {

// What the undo removes from one folder: files by name, and folders by name once emptied.
struct Removals {
    std::set<std::string> files;
    std::set<std::string> folders;
};

}  // namespace

bool MayRemoveAll(const std::string& rootPath, const std::vector<std::string>& files,
                  const std::vector<std::string>& folders, std::string* place, int* error) {
    std::map<std::string, Removals> byFolder;
    std::set<std::string> recordedFolders;
    std::string folder, name;
    for (const std::string& file : files) {
        if (SplitAbsolute(file, &folder, &name)) byFolder[folder].files.insert(name);
    }
    for (const std::string& path : folders) {
        if (!SplitAbsolute(path, &folder, &name)) continue;
        byFolder[folder].folders.insert(name);
        const std::string whole = Joined(folder, name);
        recordedFolders.insert(whole);
        byFolder[whole];
    }
    // The deepest first: a folder's path is longer than that of the folder holding it, so every
    // folder is judged after everything in it.
    std::vector<std::string> order;
    order.reserve(byFolder.size());
    for (const auto& entry : byFolder) order.push_back(entry.first);
    std::stable_sort(order.begin(), order.end(), [](const std::string& a, const std::string& b) {
        return a.size() > b.size();
    });

    Beneath root(rootPath, false);
    // Of the places that refuse, the outermost is named: the folder a user would mend.
    std::string refusedPlace;
    int refusedReason = 0;
    const auto refuse = [&refusedPlace, &refusedReason](const std::string& at, int reason) {
        if (!refusedPlace.empty() && refusedPlace.size() <= at.size()) return;
        refusedPlace = at;
        refusedReason = reason;
    };
    std::set<std::string> emptied;  // recorded folders that hold nothing once the undo is done
    const uid_t self = geteuid();
    for (const std::string& path : order) {
        const Removals& removals = byFolder[path];
        std::string relative;
        const bool below = path == root.Root() || root.Relative(path, &relative);
        int fd = -1;
        if (below) {
            // Reached from the installation folder without following a link: what lies below a
            // link there is no part of the undo.
            const int at = root.OpenFolderFd(relative);
            fd = at < 0 ? -1 : openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            CloseKeepingErrno(at);
        } else {
            fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
        DIR* list = fd >= 0 ? fdopendir(fd) : nullptr;
        if (!list) {
            const int reason = errno;
            CloseKeepingErrno(fd);
            // Nothing stands there, or a link leads there: nothing in it is removed.
            if (CannotExist(reason) || reason == ELOOP) continue;
            // A folder that can't be opened can't be emptied either: a refusal when something
            // of the undo's lies in it.
            if (removals.files.empty() && removals.folders.empty()) continue;
            refuse(path, reason);
            continue;
        }
        std::vector<std::string> removed;
        bool keeps = false;
        while (const dirent* entry = readdir(list)) {
            const std::string entryName = entry->d_name;
            if (entryName == "." || entryName == "..") continue;
            unsigned char type = entry->d_type;
            if (type == DT_UNKNOWN) {
                struct stat st;
                if (fstatat(dirfd(list), entryName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
            }
            bool goes = false;
            if (removals.files.count(entryName)) {
                goes = type != DT_DIR;
            } else if (removals.folders.count(entryName)) {
                // A link at a folder's place below the installation folder goes as the link.
                goes = type == DT_DIR ? emptied.count(Joined(path, entryName)) > 0
                                      : below && type == DT_LNK;
            }
            if (goes)
                removed.push_back(entryName);
            else
                keeps = true;
        }
        if (!keeps && recordedFolders.count(path)) emptied.insert(path);
        if (!removed.empty()) {
            const int at = dirfd(list);
            bool may = faccessat(at, ".", W_OK | X_OK, AT_EACCESS) == 0;
            int reason = may ? 0 : errno;
            std::string refusing = path;  // the folder that refuses, or the entry that does
            // A sticky folder lets only an entry's owner (or the folder's) remove it.
            struct stat st;
            if (may && self != 0 && fstat(at, &st) == 0 && (st.st_mode & S_ISVTX) &&
                st.st_uid != self) {
                for (const std::string& entryName : removed) {
                    struct stat entry;
                    if (fstatat(at, entryName.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
                        entry.st_uid != self) {
                        may = false;
                        reason = EPERM;
                        refusing = Joined(path, entryName);
                        break;
                    }
                }
            }
            // A folder marked append-only keeps its entries, and an entry so marked, or
            // immutable, stays, whoever asks (an immutable folder refused the write above).
            if (may && IsFixedAt(at, ".")) {
                may = false;
                reason = EPERM;
            }
            for (size_t i = 0; may && i < removed.size(); ++i) {
                if (IsFixedAt(at, removed[i].c_str())) {
                    may = false;
                    reason = EPERM;
                    refusing = Joined(path, removed[i]);
                }
            }
            if (!may) refuse(refusing, reason);
        }
        closedir(list);
    }
    if (refusedPlace.empty()) return true;
    *place = refusedPlace;
    *error = refusedReason;
    return false;
}

}  // namespace hostfile
