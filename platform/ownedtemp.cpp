#include "platform/ownedtemp.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>

#include "platform/hostfile_internal.h"

namespace hostfile {

namespace {

// Every temporary name is hidden, carries this tag and ends in twelve random letters and digits:
// ".Uninstall.log.~winhost~Ab12Cd34Ef56". No name a user gives a file (a backup such as
// "Uninstall.log.backup", "HKCU.reg.tmp.old") has that form, so the sweep never takes one.
constexpr char kTag[] = "~winhost~";
constexpr size_t kRandomLength = 12;

// The beginning of the names of the temporary files of `start` in the folder `dirFd`: hidden,
// then the tag. A start too long for the tag and the random part to follow it within the longest
// name the folder takes is cut short: a file whose own name is near that limit (a long desktop
// entry name) still has a temporary file to be written through. The sweep cuts it the same way.
std::string TaggedStart(int dirFd, const std::string& start) {
    std::string begin = !start.empty() && start[0] == '.' ? start : "." + start;
    long longest = dirFd >= 0 ? fpathconf(dirFd, _PC_NAME_MAX) : -1;
    if (longest <= 0) longest = NAME_MAX;
    const size_t after = sizeof kTag - 1 + kRandomLength;
    const size_t room = static_cast<size_t>(longest) > after + 1 ? longest - after : 1;
    if (begin.size() > room) begin.resize(room);
    return begin + kTag;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool IsRandomPart(const char* text, size_t length) {
    if (length != kRandomLength) return false;
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// Removes `name` of the open folder when it is a leftover: a regular file of this user that no
// one holds. The lock is taken before the name is removed, and the name must still lead to the
// file locked: a run that made the file just now and had not locked it yet finds its file gone
// when it checks, and makes another.
// The entry `name` of `folder` opened and locked when it is a temporary file no one holds: a
// regular file of this user's that no live run has locked. -1 otherwise.
int OpenUnheldAt(int folder, const char* name, struct stat* open) {
    const int file =
        openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (file < 0) return -1;
    if (fstat(file, open) == 0 && S_ISREG(open->st_mode) && open->st_uid == geteuid() &&
        flock(file, LOCK_EX | LOCK_NB) == 0)
        return file;
    close(file);
    return -1;
}

bool RemoveUnheldAt(int folder, const char* name) {
    struct stat open, named;
    const int file = OpenUnheldAt(folder, name, &open);
    if (file < 0) return false;
    const bool removed = fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                         SameFile(open, named) && unlinkat(folder, name, 0) == 0;
    close(file);
    return removed;
}

}  // namespace

const int OwnedTemp::kCurrentFolder = AT_FDCWD;

bool OwnedTemp::Create(const std::string& prefix, mode_t mode) {
    Remove();
    std::string start;
    const int opened = OpenFolderOf(prefix, O_RDONLY, &start);
    if (opened < 0) return false;
    const bool made = CreateAt(opened, start, mode);
    const int err = errno;
    close(opened);
    if (made) path = prefix.substr(0, prefix.size() - start.size()) + name;
    errno = err;
    return made;
}

bool OwnedTemp::CreateAt(int dirFd, const std::string& start, mode_t mode) {
    Remove();
    RemoveStaleTempsAt(dirFd, start);
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const std::string tagged = TaggedStart(dirFd, start);
    for (int attempt = 0; attempt < 64; ++attempt) {
        unsigned char random[kRandomLength];
        if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
            return false;
        std::string candidate = tagged;
        for (const unsigned char byte : random) candidate += kLetters[byte % 62];
        const int file = openat(dirFd, candidate.c_str(),
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (file < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        // Locked before anything is written; a sweep that took the file in between removed it,
        // which shows when the name no longer leads to it.
        struct stat open, named;
        if (flock(file, LOCK_EX | LOCK_NB) == 0 && fstat(file, &open) == 0 &&
            fstatat(dirFd, candidate.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(open, named)) {
            const int folder = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
            if (folder < 0 || fchmod(file, mode) != 0) {
                const int err = errno;
                unlinkat(dirFd, candidate.c_str(), 0);
                if (folder >= 0) close(folder);
                close(file);
                errno = err;
                return false;
            }
            dir = folder;
            fd = file;
            name = candidate;
            path = candidate;
            return true;
        }
        close(file);
    }
    errno = EEXIST;
    return false;
}

bool OwnedTemp::CommitTo(const std::string& target, int targetDir) {
    if (fd < 0) {
        errno = EBADF;
        return false;
    }
    if (renameat(dir, name.c_str(), targetDir, target.c_str()) != 0) return false;
    // The lock goes with the descriptor; the file is the target's now.
    name.clear();
    Keep();
    return true;
}

void OwnedTemp::Remove() {
    if (fd < 0) return;
    struct stat open, named;
    if (!name.empty() && fstat(fd, &open) == 0 &&
        fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(open, named))
        unlinkat(dir, name.c_str(), 0);
    Keep();
}

void OwnedTemp::Keep() {
    if (fd >= 0) close(fd);
    if (dir >= 0) close(dir);
    fd = -1;
    dir = -1;
    name.clear();
    path.clear();
}

void RemoveStaleTemps(const std::string& prefix) {
    std::string start;
    const int dir = OpenFolderOf(prefix, O_RDONLY, &start);
    if (dir < 0) return;
    RemoveStaleTempsAt(dir, start);
    close(dir);
}

namespace {

// Calls `each` with the name of every entry of the folder `dirFd` that has the temporary form of
// `beginning`: what the sweep takes, and what the foresight of an undo counts as going.
template <typename Each>
void ForEachTempNamed(int dirFd, const std::string& beginning, Each each) {
    const std::string start = TaggedStart(dirFd, beginning);
    const int listed = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* list = listed >= 0 ? fdopendir(listed) : nullptr;
    if (!list) {
        if (listed >= 0) close(listed);
        return;
    }
    while (const dirent* entry = readdir(list)) {
        const size_t length = strlen(entry->d_name);
        if (length <= start.size() ||
            start.compare(0, std::string::npos, entry->d_name, start.size()) != 0)
            continue;
        if (!IsRandomPart(entry->d_name + start.size(), length - start.size())) continue;
        each(entry->d_name);
    }
    closedir(list);
}

}  // namespace

void RemoveStaleTempsAt(int dirFd, const std::string& beginning) {
    ForEachTempNamed(dirFd, beginning, [dirFd](const char* name) { RemoveUnheldAt(dirFd, name); });
}

std::vector<std::string> StaleTemps(const std::vector<std::string>& prefixes) {
    // Each folder is listed once, whatever the number of files in it asked about: a record can
    // name thousands of shortcuts in one folder.
    std::map<std::string, std::set<std::string>> byFolder;
    for (const std::string& prefix : prefixes) {
        const size_t slash = prefix.rfind('/');
        if (slash == std::string::npos || slash + 1 == prefix.size()) continue;
        byFolder[prefix.substr(0, slash + 1)].insert(prefix.substr(slash + 1));
    }
    std::vector<std::string> paths;
    for (const auto& [folder, starts] : byFolder) {
        std::string start;
        const int dir = OpenFolderOf(folder + *starts.begin(), O_RDONLY, &start);
        if (dir < 0) continue;
        std::set<std::string> tagged;
        for (const std::string& each : starts) tagged.insert(TaggedStart(dir, each));
        const int listed = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* list = listed >= 0 ? fdopendir(listed) : nullptr;
        if (!list && listed >= 0) close(listed);
        while (const dirent* entry = list ? readdir(list) : nullptr) {
            const size_t length = strlen(entry->d_name);
            if (length <= kRandomLength ||
                !IsRandomPart(entry->d_name + length - kRandomLength, kRandomLength) ||
                !tagged.count(std::string(entry->d_name, length - kRandomLength)))
                continue;
            // Only what the sweep would take: one that a live run holds stays.
            struct stat st;
            const int file = OpenUnheldAt(dir, entry->d_name, &st);
            if (file < 0) continue;
            close(file);
            paths.push_back(folder + entry->d_name);
        }
        if (list) closedir(list);
        close(dir);
    }
    return paths;
}

std::vector<std::string> StaleTemps(const std::string& prefix) {
    return StaleTemps(std::vector<std::string>{prefix});
}

bool RemoveIfUnheld(const std::string& path) {
    std::string name;
    const int dir = OpenFolderOf(path, O_RDONLY, &name);
    if (dir < 0) return false;
    const bool removed = RemoveUnheldAt(dir, name.c_str());
    close(dir);
    return removed;
}

}  // namespace hostfile
