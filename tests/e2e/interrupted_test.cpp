// Runs that were killed, and uninstall locks that are not what they should be: what a killed
// run left is removed by the next run, and only a lock that another live process holds keeps an
// uninstall out.
#include <signal.h>

#include <algorithm>
#include <memory>

#include "e2e_fixture.h"
#include "platform/ownedtemp.h"

namespace e2e {
namespace {

class Interrupted : public SetupE2E {
protected:
    // Starts a program with no output kept and returns at once.
    pid_t Start(const std::string& program, const std::vector<std::string>& args) {
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), args.begin(), args.end());
        testproc::Options options;
        options.cwd = scratch;
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        const pid_t pid = testproc::Start(argv, options, null, null);
        close(null);
        return pid;
    }

    // Starts the program, kills it after `delay` milliseconds (SIGKILL: nothing of it runs
    // afterwards), and waits until what it started has ended too.
    void KillAfter(const std::string& program, const std::vector<std::string>& args, int delay) {
        const pid_t pid = Start(program, args);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        kill(pid, SIGKILL);
        testproc::Wait(pid);
        ASSERT_TRUE(WaitForHostProcesses());
    }

    // Files of the host that only a run under way may have: the temporary files and copies of
    // the setup, its uninstaller, the record, the hives, shortcuts and menus.
    std::vector<std::string> TemporaryFiles() {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const std::string name = entry.path().filename().string();
            const bool tempRecord =
                name == "Uninstall.log" && entry.path().parent_path() == TempDir();
            if (IsTemporaryName(name) || tempRecord) found.push_back(entry.path());
        }
        return found;
    }

    // ".*~winhost~" and twelve letters or digits, ".~winhost~" digits "-" digits ".tmp",
    // "qvinstaller*", "UninstallTemp*", "UninstallUpdate*", "Uninstall.lock", "Uninstall" and six
    // letters or digits, "*.menu.", "*.directory." or "*.desktop." and six letters or digits,
    // "*.reg.tmp.*", and digits, "-", digits, ".tmp". Matched by hand: GCC warns of its own
    // <regex> in the build with the sanitizers.
    static bool IsTemporaryName(const std::string& name) {
        const auto begins = [&](const std::string& head) { return name.rfind(head, 0) == 0; };
        const auto ends = [&](const std::string& tail) {
            return name.size() >= tail.size() &&
                   name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
        };
        const auto all = [](const std::string& text, bool digitsOnly) {
            return !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) {
                const bool digit = c >= '0' && c <= '9';
                return digit || (!digitsOnly && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')));
            });
        };
        // The tagged form: ".", the name's beginning, "~winhost~" and twelve letters or digits.
        const size_t tag = name.rfind("~winhost~");
        if (begins(".") && tag != std::string::npos && name.size() == tag + 9 + 12 &&
            all(name.substr(tag + 9), false))
            return true;
        if (begins(".~winhost~") && ends(".tmp")) {
            const std::string stem = name.substr(10, name.size() - 14);
            const size_t dash = stem.find('-');
            return dash != std::string::npos && all(stem.substr(0, dash), true) &&
                   all(stem.substr(dash + 1), true);
        }
        if (begins("qvinstaller") || begins("UninstallTemp") || begins("UninstallUpdate") ||
            name == "Uninstall.lock")
            return true;
        if (name.size() == 15 && begins("Uninstall") && all(name.substr(9), false)) return true;
        for (const std::string kind : {".menu.", ".directory.", ".desktop."}) {
            if (name.size() >= kind.size() + 6 &&
                name.compare(name.size() - 6 - kind.size(), kind.size(), kind) == 0 &&
                all(name.substr(name.size() - 6), false))
                return true;
        }
        if (name.find(".reg.tmp.") != std::string::npos) return true;
        if (ends(".tmp")) {
            const std::string stem = name.substr(0, name.size() - 4);
            const size_t dash = stem.find('-');
            return dash != std::string::npos && all(stem.substr(0, dash), true) &&
                   all(stem.substr(dash + 1), true);
        }
        return false;
    }

    // After a killed run: the next setup leaves none of the killed run's files and installs
    // whole.
    void ExpectNextSetupMendsIt(const std::string& moment) {
        const RunResult setup = SilentInstall();
        ASSERT_TRUE(WaitForHostProcesses());
        EXPECT_NE(LastLine(setup.err).find("Finished installation"), std::string::npos)
            << moment << "\n"
            << setup.err;
        EXPECT_EQ(TemporaryFiles(), std::vector<std::string>()) << moment;
        EXPECT_TRUE(testfiles::PathExists(InstallDir() + "/Uninstall.log")) << moment;
        EXPECT_TRUE(testfiles::PathExists(InstallDir() + "/Uninstall.exe")) << moment;
    }

    // Its uninstall leaves the host as an installation and its uninstall leave it.
    void ExpectUninstallLeaves(const std::map<std::string, std::string>& clean,
                               const std::string& moment) {
        ASSERT_EQ(Run(InstallDir() + "/Uninstall.exe", {"--silent"}).exitCode, kExitDone);
        ASSERT_TRUE(WaitForHostProcesses());
        EXPECT_EQ(SnapshotTree(root), clean) << moment;
    }

    // The host after an installation and its uninstall, as a killed run's host must end.
    std::map<std::string, std::string> CleanHost() {
        EXPECT_EQ(SilentInstall().exitCode, kExitDone);
        EXPECT_EQ(Run(InstallDir() + "/Uninstall.exe", {"--silent"}).exitCode, kExitDone);
        EXPECT_TRUE(WaitForHostProcesses());
        return SnapshotTree(root);
    }
};

