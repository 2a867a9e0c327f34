// End-to-end fixture: the real setup program run as a process in a temporary emulated host
// (WINHOST_ROOT), with no display.
#pragma once

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>
#include <wx/log.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "installer/program/exitstatus.h"
#include "platform/regkey.h"
#include "tests/common/testassert.h"
#include "tests/common/testhost.h"
#include "tests/common/testproc.h"

namespace e2e {

namespace fs = std::filesystem;
using testfiles::SnapshotTree;

const std::string kSetupProgram = SETUP_BINARY_DIR "/bin/Tessaline Amber 8 Setup.exe";
// The tree the program's table was made from.
const std::string kPayloadTree = SETUP_BINARY_DIR "/payload/tree";
const std::string kProduct = "Tessaline Amber 8";
const std::string kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// How a run ended (its exit code; -1 when a signal ended it) and what it wrote.
using RunResult = testproc::Result;

// Lines of a text, without their line feeds.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The last line of a text; "" for a text with none (a run that printed nothing fails its check
// instead of crashing the test binary).
inline std::string LastLine(const std::string& text) {
    const std::vector<std::string> lines = Lines(text);
    return lines.empty() ? std::string() : lines.back();
}

// The product's files a silent installation of a build puts in the installation folder.
inline std::map<std::string, std::string> ExpectedProductFiles(const std::string& build) {
    std::map<std::string, std::string> files;
    for (const std::string& folder : {std::string("Files/App"), "Files/" + build}) {
        for (auto& [rel, bytes] : SnapshotTree(kPayloadTree + "/" + folder)) files[rel] = bytes;
    }
    return files;
}

inline bool WriteText(const std::string& path, const std::string& text) {
    const int fd = open(path.c_str(), O_WRONLY);
    if (fd < 0) return false;
    const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return ok;
}

// In a child process: enters a private mount namespace. False where the system allows none.
inline bool EnterPrivateMounts() { return testproc::EnterPrivateMounts(); }

// Whether this system lets a test process have a private mount namespace with a tmpfs of its own
// (asked once, in a child). Where it does, a child whose mounts could not be set up is a failure
// of the test, not a reason to skip it.
inline bool PrivateMountsAvailable() {
    static const bool available = [] {
        testfiles::TempDir probe;
        const std::string folder = probe.path().string();
        return testproc::RunInChild([&] {
                   return EnterPrivateMounts() &&
                                  mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") == 0
                              ? 0
                              : 1;
               }).exitCode == 0;
    }();
    return available;
}

// After a child's preparation of its mounts ended it with exit code 125: whether the test is to
// end here. It skips only where the system allows no private mount namespace; where it does, the
// preparation itself failed (a mount refused, a filler not written), and that fails the test.
inline bool MountsNotSetUp(int exitCode) {
    if (exitCode != 125) return false;
    if (PrivateMountsAvailable())
        ADD_FAILURE() << "the child's private mounts could not be set up, though this system "
                         "allows private mount namespaces";
    return true;
}

// In a child process: makes empty files ("inode0", "inode1", ...) in `folder` until its file
// system has no inode left. False when something else stops it first.
inline bool UseUpInodes(const std::string& folder) {
    for (int i = 0; i < 100000; ++i) {
        const int fd = open((folder + "/inode" + std::to_string(i)).c_str(),
                            O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) return errno == ENOSPC;
        close(fd);
    }
    return false;
}

// In a child process: puts a tmpfs with `options` ("size=...", "nr_inodes=...") over `folder` in
// a private mount namespace. False where the system allows no private mount namespace.
inline bool MountPrivateTmpfs(const std::string& folder, const std::string& options) {
    return EnterPrivateMounts() &&
           mount("tmpfs", folder.c_str(), "tmpfs", 0, (options + ",mode=0700").c_str()) == 0;
}

// The time a child process that runs the program several times may take.
const testproc::Milliseconds kChildLimit = std::chrono::minutes(5);

// Runs `work` in a child process once `prepare` (which changes the child's mounts) has
// succeeded there; the exit code and standard error of the run it answers land in *result (the
// error through the file at `errPath`). False where `prepare` fails (the test ends there: it
// skips where the system allows no private mount namespace, else fails); a child that didn't end
// by itself fails the test.
inline bool RunWithPrivateMounts(const std::string& errPath, const std::function<bool()>& prepare,
                                 const std::function<RunResult()>& work, RunResult* result) {
    const testproc::Ending child = testproc::RunInChild(
        [&] {
            if (!prepare()) return 125;
            const RunResult run = work();
            testfiles::WriteWholeFile(errPath, run.err);
            // A run that was killed (-1) must not pass as one that ended by itself.
            return run.exitCode < 0 ? 124 : run.exitCode;
        },
        kChildLimit);
    if (child.exitCode < 0) {
        ADD_FAILURE() << "the child with private mounts did not end by itself (signal "
                      << child.signal << ")";
        return false;
    }
    if (MountsNotSetUp(child.exitCode)) return false;
    result->exitCode = child.exitCode;
    result->err = testfiles::ReadWholeFile(errPath);
    return true;
}

// Another process that holds a lock file as a running uninstall holds "Uninstall.lock": it
// locks the file and waits until Stop, then deletes the file and ends, as an uninstall does.
// With a `role` it writes it into the file as a run of ours says what it is ("setup",
// "uninstall"); without one it is a holder that says nothing.
class LockHolder {
public:
    explicit LockHolder(const std::string& path, const std::string& role = std::string()) {
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(gate, O_CLOEXEC) != 0) return;
        pid = testproc::StartInChild([&] {
            // Nothing but system calls in the child: the test process may have threads.
            close(ready[0]);
            close(gate[1]);
            const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            const char locked =
                fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                write(fd, role.data(), role.size()) == static_cast<ssize_t>(role.size());
            if (write(ready[1], &locked, 1) != 1 || !locked) return 1;
            char byte;
            while (read(gate[0], &byte, 1) > 0) {
            }
            unlink(path.c_str());
            return 0;
        });
        close(ready[1]);
        close(gate[0]);
        char locked = 0;
        holding = pid > 0 && read(ready[0], &locked, 1) == 1 && locked;
        close(ready[0]);
    }
    ~LockHolder() { Stop(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool Holding() const { return holding; }
    void Stop() {
        if (gate[1] >= 0) close(gate[1]);
        gate[1] = -1;
        if (pid > 0) testproc::Wait(pid);
        pid = -1;
        holding = false;
    }

private:
    int gate[2] = {-1, -1};
    pid_t pid = -1;
    bool holding = false;
};

class SetupE2E : public testhost::TempHost {
protected:
    void SetUp() override {
        TempHost::SetUp();
        env.Set("WINHOST_USER_NAME", "ann");
        env.Set("WINHOST_LANGUAGE", "en_US");
        env.Set("WINHOST_ELEVATED", "0");
    }

    std::string ProgramFiles() const { return root + "/Program Files"; }
    std::string InstallDir() const { return ProgramFiles() + "/" + kProduct; }
    std::string TempDir() const { return root + "/Users/ann/AppData/Local/Temp"; }
    std::string Desktop() const { return root + "/Users/ann/Desktop"; }
    std::string Programs() const {
        return root + "/Users/ann/AppData/Roaming/Microsoft/Windows/Start Menu/Programs";
    }

    // Runs a program with arguments in a folder (the scratch folder by default) and collects
    // everything it and the processes it started write until the last of them has closed its
    // output: the uninstaller ends at once and its temporary copy, which does the work, goes on
    // writing into the standard error it inherited. A process that keeps its output open longer
    // than the time limit fails the test.
    RunResult Run(const std::string& program, const std::vector<std::string>& args = {},
                  std::string cwd = std::string()) {
        testproc::Options options;
        options.cwd = cwd.empty() ? scratch : cwd;
        options.beforeExec = beforeExec;
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), args.begin(), args.end());
        const RunResult result = testproc::Run(argv, options);
        EXPECT_TRUE(result.closed) << program << ": its output stayed open; so far:\n"
                                   << result.err;
        EXPECT_FALSE(result.killed) << program << ": still running at the time limit";
        // No input reaches a toolkit assertion.
        if (expectNoAssertion) {
            EXPECT_FALSE(testassert::ReportsAssertion(result.err))
                << program << ": a toolkit assertion was reached:\n"
                << result.err;
        }
        return result;
    }

