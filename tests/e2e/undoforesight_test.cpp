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
    std::string Root() const { return root; }
    std::string Hive() const { return root + "/Registry/HKCU.reg"; }
    testfiles::Marks marks;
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
    const auto run = [&](std::vector<std::string> args) {
        if (!c.uninstall) return SilentInstall(args);
        args.insert(args.begin(), "--silent");
        RunResult uninstall = Run(InstallDir() + "/Uninstall.exe", args);
        WaitForHostProcesses();
        return uninstall;
    };
    const RunResult test = run({"-t"});
    const RunResult real = run({});
    EXPECT_NE(real.exitCode, kExitIncomplete) << real.err;
    // A run that says the uninstaller stays leaves it.
    if (real.err.find("the uninstaller and the uninstall entry stay") != std::string::npos) {
        EXPECT_TRUE(testfiles::PathExists(InstallDir() + "/Uninstall.exe")) << real.err;
    }
    if (real.exitCode == kExitRefused) {
        EXPECT_NE(real.err.find("nothing was changed"), std::string::npos) << real.err;
        EXPECT_EQ(SnapshotTree(root), before);
    }
    // The test run meets the refusal the run meets.
    EXPECT_EQ(test.exitCode == kExitRefused, real.exitCode == kExitRefused) << "test run:\n"
                                                                            << test.err << "run:\n"
                                                                            << real.err;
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

}  // namespace
}  // namespace e2e
