/*
 * Gives the program its file operations on Linux, built on POSIX and Linux calls. Open takes a
 * disposition (kCreateAlways, kOpenAlways, kOpenExisting) and holds a non-blocking flock for as
 * long as the descriptor stays open: shared for reading, exclusive for writing. InUse tests for
 * that lock, so DeleteFile and MoveFile refuse a regular file that is still open through Open.
 * Whole-file rewrites go through an OwnedTemp beside the target, which is then committed under the
 * target's name. The g_sharedModes flag is one process-wide setting, read by every call that makes
 * a file or folder. When the process runs as root, files keep their owners and new entries can be
 * handed to the home's owner.
 */
#include "platform/hostfile.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "platform/hostfile_internal.h"
#include "platform/hostpaths.h"
#include "platform/ownedtemp.h"

namespace hostfile {

// Splits at the last slash, and the folder part keeps that slash. "a/b/c" gives "a/b/" and "c",
// "/x" gives "/" and "x", "x" gives "" and "x", and "a/" gives "a/" and an empty last name.
void SplitPath(const std::string& path, std::string* folder, std::string* last) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder->clear();
        *last = path;
    } else {
        *folder = path.substr(0, slash + 1);
        *last = path.substr(slash + 1);
    }
}

// Returns the folder's descriptor, or -1 with errno, and sets *last to the final name. A bare name
// is looked up in the current folder ".". Callers pass O_PATH, so the folder only needs to be
// searchable, not readable.
int OpenFolderOf(const std::string& path, int flags, std::string* last) {
    std::string folder;
    SplitPath(path, &folder, last);
    // What root makes or writes is never reached through a link a user could change.
    if (geteuid() == 0 && !folder.empty() && folder[0] == '/')
        return winhost::OpenAlongWay(folder, flags);
    return open(folder.empty() ? "." : folder.c_str(), flags | O_DIRECTORY | O_CLOEXEC);
}

namespace {

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c; }

// Case-insensitive test for a ".exe" ending: "Setup.EXE" passes, while "exe" (shorter than four
// bytes) and "a.exe/" do not. Only ASCII letters are folded.
bool EndsWithExe(const std::string& path) {
    if (path.size() < 4) return false;
    const char* tail = path.c_str() + path.size() - 4;
    return tail[0] == '.' && FoldAscii(tail[1]) == 'e' && FoldAscii(tail[2]) == 'x' &&
           FoldAscii(tail[3]) == 'e';
}

bool HasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// Prefers the birth time that statx reports. It uses the modification time when the file system
// gives no birth time, or when the build has no STATX_BTIME. statx is called with flags 0, so for
// a link this is the target's time.
timespec BirthTime(const std::string& path, const struct stat& st) {
#ifdef STATX_BTIME
    struct statx sx;
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
        timespec t;
        t.tv_sec = sx.stx_btime.tv_sec;
        t.tv_nsec = sx.stx_btime.tv_nsec;
        return t;
    }
#else
    (void)path;
#endif
    return st.st_mtim;
}

// Fills an entry from the file system; false when the path names nothing.
bool Describe(const std::string& path, const std::string& name, FindData* out) {
    // lstat first, so that a link is reported as a link. Its other fields come from what it leads
    // to, which is why a link to a folder has isDir set.
    struct stat lst;
    if (lstat(path.c_str(), &lst) != 0) return false;
    struct stat st = lst;
    out->isLink = S_ISLNK(lst.st_mode);
    if (out->isLink && stat(path.c_str(), &st) != 0) st = lst;  // a broken link stays a link
    out->name = name;
    out->isDir = S_ISDIR(st.st_mode);
    // A folder's st_size depends on the file system, so folders report size 0.
    out->size = out->isDir ? 0 : static_cast<uint64_t>(st.st_size);
    out->modified = st.st_mtim;
    out->accessed = st.st_atim;
    out->created = BirthTime(path, st);
    return true;
}

// Whether someone holds the file open through Open (it cannot be had alone).
bool InUse(const std::string& path) {
    // O_NONBLOCK keeps a FIFO from stalling this probe, and O_NOFOLLOW makes a link count as not
    // in use. A path that cannot be opened is also reported as not in use.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    // Only EWOULDBLOCK means another holder. Closing the descriptor drops the probe's own lock if
    // it got one.
    bool busy = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return busy;
}

// The cross-device half of MoveFile. It copies a regular file's bytes, permission bits and times,
// then unlinks the source. Any failure, including failing to unlink the source, removes the copy,
// so the file never ends up in both places. O_EXCL makes the copy fail when something already
// stands at `to`.
bool CopyAcross(const std::string& from, const std::string& to) {
    struct stat st;
    if (lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) {
        close(in);
        return false;
    }
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    for (;;) {
        ssize_t n = read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        // Write returns fewer bytes than asked only when write failed.
        if (Write(out, buffer.data(), static_cast<uint32_t>(n)) != static_cast<uint32_t>(n)) {
            ok = false;
            break;
        }
    }
    if (ok) {
        timespec times[2] = {st.st_atim, st.st_mtim};
        futimens(out, times);
    }
    // The close result counts too, because a delayed write error can show up only there.
    ok = close(out) == 0 && ok;
    close(in);
    if (!ok || unlink(from.c_str()) != 0) {
        unlink(to.c_str());
        return false;
    }
    return true;
}

}  // namespace

