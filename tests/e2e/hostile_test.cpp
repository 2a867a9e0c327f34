// Hostile input never reaches a toolkit assertion (every run through the fixture fails its test
// when the program reports one), and one that is reached all the same is a line on standard
// error, never a box or a stop.
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "e2e_fixture.h"
#include "tests/common/testassert.h"

namespace e2e {
namespace {

// An assertion raised inside a silent run (planted by a library put before the program) is
// written to standard error by the program's own handler, and the run goes on to its end:
// wxWidgets' handler would print it without a display, and with one show its box, whose Stop
// ends the process with SIGTRAP and which holds the silent run until it is answered.
TEST_F(SetupE2E, AnAssertionReachedAllTheSameIsReportedAndTheRunGoesOn) {
    expectNoAssertion = false;
    testassert::PlantAssertion(env);
    const RunResult install = SilentInstall();
    EXPECT_EQ(install.exitCode, kExitDone);
    EXPECT_NE(install.err.find(testassert::kProgramReport), std::string::npos) << install.err;
    EXPECT_NE(install.err.find("planted by the test"), std::string::npos) << install.err;
    EXPECT_EQ(install.err.find(testassert::kToolkitReport), std::string::npos) << install.err;
    EXPECT_EQ(LastLine(install.err), "[3/3] Finished installation") << install.err;
    EXPECT_TRUE(testfiles::PathExists(InstallDir() + "/Uninstall.log"));
}

// Command lines no user should type, each run silently: whatever each of them does, none
// reaches a toolkit assertion or ends by a signal.
TEST_F(SetupE2E, HostileCommandLinesReachNoAssertion) {
    const std::string longName(5000, 'a'), cwd = scratch + "/cwd/inner";
    const std::vector<std::vector<std::string>> lines{
        {"--silent", "--installdir", ""},
        {"--silent", "--installdir", " "},
        {"--silent", "--installdir", "relative/folder"},
        {"--silent", "--installdir", "."},
        {"--silent", "--installdir", ".."},
        {"--silent", "--installdir", scratch + "/a//b/./c/../d/"},
        {"--silent", "--installdir", scratch + "/%s%n%x%%"},
        {"--silent", "--installdir", scratch + "/" + longName},
        {"--silent", "--installdir", scratch + "/no\xff\xfe utf-8"},
        {"--silent", "--installdir", "\\"},
        {"--silent", "--programgroup", ""},
        {"--silent", "--programgroup", "\\/\\/"},
        {"--silent", "--programgroup", "../.."},
        {"--silent", "--programgroup", "%s%n"},
        {"--silent", "--desktoplink", ""},
        {"--silent", "--desktoplink", "a/b\\c"},
        {"--silent", "--desktoplink", ".."},
        {"--silent", "--arch", ""},
        {"--silent", "--arch", "%s%n"},
        {"--silent", "--silent", "-s", "--allusers", "--allusers"},
        {"--silent", "--no-desktoplink", "--no-programgroup", "--hide", "--test"},
        {"--silent", "--", "--installdir"},
        {"--silent", "-"},
        {"--silent", "--%s"},
        {"--silent", "--="},
        {"--silent", "--allusers", "--\xff"},
        {"--silent", "--test", "--=x", "--installdir", scratch + "/t"},
        {"--silent", "--installdir=" + scratch + "/eq"},
        {"--help", "--installdir", "/"},
    };
    for (const std::vector<std::string>& args : lines) {
        std::string shown;
        for (const std::string& arg : args) shown += " [" + arg.substr(0, 40) + "]";
        SCOPED_TRACE(shown);
        // Relative folders ("..") stay in the scratch folder. An update of the installation an
        // earlier line made there removes that folder, and with it this one: each line starts
        // in a folder that stands, or the program would not even start.
        fs::create_directories(cwd);
        const RunResult run = Run(kSetupProgram, args, cwd);
        EXPECT_GE(run.exitCode, 0) << "signal " << run.signal << "\n" << run.err;
        EXPECT_NE(run.exitCode, 126) << "not started";
        EXPECT_NE(run.exitCode, 127) << "not started";
        ASSERT_TRUE(WaitForHostProcesses());
    }
}

// Program names no installation makes (the name decides the program's role), run silently.
TEST_F(SetupE2E, HostileProgramNamesReachNoAssertion) {
    for (const char* name :
         {"Uninstall.exe", "UninstallTemp.exe", "UninstallUpdate.exe", "-s.exe", "%s%n.exe",
          "Uninstall (64-bit)-s.exe", "Uninstall (32-bit) (64-bit).exe", ".exe", "exe",
          "Setup\xff.exe", "UNINSTALLTEMP-S"}) {
        SCOPED_TRACE(name);
        const RunResult run = Run(ProgramCopy(name), {"--silent"});
        EXPECT_GE(run.exitCode, 0) << "signal " << run.signal << "\n" << run.err;
        ASSERT_TRUE(WaitForHostProcesses());
    }
}

// The root folder as the installation folder, run where the machine's root is read-only (a
// private mount namespace): nothing can land there, and no path of no level trips a check.
TEST_F(SetupE2E, TheRootFolderReachesNoAssertion) {
    for (const char* folder : {"/", "//", "/."}) {
        SCOPED_TRACE(folder);
        RunResult run;
        const bool ran = RunWithPrivateMounts(
            scratch + "/err.txt",
            [&] {
                // The test's folders stay writable, everything else of the root does not.
                return EnterPrivateMounts() &&
                       mount(root.c_str(), root.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0 &&
                       mount(scratch.c_str(), scratch.c_str(), nullptr, MS_BIND | MS_REC,
                             nullptr) == 0 &&
                       mount(nullptr, "/", nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
            },
            [&] {
                return Run(kSetupProgram, {"--silent", "--installdir", folder});
            },
            &run);
        if (!ran) return;
        EXPECT_FALSE(testassert::ReportsAssertion(run.err)) << run.err;
        EXPECT_NE(run.exitCode, 124) << run.err;
        EXPECT_EQ(run.err.find("Finished installation"), std::string::npos) << run.err;
        EXPECT_FALSE(testfiles::PathExists("/Uninstall.log"));
    }
}

// A record damaged by hand or by a damaged write: a group line that stands twice (an empty
// "[Globals]" appended, a second "[Globals]" whose count is short or none, appended after a
// step's group again), values with stray quotes. Each is read as far as it goes: the silent
// uninstall reaches no toolkit check, says once that the record is damaged and where, and removes
// everything, so that nothing is left that could no longer be uninstalled.
TEST_F(SetupE2E, ADamagedRecordIsUninstalledCompletely) {
    struct Case {
        const char* extra;  // appended to the record
        const char* said;   // the damage said
    } const cases[] = {
        {"[Globals]\n", "(a group that stands twice)"},
        {"[Globals]\nStepCount=2\n", "(a group that stands twice)"},
        {"[Uninstall/Steps/2]\n[GLOBALS]\nStepCount=0\n", "(a group that stands twice)"},
        {"x=\"\\\"\"\"\nstrNote=\"a\"b\"\n", "(a double quote inside a quoted value)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        ASSERT_EQ(SilentInstall().exitCode, kExitDone);
        const std::string record = InstallDir() + "/Uninstall.log";
        testfiles::WriteWholeFile(record, testfiles::ReadWholeFile(record) + c.extra);
        const RunResult run = Run(InstallDir() + "/Uninstall.exe", {"--silent"});
        EXPECT_EQ(run.exitCode, kExitDone);
        ASSERT_TRUE(WaitForHostProcesses());
        EXPECT_FALSE(testassert::ReportsAssertion(run.err)) << run.err;
        EXPECT_EQ(run.err.find("Internal error"), std::string::npos) << run.err;
        const std::vector<std::string> lines = Lines(run.err);
        EXPECT_EQ(lines.size(), 1u) << run.err;
        const std::string said = lines.empty() ? std::string() : lines[0];
        // Named as the user knows it: the installed record, not the uninstall's working copy.
        EXPECT_NE(said.find("'" + record + "' is damaged at"), std::string::npos) << run.err;
        EXPECT_NE(said.find(c.said), std::string::npos) << run.err;
        EXPECT_FALSE(testfiles::PathExists(InstallDir()));
        ExpectNoTraceOutsideTheFolder();
        fs::remove_all(InstallDir());
    }
}

// An "Uninstall.log" of gigabytes (a sparse file costs no disk) is no record: the uninstall says it
// can't read it and changes nothing, without copying it into the temporary folder first, which
// wrote gigabytes of zeros there (here the files the uninstall may write are limited to 64 MB,
// beyond which the system ends the process).
TEST_F(SetupE2E, ARecordOfGigabytesIsNeitherCopiedNorRead) {
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    const std::string record = InstallDir() + "/Uninstall.log";
    ASSERT_EQ(truncate(record.c_str(), off_t(3) << 30), 0);
    beforeExec = [] {
        const rlimit limit{64 << 20, 64 << 20};
        return setrlimit(RLIMIT_FSIZE, &limit) == 0;
    };
    const RunResult run = Run(InstallDir() + "/Uninstall.exe", {"--silent"});
    beforeExec = nullptr;
    ASSERT_TRUE(WaitForHostProcesses());
    // Refused as it is, in one box: not as an installation that isn't there.
    EXPECT_EQ(run.exitCode, kExitRefused);
    EXPECT_EQ(LastLine(run.err), "  -> ok (no display)") << run.err;
    EXPECT_EQ(Lines(run.err).size(), 2u) << run.err;
    EXPECT_NE(run.err.find("The uninstall record '" + record + "' can't be read."),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(testfiles::PathExists(InstallDir() + "/Uninstall.exe"));
    EXPECT_EQ(fs::file_size(record), uintmax_t(3) << 30);
    EXPECT_FALSE(testfiles::PathExists(TempDir() + "/Uninstall.log"));
}

// An update over such a record undoes nothing of the previous version (it can't say what that
// would remove) and installs nothing over it: `-t` foresees the same refusal.
TEST_F(SetupE2E, AnUpdateOverARecordOfGigabytesIsRefused) {
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    const std::string record = InstallDir() + "/Uninstall.log";
    ASSERT_EQ(truncate(record.c_str(), off_t(3) << 30), 0);
    // (The record itself isn't read in: only its size is compared.)
    const std::vector<std::string> skip{fs::relative(record, root).string()};
    const auto before = SnapshotTree(root, skip);
    for (const bool test : {true, false}) {
        SCOPED_TRACE(test ? "-t" : "the update");
        const RunResult run =
            SilentInstall(test ? std::vector<std::string>{"-t"} : std::vector<std::string>{});
        EXPECT_EQ(run.exitCode, kExitRefused);
        EXPECT_NE(run.err.find("The uninstall record '" + record + "' can't be read."),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.err.find("Uninstalling previous version"), std::string::npos) << run.err;
        EXPECT_EQ(SnapshotTree(root, skip), before);
        EXPECT_EQ(fs::file_size(record), uintmax_t(3) << 30);
    }
}

// The same with a record that has stood still for a moment, as an installation's record has when
// it is uninstalled: the walk takes the reading its checks made, and still says the damage once.
TEST_F(SetupE2E, ADamagedRecordReadOnceIsSaidOnce) {
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    const std::string record = InstallDir() + "/Uninstall.log";
    testfiles::WriteWholeFile(record, testfiles::ReadWholeFile(record) + "[Globals]\n");
    // A record changed moments ago is read at every look.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const RunResult run = Run(InstallDir() + "/Uninstall.exe", {"--silent"});
    EXPECT_EQ(run.exitCode, kExitDone);
    ASSERT_TRUE(WaitForHostProcesses());
    const std::vector<std::string> lines = Lines(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_NE(lines[0].find("'" + record + "' is damaged at"), std::string::npos) << run.err;
    EXPECT_NE(lines[0].find("(a group that stands twice)"), std::string::npos) << run.err;
    EXPECT_FALSE(testfiles::PathExists(InstallDir()));
    ExpectNoTraceOutsideTheFolder();
}

// An installation folder that names a file (or lies below one): nothing can be made there, the
// run is undone, and the undo counts only what stood: no message about removing what was never
// made, and no "except" where nothing stays. The file is the user's and stays as it was.
TEST_F(SetupE2E, AFileAsTheInstallationFolderIsUndoneWithoutFalseWords) {
    const std::string file = scratch + "/afile";
    testfiles::WriteWholeFile(file, "mine");
    for (const std::string& folder : {file, file + "/sub/deeper"}) {
        SCOPED_TRACE(folder);
        const RunResult run = SilentInstall({"--installdir", folder});
        EXPECT_NE(run.exitCode, 0);
        for (const char* word : {"Couldn't remove", "Could not delete", "Unable to remove",
                                 "except", "Finished installation"})
            EXPECT_EQ(run.err.find(word), std::string::npos) << word << " in:\n" << run.err;
        // (Unless the folder is refused before any step runs.)
        if (run.err.find("Performing installation steps") != std::string::npos) {
            EXPECT_NE(run.err.find("so everything it did has been undone."), std::string::npos)
                << run.err;
        }
        EXPECT_EQ(testfiles::ReadWholeFile(file), "mine");
        ExpectNoTraceOutsideTheFolder();
    }
}

}  // namespace
}  // namespace e2e
