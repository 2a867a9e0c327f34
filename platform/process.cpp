#include "platform/process.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/utils.h>
#include <wx/wxcrt.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/homeowner.h"
#include "platform/hostenv.h"
#include "platform/hostpaths.h"
#include "platform/msgbox.h"

namespace winhost {

namespace {

bool IsBlank(wxUniChar c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The arguments after the program name, by the quote and backslash rules.
void SplitArguments(const wxString& text, size_t i, wxArrayString* out) {
    const size_t n = text.length();
    for (;;) {
        while (i < n && IsBlank(text[i])) ++i;
        if (i >= n) return;
        wxString arg;
        bool quoted = false;
        while (i < n && (quoted || !IsBlank(text[i]))) {
            wxUniChar c = text[i];
            if (c == '\\') {
                size_t count = 0;
                while (i < n && text[i] == '\\') ++count, ++i;
                if (i < n && text[i] == '"') {
                    arg.Append('\\', count / 2);
                    if (count % 2) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.Append('\\', count);
                }
                continue;
            }
            if (c == '"') {
                if (quoted && i + 1 < n && text[i + 1] == '"') {
                    arg += '"';  // "" inside quotes is a literal quote
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            arg += c;
            ++i;
        }
        out->Add(arg);
    }
}

bool IsExecutableFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Whether root may run the program `path` found in a folder of PATH: the folder is on root's own
// way (RootMayUse) and the file is root's, and no one else may write it. PATH comes from whoever
// started the run (sudo may keep a user's): a folder a user could change could hold any program.
// A link there (/usr/bin/sh to dash) is judged where it leads.
bool RootMayRun(const wxString& folder, const std::string& path) {
    if (geteuid() != 0) return true;
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return false;
    const std::string file = resolved;
    free(resolved);
    const std::string holder = file.substr(0, std::max<size_t>(file.rfind('/'), 1));
    struct stat st;
    return RootMayUse(folder) && RootMayUse(FromFs(holder.c_str())) &&
           stat(file.c_str(), &st) == 0 && st.st_uid == 0 && !(st.st_mode & S_IWOTH) &&
           !((st.st_mode & S_IWGRP) && st.st_gid != 0);
}

// The file to execute for a program name: an absolute path as it is, a bare name through the
// absolute folders of PATH (for root, only those on root's own way). Nothing is run from the
// current folder: neither a relative path nor an empty or relative PATH entry (the shell's
// "current folder") leads there.
std::string ResolveProgram(const wxString& program) {
    std::string name = ToFs(program);
    if (name.empty()) return name;
    if (name.find('/') != std::string::npos) return name[0] == '/' ? name : std::string();
    wxString path = EnvText("PATH");
    if (path.empty()) path = "/usr/local/bin:/usr/bin:/bin";
    for (const wxString& entry : wxSplit(path, ':', 0)) {
        const wxString dir = StoredFolder(entry, "PATH");
        if (dir.empty()) continue;
        std::string candidate = ToFs(dir) + "/" + name;
        if (IsExecutableFile(candidate) && RootMayRun(dir, candidate)) return candidate;
    }
    return std::string();
}

bool ReadFull(int fd, void* buffer, size_t size) {
    char* p = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
        ssize_t r = read(fd, p + done, size - done);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += static_cast<size_t>(r);
    }
    return true;
}

pid_t WaitFor(pid_t pid, int* status, int options) {
    pid_t r;
    do {
        r = waitpid(pid, status, options);
    } while (r < 0 && errno == EINTR);
    return r;
}

// Who a program runs as: this process's identity, or that of the user root works for.
struct Identity {
    bool change = false;
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
};

// With kExecAsHomeOwner, the user root works for and her groups (the password database's, else
// her group alone); worked out before the fork, where the child could not look them up safely.
Identity IdentityFor(int flags) {
    Identity as;
    if (!(flags & kExecAsHomeOwner) || !ForeignHomeOwner(&as.uid, &as.gid)) return as;
    as.change = true;
    as.groups.assign(1, as.gid);
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    if (getpwuid_r(as.uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return as;
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    if (getgrouplist(found->pw_name, as.gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<size_t>(count));
        if (getgrouplist(found->pw_name, as.gid, groups.data(), &count) < 0) return as;
    }
    groups.resize(static_cast<size_t>(count));
    as.groups = groups;
    return as;
}

// In the child after fork: only calls that are safe there. A program that must run as the user
// never runs as root: when her identity can't be taken, it doesn't start.
[[noreturn]] void ExecOrReport(const char* path, char* const* argv, int reportFd,
                               const Identity& as) {
    if (!as.change ||
        (setgroups(as.groups.size(), as.groups.data()) == 0 &&
         setresgid(as.gid, as.gid, as.gid) == 0 && setresuid(as.uid, as.uid, as.uid) == 0))
        execv(path, argv);
    int error = errno;
    ssize_t ignored = write(reportFd, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

bool LooksLikeAddress(const wxString& text) {
    size_t colon = text.find(':');
    if (colon == wxString::npos || colon < 2) return false;
    for (size_t i = 0; i < colon; ++i) {
        wxUniChar c = text[i];
        if (!c.IsAscii() || !(wxIsalnum(c) || c == '+' || c == '-' || c == '.')) return false;
    }
    return wxIsalpha(text[0]);
}

}  // namespace

wxArrayString SplitCommandLine(const wxString& commandLine) {
    wxArrayString out;
    const size_t n = commandLine.length();
    size_t i = 0;
    while (i < n && IsBlank(commandLine[i])) ++i;
    if (i >= n) return out;
    // The program name: quotes group, backslashes are plain characters.
    wxString program;
    bool quoted = false;
    while (i < n && (quoted || !IsBlank(commandLine[i]))) {
        if (commandLine[i] == '"')
            quoted = !quoted;
        else
            program += commandLine[i];
        ++i;
    }
    out.Add(program);
    SplitArguments(commandLine, i, &out);
    return out;
}

long Execute(const wxArrayString& argv, int flags) {
    const bool sync = (flags & wxEXEC_SYNC) != 0;
    const long failed = sync ? -1 : 0;
    if (argv.empty()) return failed;
    std::string path = ResolveProgram(argv[0]);
    if (path.empty()) return failed;
    const Identity as = IdentityFor(flags);

    std::vector<std::string> args;
    for (const wxString& a : argv) args.push_back(ToFs(a));
    std::vector<char*> cargs;
    for (std::string& a : args) cargs.push_back(&a[0]);
    cargs.push_back(nullptr);

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return failed;

    if (sync) {
        pid_t pid = fork();
        if (pid < 0) {
            close(report[0]);
            close(report[1]);
            return failed;
        }
        if (pid == 0) {
            close(report[0]);
            ExecOrReport(path.c_str(), cargs.data(), report[1], as);
        }
        close(report[1]);
        int error = 0;
        bool startFailed = ReadFull(report[0], &error, sizeof error);
        close(report[0]);
        int status = 0;
        if (startFailed) {
            WaitFor(pid, &status, 0);
            return -1;
        }
        bool gui = HasDisplay() && wxTheApp && wxTheApp->IsGUI();
        if (gui) {
            // Keep the windows painted while the program runs; they stay enabled only when
            // the caller asks for that.
            std::unique_ptr<wxWindowDisabler> disabler;
            if (!(flags & wxEXEC_NODISABLE)) disabler.reset(new wxWindowDisabler());
            for (;;) {
                pid_t r = WaitFor(pid, &status, WNOHANG);
                if (r != 0) {
                    if (r < 0) return -1;
                    break;
                }
                wxTheApp->Yield(true);
                wxMilliSleep(10);
            }
        } else if (WaitFor(pid, &status, 0) < 0) {
            return -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Asynchronous: a short-lived middle process starts the program and ends at once, so the
    // program is nobody's child to wait for and lives on after this process.
    pid_t middle = fork();
    if (middle < 0) {
        close(report[0]);
        close(report[1]);
        return failed;
    }
    if (middle == 0) {
        close(report[0]);
        pid_t child = fork();
        if (child == 0) ExecOrReport(path.c_str(), cargs.data(), report[1], as);
        ssize_t ignored = write(report[1], &child, sizeof child);
        (void)ignored;
        _exit(0);
    }
    close(report[1]);
    int status = 0;
    WaitFor(middle, &status, 0);
    pid_t child = -1;
    int error = 0;
    bool gotPid = ReadFull(report[0], &child, sizeof child);
    bool startFailed = gotPid && ReadFull(report[0], &error, sizeof error);
    close(report[0]);
    if (!gotPid || child <= 0 || startFailed) return 0;
    return static_cast<long>(child);
}

long ExecuteCommandLine(const wxString& commandLine, int flags) {
    return Execute(SplitCommandLine(commandLine), flags);
}

bool OpenDocument(const wxString& target) {
    if (target.empty()) return false;
    wxString opener = EnvText("WINHOST_OPEN_COMMAND");
    if (opener.empty()) opener = "xdg-open";
    wxArrayString argv;
    argv.Add(opener);
    argv.Add(target);
    return Execute(argv, wxEXEC_ASYNC | kExecAsHomeOwner) != 0;
}

bool OpenAsDocument(const wxString& target) {
    wxString document = target;
    if (document.length() >= 2 && document[0] == '"' && document.Last() == '"')
        document = document.Mid(1, document.length() - 2);
    if (document.empty()) return false;
    if (LooksLikeAddress(document)) return OpenDocument(document);
    // A file by its absolute path only: a relative one would be found in whatever folder the run
    // was started from (and one beginning with "-" would reach the opener as an option).
    struct stat st;
    return document[0] == '/' && stat(ToFs(document).c_str(), &st) == 0 && OpenDocument(document);
}

wxString TerminalEmulator() {
    if (!HasDisplay()) return wxString();
    return FromFs(ResolveProgram("x-terminal-emulator").c_str());
}

bool ShellOpen(const wxString& file, const wxString& parameters) {
    wxString target = file;
    if (target.length() >= 2 && target[0] == '"' && target.Last() == '"')
        target = target.Mid(1, target.length() - 2);
    if (target.empty()) return false;
    if (LooksLikeAddress(target)) return OpenDocument(target);
    std::string bytes = ToFs(target);
    struct stat st;
    bool exists = stat(bytes.c_str(), &st) == 0;
    if ((exists && IsExecutableFile(bytes)) ||
        (!exists && target.Find('/') == wxNOT_FOUND && !ResolveProgram(target).empty())) {
        wxArrayString argv;
        argv.Add(target);
        SplitArguments(parameters, 0, &argv);
        return Execute(argv, wxEXEC_ASYNC) != 0;
    }
    return exists && OpenDocument(target);
}

}  // namespace winhost