    // Run in the child process of Run just before the program starts (false: it doesn't start).
    std::function<bool()> beforeExec;
    // Whether Run fails the test when the program reports a toolkit assertion (cleared only by
    // the test of the program's own report of one).
    bool expectNoAssertion = true;

    // Runs `work` natively in a child with a private mount namespace whose machine places (/opt,
    // /usr/local/share, /etc/xdg, /var/lib) and the user's native temporary folder are empty file
    // systems, so that nothing of this machine changes; the native placement's variables are unset.
    // `work` answers the report, which lands in *report. False when the namespace can't be had here
    // (the test skips).
    bool InPrivateMachine(const std::function<std::string()>& work, std::string* report) {
        const std::string file = scratch + "/.report";
        const testproc::Ending child = testproc::RunInChild(
            [&] {
                if (unshare(CLONE_NEWNS) != 0 ||
                    mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                    return 125;
                for (const char* place : {"/opt", "/usr/local/share", "/etc/xdg", "/var/lib"}) {
                    if (mount("tmpfs", place, "tmpfs", 0, "mode=0755") != 0) return 125;
                }
                // The native temporary folder of this user is shared with every other run of it on
                // the machine (another test binary's, say), whose uninstall lock would stop an
                // uninstall here: the namespace gets one of its own in the same place.
                const std::string temp = "/tmp/winhost-" + std::to_string(geteuid());
                mkdir(temp.c_str(), 0700);
                if (mount("tmpfs", temp.c_str(), "tmpfs", 0, "mode=0700") != 0) return 125;
                for (const char* name :
                     {"WINHOST_ROOT", "WINHOST_ELEVATED", "WINHOST_USER_NAME", "DISPLAY",
                      "WAYLAND_DISPLAY", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                      "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"})
                    unsetenv(name);
                std::string report = work();
                // A check that failed in here is lost with the child unless the report says so.
                if (::testing::Test::HasFailure())
                    report += "a check failed in the private machine\n";
                testfiles::WriteWholeFile(file, report);
                return 0;
            },
            kChildLimit);
        // Only a namespace that can't be had skips; a child that crashed is a failure.
        if (MountsNotSetUp(child.exitCode)) return false;
        if (child.exitCode != 0) {
            ADD_FAILURE() << "the private machine's run ended with exit code " << child.exitCode
                          << ", signal " << child.signal;
            return true;
        }
        *report = testfiles::ReadWholeFile(file);
        fs::remove(file);
        return true;
    }

    // InPrivateMachine as the home's user logs in: HOME is `home` and TMPDIR unset, for `work` and
    // the programs it runs. A run acting for the home's owner takes that user's native temporary
    // folder, shared with every other run of that user on the machine: the namespace gets one of
    // its own there too.
    bool InPrivateMachineWithHome(const std::string& home, const std::function<std::string()>& work,
                                  std::string* report) {
        return InPrivateMachine(
            [&] {
                struct stat st;
                if (stat(home.c_str(), &st) == 0 && st.st_uid != geteuid()) {
                    const std::string temp = "/tmp/winhost-" + std::to_string(st.st_uid);
                    mkdir(temp.c_str(), 0700);
                    const std::string options = "mode=0700,uid=" + std::to_string(st.st_uid) +
                                                ",gid=" + std::to_string(st.st_gid);
                    if (mount("tmpfs", temp.c_str(), "tmpfs", 0, options.c_str()) != 0)
                        return std::string("no temporary folder of the home's owner\n");
                }
                setenv("HOME", home.c_str(), 1);
                unsetenv("TMPDIR");
                return work();
            },
            report);
    }

    // A copy of the setup program under another name (in the scratch folder unless a folder is
    // given).
    std::string ProgramCopy(const std::string& name, std::string folder = std::string()) {
        if (folder.empty()) folder = scratch + "/bin";
        fs::create_directories(folder);
        const std::string path = folder + "/" + name;
        fs::copy_file(kSetupProgram, path, fs::copy_options::overwrite_existing);
        return path;
    }

    RunResult SilentInstall(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args{"--silent"};
        args.insert(args.end(), extra.begin(), extra.end());
        return Run(kSetupProgram, args);
    }

    // Waits until no process of this host is left (a process belongs to it when its environment
    // names this WINHOST_ROOT): the uninstaller's temporary copy runs detached.
    bool WaitForHostProcesses(int seconds = 60) {
        const std::string marker = "WINHOST_ROOT=" + root;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (!HostProcessRunning(marker)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    static bool HostProcessRunning(const std::string& marker) {
        DIR* proc = opendir("/proc");
        if (!proc) return false;
        bool found = false;
        while (dirent* entry = readdir(proc)) {
            const int pid = atoi(entry->d_name);
            if (pid <= 0 || pid == getpid()) continue;
            const std::string environ =
                testfiles::ReadWholeFile("/proc/" + std::string(entry->d_name) + "/environ");
            size_t start = 0;
            while (start < environ.size()) {
                size_t end = environ.find('\0', start);
                if (end == std::string::npos) end = environ.size();
                if (environ.compare(start, end - start, marker) == 0) found = true;
                start = end + 1;
            }
            if (found) break;
        }
        closedir(proc);
        return found;
    }

    // A text value of the registry ("" and false when absent).
    static bool RegText(RegKey::StdKey hive, const std::string& path, const std::string& name,
                        std::string* value = nullptr,
                        RegKey::WOW64ViewMode view = RegKey::WOW64ViewMode_64) {
        wxLogNull quiet;
        RegKey key(hive, wxString::FromUTF8(path), view);
        wxString text;
        if (!key.Exists() || !key.QueryValue(wxString::FromUTF8(name), text)) return false;
        if (value) *value = text.utf8_string();
        return true;
    }

    static bool KeyExists(RegKey::StdKey hive, const std::string& path,
                          RegKey::WOW64ViewMode view = RegKey::WOW64ViewMode_64) {
        wxLogNull quiet;
        return RegKey(hive, wxString::FromUTF8(path), view).Exists();
    }

    // After a run that stopped on a product file another program holds open: what is left can
    // still be uninstalled (its uninstaller and its entry stand), and once the holder lets go the
    // uninstall removes it all without a word.
    void ExpectUninstallableOnceLetGo(LockHolder& holder) {
        EXPECT_TRUE(testfiles::PathExists(InstallDir() + "/Uninstall.exe"));
        EXPECT_TRUE(KeyExists(RegKey::HKCU, kUninstallKey + kProduct));
        holder.Stop();
        const RunResult again = Run(InstallDir() + "/Uninstall.exe", {"--silent"});
        ASSERT_TRUE(WaitForHostProcesses());
        EXPECT_EQ(again.err, "");
        EXPECT_FALSE(testfiles::PathExists(InstallDir()));
        EXPECT_FALSE(KeyExists(RegKey::HKCU, kUninstallKey + kProduct));
    }

    // Nothing of the product stands outside its folder: no uninstall entry, no setting, no
    // desktop entry, no Start-menu group.
    void ExpectNoTraceOutsideTheFolder() const {
        EXPECT_FALSE(KeyExists(RegKey::HKCU, kUninstallKey + kProduct));
        EXPECT_FALSE(RegText(RegKey::HKCU, "Software\\Corvanel\\" + kProduct, "InstallationDir",
                             nullptr, RegKey::WOW64ViewMode_Default));
        EXPECT_FALSE(testfiles::PathExists(Desktop() + "/" + kProduct + ".desktop"));
        EXPECT_FALSE(testfiles::PathExists(Programs() + "/" + kProduct));
    }
};

}  // namespace e2e
