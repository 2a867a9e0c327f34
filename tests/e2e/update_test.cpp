// Updates while another run works on the installation, run as processes: the uninstall lock in
// the temporary folder is held by another process, or by the setup for the previous version's
// uninstaller.
#include <fstream>

#include "e2e_fixture.h"

namespace e2e {
namespace {

const std::vector<std::string> kUpdateLines = {
    "[1/4] Starting installation...",
    "[2/4] Uninstalling previous version...",
    "[3/4] Performing installation steps...",
    "[4/4] Finished installation",
};

class UpdateLock : public SetupE2E {
protected:
    std::string LockFile() const { return TempDir() + "/Uninstall.lock"; }

    // Uninstalls silently and tells whether the installation is gone.
    bool UninstallsCompletely() {
        if (Run(InstallDir() + "/Uninstall.exe", {"--silent"}).exitCode != kExitDone) return false;
        return WaitForHostProcesses() && !testfiles::PathExists(InstallDir()) &&
               !KeyExists(RegKey::HKCU, kUninstallKey + kProduct);
    }
};

// An update started while an uninstall runs would copy its files into a folder that is being
// removed: it says why and changes nothing, and works once the uninstall has ended.
TEST_F(UpdateLock, WhileAnUninstallRunsTheUpdateInstallsNothingAndSaysWhy) {
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    testfiles::WriteWholeFile(InstallDir() + "/Read me.txt", "the previous version's");
    fs::create_directories(TempDir());
    LockHolder uninstall(LockFile(), "uninstall");
    ASSERT_TRUE(uninstall.Holding());
    const auto before = SnapshotTree(root);

    const RunResult run = SilentInstall();
    EXPECT_EQ(run.exitCode, kExitRefused);
    EXPECT_EQ(Lines(run.err).front(), "[1/4] Starting installation...");
    EXPECT_NE(run.err.find("An uninstall of Corvanel Tessaline Amber 8 is already running."),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("[2/4]"), std::string::npos) << run.err;
    ASSERT_TRUE(WaitForHostProcesses());
    // Not a file, folder, setting or copy in the temporary folder changed.
    EXPECT_EQ(SnapshotTree(root), before);

    uninstall.Stop();
    const RunResult again = SilentInstall();
    EXPECT_EQ(Lines(again.err), kUpdateLines);
    EXPECT_NE(testfiles::ReadWholeFile(InstallDir() + "/Read me.txt"), "the previous version's");
    // The setup let the lock go at its end: an uninstall runs.
    EXPECT_FALSE(testfiles::PathExists(LockFile()));
    EXPECT_TRUE(UninstallsCompletely());
}

// Two updates at once: while the first undoes the previous installation (its old uninstaller
// waits for a sign), the second says why and changes nothing; the first then finishes.
TEST_F(UpdateLock, TwoUpdatesAtOnceOneWaitsNothingAndSaysWhy) {
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    const std::string started = scratch + "/undo-started", go = scratch + "/undo-go";
    // As every uninstaller's walk does at its end, it removes the record it has undone.
    const std::string script = "#!/bin/sh\ntouch '" + started + "'\ni=0\nwhile [ ! -e '" + go +
                               "' ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\nrm -f '" +
                               InstallDir() + "/Uninstall.log'\n";
    testfiles::WriteWholeFile(InstallDir() + "/Uninstall.exe", script);
    fs::permissions(InstallDir() + "/Uninstall.exe", fs::perms::owner_all);

    const std::string firstErr = scratch + "/first.err";
    const int err = open(firstErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(err, 0);
    const pid_t first = testproc::Start({kSetupProgram, "--silent"}, {}, -1, err);
    close(err);
    ASSERT_GT(first, 0);
    for (int i = 0; i < 1200 && !testfiles::PathExists(started); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Not ASSERT: the first setup is always let go on.
    EXPECT_TRUE(testfiles::PathExists(started));

    const auto before = SnapshotTree(root);
    const RunResult second = SilentInstall();
    // What holds the lock is the other setup, and named so.
    EXPECT_EQ(second.exitCode, kExitRefused);
    EXPECT_NE(second.err.find("A setup of Corvanel Tessaline Amber 8 is already running."),
              std::string::npos)
        << second.err;
    EXPECT_EQ(second.err.find("[2/4]"), std::string::npos) << second.err;
    EXPECT_EQ(SnapshotTree(root), before);

    testfiles::WriteWholeFile(go, "");
    ASSERT_EQ(testproc::Wait(first).exitCode, kExitDone);
    EXPECT_EQ(Lines(testfiles::ReadWholeFile(firstErr)), kUpdateLines);
    EXPECT_FALSE(testfiles::PathExists(LockFile()));
    EXPECT_TRUE(UninstallsCompletely());
}

// The previous version's uninstaller runs under the lock the setup holds, also one of a version
// that knows no lock; one that deleted the lock file at its end leaves the setup holding it
// still, and letting it go at the end.
struct OlderUninstallerCase {
    const char* label;
    bool deletesTheLock;
};

class OlderUninstaller : public UpdateLock,
                         public ::testing::WithParamInterface<OlderUninstallerCase> {};

TEST_P(OlderUninstaller, RunsUnderTheSetupsLock) {
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    const std::string said = scratch + "/older-uninstaller";
    std::string script = "#!/bin/sh\nif flock -n '" + LockFile() + "' true; then echo free >> '" +
                         said + "'; else echo held >> '" + said + "'; fi\n";
    if (GetParam().deletesTheLock) script += "rm -f '" + LockFile() + "'\n";
    // As every uninstaller's walk does at its end, it removes the record it has undone; and, as
    // an earlier build did on every path, it ends with 255, which tells nothing.
    script += "rm -f '" + InstallDir() + "/Uninstall.log'\nexit 255\n";
    testfiles::WriteWholeFile(InstallDir() + "/Uninstall.exe", script);
    fs::permissions(InstallDir() + "/Uninstall.exe", fs::perms::owner_all);

    const RunResult run = SilentInstall();
    // Judged by what it left, not by its exit code: the update is done.
    EXPECT_EQ(run.exitCode, kExitDone);
    EXPECT_EQ(Lines(run.err), kUpdateLines);
    EXPECT_EQ(testfiles::ReadWholeFile(said), "held\n");
    EXPECT_FALSE(testfiles::PathExists(TempDir() + "/UninstallUpdate.exe"));
    EXPECT_FALSE(testfiles::PathExists(LockFile()));
    EXPECT_TRUE(UninstallsCompletely());
}

INSTANTIATE_TEST_SUITE_P(Versions, OlderUninstaller,
                         ::testing::Values(OlderUninstallerCase{"KnowsNoLock", false},
                                           OlderUninstallerCase{"DeletesTheLockAtItsEnd", true}),
                         [](const ::testing::TestParamInfo<OlderUninstallerCase>& info) {
                             return info.param.label;
                         });

// An update writes its uninstaller beside the previous one and renames it over it: the old file
// may have other names (the temporary copies of an uninstall are links to it where they can be),
// which keep the old bytes. Here the previous uninstaller survives the undo (its record marks it
// to stay through an update), so the new one is written where it stands.
TEST_F(SetupE2E, UpdateOverALinkedUninstallerLeavesItsOtherNamesAlone) {
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    const std::string record = InstallDir() + "/Uninstall.log";
    std::string text = testfiles::ReadWholeFile(record);
    const std::string copyStep = "StepType=LocalFileCopy\n";
    const size_t at = text.find(copyStep);
    ASSERT_NE(at, std::string::npos);
    text.insert(at + copyStep.size(), "UpdateFlag=1\n");
    ASSERT_TRUE(testfiles::WriteWholeFile(record, text));
    const std::string old = testfiles::ReadWholeFile(kSetupProgram);
    const std::string otherName = scratch + "/UninstallTemp.exe";
    fs::create_hard_link(InstallDir() + "/Uninstall.exe", otherName);

    // The newer setup: other bytes than the previous version's.
    const std::string newer = ProgramCopy(kProduct + " Setup.exe");
    {
        std::ofstream out(newer, std::ios::app | std::ios::binary);
        out << "a newer version";
    }
    const RunResult run = Run(newer, {"--silent"});
    EXPECT_EQ(run.exitCode, kExitDone);
    EXPECT_EQ(Lines(run.err), kUpdateLines) << run.err;
    ASSERT_TRUE(WaitForHostProcesses());
    EXPECT_TRUE(testfiles::ReadWholeFile(InstallDir() + "/Uninstall.exe") ==
                testfiles::ReadWholeFile(newer));
    EXPECT_EQ(access((InstallDir() + "/Uninstall.exe").c_str(), X_OK), 0);
    EXPECT_TRUE(testfiles::ReadWholeFile(otherName) == old);
    const auto temp = SnapshotTree(TempDir());
    EXPECT_TRUE(temp.empty()) << temp.begin()->first;
}

}  // namespace
}  // namespace e2e
