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

void SetCloseOnExec(int fd, bool close) {
    const int flags = fcntl(fd, F_GETFD);
    if (flags >= 0) fcntl(fd, F_SETFD, close ? flags | FD_CLOEXEC : flags & ~FD_CLOEXEC);
}

}  // namespace

bool RunLock::TryAcquire(const wxString& path) {
    if (IsHeld()) return true;
    failure = 0;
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
            close(file);
            if (err != EWOULDBLOCK) failure = err;
            return false;
        }
        if (IsFileAtPath(file, bytes)) {
            fd = file;
            lockPath = path;
            return true;
        }
        // The holder let go and deleted the file between the open and the lock: try the new one.
        close(file);
    }
    return false;
}

wxString RunLock::FailureReason() const {
    if (failure == 0) return wxString();
    if (failure == kNotAFile) return wxT("something other than a file is in its place");
    return FromFs(strerror(failure));
}

bool RunLock::IsTaken(const wxString& path) {
    const std::string bytes = ToFs(path);
    if (bytes.empty()) return false;
    // A shared lock asks the same question as the holder's exclusive one, and lets go at close.
    const int file = open(bytes.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (file < 0) return false;
    const bool taken = flock(file, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(file);
    return taken;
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