// Moments across a run (a setup takes some 200 ms here, an update some 400, an uninstall 150).
const int kDelays[] = {0, 20, 60, 120, 200};

std::string Moment(const char* run, int delay) {
    return std::string(run) + " killed after " + std::to_string(delay) + " ms";
}

TEST_F(Interrupted, KilledSetupLeavesNothingForTheNextSetup) {
    const auto clean = CleanHost();
    for (const int delay : kDelays) {
        KillAfter(kSetupProgram, {"--silent"}, delay);
        ExpectNextSetupMendsIt(Moment("setup", delay));
        ExpectUninstallLeaves(clean, Moment("setup", delay));
    }
}

TEST_F(Interrupted, KilledUpdatesAndUninstallsLeaveNothingForTheNextSetup) {
    const auto clean = CleanHost();
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    for (const int delay : kDelays) {
        KillAfter(kSetupProgram, {"--silent"}, delay * 2);
        ExpectNextSetupMendsIt(Moment("update", delay * 2));
        // The uninstaller's temporary copy does the work: it is the one killed.
        KillAfter(ProgramCopy("UninstallTemp-s.exe", TempDir()), {}, delay / 2);
        ExpectNextSetupMendsIt(Moment("uninstall", delay / 2));
    }
    ExpectUninstallLeaves(clean, "after the killed runs");
}

// A run that is alive keeps what it uses, however the next one starts: its temporary record,
// its copies, the lock's neighbours.
TEST_F(Interrupted, LiveRunsKeepTheirTemporaryFiles) {
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    const std::string copy = ProgramCopy("UninstallUpdate.exe", TempDir());
    testfiles::WriteWholeFile(TempDir() + "/Uninstall.log", "[Globals]\n");
    hostfile::OwnedTemp record;
    ASSERT_TRUE(record.Create(TempDir() + "/qvinstaller", 0600));
    LockHolder running(TempDir() + "/Uninstall.lock");
    ASSERT_TRUE(running.Holding());
    const RunResult setup = SilentInstall();
    // The holder wrote no role: nothing is said of what it is.
    EXPECT_NE(
        setup.err.find("Another setup or uninstall of Corvanel Tessaline Amber 8 is running."),
        std::string::npos)
        << setup.err;
    EXPECT_TRUE(testfiles::PathExists(copy));
    EXPECT_TRUE(testfiles::PathExists(TempDir() + "/Uninstall.log"));
    EXPECT_TRUE(testfiles::PathExists(record.Path()));
    running.Stop();
    // Once no one holds them, they go.
    record.Keep();
    ASSERT_EQ(LastLine(SilentInstall().err), "[4/4] Finished installation");
    EXPECT_EQ(TemporaryFiles(), std::vector<std::string>());
}

// The user's own files named like the program's temporaries (copies of the record and of the
// hive, a file beside the temporary record) are never taken for a killed run's leftovers; a real
// leftover beside them goes.
TEST_F(Interrupted, UsersFilesNamedLikeTemporariesStay) {
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    const std::vector<std::string> users{
        InstallDir() + "/Uninstall.log.backup", InstallDir() + "/Uninstall.log.old2024",
        InstallDir() + "/Uninstall.log.Ab12Cd", root + "/Registry/HKCU.reg.tmp.backup",
        TempDir() + "/qvinstallerBackup",       TempDir() + "/qvinstallerAb12Cd"};
    for (const std::string& path : users) testfiles::WriteWholeFile(path, "mine");
    const std::string leftover = InstallDir() + "/.Uninstall.log.~winhost~Ab12Cd34Ef56";
    testfiles::WriteWholeFile(leftover, "left");
    // An update (the undo rewrites nothing, the installation writes the record and the hive),
    // an uninstall, and a fresh installation.
    EXPECT_EQ(LastLine(SilentInstall().err), "[4/4] Finished installation");
    EXPECT_FALSE(testfiles::PathExists(leftover));
    ASSERT_EQ(Run(InstallDir() + "/Uninstall.exe", {"--silent"}).exitCode, kExitDone);
    ASSERT_TRUE(WaitForHostProcesses());
    EXPECT_EQ(LastLine(SilentInstall().err), "[3/3] Finished installation");
    for (const std::string& path : users) EXPECT_EQ(testfiles::ReadWholeFile(path), "mine") << path;
}

