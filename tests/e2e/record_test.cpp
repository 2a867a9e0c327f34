// The record of an installation is never lost: a full temporary folder, and an installation into
// the temporary folder itself, run as processes.
#include <sched.h>
#include <sys/mount.h>

#include "e2e_fixture.h"

namespace e2e {
namespace {

bool WriteText(const std::string& path, const std::string& text) {
    const int fd = open(path.c_str(), O_WRONLY);
    if (fd < 0) return false;
    const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return ok;
}

// In a child process: puts a small file system over `folder` in a private mount namespace and
// fills it, so that the program started next finds its temporary folder full. False where the
// system allows no private mount namespace.
bool MountFullFolder(const std::string& folder) {
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(uid == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    if (uid != 0) {
        WriteText("/proc/self/setgroups", "deny");
        if (!WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return false;
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0) return false;
    const int fd = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
    if (fd < 0) return false;
    char block[4096] = {};
    while (write(fd, block, sizeof block) > 0) {
    }
    close(fd);
    return true;
}

TEST_F(SetupE2E, FullTemporaryFolderPutsTheRecordStraightIntoTheInstallationFolder) {
    fs::create_directories(TempDir());
    const std::string temp = TempDir();
    beforeExec = [temp] { return MountFullFolder(temp); };
    const RunResult run = SilentInstall();
    beforeExec = nullptr;
    if (run.exitCode == 125) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_EQ(Lines(run.err).back(), "[3/3] Finished installation") << run.err;

    const std::string record = hosttest::ReadWholeFile(InstallDir() + "/Uninstall.log");
    EXPECT_NE(record.find("StepType=LocalFileCopy"), std::string::npos) << record;
    ASSERT_EQ(Run(InstallDir() + "/Uninstall.exe", {"--silent"}).exitCode, 255);
    ASSERT_TRUE(WaitForHostProcesses());
    EXPECT_FALSE(hosttest::PathExists(InstallDir()));
    EXPECT_FALSE(KeyExists(RegKey::HKCU, kUninstallKey + kProduct));
}

TEST_F(SetupE2E, InstallationIntoTheTemporaryFolderUninstallsCompletely) {
    const RunResult run = SilentInstall({"--installdir", TempDir()});
    ASSERT_EQ(Lines(run.err).back(), "[3/3] Finished installation") << run.err;
    ASSERT_TRUE(hosttest::PathExists(TempDir() + "/Uninstall.log"));
    ASSERT_TRUE(hosttest::PathExists(TempDir() + "/" + kProduct + ".exe"));
    hosttest::WriteWholeFile(TempDir() + "/notes.txt", "mine");

    // The record's copy for the uninstall is the record itself: it is not deleted on the way.
    const RunResult uninstall = Run(TempDir() + "/Uninstall.exe", {"--silent"});
    EXPECT_EQ(uninstall.exitCode, 255);
    ASSERT_TRUE(WaitForHostProcesses());
    const auto left = SnapshotTree(TempDir());
    for (const auto& [name, bytes] : left) {
        EXPECT_TRUE(name == "notes.txt" || name.rfind("UninstallTemp", 0) == 0) << name;
    }
    EXPECT_EQ(left.count("notes.txt"), 1u);
    EXPECT_FALSE(KeyExists(RegKey::HKCU, kUninstallKey + kProduct));
    EXPECT_FALSE(RegText(RegKey::HKCU, "Software\\Corvanel\\" + kProduct, "InstallationDir",
                         nullptr, RegKey::WOW64ViewMode_Default));
    EXPECT_FALSE(hosttest::PathExists(Desktop() + "/" + kProduct + ".desktop"));
}

// One folder, one installation: a setup doesn't install into a folder whose record belongs to
// another installation, which could then no longer be uninstalled.
struct FolderCase {
    const char* label;
    const char* firstSetup;  // installs first into the folder, or "" when `planted` stands there
    const char* planted;     // a record put there by hand
    const char* setup;       // the setup run next
    bool refused;
};

class OneFolder : public SetupE2E, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(OneFolder, HoldsOneInstallation) {
    const FolderCase& c = GetParam();
    const std::string folder = scratch + "/Shared";
    if (*c.firstSetup) {
        ASSERT_EQ(
            Lines(Run(ProgramCopy(c.firstSetup), {"--silent", "--installdir", folder}).err).size(),
            3u);
    } else {
        std::string record = c.planted;
        for (size_t at = record.find('@'); at != std::string::npos; at = record.find('@'))
            record.replace(at, 1, folder);
        fs::create_directories(folder);
        hosttest::WriteWholeFile(folder + "/Uninstall.log", record);
    }
    const auto before = SnapshotTree(folder);
    const RunResult run = Run(ProgramCopy(c.setup), {"--silent", "--installdir", folder});
    EXPECT_EQ(run.exitCode, 255);
    const bool refused = run.err.find("holds another installation") != std::string::npos;
    EXPECT_EQ(refused, c.refused) << run.err;
    if (c.refused) {
        EXPECT_EQ(SnapshotTree(folder), before);
        EXPECT_EQ(run.err.find("Performing installation steps"), std::string::npos) << run.err;
    } else {
        EXPECT_NE(run.err.find("Finished installation"), std::string::npos) << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Records, OneFolder,
    ::testing::Values(FolderCase{"SameBuildUpdates", "setup.exe", "", "setup.exe", false},
                      FolderCase{"The32BitBuildOverThe64", "setup.exe", "", "setup32.exe", true},
                      FolderCase{"The64BitBuildOverThe32", "setup32.exe", "", "setup.exe", true},
                      FolderCase{
                          "AnotherProduct", "",
                          "[Globals]\nProduct=Wrenfield 3\nStepCount=1\n[Uninstall/Steps/1]\n"
                          "StepType=LocalFileCopy\nstrTarget=@/Uninstall.exe\n",
                          "setup.exe", true},
                      FolderCase{"OlderRecordOfTheOtherBuild", "",
                                 "[Globals]\nStepCount=1\n[Uninstall/Steps/1]\n"
                                 "StepType=LocalFileCopy\nstrTarget=@/Uninstall (32-bit).exe\n",
                                 "setup.exe", true},
                      FolderCase{"OlderRecordOfThisBuild", "",
                                 "[Globals]\nStepCount=1\n[Uninstall/Steps/1]\n"
                                 "StepType=LocalFileCopy\nstrTarget=@/Uninstall.exe\n",
                                 "setup.exe", false}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return info.param.label; });

}  // namespace
}  // namespace e2e
