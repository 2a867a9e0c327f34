// The record of an installation is never lost: a full temporary folder, and an installation into
// the temporary folder itself, run as processes.
#include <sys/mount.h>

#include "e2e_fixture.h"

namespace e2e {
namespace {

// In a child process: puts a file system of `size` bytes over `folder` in a private mount
// namespace. False where the system allows no private mount namespace.
bool MountSmallFolder(const std::string& folder, uint64_t size, const std::string& more = "") {
    return MountPrivateTmpfs(folder, "size=" + std::to_string(size) + more);
}

// The same, filled, so that the program started next finds that folder full.
bool MountFullFolder(const std::string& folder) {
    if (!MountSmallFolder(folder, 64 * 1024)) return false;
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
    if (MountsNotSetUp(run.exitCode)) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(run.exitCode, kExitDone);
    EXPECT_EQ(LastLine(run.err), "[3/3] Finished installation") << run.err;

    const std::string record = testfiles::ReadWholeFile(InstallDir() + "/Uninstall.log");
    EXPECT_NE(record.find("StepType=LocalFileCopy"), std::string::npos) << record;
    ASSERT_EQ(Run(InstallDir() + "/Uninstall.exe", {"--silent"}).exitCode, kExitDone);
    ASSERT_TRUE(WaitForHostProcesses());
    EXPECT_FALSE(testfiles::PathExists(InstallDir()));
    EXPECT_FALSE(KeyExists(RegKey::HKCU, kUninstallKey + kProduct));
}

TEST_F(SetupE2E, InstallationIntoTheTemporaryFolderUninstallsCompletely) {
    const RunResult run = SilentInstall({"--installdir", TempDir()});
    ASSERT_EQ(LastLine(run.err), "[3/3] Finished installation") << run.err;
    ASSERT_TRUE(testfiles::PathExists(TempDir() + "/Uninstall.log"));
    ASSERT_TRUE(testfiles::PathExists(TempDir() + "/" + kProduct + ".exe"));
    testfiles::WriteWholeFile(TempDir() + "/notes.txt", "mine");

    // The record's copy for the uninstall is the record itself: it is not deleted on the way.
    const RunResult uninstall = Run(TempDir() + "/Uninstall.exe", {"--silent"});
    EXPECT_EQ(uninstall.exitCode, kExitDone);
    ASSERT_TRUE(WaitForHostProcesses());
    const auto left = SnapshotTree(TempDir());
    for (const auto& [name, bytes] : left) {
        EXPECT_TRUE(name == "notes.txt" || name.rfind("UninstallTemp", 0) == 0) << name;
    }
    EXPECT_EQ(left.count("notes.txt"), 1u);
    EXPECT_FALSE(KeyExists(RegKey::HKCU, kUninstallKey + kProduct));
    EXPECT_FALSE(RegText(RegKey::HKCU, "Software\\Corvanel\\" + kProduct, "InstallationDir",
                         nullptr, RegKey::WOW64ViewMode_Default));
    EXPECT_FALSE(testfiles::PathExists(Desktop() + "/" + kProduct + ".desktop"));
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
        testfiles::WriteWholeFile(folder + "/Uninstall.log", record);
    }
    const auto before = SnapshotTree(folder);
    const RunResult run = Run(ProgramCopy(c.setup), {"--silent", "--installdir", folder});
    EXPECT_EQ(run.exitCode, c.refused ? kExitRefused : kExitDone);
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

// A Program Files of a small file system, which exists in a child process only.
class SmallProgramFiles : public SetupE2E {
protected:
    // What the product's files take on the disk.
    uint64_t ProductBytes() const {
        uint64_t bytes = 0;
        for (const auto& [name, content] : ExpectedProductFiles("App64"))
            bytes += (content.size() + 4095) / 4096 * 4096;
        return bytes;
    }

    // Runs `work` in a child whose Program Files is a file system of `room` bytes; what it holds
    // afterwards is copied to After(). Gives the last run's exit code and standard error; false
    // where the system allows no private mount namespace.
    bool RunOnSmallDisk(uint64_t room, const std::function<RunResult()>& work, RunResult* result) {
        fs::create_directories(ProgramFiles());
        return RunWithPrivateMounts(
            scratch + "/err", [&] { return MountSmallFolder(ProgramFiles(), room); },
            [&] {
                RunResult run = work();
                std::error_code ec;
                fs::copy(ProgramFiles(), After(), fs::copy_options::recursive, ec);
                if (ec) run.exitCode = -1;
                return run;
            },
            result);
    }

