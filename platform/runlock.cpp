#include "platform/runlock.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/hostenv.h"

namespace winhost {

namespace {

// Names the handed-over descriptor and its file for the started program: "<fd>:<path>".
const char kHandOverVariable[] = "WINHOST_RUN_LOCK";

// The failure of a lock whose place holds something that is neither a file nor a link (a FIFO,
// a device); no errno says so.
constexpr int kNotAFile = -1;

// Whether the open file is still the one at the path (the holder deletes the file when it lets
// the lock go, so a lock taken on a deleted file locks nothing anyone else sees).
bool IsFileAtPath(int fd, const std::string& path) {
    struct stat open, named;
    return fstat(fd, &open) == 0 && stat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// The role a holder wrote into its lock file: the letters at its start (a file of another kind,
// or of an older version, reads as no role).
std::string ReadRole(int fd) {
    char bytes[32];
    const ssize_t n = pread(fd, bytes, sizeof bytes, 0);
    std::string word;
    for (ssize_t i = 0;
         i < n && ((bytes[i] >= 'a' && bytes[i] <= 'z') || (bytes[i] >= 'A' && bytes[i] <= 'Z'));
         ++i)
        word += bytes[i];
    return n > 0 && n < static_cast<ssize_t>(sizeof bytes) ? word : std::string();
}

// Puts the holder's role into the locked file (in place of what an earlier holder wrote).
void WriteRole(int fd, const std::string& role) {
    if (role.empty()) return;
    if (ftruncate(fd, 0) != 0) return;
    const ssize_t written = pwrite(fd, role.data(), role.size(), 0);
    (void)written;
}

void SetCloseOnExec(int fd, bool close) {
    const int flags = fcntl(fd, F_GETFD);
    if (flags >= 0) fcntl(fd, F_SETFD, close ? flags | FD_CLOEXEC : flags & ~FD_CLOEXEC);
}

}  // namespace

bool RunLock::TryAcquire(const wxString& path) {
    if (IsHeld()) return true;
    failure = 0;
    holderRole.clear();
    const std::string bytes = ToFs(path);
    if (bytes.empty()) {
        failure = ENOENT;
        return false;
    }
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int file =
            open(bytes.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (file < 0) {
            const int err = errno;
            // A link at the lock's place (dangling or not) locks nothing and is never followed:
            // it is replaced by the lock file.
            struct stat st;
            if (err == ELOOP && lstat(bytes.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
                unlink(bytes.c_str()) == 0)
                continue;
            failure = err;
            return false;
        }
        struct stat st;
        if (fstat(file, &st) != 0 || !S_ISREG(st.st_mode)) {
            close(file);
            failure = kNotAFile;
            return false;
        }
        if (flock(file, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            if (err == EWOULDBLOCK) holderRole = ReadRole(file);
            close(file);
            if (err != EWOULDBLOCK) failure = err;
            return false;
        }
        if (IsFileAtPath(file, bytes)) {
            fd = file;
            lockPath = path;
            WriteRole(fd, role);
            return true;
        }
        // The holder let go and deleted the file between the open and the lock: try the new one.
        close(file);
    }
    return false;
}

bool RunLock::IsFree(const wxString& path) {
    failure = 0;
    holderRole.clear();
    if (IsHeld()) return true;
    const std::string bytes = ToFs(path);
    if (bytes.empty()) {
        failure = ENOENT;
        return false;
    }
    const int file = open(bytes.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (file < 0) {
        const int err = errno;
        // Nothing there, or a link that the lock file would replace: free.
        if (err == ENOENT || err == ELOOP) return true;
        failure = err;
        return false;
    }
    struct stat st;
    const bool known = fstat(file, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        // The lock's own open for writing would meet a folder as "Is a directory".
        failure = known && S_ISDIR(st.st_mode) ? EISDIR : kNotAFile;
        close(file);
        return false;
    }
    // A shared lock for a moment: held by no one else, the lock is free; two runs that only
    // look don't keep each other out.
    bool free = flock(file, LOCK_SH | LOCK_NB) == 0;
    if (!free) {
        const int err = errno;
        if (err == EWOULDBLOCK)
            holderRole = ReadRole(file);
        else
            failure = err;
    }
    close(file);
    return free;
}

wxString RunLock::FailureReason() const {
    if (failure == 0) return wxString();
    if (failure == kNotAFile) return wxT("something other than a file is in its place");
    return FromFs(strerror(failure));
}

bool RunLock::AdoptOrAcquire(const wxString& path) {
    if (IsHeld()) return true;
    const char* handed = getenv(kHandOverVariable);
    if (handed) {
        const std::string text = handed;
        unsetenv(kHandOverVariable);  // nothing this run starts inherits it
        const size_t colon = text.find(':');
        char* end = nullptr;
        const long number = colon == std::string::npos ? -1 : strtol(text.c_str(), &end, 10);
        const std::string bytes = ToFs(path);
        // Only a descriptor that is really the lock file of this path is taken: an inherited
        // variable can't make this run use (or close) a descriptor of something else.
        if (number >= 0 && end == text.c_str() + colon && text.substr(colon + 1) == bytes &&
            IsFileAtPath(static_cast<int>(number), bytes) &&
            flock(static_cast<int>(number), LOCK_EX | LOCK_NB) == 0) {
            fd = static_cast<int>(number);
            lockPath = path;
            adopted = true;
            holderRole.clear();
            SetCloseOnExec(fd, true);
            return true;
        }
    }
    return TryAcquire(path);
}

void RunLock::HandOver() {
    if (!IsHeld()) return;
    SetCloseOnExec(fd, false);
    setenv(kHandOverVariable, (std::to_string(fd) + ":" + ToFs(lockPath)).c_str(), 1);
}

void RunLock::HandedOver(bool started) {
    if (!IsHeld()) return;
    unsetenv(kHandOverVariable);
    SetCloseOnExec(fd, true);
    if (!started) return;
    // The started program shares the lock and keeps it after this run has ended.
    LetGo();
}

bool RunLock::TakeBack() {
    if (!IsHeld()) return false;
    HandedOver(false);
    const std::string bytes = ToFs(lockPath);
    if (IsFileAtPath(fd, bytes)) return true;
    const wxString path = lockPath;
    LetGo();
    return TryAcquire(path);
}

void RunLock::Release() {
    if (!IsHeld()) return;
    // Deleted while still locked: a run that opened the old file finds it gone and tries again.
    // A file that is no longer this one (deleted by a program it was lent to, and made anew by
    // another run) is that run's.
    const std::string bytes = ToFs(lockPath);
    if (IsFileAtPath(fd, bytes)) unlink(bytes.c_str());
    LetGo();
}

void RunLock::LetGo() {
    if (!IsHeld()) return;
    close(fd);
    fd = -1;
    adopted = false;
    lockPath.clear();
}

}  // namespace winhost