// ---- The uninstall lock ----

struct LockCase {
    const char* label;
    // Puts something at the lock's place (the test's process), or returns the child's set-up.
    std::function<void(const std::string& lock, const std::string& scratch)> place;
    bool mountNoInodes;
    bool uninstalls;
    const char* message;  // in standard error when the uninstall doesn't run
    // What the user is told then, in the interface language (the system's reason is English).
    const char* told;
    const char* language;
};

void PrintTo(const LockCase& c, std::ostream* os) { *os << c.label; }

class UninstallLock : public Interrupted, public ::testing::WithParamInterface<LockCase> {};

TEST_P(UninstallLock, OnlyALiveHolderMeansAnotherUninstallRuns) {
    const LockCase& c = GetParam();
    env.Set("WINHOST_LANGUAGE", c.language);
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    const std::string lock = TempDir() + "/Uninstall.lock";
    testfiles::WriteWholeFile(scratch + "/victim", "not the lock's");
    std::unique_ptr<LockHolder> holder;
    if (c.place) c.place(lock, scratch);
    if (!c.place && !c.mountNoInodes) {
        holder.reset(new LockHolder(lock));
        ASSERT_TRUE(holder->Holding());
    }
    const std::string temp = TempDir();
    if (c.mountNoInodes) {
        beforeExec = [temp] {
            return MountPrivateTmpfs(temp, "size=1M,nr_inodes=16") && UseUpInodes(temp);
        };
    }
    const auto before = SnapshotTree(InstallDir());
    const RunResult run = Run(InstallDir() + "/Uninstall.exe", {"--silent"});
    beforeExec = nullptr;
    if (MountsNotSetUp(run.exitCode)) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(run.exitCode, c.uninstalls ? kExitDone : kExitRefused);
    if (c.uninstalls) {
        EXPECT_FALSE(testfiles::PathExists(InstallDir())) << run.err;
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status(lock)));
    } else {
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.told), std::string::npos) << run.err;
        EXPECT_EQ(SnapshotTree(InstallDir()), before);
    }
    // A lock that could not be taken is no other run.
    if (std::string(c.message).find("is running") == std::string::npos) {
        EXPECT_EQ(run.err.find("already running"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("is running"), std::string::npos) << run.err;
    }
    // What a link led to is never touched.
    EXPECT_EQ(testfiles::ReadWholeFile(scratch + "/victim"), "not the lock's");
    EXPECT_FALSE(testfiles::PathExists(scratch + "/missing"));
}

INSTANTIATE_TEST_SUITE_P(
    Places, UninstallLock,
    ::testing::Values(
        LockCase{"Link",
                 [](const std::string& lock, const std::string& scratch) {
                     fs::create_symlink(scratch + "/victim", lock);
                 },
                 false, true, "", "", "en_US"},
        LockCase{"DanglingLink",
                 [](const std::string& lock, const std::string& scratch) {
                     fs::create_symlink(scratch + "/missing", lock);
                 },
                 false, true, "", "", "en_US"},
        LockCase{"Folder",
                 [](const std::string& lock, const std::string&) { fs::create_directory(lock); },
                 false, false, "Is a directory", "' could not be taken.\n", "en_US"},
        LockCase{"FolderInGerman",
                 [](const std::string& lock, const std::string&) { fs::create_directory(lock); },
                 false, false, "Is a directory", "Die Deinstallationssperre '", "de_DE"},
        LockCase{"NoInodesInTheTemporaryFolder", nullptr, true, false, "No space left on device",
                 "' could not be taken.\n", "en_US"},
        LockCase{"HeldByALiveProcess", nullptr, false, false,
                 "Another setup or uninstall of Corvanel Tessaline Amber 8 is running.",
                 "Another setup or uninstall of Corvanel Tessaline Amber 8 is running.", "en_US"}),
    [](const ::testing::TestParamInfo<LockCase>& info) { return info.param.label; });

}  // namespace
}  // namespace e2e
