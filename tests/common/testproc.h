// Programs and functions run in child processes for tests, shared by every test binary: what they
// write, how they ended (an exit told apart from a signal), and a time limit that kills them.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace testproc {

using Milliseconds = std::chrono::milliseconds;
const Milliseconds kDefaultLimit = std::chrono::seconds(60);

// How a child process ended.
struct Ending {
    int exitCode = -1;    // its exit code; -1 when it did not exit (or never started)
    int signal = 0;       // the signal that ended it; 0 when it exited
    bool killed = false;  // it was still running at the time limit, and was killed
};

// A program's run: how it ended, and what it and every process it started wrote. `closed` is
// false when some process still held the output at the time limit.
struct Result : Ending {
    std::string out;
    std::string err;
    bool closed = true;
};

// How a program is started.
struct Options {
    // The folder it runs in; "" for this process's.
    std::string cwd;
    // Variables set in its environment, or cleared (no value); the rest is this process's.
    std::vector<std::pair<std::string, std::optional<std::string>>> env;
    // Run in the child just before the program starts; false ends the child with exit code 125.
    std::function<bool()> beforeExec;
    Milliseconds limit = kDefaultLimit;
};

// Starts a function in a child process; its answer is the child's exit code. -1 when no child
// could be made.
inline pid_t StartInChild(const std::function<int()>& work) {
    const pid_t pid = fork();
    if (pid == 0) _exit(work());
    return pid;
}

// This process's environment with the options' changes, as the strings execve takes.
inline std::vector<std::string> ChildEnvironment(const Options& options) {
    std::vector<std::string> result;
    for (char** entry = environ; entry && *entry; ++entry) result.push_back(*entry);
    for (const auto& [name, value] : options.env) {
        const std::string prefix = name + "=";
        result.erase(std::remove_if(result.begin(), result.end(),
                                    [&](const std::string& e) { return e.rfind(prefix, 0) == 0; }),
                     result.end());
        if (value) result.push_back(prefix + *value);
    }
    return result;
}

// Starts the program (argv[0]: its path, or a name looked up in PATH) with its standard output
// and error on the descriptors given (-1: this process's own), which it and what it starts
// inherit. -1 when no child could be made; a child whose folder can't be entered ends with 126,
// one whose program can't be started with 127.
inline pid_t Start(const std::vector<std::string>& argv, const Options& options = {},
                   int outFd = -1, int errFd = -1) {
    // Everything is made before the fork: the test process may have threads.
    std::vector<std::string> envStrings = ChildEnvironment(options);
    std::vector<char*> args, envp;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    for (std::string& entry : envStrings) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (options.beforeExec && !options.beforeExec()) _exit(125);
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
        // dup2 clears close-on-exec on the copies, so the program and its children inherit them.
        if (outFd >= 0) dup2(outFd, 1);
        if (errFd >= 0) dup2(errFd, 2);
        if (!argv.empty()) execvpe(args[0], args.data(), envp.data());
        _exit(127);
    }
    return pid;
}

// Waits for the child until the time limit, and kills it (SIGKILL) there.
inline Ending Wait(pid_t pid, Milliseconds limit = kDefaultLimit) {
    Ending ending;
    if (pid <= 0) return ending;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    auto pause = Milliseconds(1);
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) return ending;
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ending.killed = true;
            break;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, Milliseconds(50));
    }
    if (WIFEXITED(status) && !ending.killed) ending.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) ending.signal = WTERMSIG(status);
    return ending;
}

// Runs a function in a child process (its answer: the child's exit code) until the time limit.
inline Ending RunInChild(const std::function<int()>& work, Milliseconds limit = kDefaultLimit) {
    return Wait(StartInChild(work), limit);
}

// Runs `work` in a child process and waits up to `timeout` for it, so that a hang or a runaway
// allocation ends there instead of holding the tests. With `extraAddressSpace` above 0 the
// child's address space may grow by that many bytes at most. True when the child ended in time
// with exit code 0.
inline bool EndsInChild(const std::function<bool()>& work, Milliseconds timeout,
                        size_t extraAddressSpace = 0) {
    const Ending ending = RunInChild(
        [&] {
            if (extraAddressSpace > 0) {
                size_t used = 0;
                std::ifstream status("/proc/self/status");
                for (std::string line; std::getline(status, line);)
                    if (line.rfind("VmSize:", 0) == 0) used = std::stoul(line.substr(7)) * 1024;
                const rlimit limit{used + extraAddressSpace, used + extraAddressSpace};
                setrlimit(RLIMIT_AS, &limit);
            }
            return work() ? 0 : 1;
        },
        timeout);
    return ending.exitCode == 0;
}

// Reads the descriptors until every writer has closed them, into the strings in the same order;
// false when that takes past the deadline.
inline bool CollectUntilClosed(const std::vector<std::pair<int, std::string*>>& from,
                               std::chrono::steady_clock::time_point deadline) {
    std::vector<pollfd> fds;
    for (const auto& source : from) fds.push_back({source.first, POLLIN, 0});
    size_t open = fds.size();
    while (open > 0) {
        const auto left =
            std::chrono::duration_cast<Milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        const int ready = poll(fds.data(), fds.size(), static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return false;
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                from[i].second->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --open;
            }
        }
    }
    return true;
}

// Runs the program and collects its standard output and error until the last process holding
// them (the program, or one it started and left running) has closed them, then waits for the
// program; all within the time limit, at which the program is killed.
inline Result Run(const std::vector<std::string>& argv, const Options& options = {}) {
    Result result;
    const auto deadline = std::chrono::steady_clock::now() + options.limit;
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0) return result;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return result;
    }
    const pid_t pid = Start(argv, options, out[1], err[1]);
    close(out[1]);
    close(err[1]);
    result.closed = CollectUntilClosed({{out[0], &result.out}, {err[0], &result.err}}, deadline);
    close(out[0]);
    close(err[0]);
    // A program that closed its output as it ended gets a moment to be done with ending.
    const auto left =
        std::chrono::duration_cast<Milliseconds>(deadline - std::chrono::steady_clock::now());
    static_cast<Ending&>(result) = Wait(pid, std::max(left, Milliseconds(1000)));
    return result;
}

namespace detail {
inline bool WriteText(const std::string& path, const std::string& text) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return ok;
}
}  // namespace detail

// In a child process: enters a private mount namespace (with a user namespace of its own where
// the test does not run as root, its user mapped to root there). False where the system allows
// none.
inline bool EnterPrivateMounts() {
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(uid == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    if (uid != 0) {
        detail::WriteText("/proc/self/setgroups", "deny");
        if (!detail::WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !detail::WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return false;
    }
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

}  // namespace testproc
