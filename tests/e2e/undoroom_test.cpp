// Places where the check before an undo and the undo itself may disagree: a temporary folder on
// a file system that counts no room at all (tmpfs with size=0 is unlimited), a leftover that a
// live process still holds, a mount point in the installation. Each case either refuses before the first change (and the test run says so too)
// or goes through; the cases marked `done` are ones the undo carries out completely.
#include <sys/file.h>
#include <sys/mount.h>

#include "e2e_fixture.h"

namespace e2e {
namespace {

class UndoRoom : public SetupE2E {
public:
    using SetupE2E::InstallDir;
    using SetupE2E::TempDir;
    std::string Root() const { return root; }
    testfiles::Marks marks;
};

struct RoomCase {
    const char* label;
    bool uninstall;  // else an update
    bool done;       // the undo can go through completely: no refusal is right
    // Changes the installed host before the runs; false where it can't (skipped).
    bool (*change)(UndoRoom& test);
    // Prepares the mounts of the child that runs both runs (none: the runs need none).
    bool (*mounts)(UndoRoom& test);
};

class Room : public UndoRoom, public ::testing::WithParamInterface<RoomCase> {};

TEST_P(Room, RefusesOnlyWhatWouldFail) {
    const RoomCase& c = GetParam();
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    if (!c.change(*this)) GTEST_SKIP() << "this system can't make the change";
    const auto run = [&](std::vector<std::string> args) {
        if (!c.uninstall) return SilentInstall(args);
        args.insert(args.begin(), "--silent");
        RunResult uninstall = Run(InstallDir() + "/Uninstall.exe", args);
        WaitForHostProcesses();
        return uninstall;
    };
    RunResult test, real;
    if (!c.mounts) {
        test = run({"-t"});
        real = run({});
    } else {
        const std::string testErr = scratch + "/.test";
        bool ok = RunWithPrivateMounts(
            scratch + "/.err", [&] { return c.mounts(*this); },
            [&] {
                const RunResult t = run({"-t"});
                testfiles::WriteWholeFile(testErr, std::to_string(t.exitCode) + "\n" + t.err);
                return run({});
            },
            &real);
        if (!ok) return;
        const std::string t = testfiles::ReadWholeFile(testErr);
        test.exitCode = std::stoi(t.substr(0, t.find('\n')));
        test.err = t.substr(t.find('\n') + 1);
    }
    marks.LiftAll();
    EXPECT_NE(real.exitCode, kExitIncomplete) << real.err;
    EXPECT_EQ(test.exitCode == kExitRefused, real.exitCode == kExitRefused)
        << "test run:\n" << test.err << "run:\n" << real.err;
    if (c.done) {
        EXPECT_EQ(test.exitCode, kExitDone) << test.err;
        EXPECT_EQ(real.exitCode, kExitDone) << real.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Places, Room,
    ::testing::Values(
        // size=0 on a tmpfs is no limit: statvfs reports 0 blocks free of 0, yet every copy fits.
        RoomCase{"UninstallTempOnUnlimitedTmpfs", true, true, [](UndoRoom&) { return true; },
                 [](UndoRoom& t) {
                     fs::create_directories(t.TempDir());
                     return MountPrivateTmpfs(t.TempDir(), "size=0,nr_inodes=0");
                 }},
        RoomCase{"UpdateTempOnUnlimitedTmpfs", false, true, [](UndoRoom&) { return true; },
                 [](UndoRoom& t) {
                     fs::create_directories(t.TempDir());
                     return MountPrivateTmpfs(t.TempDir(), "size=0,nr_inodes=0");
                 }},
        // A leftover of the record's temporary form held by a live process stays through the
        // sweep, so the folder stays and its append-only parent is never asked to drop it.
        RoomCase{"UninstallHeldLeftoverUnderAnAppendOnlyParent", true, true,
                 [](UndoRoom& t) {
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
                 [](UndoRoom&) { return true; },
                 [](UndoRoom& t) {
                     return MountPrivateTmpfs(t.InstallDir() + "/Help/pl", "size=1M");
                 }}),
    [](const ::testing::TestParamInfo<RoomCase>& info) { return info.param.label; });

}  // namespace
}  // namespace e2e
