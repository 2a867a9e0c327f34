// The roles the program's own file name gives it, the refused systems and the exit codes, run as
// processes.
#include "e2e_fixture.h"

namespace e2e {
namespace {

// What a run under a name did to the host.
enum class Outcome {
    Installed,      // a fresh installation (three progress lines)
    Uninstalled,    // the installation is gone
    UndoneQuietly,  // the installation is gone and nothing was printed
    Nothing,        // the installation (or its absence) is as it was
};

struct RoleCase {
    const char* label;
    const char* name;   // the program's file name
    const char* where;  // "scratch", "install" or "temp"
    bool installFirst;  // a silent installation precedes the run
    std::vector<std::string> args;
    Outcome outcome;
};

class NameRoles : public SetupE2E, public ::testing::WithParamInterface<RoleCase> {};

TEST_P(NameRoles, DecideWhatTheProgramDoes) {
    const RoleCase& c = GetParam();
    if (c.installFirst) {
        ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    }
    const auto before = SnapshotTree(InstallDir());
    const std::string where = std::string(c.where) == "install" ? InstallDir()
                              : std::string(c.where) == "temp"  ? TempDir()
                                                                : scratch + "/bin";
    const std::string program = ProgramCopy(c.name, where);
    const RunResult run = Run(program, c.args);
    // A run that finds nothing to do was refused.
    EXPECT_EQ(run.exitCode, c.outcome == Outcome::Nothing ? kExitRefused : kExitDone);
    ASSERT_TRUE(WaitForHostProcesses());

    const bool installed = testfiles::PathExists(InstallDir() + "/Uninstall.log");
    const bool entry = KeyExists(RegKey::HKCU, kUninstallKey + kProduct);
    switch (c.outcome) {
        case Outcome::Installed:
            EXPECT_EQ(Lines(run.err).size(), 3u) << run.err;
            EXPECT_TRUE(installed);
            EXPECT_TRUE(entry);
            break;
        case Outcome::Uninstalled:
        case Outcome::UndoneQuietly:
            EXPECT_FALSE(installed);
            EXPECT_FALSE(entry);
            EXPECT_FALSE(testfiles::PathExists(InstallDir() + "/" + kProduct + ".exe"));
            if (c.outcome == Outcome::UndoneQuietly) {
                EXPECT_EQ(run.err, "");
            }
            break;
        case Outcome::Nothing: {
            EXPECT_TRUE(SnapshotTree(InstallDir()) == before);
            EXPECT_EQ(installed, c.installFirst);
            EXPECT_EQ(entry, c.installFirst);
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, NameRoles,
    ::testing::Values(
        RoleCase{"SetupTitle",
                 "Tessaline Amber 8 Setup.exe",
                 "scratch",
                 false,
                 {"--silent"},
                 Outcome::Installed},
        RoleCase{"AnyOtherName", "setup.exe", "scratch", false, {"-s"}, Outcome::Installed},
        RoleCase{"InstalledUninstaller",
                 "Uninstall.exe",
                 "install",
                 true,
                 {"--silent"},
                 Outcome::Uninstalled},
        RoleCase{"UninstallerAnyCase",
                 "uNINSTALL.exe",
                 "install",
                 true,
                 {"--silent"},
                 Outcome::Uninstalled},
        RoleCase{"SilentByName", "Uninstall-s.exe", "install", true, {}, Outcome::Uninstalled},
        RoleCase{
            "TempCopyWorksInPlace", "UninstallTemp-s.exe", "temp", true, {}, Outcome::Uninstalled},
        RoleCase{"UpdateCopyUndoesSilently",
                 "UninstallUpdate.exe",
                 "temp",
                 true,
                 {},
                 Outcome::UndoneQuietly},
        RoleCase{"UpdateCopyIgnoresSwitches",
                 "UninstallUpdate.exe",
                 "temp",
                 true,
                 {"--silent"},
                 Outcome::UndoneQuietly},
        RoleCase{"UpdateCopyWithoutInstallation",
                 "UninstallUpdate.exe",
                 "temp",
                 false,
                 {},
                 Outcome::Nothing},
        RoleCase{"UninstallerWithoutInstallation",
                 "Uninstall.exe",
                 "scratch",
                 false,
                 {"--silent"},
                 Outcome::Nothing}),
    [](const ::testing::TestParamInfo<RoleCase>& info) { return info.param.label; });

// The architecture a name forces, and the suffix that marks an installation of the other one.
struct ArchCase {
    const char* label;
    const char* name;
    const char* hostIs64Bit;
    std::vector<std::string> args;
    const char* build;         // the table folder whose program is installed
    const char* programFiles;  // below the root
    const char* suffix;        // of the entry's name and the uninstaller's
};

class ArchitectureRoles : public SetupE2E, public ::testing::WithParamInterface<ArchCase> {};

TEST_P(ArchitectureRoles, PickTheBuildAndNameTheInstallation) {
    const ArchCase& c = GetParam();
    env.Set("WINHOST_OS_64BIT", c.hostIs64Bit);
    std::vector<std::string> args{"--silent"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run = Run(ProgramCopy(c.name), args);
    ASSERT_EQ(Lines(run.err).size(), 3u) << run.err;

    const std::string folder = root + "/" + c.programFiles + "/" + kProduct;
    const std::string suffix = c.suffix;
    const std::string program = folder + "/" + kProduct + ".exe";
    EXPECT_TRUE(
        testfiles::ReadWholeFile(program) ==
        testfiles::ReadWholeFile(kPayloadTree + "/Files/" + c.build + "/" + kProduct + ".exe"));
    const std::string uninstaller = folder + "/Uninstall" + suffix + ".exe";
    ASSERT_TRUE(testfiles::PathExists(uninstaller));
    std::string value;
    ASSERT_TRUE(
        RegText(RegKey::HKCU, kUninstallKey + kProduct + suffix, "UninstallString", &value));
    EXPECT_EQ(value, "\"" + uninstaller + "\"");
    RegText(RegKey::HKCU, kUninstallKey + kProduct + suffix, "DisplayName", &value);
    EXPECT_EQ(value, "Corvanel Tessaline Amber" + suffix + " 8.1");

    // The uninstaller's name carries the suffix, so it finds the installation that made it.
    ASSERT_EQ(Run(uninstaller, {"--silent"}).exitCode, kExitDone);
    ASSERT_TRUE(WaitForHostProcesses());
    EXPECT_FALSE(testfiles::PathExists(folder));
    EXPECT_FALSE(KeyExists(RegKey::HKCU, kUninstallKey + kProduct + suffix));
    EXPECT_FALSE(testfiles::PathExists(TempDir() + "/UninstallTemp" + suffix + "-s.exe"));
}

INSTANTIATE_TEST_SUITE_P(
    Names, ArchitectureRoles,
    ::testing::Values(
        ArchCase{"NativeOn64", "setup.exe", "1", {}, "App64", "Program Files", ""},
        ArchCase{"NativeOn32", "setup.exe", "0", {}, "App32", "Program Files", ""},
        ArchCase{"Name32On64", "setup32.exe", "1", {}, "App32", "Program Files (x86)", " (32-bit)"},
        ArchCase{
            "Name86On64", "Setup-x86.exe", "1", {}, "App32", "Program Files (x86)", " (32-bit)"},
        ArchCase{"Name64On32", "setup64.exe", "0", {}, "App64", "Program Files", " (64-bit)"},
        ArchCase{"OptionX86On64",
                 "setup.exe",
                 "1",
                 {"--arch", "x86"},
                 "App32",
                 "Program Files (x86)",
                 " (32-bit)"},
        ArchCase{"NameWinsOverOption",
                 "setup32.exe",
                 "1",
                 {"--arch=x64"},
                 "App32",
                 "Program Files (x86)",
                 " (32-bit)"},
        ArchCase{"OptionArmChangesNothing",
                 "setup.exe",
                 "1",
                 {"--arch", "arm"},
                 "App64",
                 "Program Files",
                 ""}),
    [](const ::testing::TestParamInfo<ArchCase>& info) { return info.param.label; });

// Systems the program refuses, and those it accepts.
struct SystemCase {
    const char* label;
    const char* family;
    const char* version;
    bool refused;
};

class Systems : public SetupE2E, public ::testing::WithParamInterface<SystemCase> {};

TEST_P(Systems, RefusedWithAMessageOnStandardError) {
    const SystemCase& c = GetParam();
    env.Set("WINHOST_OS_FAMILY", c.family);
    env.Set("WINHOST_OS_VERSION", c.version);
    const RunResult run = SilentInstall();
    EXPECT_EQ(run.exitCode, c.refused ? kExitRefused : kExitDone);
    const bool refusal =
        run.err.find(
            "Corvanel Tessaline Amber 8 requires Windows NT (8.1, 8, 7, Vista, XP, 2008, "
            "2003). Aborting...") != std::string::npos;
    EXPECT_EQ(refusal, c.refused) << run.err;
    EXPECT_EQ(testfiles::PathExists(InstallDir() + "/Uninstall.log"), !c.refused);
    if (c.refused) {
        EXPECT_FALSE(RegText(RegKey::HKCU, "Software\\Corvanel\\" + kProduct, "InstallationDir",
                             nullptr, RegKey::WOW64ViewMode_Default));
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, Systems,
                         ::testing::Values(SystemCase{"Windows2000", "NT", "5.0", true},
                                           SystemCase{"Windows95", "9x", "4.0", true},
                                           SystemCase{"Windows98", "9x", "4.10", true},
                                           SystemCase{"WindowsMe", "9x", "4.90", true},
                                           SystemCase{"WindowsNT4", "NT", "4.0", false},
                                           SystemCase{"WindowsXP", "NT", "5.1", false},
                                           SystemCase{"Windows10", "NT", "10.0", false}),
                         [](const ::testing::TestParamInfo<SystemCase>& info) {
                             return info.param.label;
                         });

// How a run ended is its exit status: done as asked, refused with nothing changed, declined.
struct ExitCase {
    const char* label;
    bool installFirst;              // a silent installation precedes the run
    bool uninstaller;               // the run is of the installation's uninstaller
    std::vector<std::string> args;  // "{root}" stands for the emulated machine's folder
    SetupExitCode code;
};

class ExitCodes : public SetupE2E, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitCodes, TellHowTheRunEnded) {
    const ExitCase& c = GetParam();
    if (c.installFirst) {
        ASSERT_EQ(Lines(SilentInstall().err).size(), 3u);
    }
    if (c.code == kExitDeclined) env.Set("WINHOST_ANSWERS", "no");
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(arg == "{root}" ? root : arg);
    const RunResult run =
        Run(c.uninstaller ? InstallDir() + "/Uninstall.exe" : kSetupProgram, args);
    EXPECT_EQ(run.exitCode, c.code) << run.err;
    ASSERT_TRUE(WaitForHostProcesses());
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ExitCodes,
    ::testing::Values(
        ExitCase{"Installed", false, false, {"--silent"}, kExitDone},
        ExitCase{"Updated", true, false, {"--silent"}, kExitDone},
        ExitCase{"Uninstalled", true, true, {"--silent"}, kExitDone},
        ExitCase{"Extracted", false, false, {"-x"}, kExitDone},
        ExitCase{"Help", false, false, {"--help"}, kExitDone},
        ExitCase{"TestRunFindsNothingInTheWay", false, false, {"-t"}, kExitDone},
        ExitCase{"TestRunFindsARefusedFolder",
                 false,
                 false,
                 {"-t", "--installdir", "{root}"},
                 kExitRefused},
        ExitCase{
            "RefusedFolder", false, false, {"--silent", "--installdir", "{root}"}, kExitRefused},
        ExitCase{"RefusedCommandLine", false, false, {"--silent", "-q"}, kExitRefused},
        ExitCase{"NoDisplayForTheWizard", false, false, {}, kExitRefused},
        // The uninstall question answered No.
        ExitCase{"UninstallDeclined", true, true, {}, kExitDeclined}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return info.param.label; });

// The silent uninstaller returns when the uninstall has ended, with its outcome: the installed
// uninstaller waits for the temporary copy that does the work. Nothing of the installation, and
// no process of the run, is left once it has returned.
TEST_F(SetupE2E, SilentUninstallReturnsWhenTheUninstallHasEnded) {
    for (const char* name : {"Uninstall.exe", "Uninstall-s.exe"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Lines(SilentInstall().err).size(), 3u);
        const std::string uninstaller = InstallDir() + "/" + name;
        if (std::string(name) != "Uninstall.exe")
            fs::copy_file(InstallDir() + "/Uninstall.exe", uninstaller);
        const std::vector<std::string> argv =
            std::string(name) == "Uninstall.exe" ? std::vector<std::string>{uninstaller, "--silent"}
                                                 : std::vector<std::string>{uninstaller};
        testproc::Options options;
        options.cwd = scratch;
        // Its output goes to a file: nothing here waits for the copy to close a pipe.
        const std::string errPath = scratch + "/uninstall.err";
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(err, 0);
        const pid_t pid = testproc::Start(argv, options, -1, err);
        close(err);
        const testproc::Ending ending = testproc::Wait(pid);
        // Looked at the moment it returned (a copy of the uninstaller under another name is none
        // of the installation's, and stays).
        const bool left = testfiles::PathExists(InstallDir() + "/Uninstall.log") ||
                          testfiles::PathExists(InstallDir() + "/Uninstall.exe") ||
                          testfiles::PathExists(InstallDir() + "/" + kProduct + ".exe");
        const bool running = HostProcessRunning("WINHOST_ROOT=" + root);
        EXPECT_EQ(ending.exitCode, kExitDone) << testfiles::ReadWholeFile(errPath);
        EXPECT_FALSE(left);
        EXPECT_FALSE(running);
        ASSERT_TRUE(WaitForHostProcesses());
        EXPECT_EQ(testfiles::ReadWholeFile(errPath), "");
        fs::remove_all(InstallDir());
    }
}

// An uninstaller whose name is not its build's (the other architecture's name, as a user may
// rename it) is itself the uninstaller its copy is made from: the silent uninstall and its test
// run answer alike, and the copy undoes the installation.
TEST_F(SetupE2E, UninstallerUnderAnotherBuildsNameUninstalls) {
    env.Set("WINHOST_OS_64BIT", "1");
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    const std::string renamed = InstallDir() + "/Uninstall (64-bit).exe";
    fs::rename(InstallDir() + "/Uninstall.exe", renamed);
    const RunResult test = Run(renamed, {"-s", "-t"});
    EXPECT_EQ(test.exitCode, kExitDone) << test.err;
    const RunResult run = Run(renamed, {"-s"});
    ASSERT_TRUE(WaitForHostProcesses());
    EXPECT_EQ(run.exitCode, kExitDone) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(testfiles::PathExists(InstallDir() + "/" + kProduct + ".exe"));
    ExpectNoTraceOutsideTheFolder();
}

// The uninstaller installed is the program that runs, not whatever bears its name by the time it
// is copied (here another file renamed over it as it starts).
TEST_F(SetupE2E, InstalledUninstallerIsTheProgramThatRan) {
    const std::string setup = ProgramCopy("setup.exe");
    const std::string replacement = scratch + "/bin/replacement";
    testfiles::WriteWholeFile(replacement, "not the setup\n");
    testenv::Preload(env, REPLACE_PROGRAM_LIBRARY);
    env.Set("REPLACE_PROGRAM_WITH", replacement);
    const RunResult run = Run(setup, {"--silent"});
    EXPECT_EQ(run.exitCode, kExitDone) << run.err;
    ASSERT_EQ(testfiles::ReadWholeFile(setup), "not the setup\n");
    EXPECT_TRUE(testfiles::ReadWholeFile(InstallDir() + "/Uninstall.exe") ==
                testfiles::ReadWholeFile(kSetupProgram));
}

TEST_F(SetupE2E, HelpRefusalAndAbortEndWithTheirCodes) {
    // Help, a bad switch (the wizard then has no display), and a silent installation whose copy
    // fails: the retry box is cancelled and the abort question answered yes.
    RunResult help = Run(kSetupProgram, {"--help"});
    EXPECT_EQ(help.exitCode, kExitDone);
    EXPECT_NE((help.out + help.err).find("Start in silent installation mode"), std::string::npos);
    EXPECT_FALSE(testfiles::PathExists(InstallDir()));

    RunResult bad = Run(kSetupProgram, {"--no-such-switch"});
    EXPECT_EQ(bad.exitCode, kExitRefused);
    EXPECT_NE(bad.err.find("could not be parsed"), std::string::npos) << bad.err;
    EXPECT_FALSE(testfiles::PathExists(InstallDir()));

    fs::create_directories(InstallDir() + "/Read me.txt");
    RunResult aborted = SilentInstall();
    EXPECT_EQ(aborted.exitCode, kExitAborted) << aborted.err;
    // What the run did is undone; the folder that stood at the file's place is not the run's.
    EXPECT_TRUE(SnapshotTree(TempDir()).empty()) << SnapshotTree(TempDir()).begin()->first;
    const auto left = SnapshotTree(InstallDir());
    EXPECT_EQ(left.size(), 1u) << left.rbegin()->first;
    EXPECT_EQ(left.count("Read me.txt/"), 1u);
    EXPECT_FALSE(testfiles::PathExists(Desktop() + "/" + kProduct + ".desktop"));
}

}  // namespace
}  // namespace e2e