namespace {
std::atomic<bool> g_sharedModes{false};
}  // namespace

void SetSharedModes(bool shared) { g_sharedModes = shared; }
bool SharedModes() { return g_sharedModes; }

bool ApplySharedMode(int fd, Made kind) {
    // With shared modes off there is nothing to do, which counts as success even for fd -1.
    if (!g_sharedModes) return true;
    // Plain files get 0644. Programs and folders get 0755 whatever the umask.
    return fd >= 0 && fchmod(fd, kind == Made::File ? 0644 : 0755) == 0;
}

// Only applies when root created the entry inside a folder owned by the user that RootWorksFor
// names. The new entry then gets that folder's owner and group. A file with more than one hard
// link is skipped, so ownership of a file reachable from elsewhere is never changed. AT_EMPTY_PATH
// makes fchownat act on the descriptor itself, not on any name.
void GiveToHomeOwner(int fd, int folderFd) {
    if (fd < 0 || folderFd < 0 || geteuid() != 0) return;
    struct stat folder, made;
    if (fstat(folderFd, &folder) != 0 || folder.st_uid == 0) return;
    uid_t owner;
    if (!winhost::RootWorksFor(&owner) || folder.st_uid != owner) return;
    if (fstat(fd, &made) != 0 || (!S_ISDIR(made.st_mode) && made.st_nlink != 1)) return;
    if (made.st_uid == folder.st_uid && made.st_gid == folder.st_gid) return;
    (void)!fchownat(fd, "", folder.st_uid, folder.st_gid, AT_EMPTY_PATH);
}

Made KindOfFile(const std::string& name) { return EndsWithExe(name) ? Made::Program : Made::File; }

