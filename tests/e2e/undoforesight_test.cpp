// What the check before an undo must foresee: places its walk would fail on after it had removed
// the rest. Each case changes the installed host the way a user (or a killed run) can, then runs
// the test run and the real run of an uninstall or an update. Either the undo is refused before
// its first change, as the test run said, or it goes through; it never stops half-way.
#include "e2e_fixture.h"

namespace e2e {
namespace {

class UndoForesight : public SetupE2E {
public:
    using SetupE2E::Desktop;
    using SetupE2E::InstallDir;
    using SetupE2E::TempDir;
    std::string Root() const { return root; }
    std::string Hive() const { return root + "/Registry/HKCU.reg"; }
    testfiles::Marks marks;

protected:
    // The installed uninstaller, or the setup for an update, with `args`.
    RunResult RunUndo(bool uninstall, std::vector<std::string> args) {
        if (!uninstall) return SilentInstall(args);
        args.insert(args.begin(), "--silent");
        RunResult run = Run(InstallDir() + "/Uninstall.exe", args);
        WaitForHostProcesses();
        return run;
    }

    // The run never stops half-way, and the test run meets the refusal the run meets.
    static void ExpectNoHalfWay(const RunResult& test, const RunResult& real) {
        EXPECT_NE(real.exitCode, kExitIncomplete) << real.err;
        EXPECT_EQ(test.exitCode == kExitRefused, real.exitCode == kExitRefused)
            << "test run:\n"
            << test.err << "run:\n"
            << real.err;
    }
};

// The uninstall entry's lines taken out of the user's hive (as a registry cleaner does): the
// installation's own setting stays.
bool DropUninstallEntry(const std::string& hive) {
    std::string kept;
    bool skip = false;
    for (const std::string& each : Lines(testfiles::ReadWholeFile(hive))) {
        if (!each.empty() && each[0] == '[')
            skip = each.find("CurrentVersion\\Uninstall\\" + kProduct) != std::string::npos;
        if (!skip) kept += each + "\n";
    }
    return testfiles::WriteWholeFile(hive, kept);
}

struct ForesightCase {
    const char* label;
    bool uninstall;  // else an update
    // Changes the installed host; false where this system can't (the case is skipped).
    bool (*change)(UndoForesight& test);
};

class Foresight : public UndoForesight, public ::testing::WithParamInterface<ForesightCase> {};

TEST_P(Foresight, RefusesBeforeTheFirstChangeOrGoesThrough) {
    const ForesightCase& c = GetParam();
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    if (!c.change(*this)) GTEST_SKIP() << "this system can't make the change";
    const auto before = SnapshotTree(root);
    const RunResult test = RunUndo(c.uninstall, {"-t"});
    const RunResult real = RunUndo(c.uninstall, {});
    ExpectNoHalfWay(test, real);
    // A run that says the uninstaller stays leaves it.
    if (real.err.find("the uninstaller and the uninstall entry stay") != std::string::npos) {
        EXPECT_TRUE(testfiles::PathExists(InstallDir() + "/Uninstall.exe")) << real.err;
    }
    if (real.exitCode == kExitRefused) {
        EXPECT_NE(real.err.find("nothing was changed"), std::string::npos) << real.err;
        EXPECT_EQ(SnapshotTree(root), before);
    }
    marks.LiftAll();
}

INSTANTIATE_TEST_SUITE_P(
    Places, Foresight,
    ::testing::Values(
        // A product file the user replaced by a folder of hers: the check lets the folder stay,
        // the walk fails on it.
        ForesightCase{"UninstallFileReplacedByFolder", true,
                      [](UndoForesight& t) {
                          const std::string file = t.InstallDir() + "/order.txt";
                          return fs::remove(file) && fs::create_directory(file);
                      }},
        ForesightCase{"UpdateFileReplacedByFolder", false,
                      [](UndoForesight& t) {
                          const std::string file = t.InstallDir() + "/order.txt";
                          return fs::remove(file) && fs::create_directory(file);
                      }},
        ForesightCase{"UninstallShortcutReplacedByFolder", true,
                      [](UndoForesight& t) {
                          const std::string link = t.Desktop() + "/" + kProduct + ".desktop";
                          return fs::remove(link) && fs::create_directory(link);
                      }},
        // The hive that holds the entry can't be replaced, though its folder is writable.
        ForesightCase{"UninstallImmutableHive", true,
                      [](UndoForesight& t) { return t.marks.Set(t.Hive(), FS_IMMUTABLE_FL); }},
        ForesightCase{"UpdateImmutableHive", false,
                      [](UndoForesight& t) { return t.marks.Set(t.Hive(), FS_IMMUTABLE_FL); }},
        ForesightCase{
            "UninstallAppendOnlyHiveFolder", true,
            [](UndoForesight& t) { return t.marks.Set(t.Root() + "/Registry", FS_APPEND_FL); }},
        ForesightCase{"UninstallLinkAsHiveLock", true,
                      [](UndoForesight& t) {
                          const std::string lock = t.Hive() + ".lock";
                          fs::remove(lock);
                          return symlink((t.Root() + "/nowhere").c_str(), lock.c_str()) == 0;
                      }},
        ForesightCase{"UninstallDamagedHive", true,
                      [](UndoForesight& t) {
                          return testfiles::WriteWholeFile(
                              t.Hive(), testfiles::ReadWholeFile(t.Hive()) + "damage\n");
                      }},
        // No entry to look at, so the hive goes unchecked; the setting in it is still undone.
        ForesightCase{"UninstallSettingInAnImmutableHiveWithoutEntry", true,
                      [](UndoForesight& t) {
                          return DropUninstallEntry(t.Hive()) &&
                                 t.marks.Set(t.Hive(), FS_IMMUTABLE_FL);
                      }},
        ForesightCase{"UpdateSettingInAnImmutableHiveWithoutEntry", false,
                      [](UndoForesight& t) {
                          return DropUninstallEntry(t.Hive()) &&
                                 t.marks.Set(t.Hive(), FS_IMMUTABLE_FL);
                      }},
        // A file of the user's keeps the installation folder, which the walk then still tries
        // to remove from a parent that refuses it: the check asks nothing of that parent.
        ForesightCase{"UninstallUsersFileUnderAnAppendOnlyParent", true,
                      [](UndoForesight& t) {
                          return testfiles::WriteWholeFile(t.InstallDir() + "/notes.txt", "") &&
                                 t.marks.Set(t.Root() + "/Program Files", FS_APPEND_FL);
                      }},
        // A killed run's temporary record beside the record: the check takes the folder for one
        // that stays, the walk sweeps it and then removes the folder from its parent.
        ForesightCase{"UninstallLeftoverBesideTheRecord", true,
                      [](UndoForesight& t) {
                          const std::string leftover =
                              t.InstallDir() + "/.Uninstall.log.~winhost~Ab12Cd34Ef56";
                          return testfiles::WriteWholeFile(leftover, "") &&
                                 t.marks.Set(t.Root() + "/Program Files", FS_APPEND_FL);
                      }}),
    [](const ::testing::TestParamInfo<ForesightCase>& info) { return info.param.label; });

// A record entry that reaches through a link in the installation folder ("lnk/./x") names
// nothing the undo removes (it leaves what a link leads to), so a folder out there that
// refuses changes is no reason to refuse the uninstall.
TEST_F(UndoForesight, AnEntryThroughALinkRefusesNothing) {
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    const std::string outside = root + "/outside";
    ASSERT_TRUE(fs::create_directory(outside));
    ASSERT_TRUE(testfiles::WriteWholeFile(outside + "/x", "kept"));
    fs::create_directory_symlink(outside, InstallDir() + "/lnk");
    const std::string record = InstallDir() + "/Uninstall.log";
    ASSERT_TRUE(
        testfiles::WriteWholeFile(record, testfiles::ReadWholeFile(record) +
                                              "[Uninstall/Steps/100000]\nStepType=DataFileCopy\n" +
                                              "strTarget=" + InstallDir() + "/lnk/./x\n"));
    if (!marks.Set(outside, FS_IMMUTABLE_FL)) GTEST_SKIP() << "no such marks here";
    const RunResult run = Run(InstallDir() + "/Uninstall.exe", {"--silent"});
    ASSERT_TRUE(WaitForHostProcesses());
    EXPECT_EQ(run.exitCode, kExitDone) << run.err;
    marks.LiftAll();
    EXPECT_TRUE(testfiles::PathExists(outside + "/x"));
}

// Places where the check and the undo could disagree the other way: a temporary folder on a
// file system that counts no room at all (tmpfs with size=0 is unlimited), a leftover that a live
// process still holds, a mount point in the installation. The cases marked `done` are ones the
// undo carries out completely, which no refusal may stop.
struct RoomCase {
    const char* label;
    bool uninstall;  // else an update
    bool done;       // the undo can go through completely: no refusal is right
    // Changes the installed host before the runs; false where it can't (skipped).
    bool (*change)(UndoForesight& test);
    // Prepares the mounts of the child that runs both runs (none: the runs need none).
    bool (*mounts)(UndoForesight& test);
};

class Room : public UndoForesight, public ::testing::WithParamInterface<RoomCase> {};

TEST_P(Room, RefusesOnlyWhatWouldFail) {
    const RoomCase& c = GetParam();
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    if (!c.change(*this)) GTEST_SKIP() << "this system can't make the change";
    RunResult test, real;
    if (!c.mounts) {
        test = RunUndo(c.uninstall, {"-t"});
        real = RunUndo(c.uninstall, {});
    } else {
        const std::string testErr = scratch + "/.test";
        bool ok = RunWithPrivateMounts(
            scratch + "/.err", [&] { return c.mounts(*this); },
            [&] {
                const RunResult t = RunUndo(c.uninstall, {"-t"});
                testfiles::WriteWholeFile(testErr, std::to_string(t.exitCode) + "\n" + t.err);
                return RunUndo(c.uninstall, {});
            },
            &real);
        if (!ok) GTEST_SKIP() << "no private mount namespace here";
        const std::string t = testfiles::ReadWholeFile(testErr);
        test.exitCode = std::stoi(t.substr(0, t.find('\n')));
        test.err = t.substr(t.find('\n') + 1);
    }
    marks.LiftAll();
    ExpectNoHalfWay(test, real);
    if (c.done) {
        EXPECT_EQ(test.exitCode, kExitDone) << test.err;
        EXPECT_EQ(real.exitCode, kExitDone) << real.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Places, Room,
    ::testing::Values(
        // size=0 on a tmpfs is no limit: statvfs reports 0 blocks free of 0, yet every copy fits.
        RoomCase{"UninstallTempOnUnlimitedTmpfs", true, true, [](UndoForesight&) { return true; },
                 [](UndoForesight& t) {
                     fs::create_directories(t.TempDir());
                     return MountPrivateTmpfs(t.TempDir(), "size=0,nr_inodes=0");
                 }},
        RoomCase{"UpdateTempOnUnlimitedTmpfs", false, true, [](UndoForesight&) { return true; },
                 [](UndoForesight& t) {
                     fs::create_directories(t.TempDir());
                     return MountPrivateTmpfs(t.TempDir(), "size=0,nr_inodes=0");
                 }},
        // A leftover of the record's temporary form held by a live process stays through the
        // sweep, so the folder stays and its append-only parent is never asked to drop it.
        RoomCase{"UninstallHeldLeftoverUnderAnAppendOnlyParent", true, true,
                 [](UndoForesight& t) {
                     static std::unique_ptr<LockHolder> holder;
                     holder = std::make_unique<LockHolder>(t.InstallDir() +
                                                           "/.Uninstall.log.~winhost~Ab12Cd34Ef56");
                     return holder->Holding() &&
                            t.marks.Set(t.Root() + "/Program Files", FS_APPEND_FL);
                 },
                 nullptr},
        // An empty file system mounted on a folder the installation made: the folder can't be
        // removed (EBUSY), which the check can know from the device number.
        RoomCase{"UninstallMountPointBelowTheInstallation", true, false,
                 [](UndoForesight&) { return true; },
                 [](UndoForesight& t) {
                     return MountPrivateTmpfs(t.InstallDir() + "/Help/pl", "size=1M");
                 }}),
    [](const ::testing::TestParamInfo<RoomCase>& info) { return info.param.label; });

}  // namespace
}  // namespace e2e