    // Where the small disk's contents are copied to.
    std::string After() const { return scratch + "/after"; }
};

// A disk that fills up during the installation: Program Files on a file system too small for
// the product, or with room for the product but not for its uninstaller. The run says why and
// never claims to have finished, the user's file in the folder stays, and no uninstall entry
// offers an uninstall that could not work: everything the installation did is undone. Full
// before the product is in place, the copy's box (no display: abandoned, exit code 3) ends the
// run; full at the uninstaller, the run goes on to its end.
struct FullDiskCase {
    const char* label;
    bool roomForTheProduct;
    int exitCode;
    const char* message;
    // An older uninstaller that stands in the folder, unrecorded: the copy over it that can't
    // be completed is a cut program all the same.
    bool olderUninstaller = false;
    // The system's reason, beside the box or the message, with the file it was writing.
    const char* reason = "' (error 28: No space left on device)";
};

class FullDisk : public SmallProgramFiles, public ::testing::WithParamInterface<FullDiskCase> {};

TEST_P(FullDisk, FailsClearlyAndLeavesNothingThatCantBeUninstalled) {
    const FullDiskCase& c = GetParam();
    const uint64_t spare = 256 * 1024;
    ASSERT_GT(fs::file_size(kSetupProgram), spare);  // the uninstaller never fits
    RunResult run;
    if (!RunOnSmallDisk((c.roomForTheProduct ? ProductBytes() : 0) + spare,
                        [&] {
                            fs::create_directories(InstallDir());
                            testfiles::WriteWholeFile(InstallDir() + "/notes.txt", "mine");
                            if (c.olderUninstaller)
                                testfiles::WriteWholeFile(InstallDir() + "/Uninstall.exe",
                                                          "an older uninstaller");
                            return SilentInstall();
                        },
                        &run))
        GTEST_SKIP() << "no private mount namespace here";
    const std::string& err = run.err;
    EXPECT_EQ(run.exitCode, c.exitCode) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_EQ(err.find("Finished installation"), std::string::npos) << err;

    const auto left = SnapshotTree(After() + "/" + kProduct);
    EXPECT_EQ(left.count("notes.txt") ? left.at("notes.txt") : "", "mine");
    EXPECT_NE(err.find("everything it did has been undone"), std::string::npos) << err;
    EXPECT_EQ(left.size(), 1u) << left.begin()->first;
    ExpectNoTraceOutsideTheFolder();
}

INSTANTIATE_TEST_SUITE_P(
    Disks, FullDisk,
    ::testing::Values(
        FullDiskCase{"BeforeTheProduct", false, kExitAborted, "Perhaps the disk is full?"},
        FullDiskCase{"AtTheUninstaller", true, kExitUndone, "everything it did has been undone",
                     false, "/Uninstall.exe' (error 28: No space left on device)"},
        FullDiskCase{"AtTheUninstallerOverAnOlderOne", true, kExitUndone,
                     "everything it did has been undone", true,
                     "/Uninstall.exe' (error 28: No space left on device)"}),
    [](const ::testing::TestParamInfo<FullDiskCase>& info) { return info.param.label; });

// An update on a disk that fills up after the previous version is gone: the blocks of the old
// uninstaller (or of every old file) stay taken when the update removes it, and the rest of the
// room goes to a filler. With room for the product but not its uninstaller, the run goes on to
// its end; with room for nothing, the copy's box (no display: abandoned, exit code 3) ends it.
// Either way the run is undone, says that nothing of the product is left, keeps the user's file
// and leaves nothing in the temporary folder.
struct FullUpdateCase {
    const char* label;
    bool keepEveryFile;
    int exitCode;
};

void PrintTo(const FullUpdateCase& c, std::ostream* os) { *os << c.label; }

class FullUpdate : public SmallProgramFiles,
                   public ::testing::WithParamInterface<FullUpdateCase> {};

TEST_P(FullUpdate, SaysThePreviousVersionIsGone) {
    const FullUpdateCase& c = GetParam();
    RunResult run;
    const uint64_t room = ProductBytes() + fs::file_size(kSetupProgram) + 1024 * 1024;
    if (!RunOnSmallDisk(
            room,
            [&] {
                RunResult failed;
                if (SilentInstall().exitCode != kExitDone) return failed;
                testfiles::WriteWholeFile(InstallDir() + "/notes.txt", "mine");
                int n = 0;
                for (const auto& entry : fs::recursive_directory_iterator(InstallDir())) {
                    if (!entry.is_regular_file()) continue;
                    if (!c.keepEveryFile && entry.path().filename() != "Uninstall.exe") continue;
                    const std::string keep = ProgramFiles() + "/keep" + std::to_string(n++);
                    if (link(entry.path().c_str(), keep.c_str()) != 0) return failed;
                }
                const int fd = open((ProgramFiles() + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
                std::vector<char> block(1 << 16);
                while (write(fd, block.data(), block.size()) > 0) {
                }
                close(fd);
                return SilentInstall();
            },
            &run))
        GTEST_SKIP() << "no private mount namespace here";
    const std::string& err = run.err;
    EXPECT_EQ(run.exitCode, c.exitCode) << err;
    EXPECT_NE(err.find("everything it did has been undone"), std::string::npos) << err;
    EXPECT_NE(err.find("had been uninstalled before"), std::string::npos) << err;
    EXPECT_EQ(err.find("Finished installation"), std::string::npos) << err;
    EXPECT_FALSE(KeyExists(RegKey::HKCU, kUninstallKey + kProduct));
    const auto left = SnapshotTree(After() + "/" + kProduct);
    EXPECT_EQ(left.size(), 1u) << left.begin()->first;
    EXPECT_EQ(left.count("notes.txt") ? left.at("notes.txt") : "", "mine");
    const auto temp = SnapshotTree(TempDir());
    EXPECT_TRUE(temp.empty()) << temp.begin()->first;
}

INSTANTIATE_TEST_SUITE_P(
    Disks, FullUpdate,
    // The previous version is gone: the run ends incomplete.
    ::testing::Values(FullUpdateCase{"AtTheUninstaller", false, kExitIncomplete},
                      FullUpdateCase{"AtTheProduct", true, kExitAborted}),
    [](const ::testing::TestParamInfo<FullUpdateCase>& info) { return info.param.label; });

// A folder that holds the record's place: the record can't be put in place, the reason is the
// system's, and the installation is undone as one whose uninstaller can't be put in place; no
// temporary record stays beside it and no uninstall entry offers an uninstaller that would find
// nothing to do.
TEST_F(SetupE2E, RecordThatCantBePlacedUndoesTheInstallation) {
    fs::create_directories(InstallDir() + "/Uninstall.log/in-the-way");
    const RunResult run = SilentInstall();
    EXPECT_EQ(run.exitCode, kExitUndone);
    EXPECT_NE(run.err.find("could not be written to '" + InstallDir() + "/Uninstall.log'."),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("'" + InstallDir() + "/Uninstall.log' (error 21: Is a directory)"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("error 0"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("everything it did has been undone"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Finished installation"), std::string::npos) << run.err;
    std::vector<std::string> left;
    for (const auto& [name, bytes] : SnapshotTree(InstallDir())) left.push_back(name);
    EXPECT_EQ(left, (std::vector<std::string>{"Uninstall.log/", "Uninstall.log/in-the-way/"}));
    ExpectNoTraceOutsideTheFolder();
}

// In a child process: a file system over `folder` holding what the folder held, then filled up
// (no room, or no inodes) or made read-only, so that the program started next can't write there.
enum class Block { Room, Inodes, ReadOnly };

bool MountBlockedFolder(const std::string& folder, Block block) {
    const std::string saved = folder + ".saved";
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The folder itself, read-only (root ignores modes, not a read-only file system).
    if (block == Block::ReadOnly)
        return EnterPrivateMounts() &&
               mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0 &&
               mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) ==
                   0;
    fs::copy(folder, saved, fs::copy_options::recursive, ec);
    if (ec) return false;
    if (!MountSmallFolder(folder, 1 << 20, block == Block::Inodes ? ",nr_inodes=64" : ""))
        return false;
    fs::copy(saved, folder, fs::copy_options::recursive, ec);
    if (ec) return false;
    if (block == Block::Inodes) {
        // Two are left: the run's own record and the uninstall lock take them, the copy of the
        // uninstaller finds none.
        return UseUpInodes(folder) && unlink((folder + "/inode0").c_str()) == 0 &&
               unlink((folder + "/inode1").c_str()) == 0;
    }
    const int fd = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
    if (fd < 0) return false;
    std::vector<char> chunk(1 << 16);
    while (write(fd, chunk.data(), chunk.size()) > 0) {
    }
    close(fd);
    return true;
}

// Runs a silent installation in a child whose `folder` is blocked; false where the system
// allows no private mount namespace.
bool InstallWithBlockedFolder(const std::string& folder, Block block, RunResult* result,
                              const std::function<RunResult()>& install) {
    return RunWithPrivateMounts(
        folder + ".err", [&] { return MountBlockedFolder(folder, block); }, install, result);
}

// An update whose undo can't run (the copy of the previous version's uninstaller can't be made
// in a temporary folder out of room or inodes) is refused at its start, before it changes
// anything, and says why; the previous installation stays whole, and uninstalls completely
// afterwards.
class UpdateWithBlockedTemp : public SetupE2E, public ::testing::WithParamInterface<Block> {};

TEST_P(UpdateWithBlockedTemp, LeavesThePreviousVersionWhole) {
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    // A file of the previous version only, which the update would strand if it installed over
    // a record it had not undone.
    testfiles::WriteWholeFile(InstallDir() + "/old-only.txt", "the previous version's");
    const auto before = SnapshotTree(InstallDir());
    RunResult run;
    if (!InstallWithBlockedFolder(TempDir(), GetParam(), &run, [this] { return SilentInstall(); }))
        GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(run.exitCode, kExitRefused);
    EXPECT_NE(run.err.find("Setup could not uninstall the previous version of Corvanel Tessaline "
                           "Amber 8 and has stopped; nothing was changed."),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("UninstallUpdate.exe' (error 28: No space left on device)"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("UninstallUpdate.exe'."), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("[3/4]"), std::string::npos) << run.err;
    EXPECT_EQ(SnapshotTree(InstallDir()), before);
    EXPECT_TRUE(KeyExists(RegKey::HKCU, kUninstallKey + kProduct));
    EXPECT_TRUE(RegText(RegKey::HKCU, "Software\\Corvanel\\" + kProduct, "InstallationDir", nullptr,
                        RegKey::WOW64ViewMode_Default));

    ASSERT_EQ(Run(InstallDir() + "/Uninstall.exe", {"--silent"}).exitCode, kExitDone);
    ASSERT_TRUE(WaitForHostProcesses());
    const auto left = SnapshotTree(InstallDir());
    EXPECT_EQ(left.size(), 1u);
    EXPECT_EQ(left.count("old-only.txt"), 1u);
    EXPECT_FALSE(KeyExists(RegKey::HKCU, kUninstallKey + kProduct));
}

INSTANTIATE_TEST_SUITE_P(Temp, UpdateWithBlockedTemp, ::testing::Values(Block::Room, Block::Inodes),
                         [](const ::testing::TestParamInfo<Block>& info) {
                             return info.param == Block::Room ? "Full" : "NoInodes";
                         });

// In a child process: a file system over `folder` holding what the folder held, with no inode
// left, so that not even an empty file can be made there.
bool MountFolderWithNoInodeLeft(const std::string& folder) {
    const std::string saved = folder + ".saved";
    std::error_code ec;
    fs::copy(folder, saved, fs::copy_options::recursive, ec);
    if (ec) return false;
    size_t entries = 0;
    uint64_t bytes = 0;
    for (auto it = fs::recursive_directory_iterator(saved); it != fs::end(it); ++it) {
        ++entries;
        if (it->is_regular_file()) bytes += it->file_size();
    }
    // Room for what it held whatever the build (the sanitizers' uninstaller is 100 MB): inodes
    // are what runs out.
    if (!MountSmallFolder(folder, bytes + (16 << 20),
                          ",nr_inodes=" + std::to_string(entries + 16)))
        return false;
    fs::copy(saved, folder, fs::copy_options::recursive, ec);
    return !ec && UseUpInodes(folder);
}

// A folder the undo needs that the system keeps it from using: the test run foresees the
// refusal the run meets, in the same words and with the same exit status, and neither changes
// anything.
struct BlockedUndoStartCase {
    const char* label;
    bool uninstall;       // the installation's uninstaller runs; else the setup, for an update
    bool inInstallation;  // the installation folder is blocked; else the temporary folder
    Block block;
    bool noInodeLeft;     // instead: not one inode left
    const char* refusal;  // "{temp}" and "{installed}" stand for the folders
    const char* reason;   // what goes beside the box
};

class BlockedUndoStart : public SetupE2E,
                         public ::testing::WithParamInterface<BlockedUndoStartCase> {};

TEST_P(BlockedUndoStart, TestRunForeseesTheRefusal) {
    const BlockedUndoStartCase& c = GetParam();
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    const auto placed = [this](std::string text) {
        for (const auto& [name, value] : {std::pair<std::string, std::string>{"{temp}", TempDir()},
                                          {"{installed}", InstallDir()}}) {
            for (size_t at = text.find(name); at != std::string::npos;
                 at = text.find(name, at + value.size()))
                text.replace(at, name.size(), value);
        }
        return text;
    };
    const std::string program = c.uninstall ? InstallDir() + "/Uninstall.exe" : kSetupProgram;
    const std::string blocked = c.inInstallation ? InstallDir() : TempDir();
    const std::string testRun = scratch + "/test-run";
    // Both runs in one child, under the same mounts; what they leave is looked at there.
    RunResult run;
    const bool ran = RunWithPrivateMounts(
        blocked + ".err",
        [&] {
            return c.noInodeLeft ? MountFolderWithNoInodeLeft(blocked)
                                 : MountBlockedFolder(blocked, c.block);
        },
        [&] {
            const auto look = [this] {
                return std::vector<std::map<std::string, std::string>>{
                    SnapshotTree(InstallDir()), SnapshotTree(TempDir()), SnapshotTree(Desktop()),
                    SnapshotTree(Programs())};
            };
            const auto before = look();
            const RunResult test = Run(program, {"--silent", "-t"});
            testfiles::WriteWholeFile(testRun, std::to_string(test.exitCode) + "\n" + test.err);
            RunResult real = Run(program, {"--silent"});
            WaitForHostProcesses();
            if (look() != before) real.err += "\n(changed)";
            return real;
        },
        &run);
    if (!ran) GTEST_SKIP() << "no private mount namespace here";
    const std::string tested = testfiles::ReadWholeFile(testRun);
    const size_t feed = tested.find('\n');
    ASSERT_NE(feed, std::string::npos);
    // The silent setup's progress lines and the times of the log's lines aside, both say the
    // same.
    const auto said = [](const std::string& err) {
        std::string text;
        for (std::string line : Lines(err)) {
            if (line.rfind("[", 0) == 0) continue;
            if (line.size() > 10 && line[2] == ':' && line[5] == ':' &&
                line.compare(8, 2, ": ") == 0)
                line.erase(0, 10);
            text += line + "\n";
        }
        return text;
    };
    EXPECT_EQ(run.exitCode, kExitRefused) << run.err;
    EXPECT_EQ(tested.substr(0, feed), std::to_string(kExitRefused)) << tested;
    EXPECT_EQ(said(tested.substr(feed + 1)), said(run.err));
    EXPECT_NE(run.err.find(placed(c.refusal)), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(placed(c.reason)), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("(changed)"), std::string::npos) << run.err;
    EXPECT_TRUE(KeyExists(RegKey::HKCU, kUninstallKey + kProduct));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, BlockedUndoStart,
    ::testing::Values(
        BlockedUndoStartCase{"UninstallReadOnlyTemp", true, false, Block::ReadOnly, false,
                             "The uninstall lock '{temp}/Uninstall.lock' could not be taken.",
                             "Uninstall.lock' could not be taken: Read-only file system."},
        BlockedUndoStartCase{"UpdateReadOnlyTemp", false, false, Block::ReadOnly, false,
                             "The uninstall lock '{temp}/Uninstall.lock' could not be taken.",
                             "Uninstall.lock' could not be taken: Read-only file system."},
        BlockedUndoStartCase{"UninstallFullTemp", true, false, Block::Room, false,
                             "Could not copy '{installed}/Uninstall.exe' to "
                             "'{temp}/UninstallTemp-s.exe'.",
                             "'{temp}/UninstallTemp-s.exe' (error 28: No space left on device)"},
        BlockedUndoStartCase{"UninstallTempOutOfInodes", true, false, Block::Inodes, false,
                             "Could not copy '{installed}/Uninstall.exe' to "
                             "'{temp}/UninstallTemp-s.exe'.",
                             "'{temp}/UninstallTemp-s.exe' (error 28: No space left on device)"},
        BlockedUndoStartCase{"UpdateFullTemp", false, false, Block::Room, false,
                             "Setup could not uninstall the previous version of Corvanel "
                             "Tessaline Amber 8 and has stopped; nothing was changed.",
                             "'{temp}/UninstallUpdate.exe' (error 28: No space left on device)"},
        BlockedUndoStartCase{"UpdateInstallationOutOfInodes", false, true, Block::Inodes, true,
                             "Setup could not uninstall the previous version of Corvanel "
                             "Tessaline Amber 8 and has stopped; nothing was changed.",
                             "'{installed}/Uninstall.log' (error 28: No space left on device)"}),
    [](const ::testing::TestParamInfo<BlockedUndoStartCase>& info) { return info.param.label; });

// Places outside the installation folder that can't be written: the hives (a full disk, a
// read-only file system), the desktop and the Start menu (the shortcuts). The failed writes are
// reported, the run doesn't say it finished, and what it did is undone, so nothing is left that
// no uninstall would find.
// The host's places that the tests block.
class HostPlaces : public SetupE2E {
public:
    using SetupE2E::Desktop;
    using SetupE2E::InstallDir;
    using SetupE2E::Programs;
    std::string Root() const { return root; }

    // Nothing of the product stands: its folder, uninstall entry, setting and shortcuts.
    void ExpectNothingLeft() const {
        EXPECT_FALSE(testfiles::PathExists(InstallDir()));
        ExpectNoTraceOutsideTheFolder();
    }
};

std::string Hives(const HostPlaces& test) { return test.Root() + "/Registry"; }
std::string DesktopOf(const HostPlaces& test) { return test.Desktop(); }
std::string StartMenuOf(const HostPlaces& test) { return test.Programs(); }

struct BlockedPlaceCase {
    const char* label;
    std::string (*place)(const HostPlaces& test);
    Block block;
    const char* message;  // the failed write's own report
};

class BlockedPlace : public HostPlaces, public ::testing::WithParamInterface<BlockedPlaceCase> {};

TEST_P(BlockedPlace, UndoesTheInstallation) {
    const BlockedPlaceCase& c = GetParam();
    // The hives and folders as a first run leaves them.
    ASSERT_EQ(Run(kSetupProgram, {"--silent", "--installdir="}).exitCode, kExitRefused);
    fs::create_directories(Desktop());
    fs::create_directories(Programs());
    RunResult run;
    if (!InstallWithBlockedFolder(c.place(*this), c.block, &run,
                                  [this] { return SilentInstall(); }))
        GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(run.exitCode, kExitUndone);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("everything it did has been undone"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Finished installation"), std::string::npos) << run.err;
    ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(
    Places, BlockedPlace,
    ::testing::Values(
        BlockedPlaceCase{"HivesOnAFullDisk", Hives, Block::Room,
                         "Can't set value of 'HKCU\\Software\\Corvanel\\Tessaline Amber "
                         "8\\InstallationDir'"},
        BlockedPlaceCase{"HivesReadOnly", Hives, Block::ReadOnly,
                         "Can't set value of 'HKCU\\Software\\Corvanel\\Tessaline Amber "
                         "8\\InstallationDir'"},
        BlockedPlaceCase{"DesktopReadOnly", DesktopOf, Block::ReadOnly, "shortcut"},
        BlockedPlaceCase{"StartMenuOnAFullDisk", StartMenuOf, Block::Inodes, "shortcut"}),
    [](const ::testing::TestParamInfo<BlockedPlaceCase>& info) { return info.param.label; });

// An uninstall that the system keeps from undoing everything (a read-only folder of the
// product, read-only or full hives, a read-only desktop or Start menu): it says which items it
// could not remove and why, leaves the record of what is left with the uninstaller, its setting
// and the uninstall entry, and, run again once the cause is gone, removes the rest.
struct BlockedUndoCase {
    const char* label;
    std::string (*place)(const HostPlaces& test);
    Block block;
    const char* message;    // the failed undo's own report
    const char* leftEntry;  // a record line that lists what is left
};

class BlockedUndo : public HostPlaces, public ::testing::WithParamInterface<BlockedUndoCase> {};

TEST_P(BlockedUndo, LeavesTheRestUninstallable) {
    const BlockedUndoCase& c = GetParam();
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    const std::string place = c.place(*this);
    RunResult run;
    const bool ran = InstallWithBlockedFolder(place, c.block, &run, [this] {
        RunResult uninstall = Run(InstallDir() + "/Uninstall.exe", {"--silent"});
        WaitForHostProcesses();
        return uninstall;
    });
    // The copy the blocked mount was filled from is no part of anything.
    fs::remove_all(place + ".saved");
    fs::remove(place + ".err");
    if (!ran) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(run.exitCode, kExitIncomplete);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Corvanel Tessaline Amber 8 could not be removed completely. What is "
                           "left is listed in '" +
                           InstallDir() + "/Uninstall.log'"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("error 0"), std::string::npos) << run.err;

    // What is left can be uninstalled: the record lists it, the uninstaller, its setting and
    // the entry stay.
    const std::string record = testfiles::ReadWholeFile(InstallDir() + "/Uninstall.log");
    EXPECT_NE(record.find(c.leftEntry), std::string::npos) << record;
    EXPECT_NE(record.find("StepType=LocalFileCopy"), std::string::npos) << record;
    // Undone, so not listed.
    EXPECT_EQ(record.find("strTarget=" + InstallDir() + "/Read me.txt"), std::string::npos)
        << record;
    EXPECT_TRUE(testfiles::PathExists(InstallDir() + "/Uninstall.exe"));
    EXPECT_TRUE(KeyExists(RegKey::HKCU, kUninstallKey + kProduct));
    EXPECT_TRUE(RegText(RegKey::HKCU, "Software\\Corvanel\\" + kProduct, "InstallationDir", nullptr,
                        RegKey::WOW64ViewMode_Default));

    const RunResult again = Run(InstallDir() + "/Uninstall.exe", {"--silent"});
    ASSERT_TRUE(WaitForHostProcesses());
    EXPECT_EQ(again.err, "");
    ExpectNothingLeft();
}

// (A read-only place is refused before the walk: RefusedUndo below.)
INSTANTIATE_TEST_SUITE_P(
    Places, BlockedUndo,
    ::testing::Values(BlockedUndoCase{"HivesOnAFullDisk", Hives, Block::Room,
                                      "(error 1016: An I/O operation initiated by the registry "
                                      "failed unrecoverably. No space left on device)",
                                      "Key=/InstallationDir"}),
    [](const ::testing::TestParamInfo<BlockedUndoCase>& info) { return info.param.label; });

// An uninstall, or the undo before an update, whose undo would change a read-only place outside
// the installation folder (the desktop, the Start menu, the program group's menu files, the hive
// that holds the uninstall entry) is refused before its first change: it names the place, says
// that nothing was changed, and nothing was; once the place is writable again the uninstall
// removes everything.
std::string HiveFileOf(const HostPlaces& test) { return Hives(test) + "/HKCU.reg"; }
std::string MenuFilesOf(const HostPlaces& test) {
    return test.Root() + "/Users/ann/.config/menus/applications-merged";
}

struct RefusedUndoCase {
    const char* label;
    std::string (*blocked)(const HostPlaces& test);
    std::string (*named)(const HostPlaces& test);  // the place the refusal names
    bool uninstall;                                // else an update
};

class RefusedUndo : public HostPlaces, public ::testing::WithParamInterface<RefusedUndoCase> {};

TEST_P(RefusedUndo, NamesThePlaceAndChangesNothing) {
    const RefusedUndoCase& c = GetParam();
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    const std::string blocked = c.blocked(*this);
    ASSERT_TRUE(testfiles::IsFolder(blocked)) << blocked;
    const auto before = SnapshotTree(root);
    RunResult run;
    const bool ran = InstallWithBlockedFolder(blocked, Block::ReadOnly, &run, [&] {
        if (!c.uninstall) return SilentInstall();
        RunResult uninstall = Run(InstallDir() + "/Uninstall.exe", {"--silent"});
        WaitForHostProcesses();
        return uninstall;
    });
    fs::remove(blocked + ".err");
    if (!ran) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(run.exitCode, kExitRefused);
    EXPECT_NE(run.err.find("You don't have the rights to change the installation in '" +
                           InstallDir() + "': '" + c.named(*this) +
                           "' can't be removed or rewritten (Read-only file system); nothing was "
                           "changed."),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("[2/"), std::string::npos) << run.err;
    EXPECT_EQ(SnapshotTree(root), before);

    ASSERT_EQ(Run(InstallDir() + "/Uninstall.exe", {"--silent"}).exitCode, kExitDone);
    ASSERT_TRUE(WaitForHostProcesses());
    ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(
    Places, RefusedUndo,
    ::testing::Values(RefusedUndoCase{"UpdateDesktopReadOnly", DesktopOf, DesktopOf, false},
                      RefusedUndoCase{"UpdateStartMenuReadOnly", StartMenuOf, StartMenuOf, false},
                      RefusedUndoCase{"UpdateMenuFilesReadOnly", MenuFilesOf, MenuFilesOf, false},
                      RefusedUndoCase{"UpdateHivesReadOnly", Hives, HiveFileOf, false},
                      RefusedUndoCase{"UninstallDesktopReadOnly", DesktopOf, DesktopOf, true},
                      RefusedUndoCase{"UninstallStartMenuReadOnly", StartMenuOf, StartMenuOf, true},
                      RefusedUndoCase{"UninstallHivesReadOnly", Hives, HiveFileOf, true}),
    [](const ::testing::TestParamInfo<RefusedUndoCase>& info) { return info.param.label; });

// A place the undo would change that no one may change, root included, until its owner lifts a
// mark: an immutable file, or an append-only folder (whose entries stay). Refused as a read-only
// place is, before the first change, naming it.
struct FixedPlaceCase {
    const char* label;
    const char* relative;  // the marked place in the installation folder
    int flag;
    bool uninstall;  // else an update
};

class FixedPlace : public HostPlaces, public ::testing::WithParamInterface<FixedPlaceCase> {};

TEST_P(FixedPlace, IsNamedAndNothingIsChanged) {
    const FixedPlaceCase& c = GetParam();
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    const std::string marked = InstallDir() + c.relative;
    testfiles::Marks marks;
    if (!marks.Set(marked, c.flag)) GTEST_SKIP() << "no such marks here";
    const auto before = SnapshotTree(root);
    RunResult run;
    if (c.uninstall) {
        run = Run(InstallDir() + "/Uninstall.exe", {"--silent"});
        ASSERT_TRUE(WaitForHostProcesses());
    } else {
        run = SilentInstall();
    }
    EXPECT_EQ(run.exitCode, kExitRefused);
    EXPECT_NE(run.err.find("You don't have the rights to change the installation in '" +
                           InstallDir() + "': '" + marked +
                           "' can't be removed or rewritten (Permission denied); nothing was "
                           "changed."),
              std::string::npos)
        << run.err;
    EXPECT_EQ(SnapshotTree(root), before);

    marks.LiftAll();
    ASSERT_EQ(Run(InstallDir() + "/Uninstall.exe", {"--silent"}).exitCode, kExitDone);
    ASSERT_TRUE(WaitForHostProcesses());
    ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(
    Flags, FixedPlace,
    ::testing::Values(FixedPlaceCase{"UninstallImmutableFile", "/Read me.txt", FS_IMMUTABLE_FL, true},
                      FixedPlaceCase{"UpdateImmutableFile", "/Read me.txt", FS_IMMUTABLE_FL, false},
                      FixedPlaceCase{"UninstallAppendOnlyFolder", "", FS_APPEND_FL, true}),
    [](const ::testing::TestParamInfo<FixedPlaceCase>& info) { return info.param.label; });

// A product's file that another program holds open while the uninstall runs: no check before
// the walk can foresee it (a read-only folder of the product is refused before anything, see
// scope_test.cpp). The uninstall says which file it could not remove and why, leaves the
// record of what is left with the uninstaller, its setting and the uninstall entry, and, run
// again once the file is free, removes the rest.
TEST_F(HostPlaces, UninstallWithAProductFileInUseLeavesTheRestUninstallable) {
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    const std::string file = InstallDir() + "/Help/index.html";
    LockHolder user(file);
    ASSERT_TRUE(user.Holding());
    const RunResult run = Run(InstallDir() + "/Uninstall.exe", {"--silent"});
    ASSERT_TRUE(WaitForHostProcesses());
    // The reason stands beside the file's line in the box.
    EXPECT_NE(run.err.find("Error: Could not delete " + file + " (Device or resource busy)"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Corvanel Tessaline Amber 8 could not be removed completely. What is "
                           "left is listed in '" +
                           InstallDir() + "/Uninstall.log'"),
              std::string::npos)
        << run.err;
    const std::string record = testfiles::ReadWholeFile(InstallDir() + "/Uninstall.log");
    EXPECT_NE(record.find("/Help/index.html"), std::string::npos) << record;
    EXPECT_NE(record.find("StepType=LocalFileCopy"), std::string::npos) << record;
    EXPECT_EQ(record.find("strTarget=" + InstallDir() + "/Read me.txt"), std::string::npos)
        << record;
    ExpectUninstallableOnceLetGo(user);
    ExpectNothingLeft();
}

// The same walk where a registry cleaner had taken the uninstall entry before: no entry stays,
// so none is promised; the walk says only where what is left is listed.
TEST_F(HostPlaces, UninstallWithoutItsEntryPromisesNoEntry) {
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    ASSERT_TRUE(
        RegKey(RegKey::HKCU, wxString::FromUTF8(kUninstallKey + kProduct), RegKey::WOW64ViewMode_64)
            .DeleteSelf());
    LockHolder user(InstallDir() + "/Help/index.html");
    ASSERT_TRUE(user.Holding());
    const RunResult run = Run(InstallDir() + "/Uninstall.exe", {"--silent"});
    ASSERT_TRUE(WaitForHostProcesses());
    EXPECT_EQ(run.exitCode, kExitIncomplete);
    EXPECT_NE(run.err.find("Corvanel Tessaline Amber 8 could not be removed completely. What is "
                           "left is listed in '" +
                           InstallDir() + "/Uninstall.log'."),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("the uninstall entry stay"), std::string::npos) << run.err;
}

// An update whose undo of the previous version stopped after changing something says so, and
// installs nothing.
void ExpectUpdateStoppedAfterChanging(const RunResult& run) {
    EXPECT_EQ(run.exitCode, kExitIncomplete);
    EXPECT_NE(run.err.find("Setup could not completely uninstall the previous version of "
                           "Corvanel Tessaline Amber 8 and has stopped; what is left of it can "
                           "still be uninstalled."),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("[3/4]"), std::string::npos) << run.err;
}

// An update whose undo of the previous version fails half-way (a product's file that another
// program holds) stops there: nothing new is installed, the old version's undo says what it
// could not remove and why, and what is left of it stays uninstallable.
TEST_F(SetupE2E, UpdateWhoseUndoFailsHalfWayLeavesTheRestUninstallable) {
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    const std::string help = InstallDir() + "/Help";
    LockHolder user(help + "/index.html");
    ASSERT_TRUE(user.Holding());
    const RunResult run = SilentInstall();
    // The reason stands beside the file's line in the box.
    EXPECT_NE(
        run.err.find("Error: Could not delete " + help + "/index.html (Device or resource busy)"),
        std::string::npos)
        << run.err;
    ExpectUpdateStoppedAfterChanging(run);
    EXPECT_FALSE(testfiles::PathExists(InstallDir() + "/Read me.txt"));  // undone, not installed
    EXPECT_TRUE(testfiles::PathExists(help + "/index.html"));
    ExpectUninstallableOnceLetGo(user);
}

// An update whose previous version lies in a folder where no record can be written (a read-only
// installation folder) removes nothing of it: undoing it would remove the shortcuts and menu
// entries and then leave a record that no longer says so. It stops saying why, and nothing was
// changed indeed.
TEST_F(SetupE2E, UpdateOfAReadOnlyInstallationChangesNothing) {
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    const auto folder = SnapshotTree(InstallDir());
    const auto desktop = SnapshotTree(Desktop());
    const auto programs = SnapshotTree(Programs());
    ASSERT_TRUE(testfiles::PathExists(Desktop() + "/" + kProduct + ".desktop"));
    RunResult run;
    if (!InstallWithBlockedFolder(InstallDir(), Block::ReadOnly, &run,
                                  [this] { return SilentInstall(); }))
        GTEST_SKIP() << "no private mount namespace here";
    fs::remove(InstallDir() + ".err");
    EXPECT_EQ(run.exitCode, kExitRefused);
    // The rights check before the update's undo refuses it, with the reason.
    EXPECT_NE(run.err.find("You don't have the rights to change the installation in '" +
                           InstallDir() + "'"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("(Read-only file system)"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("[3/4]"), std::string::npos) << run.err;
    EXPECT_EQ(SnapshotTree(InstallDir()), folder);
    EXPECT_EQ(SnapshotTree(Desktop()), desktop);
    EXPECT_EQ(SnapshotTree(Programs()), programs);
    EXPECT_TRUE(KeyExists(RegKey::HKCU, kUninstallKey + kProduct));

    ASSERT_EQ(Run(InstallDir() + "/Uninstall.exe", {"--silent"}).exitCode, kExitDone);
    ASSERT_TRUE(WaitForHostProcesses());
    EXPECT_FALSE(testfiles::PathExists(InstallDir()));
    ExpectNoTraceOutsideTheFolder();
}

// "Nothing was changed" is said after looking, whatever the previous version's uninstaller does
// with its record: one that removes a shortcut and leaves its record as it was has changed
// something, and the rest of that version stays uninstallable.
TEST_F(SetupE2E, UpdateSaysWhatAnUndoThatStoppedChanged) {
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    const std::string shortcut = Desktop() + "/" + kProduct + ".desktop";
    ASSERT_TRUE(testfiles::PathExists(shortcut));
    const std::string uninstaller = InstallDir() + "/Uninstall.exe";
    testfiles::WriteWholeFile(uninstaller, "#!/bin/sh\nrm -f '" + shortcut + "'\n");
    fs::permissions(uninstaller, fs::perms::owner_all);
    const RunResult run = SilentInstall();
    EXPECT_FALSE(testfiles::PathExists(shortcut));
    EXPECT_EQ(run.err.find("nothing was changed"), std::string::npos) << run.err;
    ExpectUpdateStoppedAfterChanging(run);
}

// What the previous version's uninstaller did to its record counts too, byte for byte: one that
// removed nothing the record names but wrote the record anew (it undid what no place names, and
// listed the rest) changed the installation; one that left everything as it was changed nothing.
TEST_F(SetupE2E, UpdateTellsAnUndoThatOnlyRewroteTheRecord) {
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    const std::string record = InstallDir() + "/Uninstall.log";
    const std::string uninstaller = InstallDir() + "/Uninstall.exe";
    struct Undo {
        const char* label;
        std::string script;
        bool changed;
    };
    const Undo undos[] = {
        {"changes nothing", "#!/bin/sh\nexit 0\n", false},
        {"rewrites the record",
         "#!/bin/sh\nprintf '\\n[Left]\\nBy=the undo\\n' >> '" + record + "'\n", true},
    };
    for (const Undo& undo : undos) {
        SCOPED_TRACE(undo.label);
        testfiles::WriteWholeFile(uninstaller, undo.script);
        fs::permissions(uninstaller, fs::perms::owner_all);
        const std::string bytes = testfiles::ReadWholeFile(record);
        const RunResult run = SilentInstall();
        EXPECT_EQ(testfiles::ReadWholeFile(record) != bytes, undo.changed);
        if (undo.changed) {
            ExpectUpdateStoppedAfterChanging(run);
        } else {
            EXPECT_NE(run.err.find("Setup could not uninstall the previous version of Corvanel "
                                   "Tessaline Amber 8 and has stopped; nothing was changed."),
                      std::string::npos)
                << run.err;
        }
        EXPECT_EQ(run.err.find("[3/4]"), std::string::npos) << run.err;
    }
}

// Only the places a record names by an absolute path are looked at to tell what a stopped undo
// changed: a relative one names nothing, and a file of that name in the folder the setup runs
// in is none of the previous version's.
TEST_F(SetupE2E, UpdateLooksOnlyAtAbsolutePlacesOfTheRecord) {
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    const std::string decoy = scratch + "/decoy.txt";
    testfiles::WriteWholeFile(decoy, "mine");
    const std::string log = InstallDir() + "/Uninstall.log";
    std::string record = testfiles::ReadWholeFile(log);
    const std::string target = "strTarget=" + InstallDir() + "/Read me.txt";
    ASSERT_NE(record.find(target), std::string::npos) << record;
    record.replace(record.find(target), target.size(), "strTarget=decoy.txt");
    testfiles::WriteWholeFile(log, record);
    const std::string uninstaller = InstallDir() + "/Uninstall.exe";
    testfiles::WriteWholeFile(uninstaller, "#!/bin/sh\nrm -f '" + decoy + "'\n");
    fs::permissions(uninstaller, fs::perms::owner_all);
    const RunResult run = SilentInstall();
    EXPECT_FALSE(testfiles::PathExists(decoy));
    EXPECT_NE(run.err.find("and has stopped; nothing was changed."), std::string::npos) << run.err;
}

}  // namespace
// A folder that stood before the run (a mount point, a folder the user made) is not the run's:
// the undo of a run that failed leaves it, and neither the undo nor the uninstall tries to remove
// a mount point or counts it as something left.
TEST_F(SetupE2E, MountPointAsInstallationFolderIsLeftToItsOwner) {
    const std::string folder = scratch + "/Mounted";
    fs::create_directories(folder);
    const auto inside = [&](const std::string& size, const std::function<std::string()>& work) {
        RunResult run;
        if (!RunWithPrivateMounts(
                scratch + "/.err", [&] { return MountPrivateTmpfs(folder, "size=" + size); },
                [&] {
                    RunResult seen;
                    seen.err = work();
                    // What is left in the mounted folder, seen from inside the namespace.
                    for (const auto& [name, bytes] : SnapshotTree(folder))
                        seen.err += name + " is left\n";
                    return seen;
                },
                &run))
            return std::string("no private mounts");
        return run.err;
    };
    // Into a folder the user made on it: the undo of the failed run (the drive is full) leaves
    // that folder too.
    const std::string undone = inside("64k", [&] {
        fs::create_directories(folder + "/Mine");
        return SilentInstall({"--installdir", folder + "/Mine"}).err;
    });
    if (undone == "no private mounts") GTEST_SKIP() << "no private mount namespace here";
    EXPECT_NE(undone.find("could not be completed, so everything it did has been undone."),
              std::string::npos)
        << undone;
    EXPECT_EQ(undone.find("Couldn't remove folder"), std::string::npos) << undone;
    EXPECT_NE(undone.find("Performing installation steps...\n"), std::string::npos) << undone;
    EXPECT_EQ(undone.substr(undone.rfind('\n', undone.size() - 2) + 1), "Mine/ is left\n");

    // Room for the product and its uninstaller, which a build with the sanitizers makes larger.
    const std::string room =
        std::to_string(fs::file_size(kSetupProgram) / (1024 * 1024) + 32) + "m";
    const std::string uninstalled = inside(room, [&] {
        const RunResult install = SilentInstall({"--installdir", folder});
        if (LastLine(install.err) != "[3/3] Finished installation") return install.err;
        const RunResult uninstall = Run(folder + "/Uninstall.exe", {"--silent"});
        if (!WaitForHostProcesses()) return std::string("the uninstall did not end\n");
        return uninstall.err;
    });
    EXPECT_EQ(uninstalled, "");
    EXPECT_FALSE(KeyExists(RegKey::HKCU, kUninstallKey + kProduct));

    // A bind mount on the same device, which only the system's "busy" tells for one.
    const std::string bound = scratch + "/Bound";
    fs::create_directories(bound);
    RunResult run;
    ASSERT_TRUE(RunWithPrivateMounts(
        scratch + "/.err",
        [&] {
            return EnterPrivateMounts() &&
                   mount(bound.c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) == 0;
        },
        [&] {
            RunResult seen = SilentInstall({"--installdir", bound});
            if (LastLine(seen.err) != "[3/3] Finished installation") return seen;
            seen = Run(bound + "/Uninstall.exe", {"--silent"});
            if (!WaitForHostProcesses()) seen.err += "the uninstall did not end\n";
            for (const auto& [name, bytes] : SnapshotTree(bound)) seen.err += name + " is left\n";
            return seen;
        },
        &run));
    EXPECT_EQ(run.err, "");
}

}  // namespace e2e