// Takes over `fd`. On failure it closes it and returns -1, with errno kept through the close.
int FinishOpen(int fd, bool write, bool empty) {
    const auto fail = [fd] {
        const int saved = errno;
        close(fd);
        errno = saved;
        return -1;
    };
    struct stat st;
    // A FIFO, device or folder is refused with EISDIR, so Open only ever returns regular files.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        errno = EISDIR;
        return fail();
    }
    // Clears the O_NONBLOCK that Open used, so later reads and writes block normally.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // This lock is the sharing rule. It stays held until the descriptor is closed. A second
    // writer, or a writer while anyone reads, fails at once with EWOULDBLOCK.
    if (flock(fd, (write ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) return fail();
    // Truncation happens only after the lock is held, so a file someone else holds open is never
    // emptied.
    if (empty && st.st_size != 0 && ftruncate(fd, 0) != 0) return fail();
    return fd;
}

int Open(const std::string& path, bool write, int disposition, bool* existed) {
    const bool creates = disposition == kCreateAlways || disposition == kOpenAlways;
    // `existed` is only reported for the creating dispositions. For kOpenExisting it is ignored
    // and left untouched.
    if (existed && !creates) existed = nullptr;
    if (existed) *existed = false;
    if (path.empty()) return -1;
    // Non-blocking only so that a FIFO cannot stall the open; it is refused below.
    int flags = (write ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK;
    if (creates) {
        // Creating needs write access: a read-only create is refused. An unknown disposition is
        // refused too.
        if (!write) return -1;
        flags |= O_CREAT;
    } else if (disposition != kOpenExisting) {
        return -1;
    }
    // Asks for 0777 for a ".exe" name and 0666 otherwise. The umask reduces both.
    mode_t perms = EndsWithExe(path) ? 0777 : 0666;
    int fd = -1;
    if (existed) {
        // Made anew: nothing stood there, and the file is an empty regular file that nobody can
        // have stalled (so it needs neither the non-blocking open nor the checks below).
        // Otherwise a look at what stands there, before the open below can change it.
        do {
            // O_EXCL succeeds only when nothing stood there, and that is the case reported as not
            // existed.
            fd = open(path.c_str(), (flags & ~O_NONBLOCK) | O_EXCL, perms);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0) {
            if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
                // Opened by someone else the moment it was made: theirs now.
                close(fd);
                *existed = true;
                return -1;
            }
            ApplySharedMode(fd, KindOfFile(path));
            return fd;
        }
        // O_EXCL failed because something stands there. `existed` is true only when that is a
        // regular file, so a folder or FIFO there reports false and the open below fails on it.
        struct stat before;
        *existed = stat(path.c_str(), &before) == 0 && S_ISREG(before.st_mode);
    }
    while (fd < 0) {
        fd = open(path.c_str(), flags, perms);
        if (fd < 0 && errno != EINTR) return -1;
    }
    // kCreateAlways empties an existing file. kOpenAlways keeps its contents.
    fd = FinishOpen(fd, write, disposition == kCreateAlways);
    if (fd < 0) return -1;
    if (creates) ApplySharedMode(fd, KindOfFile(path));
    return fd;
}

void Close(int fd) {
    if (fd >= 0) close(fd);
}

// Loops until `count` bytes arrive, end of file, or an error other than EINTR. A short result
// means end of file or an error, which the result alone does not tell apart.
uint32_t Read(int fd, void* dest, uint32_t count) {
    uint32_t done = 0;
    while (done < count) {
        ssize_t n = read(fd, static_cast<char*>(dest) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<uint32_t>(n);
    }
    return done;
}

bool WriteWhole(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

uint32_t Write(int fd, const void* src, uint32_t count) {
    uint32_t done = 0;
    while (done < count) {
        ssize_t n = write(fd, static_cast<const char*>(src) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<uint32_t>(n);
    }
    return done;
}

// Returns the bytes copied, which can be fewer than `count` when `from` ends early or an error
// stops the copy. Both paths write at `to`'s current position and move it forward. Reading starts
// at `fromOffset` without moving `from`'s position.
int64_t CopyRange(int from, int64_t fromOffset, int to, int64_t count) {
    // A whole file into an empty one: a file system that can share blocks between files (btrfs,
    // XFS) clones it at once, whatever its size. Elsewhere the kernel refuses, and copies below.
    if (fromOffset == 0 && count > 0) {
        struct stat source, target;
        if (fstat(from, &source) == 0 && fstat(to, &target) == 0 && source.st_size == count &&
            target.st_size == 0 && lseek(to, 0, SEEK_CUR) == 0 && ioctl(to, FICLONE, from) == 0) {
            // A clone does not move the file position, so it is set as if `count` bytes had been
            // written.
            lseek(to, static_cast<off_t>(count), SEEK_SET);
            return count;
        }
    }
    int64_t done = 0;
    bool kernelCopy = true;
    while (done < count) {
        const int64_t left = count - done;
        // Limited to 1 GiB per call. A 3 GiB copy runs as three calls of 1 GiB each.
        const size_t chunk = static_cast<size_t>(std::min<int64_t>(left, int64_t(1) << 30));
        if (kernelCopy) {
            loff_t in = static_cast<loff_t>(fromOffset + done);
            // A null output offset makes the kernel write at `to`'s position and advance it.
            const ssize_t n = copy_file_range(from, &in, to, nullptr, chunk, 0);
            if (n > 0) {
                done += n;
                continue;
            }
            if (n == 0) break;  // the end of `from`
            if (errno == EINTR) continue;
            // Not between these files (another file system, a kernel without it): the loop.
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) break;
            kernelCopy = false;
        }
        char buffer[64 * 1024];
        // The fallback reads at most 64 KiB at a time into a stack buffer, and the loop goes on
        // from `done`. Once switched, it never goes back to copy_file_range.
        const ssize_t got = pread(from, buffer, std::min(chunk, sizeof buffer),
                                  static_cast<off_t>(fromOffset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        if (Write(to, buffer, static_cast<uint32_t>(got)) != static_cast<uint32_t>(got)) break;
        done += got;
    }
    return done;
}

// Origin 0, 1 or 2 maps to SEEK_SET, SEEK_CUR or SEEK_END. Any other origin gives -1 without a
// call.
int64_t Seek(int fd, int64_t offset, int origin) {
    int whence;
    switch (origin) {
        case 0:
            whence = SEEK_SET;
            break;
        case 1:
            whence = SEEK_CUR;
            break;
        case 2:
            whence = SEEK_END;
            break;
        default:
            return -1;
    }
    off_t pos = lseek(fd, static_cast<off_t>(offset), whence);
    return pos < 0 ? -1 : static_cast<int64_t>(pos);
}

// Cuts the file at the current position, or extends it when the position lies beyond the end.
bool SetEndOfFile(int fd) {
    off_t pos = lseek(fd, 0, SEEK_CUR);
    return pos >= 0 && ftruncate(fd, pos) == 0;
}

// Maps the whole file as it is now. MAP_SHARED lets writes through the view reach the file. An
// empty file returns nullptr with *length 0, because mmap refuses a zero length. Pass the same
// length to Unmap.
void* Map(int fd, bool write, int64_t* length) {
    *length = 0;
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size <= 0) return nullptr;
    void* view = mmap(nullptr, static_cast<size_t>(st.st_size),
                      write ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) return nullptr;
    *length = st.st_size;
    return view;
}

void Unmap(void* view, int64_t length) {
    if (view && length > 0) munmap(view, static_cast<size_t>(length));
}

void PrefetchMapped(const void* address, uint64_t length) {
#ifndef MADV_POPULATE_READ
    const int MADV_POPULATE_READ = 22;  // Linux 5.14; older systems refuse it, which is fine
#endif
    if (!address || length == 0) return;
    static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // The start is rounded down to a page, and madvise rounds the length up. With 4096-byte pages,
    // address 0x1234 and length 10 give start 0x1000 and length 0x23E. Any error is ignored: this
    // is only a hint.
    const uintptr_t start = reinterpret_cast<uintptr_t>(address) & ~(page - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(address) + length;
    if (end <= start) return;
    madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_READ);
}

// Errors that mean the name cannot stand at this path as written, as opposed to errors about
// rights or resources.
bool CannotExist(int error) { return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG; }

bool IsExecutable(int fd) {
    struct stat st;
    return fd >= 0 && fstat(fd, &st) == 0 && (st.st_mode & 0111) != 0;
}

bool MakeExecutable(const std::string& path) {
    // The file standing at the path, never what a link there leads to.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    const bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && MakeExecutable(fd);
    close(fd);
    return ok;
}

// Gives execute to whoever may read, keeping all other bits. 0640 becomes 0640 | (0440 >> 2) =
// 0750, and 0644 becomes 0755.
bool MakeExecutable(int fd) {
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return false;
    mode_t mode = st.st_mode & 07777;
    mode |= (mode & 0444) >> 2;
    return fchmod(fd, mode) == 0;
}

bool MatchMask(const std::string& name, const std::string& mask) {
    if (mask == "*" || mask == "*.*") return true;
    if (mask.size() > 2 && mask.compare(mask.size() - 2, 2, ".*") == 0 &&
        MatchMask(name, mask.substr(0, mask.size() - 2))) {
        return true;
    }
    const size_t n = name.size(), m = mask.size();
    // can[i * (m + 1) + j]: name from i matches mask from j.
    std::vector<char> can((n + 1) * (m + 1), 0);
    auto at = [&](size_t i, size_t j) -> char& { return can[i * (m + 1) + j]; };
    at(n, m) = 1;
    for (size_t j = m; j-- > 0;) {
        for (size_t i = n + 1; i-- > 0;) {
            char c = mask[j];
            bool ok;
            if (c == '*') {
                ok = at(i, j + 1) || (i < n && at(i + 1, j));
            } else if (c == '?') {
                ok = (i < n && at(i + 1, j + 1)) || ((i == n || name[i] == '.') && at(i, j + 1));
            } else {
                ok = i < n && FoldAscii(name[i]) == FoldAscii(c) && at(i + 1, j + 1);
            }
            at(i, j) = ok ? 1 : 0;
        }
    }
    return at(0, 0) != 0;
}

// Returns the matching entries of one folder, except "." and "..". Entries that vanish between
// listing and lstat are dropped. The order is a case-folded byte comparison, then the shorter name
// first, then plain byte order, so "a", "A" and "ab" sort as "A", "a", "ab". A folder that cannot
// be opened gives an empty list.
std::vector<FindData> FindAll(const std::string& folder, const std::string& mask) {
    std::vector<FindData> found;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return found;
    std::string base = folder;
    if (!base.empty() && base.back() != '/') base += '/';
    while (dirent* d = readdir(dir)) {
        std::string name = d->d_name;
        if (name == "." || name == "..") continue;
        if (!MatchMask(name, mask)) continue;
        FindData entry;
        if (Describe(base + name, name, &entry)) found.push_back(std::move(entry));
    }
    closedir(dir);
    std::sort(found.begin(), found.end(), [](const FindData& a, const FindData& b) {
        size_t n = std::min(a.name.size(), b.name.size());
        for (size_t i = 0; i < n; ++i) {
            char x = FoldAscii(a.name[i]), y = FoldAscii(b.name[i]);
            if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        }
        if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
        return a.name < b.name;
    });
    return found;
}

// The pattern is first taken as a literal path, so a name that contains '*' or '?' is found as
// itself. Only when nothing stands there is the last name used as a mask, and the first entry in
// FindAll's order is returned.
bool FindFirst(const std::string& pattern, FindData* found) {
    if (pattern.empty()) return false;
    std::string folder, last;
    SplitPath(pattern, &folder, &last);
    if (Describe(pattern, last, found)) return true;
    if (!HasWildcard(last)) return false;
    std::vector<FindData> all = FindAll(folder, last);
    if (all.empty()) return false;
    *found = std::move(all.front());
    return true;
}

namespace {

// The temporary files of ReplaceWhole are named after the whole file name, a dot and six random
// characters ("Uninstall.log.Ab12Cd"): the name's stem alone ("Uninstall") would take a product's
// own file named like "UninstallHelper" beside it for a killed write's leftover.
std::string ReplaceTempPrefix(const std::string& path) {
    std::string folder, last;
    SplitPath(path, &folder, &last);
    // A path ending in '/' names no file, and the empty prefix tells callers to refuse it.
    // "/d/Uninstall.log" gives "/d/Uninstall.log.".
    if (last.empty()) return std::string();
    return folder + last + ".";
}

}  // namespace

void RemoveReplaceLeftovers(const std::string& path) {
    const std::string prefix = ReplaceTempPrefix(path);
    if (!prefix.empty()) RemoveStaleTemps(prefix);
}

std::vector<std::string> ReplaceLeftovers(const std::string& path) {
    const std::string prefix = ReplaceTempPrefix(path);
    return prefix.empty() ? std::vector<std::string>() : StaleTemps(prefix);
}

namespace {

// The mode a file made by Open gets: the permissions asked for less the process's umask, read
// without changing it (another thread may be creating files meanwhile).
mode_t ModeOfNewFile(const std::string& name) {
    // With a umask of 022, a plain name gets 0666 & ~022 = 0644 and a ".exe" name gets 0755.
    const mode_t asked = EndsWithExe(name) ? 0777 : 0666;
    FILE* status = fopen("/proc/self/status", "re");
    if (status) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && fgets(line, sizeof line, status))
            found = sscanf(line, "Umask: %o", &mask) == 1;
        fclose(status);
        if (found) return asked & ~static_cast<mode_t>(mask);
    }
    const mode_t mask = umask(0);
    umask(mask);
    return asked & ~mask;
}

}  // namespace

// Tests whether a temporary file can be made beside `path`, as ReplaceWhole would need. The error
// is EINVAL when the path names no file, otherwise errno, or EIO when errno is 0.
bool CanReplaceWhole(const std::string& path, int* error) {
    const std::string prefix = ReplaceTempPrefix(path);
    OwnedTemp probe;
    if (!prefix.empty() && probe.Create(prefix, 0600)) return true;
    if (error) *error = prefix.empty() ? EINVAL : (errno ? errno : EIO);
    return false;
}

bool ReplaceWhole(const std::string& path, const std::string& bytes, int* error) {
    int failure = 0;
    const auto fail = [&failure, error] {
        if (error) *error = failure ? failure : EIO;
        return false;
    };
    const std::string prefix = ReplaceTempPrefix(path);
    if (prefix.empty()) {
        failure = EINVAL;
        return fail();
    }
    struct stat old;
    const bool replacing = stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // An existing regular file keeps its whole mode, including set-id bits. A new one gets the
    // mode Open would give it.
    const mode_t mode = replacing ? old.st_mode & 07777 : ModeOfNewFile(path);
    // Held while it is written (a killed run's is removed by the next write here).
    OwnedTemp temp;
    if (!temp.Create(prefix, mode)) {
        failure = errno;
        return fail();
    }
    const int fd = temp.Fd();
    // Root rewriting a user's file leaves it the user's (only root can give a file away).
    if (replacing && geteuid() == 0 && (old.st_uid != 0 || old.st_gid != 0))
        (void)!fchown(fd, old.st_uid, old.st_gid);
    // Flushed before the rename, so a crash never leaves an empty file under the record's name.
    if (!ApplySharedMode(fd, KindOfFile(path)) || !WriteWhole(fd, bytes) || fsync(fd) != 0 ||
        !temp.CommitTo(path)) {
        failure = errno;
        return fail();
    }
    return true;
}

bool ReplaceWithCopy(int from, int64_t fromOffset, int64_t count, int dirFd,
                     const std::string& name) {
    std::string last = name;
    int folder = dirFd;
    // With kNoFolder, `name` is a path and its folder is opened here. Otherwise `name` must be a
    // single name inside dirFd.
    if (dirFd == kNoFolder) {
        folder = OpenFolderOf(name, O_PATH, &last);
        if (folder < 0) return false;
    }
    // Closes only the folder opened here, never the caller's dirFd, and keeps errno through the
    // close.
    const auto done = [&](bool ok) {
        const int saved = errno;
        if (folder != dirFd) close(folder);
        errno = saved;
        return ok;
    };
    if (from < 0 || last.empty() || last.find('/') != std::string::npos) {
        errno = EINVAL;
        return done(false);
    }
    struct stat old;
    // AT_SYMLINK_NOFOLLOW: a link at the name is not a file being replaced, so its target's mode
    // and owner are never copied.
    const bool replacing =
        fstatat(folder, last.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
    // Held while it is written: a killed run's is removed by the next write here. A copy takes
    // the permissions of the file it replaces, never its set-id bits.
    OwnedTemp temp;
    if (!temp.CreateAt(folder, last + ".", replacing ? old.st_mode & 0777 : ModeOfNewFile(last)))
        return done(false);
    const int fd = temp.Fd();
    if (replacing) {
        // Root replacing a user's file leaves it the user's (only root can give a file away).
        if (geteuid() == 0 && (old.st_uid != 0 || old.st_gid != 0))
            (void)!fchown(fd, old.st_uid, old.st_gid);
    } else {
        // A new file inside a user's home gets that user as owner when root works for them.
        GiveToHomeOwner(fd, folder);
    }
    if (!ApplySharedMode(fd, KindOfFile(last)) || CopyRange(from, fromOffset, fd, count) != count)
        return done(false);
    // The source's execute state is copied by giving execute wherever the copy may be read.
    if (IsExecutable(from) && !MakeExecutable(fd)) return done(false);
    return done(temp.CommitTo(last, folder));
}

// The checks LinkAsCopy makes, done by name without linking anything: same device, same owner as
// the target folder, and a regular source that neither group nor others may write.
bool WouldLinkAsCopy(const std::string& from, const std::string& toFolder) {
    struct stat source, place;
    return lstat(from.c_str(), &source) == 0 && stat(toFolder.c_str(), &place) == 0 &&
           S_ISREG(source.st_mode) && S_ISDIR(place.st_mode) && source.st_dev == place.st_dev &&
           source.st_uid == place.st_uid && (source.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool LinkAsCopy(const std::string& from, const std::string& to) {
    if (from.empty() || to.empty()) {
        errno = EINVAL;
        return false;
    }
    // The file itself, held while it is linked: what is checked is what gets the new name.
    const int file = open(from.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (file < 0) return false;
    std::string name;
    const int folder = OpenFolderOf(to, O_PATH, &name);
    const auto done = [&](bool ok) {
        const int saved = errno;
        close(file);
        if (folder >= 0) close(folder);
        errno = saved;
        return ok;
    };
    struct stat source, place;
    if (folder < 0 || fstat(file, &source) != 0 || fstat(folder, &place) != 0) return done(false);
    if (!S_ISREG(source.st_mode) || name.empty()) {
        errno = EINVAL;
        return done(false);
    }
    if (source.st_dev != place.st_dev) {
        errno = EXDEV;
        return done(false);
    }
    // Another's file in this folder, or one that others may change, would be no copy: what runs
    // under the new name could change after every check of it.
    if (source.st_uid != place.st_uid || (source.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        errno = EPERM;
        return done(false);
    }
    // By the open file, never by its name again: through /proc (any user may), else by the
    // descriptor itself (which needs the right to read any folder).
    const std::string self = "/proc/self/fd/" + std::to_string(file);
    if (linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) != 0 &&
        (errno != ENOENT || linkat(file, "", folder, name.c_str(), AT_EMPTY_PATH) != 0))
        return done(false);
    return done(true);
}

// Removes a file or a link, never a folder. A regular file that someone holds open through Open
// stays.
bool DeleteFile(const std::string& path) {
    struct stat st;
    if (path.empty() || lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    if (S_ISREG(st.st_mode) && InUse(path)) return false;
    return unlink(path.c_str()) == 0;
}

// Never replaces what stands at `to`. A file open through Open is not moved.
bool MoveFile(const std::string& from, const std::string& to) {
    struct stat st;
    if (from.empty() || to.empty() || lstat(from.c_str(), &st) != 0) return false;
    if (S_ISREG(st.st_mode) && InUse(from)) return false;
#ifdef SYS_renameat2
    // renameat2 with RENAME_NOREPLACE. EINVAL, ENOSYS or EXDEV move on to the checks below. Any
    // other error, such as EEXIST, ends the call.
    if (syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 1u /* NOREPLACE */) ==
        0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EXDEV) return false;
#endif
    struct stat target;
    if (lstat(to.c_str(), &target) == 0) return false;
    if (rename(from.c_str(), to.c_str()) == 0) return true;
    // Across file systems, only a regular file is moved, by copying it and removing the original.
    return errno == EXDEV && CopyAcross(from, to);
}

// Empty names are dropped, so "/a//b/" gives {"a", "b"} and "/" gives none.
std::vector<std::string> PathNames(const std::string& path) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// Only absolute paths are handled. The walk follows links down from "/" to the deepest folder that
// exists. The rights of that folder decide. For "/home/u/new/sub" with only "/home/u" existing,
// "/home/u" must be writable and searchable. Something other than a folder in the way gives
// ENOTDIR, or EEXIST when it stands at the path itself.
bool CouldWriteToFolder(const std::string& path, int* error) {
    auto fail = [error](int code) {
        if (error) *error = code;
        return false;
    };
    if (path.empty() || path[0] != '/') return fail(ENOENT);
    std::string existing = "/";
    const std::vector<std::string> names = PathNames(path);
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        const bool last = i + 1 == names.size();
        const std::string next = (existing == "/" ? "" : existing) + "/" + name;
        struct stat st;
        if (stat(next.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return fail(last ? EEXIST : ENOTDIR);
            existing = next;
            continue;
        }
        const int reason = errno;
        if (reason != ENOENT) return fail(reason);
        // A link that leads nowhere: making the folder at its place, or below it, fails.
        if (lstat(next.c_str(), &st) == 0) return fail(last ? EEXIST : ENOENT);
        break;
    }
    // The deepest folder that exists takes the new folders, or the test file when it is the
    // folder itself.
    struct statvfs fs;
    if (statvfs(existing.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY)) return fail(EROFS);
    // AT_EACCESS checks the effective ids, those that mkdir would use.
    if (faccessat(AT_FDCWD, existing.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return fail(errno);
    return true;
}

// Like CouldWriteToFolder, and the file system must also have a free inode. Root may use the
// reserved ones (f_ffree), others only f_favail. A file system reporting zero total inodes is
// taken as not counting them.
bool CouldMakeFileIn(const std::string& folder, int* error) {
    if (!CouldWriteToFolder(folder, error)) return false;
    struct statvfs fs;
    if (statvfs(folder.c_str(), &fs) == 0 && fs.f_files > 0 &&
        (geteuid() == 0 ? fs.f_ffree : fs.f_favail) == 0) {
        if (error) *error = ENOSPC;
        return false;
    }
    return true;
}

// Returns true when every size in `sizes` fits at once. Each file takes one inode and its size
// rounded up to whole blocks. With 4096-byte blocks, sizes {1, 4097, 0} need 1, 2 and 0 blocks. On
// false, *first holds the index of the first file that does not fit. When statvfs fails, nothing
// is known, and the result is true.
bool HasRoomFor(const std::string& folder, const std::vector<uint64_t>& sizes, size_t* first) {
    struct statvfs fs;
    if (statvfs(folder.c_str(), &fs) != 0) return true;
    // A file system that counts no blocks (a tmpfs without a size, some network and user-space
    // ones) says nothing by its zero free ones, as one that counts no inodes.
    if (fs.f_blocks == 0) fs.f_bfree = fs.f_bavail = UINT64_MAX;
    const bool root = geteuid() == 0;
    const uint64_t block = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    uint64_t blocks = root ? fs.f_bfree : fs.f_bavail;
    uint64_t inodes = root ? fs.f_ffree : fs.f_favail;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const uint64_t need = block ? (sizes[i] + block - 1) / block : 0;
        if ((fs.f_files > 0 && inodes == 0) || need > blocks) {
            if (first) *first = i;
            return false;
        }
        if (fs.f_files > 0) --inodes;
        blocks -= need;
    }
    return true;
}

bool CreateDirectory(const std::string& path) {
    if (path.empty()) return false;
    // Made in the folder that holds it, opened once; its mode (and, for root working for all
    // users in a user's home, its owner) is given through the folder just made there, never
    // through a link put in its place meanwhile.
    std::string whole = path, name;
    while (whole.size() > 1 && whole.back() == '/') whole.pop_back();
    const int parent = OpenFolderOf(whole, O_PATH, &name);
    if (parent < 0) return false;
    // mkdirat with 0777 less the umask. An existing entry fails with EEXIST.
    if (name.empty() || mkdirat(parent, name.c_str(), 0777) != 0) {
        const int err = errno;
        close(parent);
        errno = err;
        return false;
    }
    // A failure here is ignored: the folder was made, so the call still returns true. It may just
    // miss its shared mode or owner.
    const int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ApplySharedMode(fd, Made::Folder);
    GiveToHomeOwner(fd, parent);
    if (fd >= 0) close(fd);
    close(parent);
    return true;
}

namespace {

// Lists one folder and goes down into its subfolders. Links are looked at with AT_SYMLINK_NOFOLLOW
// and are never entered. It stops at the first entry this process may not remove (sticky folder)
// or folder it may not read, write and search, and sets *place and *error. Entries that vanish
// while it lists are skipped.
bool MayChangeBelow(int folderFd, const std::string& path, const struct stat& folder, int depth,
                    std::string* place, int* error) {
    // A second descriptor just for the listing. fdopendir takes it over and closedir closes it,
    // while folderFd stays the caller's.
    const int listed = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* list = listed >= 0 ? fdopendir(listed) : nullptr;
    if (!list) {
        *error = errno;
        *place = path;
        if (listed >= 0) close(listed);
        return false;
    }
    bool may = true;
    const uid_t self = geteuid();
    while (may) {
        errno = 0;
        const dirent* entry = readdir(list);
        if (!entry) break;
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        if (fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // A sticky folder lets only an entry's owner (or the folder's) remove it.
        if ((folder.st_mode & S_ISVTX) && self != 0 && st.st_uid != self && folder.st_uid != self) {
            *place = path + "/" + name;
            *error = EPERM;
            may = false;
            break;
        }
        if (!S_ISDIR(st.st_mode)) continue;
        if (faccessat(folderFd, name.c_str(), R_OK | W_OK | X_OK, AT_EACCESS) != 0) {
            *place = path + "/" + name;
            *error = errno;
            may = false;
            break;
        }
        // Past depth 256 nothing deeper is checked, which keeps the recursion bounded.
        if (depth > 256) continue;
        const int below =
            openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (below < 0) continue;
        may = MayChangeBelow(below, path + "/" + name, st, depth + 1, place, error);
        close(below);
    }
    closedir(list);
    return may;
}

}  // namespace

// True when nothing stands at `folder`, or when it is no folder (a link there counts as none).
// Otherwise the folder itself and every folder below it must allow reading, writing and searching,
// as MayChangeBelow checks.
bool MayChangeTree(const std::string& folder, std::string* place, int* error) {
    struct stat st;
    if (folder.empty() || lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return true;
    if (faccessat(AT_FDCWD, folder.c_str(), R_OK | W_OK | X_OK, AT_EACCESS) != 0) {
        *place = folder;
        *error = errno;
        return false;
    }
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return true;
    const bool may = MayChangeBelow(fd, folder, st, 0, place, error);
    close(fd);
    return may;
}

// Both paths follow links. True only when both exist and have the same device and file number.
bool IsSameFile(const std::string& a, const std::string& b) {
    struct stat first, second;
    if (a.empty() || b.empty() || stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0)
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

namespace {
bool IsDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

bool FolderExists(const std::string& path) {
    if (path.empty()) return false;
    std::string folder, last;
    SplitPath(path, &folder, &last);
    // Without '*' or '?' in the last name, the path itself is checked, following links.
    if (!HasWildcard(last)) return IsDirectory(path);

    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
    bool result = false;
    while (struct dirent* entry = readdir(dir)) {
        // FNM_PERIOD: a leading dot must be matched by the pattern itself. Only the first match in
        // listing order decides. A matching entry that is not a folder gives false.
        if (fnmatch(last.c_str(), entry->d_name, FNM_PERIOD) != 0) continue;
        result = IsDirectory(folder + entry->d_name);
        break;
    }
    closedir(dir);
    return result;
}

// Times are in nanoseconds since 1970. `changed` is the status change time, which moves on chmod,
// chown, rename and any write.
bool IdentifyEntry(const std::string& path, bool follow, EntryIdentity* id) {
    struct stat st;
    if (path.empty() || (follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0)
        return false;
    id->device = static_cast<uint64_t>(st.st_dev);
    id->number = static_cast<uint64_t>(st.st_ino);
    id->isLink = S_ISLNK(st.st_mode);
    id->size = static_cast<uint64_t>(st.st_size);
    id->modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id->changed = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return true;
}

// A null pointer leaves that time as it is (UTIME_OMIT). Links are followed, so the target's times
// change.
bool SetFileTimes(const std::string& path, const timespec* modified, const timespec* accessed) {
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = times[0];
    if (accessed) times[0] = *accessed;
    if (modified) times[1] = *modified;
    return !path.empty() && utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool ToLocalTime(const timespec& t, LocalTime* out) {
    time_t secs = t.tv_sec;
    struct tm tm;
    if (!localtime_r(&secs, &tm)) return false;
    out->day = tm.tm_mday;
    out->month = tm.tm_mon + 1;
    out->year = tm.tm_year + 1900;
    out->hour = tm.tm_hour;
    out->minute = tm.tm_min;
    out->second = tm.tm_sec;
    // Milliseconds are truncated: 999999999 ns gives 999.
    out->millisecond = static_cast<int32_t>(t.tv_nsec / 1000000);
    return true;
}

// Days up to 31 are accepted for every month, and mktime rolls them over: 31 February becomes a
// day in early March. tm_isdst -1 lets mktime work out daylight saving for that date.
bool FromLocalTime(const LocalTime& local, timespec* out) {
    if (local.month < 1 || local.month > 12 || local.day < 1 || local.day > 31 || local.hour < 0 ||
        local.hour > 23 || local.minute < 0 || local.minute > 59 || local.second < 0 ||
        local.second > 59 || local.millisecond < 0 || local.millisecond > 999) {
        return false;
    }
    struct tm tm;
    std::memset(&tm, 0, sizeof tm);
    tm.tm_mday = local.day;
    tm.tm_mon = local.month - 1;
    tm.tm_year = local.year - 1900;
    tm.tm_hour = local.hour;
    tm.tm_min = local.minute;
    tm.tm_sec = local.second;
    tm.tm_isdst = -1;
    time_t secs = mktime(&tm);
    // mktime returns -1 on error, but -1 is also a real time in 1969. A -1 is kept when the
    // normalized date is the 31st of a month in 1969.
    if (secs == static_cast<time_t>(-1) && !(tm.tm_year == 69 && tm.tm_mday == 31)) return false;
    out->tv_sec = secs;
    out->tv_nsec = static_cast<long>(local.millisecond) * 1000000L;
    return true;
}

}  // namespace hostfile
