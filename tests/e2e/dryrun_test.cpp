// Runs that change nothing (the test run, the help, a refused command line), the installation
// folders that are refused before anything is made, and the command line's refusals in the
// interface language.
#include <sys/mount.h>
#include <sys/stat.h>

#include "e2e_fixture.h"
#include "framework/language.h"
#include "framework/languagedata.h"
#include "framework/translation.h"

namespace e2e {
namespace {

// Everything below the emulated machine and the scratch folder (where a refused or tested folder
// would be made), file by file.
std::map<std::string, std::string> Snapshot(const std::string& root, const std::string& scratch) {
    std::map<std::string, std::string> all;
    for (auto& [name, bytes] : SnapshotTree(root)) all["root/" + name] = bytes;
    // ".err" carries a child's standard error out of its private mounts.
    for (auto& [name, bytes] : SnapshotTree(scratch, {".err"})) all["scratch/" + name] = bytes;
    return all;
}

// In a child process: a private machine whose every folder is read-only but `writable` ones, so
// that a setup that took a system folder for its installation folder could write nothing there.
bool ReadOnlyMachineBut(const std::vector<std::string>& writable) {
    if (!EnterPrivateMounts()) return false;
    for (const std::string& place : writable) {
        if (mount(place.c_str(), place.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
            return false;
    }
    return mount(nullptr, "/", nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

// What changed between two snapshots, one name per line ("" when nothing did).
std::string Changes(const std::map<std::string, std::string>& before,
                    const std::map<std::string, std::string>& after) {
    std::string changes;
    for (const auto& [name, bytes] : after) {
        auto it = before.find(name);
        if (it == before.end())
            changes += "made " + name + "\n";
        else if (it->second != bytes)
            changes += "changed " + name + "\n";
    }
    for (const auto& [name, bytes] : before) {
        if (!after.count(name)) changes += "removed " + name + "\n";
    }
    return changes;
}

struct QuietRun {
    const char* label;
    std::vector<std::string> args;  // "{scratch}" stands for the scratch folder
    const char* expected;           // a line standard error (or, for the help, output) holds
    SetupExitCode exit;             // done (the help, a test run that finds nothing) or refused
};

// The help, a test run and a refused command line leave the machine as they found it: no hive,
// no folder of the machine, no temporary record, no folder the command line names.
TEST_F(SetupE2E, RunsThatChangeNothingLeaveTheMachineAsItWas) {
    const std::vector<QuietRun> runs{
        {"help", {"--help"}, "Usage: ", kExitDone},
        {"test", {"--test"}, "", kExitDone},
        {"test with folder", {"-t", "--installdir", "{scratch}/New/Place"}, "", kExitDone},
        {"test for all users", {"--test", "--silent", "--allusers"}, "", kExitDone},
        {"test extraction", {"--test", "-x"}, "", kExitDone},
        {"unknown switch",
         {"--silent", "--no-such-switch"},
         "Unknown long option '--no-such-switch'",
         kExitRefused},
        {"no display for the wizard",
         {},
         "This program needs a display to show its wizard.",
         kExitRefused},
        {"no display, a folder given",
         {"--installdir", "{scratch}/New/Place"},
         "This program needs a display to show its wizard.",
         kExitRefused},
        {"argument too long",
         {"--silent", "-" + std::string(65536, 's')},
         "Argument 2 of the command line is 65537 characters long",
         kExitRefused},
        {"empty folder",
         {"--silent", "--installdir="},
         "Option '--installdir' requires a value.",
         kExitRefused},
        {"machine's root",
         {"--silent", "--installdir", "{root}"},
         "is a folder of the system",
         kExitRefused},
        {"too long",
         {"--silent", "--installdir", "{scratch}/" + std::string(300, 'n')},
         "is too long.",
         kExitRefused},
        {"group too long",
         {"--silent", "--programgroup", std::string(300, 'g')},
         "is too long.",
         kExitRefused},
    };
    const std::string folder = scratch + "/New/Place";
    for (const QuietRun& quiet : runs) {
        SCOPED_TRACE(quiet.label);
        std::vector<std::string> args;
        for (std::string arg : quiet.args) {
            if (arg.rfind("{scratch}", 0) == 0) arg = scratch + arg.substr(9);
            if (arg == "{root}") arg = root;
            args.push_back(arg);
        }
        const auto before = Snapshot(root, scratch);
        const RunResult run = Run(kSetupProgram, args);
        EXPECT_EQ(run.exitCode, quiet.exit);
        EXPECT_EQ(Changes(before, Snapshot(root, scratch)), "");
        EXPECT_NE((run.out + run.err).find(quiet.expected), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("[1/3]"), std::string::npos) << run.err;
    }
    // The test runs report what they would do.
    const RunResult test = Run(kSetupProgram, {"--test"});
    EXPECT_NE(test.err.find("Test run: Corvanel Tessaline Amber 8 would be installed in '" +
                            InstallDir() + "' for the current user; nothing was changed."),
              std::string::npos)
        << test.err;
    const RunResult placed = Run(kSetupProgram, {"-t", "--installdir", folder});
    EXPECT_NE(placed.err.find("would be installed in '" + folder + "' for the current user"),
              std::string::npos)
        << placed.err;
    env.Set("WINHOST_ELEVATED", "1");
    const RunResult allUsers = Run(kSetupProgram, {"-t", "--allusers"});
    EXPECT_NE(allUsers.err.find("would be installed in '" + InstallDir() + "' for all users"),
              std::string::npos)
        << allUsers.err;
    env.Set("WINHOST_ELEVATED", "0");
    const RunResult extraction = Run(kSetupProgram, {"-t", "-x"});
    EXPECT_NE(extraction.err.find("Test run: the files would be extracted to '" + scratch +
                                  "'; nothing was changed."),
              std::string::npos)
        << extraction.err;
    ExpectNoTraceOutsideTheFolder();
}

// Over an installation: the test run of the update and of the uninstaller name its folder and
// leave it whole, with its record, entry and uninstaller.
TEST_F(SetupE2E, TestRunsOverAnInstallationChangeNothing) {
    ASSERT_EQ(LastLine(SilentInstall().err), "[3/3] Finished installation");
    // The copy a newer setup runs to undo this installation, under its own name.
    const std::string updateCopy = scratch + "/UninstallUpdate.exe";
    fs::copy_file(InstallDir() + "/Uninstall.exe", updateCopy);
    fs::permissions(updateCopy, fs::perms::owner_all);
    const auto before = Snapshot(root, scratch);
    const RunResult update = Run(kSetupProgram, {"--silent", "--test"});
    EXPECT_NE(update.err.find("[Tessaline Amber 8] Test run: Corvanel Tessaline Amber 8 would be "
                              "installed in '" +
                              InstallDir() + "' for the current user; nothing was changed."),
              std::string::npos)
        << update.err;
    const RunResult uninstall = Run(InstallDir() + "/Uninstall.exe", {"--test"});
    ASSERT_TRUE(WaitForHostProcesses());
    EXPECT_NE(
        uninstall.err.find("Test run: Corvanel Tessaline Amber 8 would be uninstalled from '" +
                           InstallDir() + "'; nothing was changed."),
        std::string::npos)
        << uninstall.err;
    const RunResult copy = Run(updateCopy, {"--test"});
    EXPECT_EQ(copy.exitCode, kExitDone);
    EXPECT_NE(copy.err.find("Test run: Corvanel Tessaline Amber 8 would be uninstalled from '" +
                            InstallDir() + "'; nothing was changed."),
              std::string::npos)
        << copy.err;
    EXPECT_EQ(Changes(before, Snapshot(root, scratch)), "");
}

// A relative folder lies below the current folder, also one whose name begins with "~" (only "~"
// alone, or before "/", is the home).
TEST_F(SetupE2E, TildeNamedFoldersLieBelowTheCurrentFolder) {
    for (const std::string given : {"~x", "~root/x"}) {
        const RunResult run = Run(kSetupProgram, {"-t", "--installdir=" + given});
        EXPECT_NE(run.err.find("would be installed in '" + scratch + "/" + given + "'"),
                  std::string::npos)
            << run.err;
    }
}

// The temporary copy's test run on a machine where the user has no temporary folder yet: none
// is made for it, and it doesn't try to work from there.
TEST_F(SetupE2E, TemporaryCopysTestRunNeedsNoTemporaryFolder) {
    const std::string copy = ProgramCopy("UninstallTemp.exe");
    const auto before = Snapshot(root, scratch);
    const RunResult run = Run(copy, {"--test"});
    EXPECT_NE(run.err.find("Test run: "), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Error: "), std::string::npos) << run.err;
    EXPECT_EQ(Changes(before, Snapshot(root, scratch)), "");
}

// A test run checks the folder as the installation would, without making it, and says why it
// can't be used: a file in the way, a read-only drive.
TEST_F(SetupE2E, TestRunSaysWhyTheFolderCantBeUsed) {
    testfiles::WriteWholeFile(scratch + "/Apps", "x");
    const RunResult blocked = Run(kSetupProgram, {"--test", "--installdir", scratch + "/Apps/P"});
    EXPECT_NE(blocked.err.find("'" + scratch + "/Apps' stands in the way: it is not a folder."),
              std::string::npos)
        << blocked.err;
    EXPECT_EQ(blocked.err.find("Test run:"), std::string::npos) << blocked.err;

    const std::string readOnly = scratch + "/ReadOnly";
    fs::create_directories(readOnly);
    // The folder, made read-only in the child's own mounts.
    const auto mountReadOnly = [&] {
        return EnterPrivateMounts() &&
               mount(readOnly.c_str(), readOnly.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
               mount(nullptr, readOnly.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                     nullptr) == 0;
    };
    const auto before = Snapshot(root, scratch);
    RunResult run;
    if (!RunWithPrivateMounts(
            scratch + "/.err", mountReadOnly,
            [&] {
                return Run(kSetupProgram, {"--test", "--installdir", readOnly + "/P"});
            },
            &run))
        return;
    EXPECT_NE(run.err.find("The drive of the folder '" + readOnly + "/P' is read-only."),
              std::string::npos)
        << run.err;
    EXPECT_EQ(Changes(before, Snapshot(root, scratch)), "");

    // The installation itself stops there too, with the same words, before anything is made.
    ASSERT_TRUE(RunWithPrivateMounts(
        scratch + "/.err", mountReadOnly,
        [&] {
            return SilentInstall({"--installdir", readOnly + "/P"});
        },
        &run));
    EXPECT_EQ(run.exitCode, kExitRefused) << run.err;
    EXPECT_NE(run.err.find("The drive of the folder '" + readOnly + "/P' is read-only."),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("[2/3]"), std::string::npos) << run.err;
    EXPECT_EQ(Changes(before, Snapshot(root, scratch)), "");
}

// Natively (no emulated machine), with a home of its own: the help, a test run and a refused
// command line write no hive of the user's and make nothing in the home, the temporary folder
// or the machine's folders.
TEST_F(SetupE2E, NativeRunsThatChangeNothingWriteNoHive) {
    const std::string home = scratch + "/home";
    fs::create_directories(home);
    fs::create_directories(scratch + "/tmp");
    std::string report;
    const bool ran = InPrivateMachine(
        [&] {
            setenv("HOME", home.c_str(), 1);
            setenv("TMPDIR", (scratch + "/tmp").c_str(), 1);
            const std::string temp = "/tmp/winhost-" + std::to_string(geteuid());
            auto snapshot = [&] {
                std::map<std::string, std::string> all;
                for (auto& [name, bytes] : SnapshotTree(scratch)) all["scratch/" + name] = bytes;
                for (const std::string& place : {std::string("/opt"), temp})
                    for (auto& [name, bytes] : SnapshotTree(place)) all[place + "/" + name] = bytes;
                return all;
            };
            std::string out;
            for (const std::vector<std::string>& args :
                 std::vector<std::vector<std::string>>{{"--help"},
                                                       {"--test"},
                                                       {"--silent", "--no-such-switch"},
                                                       {"--silent", "--installdir="},
                                                       {"--silent", "--installdir", home},
                                                       // no display for the wizard
                                                       {"--no-desktoplink"}}) {
                const auto before = snapshot();
                const RunResult run = Run(kSetupProgram, args);
                out += args.back() + ": " + std::to_string(run.exitCode) + "\n" +
                       Changes(before, snapshot());
            }
            return out;
        },
        &report);
    if (!ran) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(report, "--help: 0\n--test: 0\n--no-such-switch: 1\n--installdir=: 1\n" + home +
                          ": 1\n--no-desktoplink: 1\n");
}

// The test run meets what the run meets: where the run is refused before its first change, the
// test run says the same refusal instead of what the run would do, and both end refused with
// nothing changed.
// Whose runs the table's cases are.
enum class Runs {
    kSetup,
    kUninstallerAlone,     // an uninstaller with no record beside it, in "{bin}"
    kUninstaller,          // the installation's uninstaller
    kMovedUninstaller,     // the uninstaller of an installation moved to "{moved}"
    kUninstallerViaALink,  // the uninstaller of an installation whose folder became a link
    kSetupOverALink,       // the setup, over an installation whose folder became a link
};

struct ForeseenCase {
    const char* label;
    bool installFirst;  // a silent installation precedes the runs
    Runs runs;
    bool readOnlyFolder;  // the runs start in a folder on a read-only mount
    const char* holder;   // the lock is held, with this role written ("" for none); or null
    std::vector<std::string> args;
    const char* refusal;  // "{folder}" stands for the folder the runs start in, "{bin}" for the
                          // lone uninstaller's folder, "{installed}" for the installation's
    bool readOnlyInstallation = false;  // the runs see the installation folder read-only
    bool fullTemp = false;              // the runs see a temporary folder that takes no file
    bool otherRecord = false;  // the folder the runs start in holds another product's record
};

class Foreseen : public SetupE2E, public ::testing::WithParamInterface<ForeseenCase> {};

TEST_P(Foreseen, TestRunSaysWhatTheRunMeets) {
    const ForeseenCase& c = GetParam();
    if (c.installFirst) {
        ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    }
    const std::string folder = scratch + "/work", bin = scratch + "/bin";
    const std::string moved = scratch + "/moved";
    fs::create_directories(folder);
    std::string program = kSetupProgram;
    switch (c.runs) {
        case Runs::kSetup:
            break;
        case Runs::kUninstallerAlone:
            program = ProgramCopy("Uninstall.exe", bin);
            break;
        case Runs::kUninstaller:
            program = InstallDir() + "/Uninstall.exe";
            break;
        case Runs::kMovedUninstaller:
            fs::rename(InstallDir(), moved);
            program = moved + "/Uninstall.exe";
            break;
        case Runs::kUninstallerViaALink:
        case Runs::kSetupOverALink:
            fs::rename(InstallDir(), moved);
            fs::create_directory_symlink(moved, InstallDir());
            if (c.runs == Runs::kUninstallerViaALink) program = InstallDir() + "/Uninstall.exe";
            break;
    }
    if (c.fullTemp) fs::create_directories(TempDir());
    std::unique_ptr<LockHolder> holder;
    if (c.holder) {
        fs::create_directories(TempDir());
        holder = std::make_unique<LockHolder>(TempDir() + "/Uninstall.lock", c.holder);
        ASSERT_TRUE(holder->Holding());
    }
    if (c.otherRecord)
        testfiles::WriteWholeFile(folder + "/Uninstall.log",
                                  "[Globals]\nProduct=Corvanel Wren 2\nStepCount=0\n");
    // The places the refusal (and the arguments) name.
    const auto placed = [&](std::string text) {
        for (const auto& [name, value] :
             {std::pair<std::string, std::string>{"{folder}", folder},
              std::pair<std::string, std::string>{"{bin}", bin},
              std::pair<std::string, std::string>{"{installed}", InstallDir()},
              std::pair<std::string, std::string>{"{moved}", moved},
              std::pair<std::string, std::string>{"{temp}", TempDir()}}) {
            for (size_t at = text.find(name); at != std::string::npos;
                 at = text.find(name, at + value.size()))
                text.replace(at, name.size(), value);
        }
        return text;
    };
    const std::string refusal = placed(c.refusal);
    // The folder, read-only in the child's own mounts.
    const std::string readOnly = c.readOnlyInstallation ? InstallDir() : folder;
    const auto mountReadOnly = [&] {
        if (c.fullTemp) {
            const std::string fill = TempDir() + "/fill";
            const int fd = EnterPrivateMounts() && mount("tmpfs", TempDir().c_str(), "tmpfs", 0,
                                                         "size=16k,nr_inodes=2,mode=0700") == 0
                               ? open(fill.c_str(), O_WRONLY | O_CREAT, 0600)
                               : -1;
            return fd >= 0 && close(fd) == 0;
        }
        return EnterPrivateMounts() &&
               mount(readOnly.c_str(), readOnly.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
               mount(nullptr, readOnly.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                     nullptr) == 0;
    };
    // The test run and the refused run leave everything as it was: no hive, no folder of the
    // host's, no temporary folder or file.
    const auto before = Snapshot(root, scratch);
    for (const bool test : {true, false}) {
        SCOPED_TRACE(test ? "test run" : "run");
        std::vector<std::string> args;
        for (const std::string& arg : c.args) args.push_back(placed(arg));
        if (test) args.push_back("-t");
        RunResult run;
        if (c.readOnlyFolder || c.readOnlyInstallation || c.fullTemp) {
            if (!RunWithPrivateMounts(
                    scratch + "/.err", mountReadOnly, [&] { return Run(program, args, folder); },
                    &run))
                return;
        } else {
            run = Run(program, args, folder);
        }
        ASSERT_TRUE(WaitForHostProcesses());
        EXPECT_EQ(run.exitCode, kExitRefused) << run.err;
        EXPECT_NE(run.err.find(refusal), std::string::npos) << refusal << "\n" << run.err;
        EXPECT_EQ(run.err.find("Test run:"), std::string::npos) << run.err;
        EXPECT_EQ(Changes(before, Snapshot(root, scratch)), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, Foreseen,
    ::testing::Values(
        ForeseenCase{"ExtractionIntoAReadOnlyFolder",
                     false,
                     Runs::kSetup,
                     true,
                     nullptr,
                     {"-x"},
                     "The drive of the folder '{folder}' is read-only."},
        ForeseenCase{"UninstallerWithoutARecord",
                     false,
                     Runs::kUninstallerAlone,
                     false,
                     nullptr,
                     {"--silent"},
                     "No installation of Corvanel Tessaline Amber 8 was found in '{bin}'; nothing "
                     "was changed."},
        ForeseenCase{"UninstallOfAMovedInstallation",
                     true,
                     Runs::kMovedUninstaller,
                     false,
                     nullptr,
                     {"--silent"},
                     "The installation in '{moved}' was made in '{installed}', which its record "
                     "names; nothing is uninstalled."},
        ForeseenCase{"UninstallThroughAFolderThatBecameALink",
                     true,
                     Runs::kUninstallerViaALink,
                     false,
                     nullptr,
                     {"--silent"},
                     "The installation folder '{installed}' is a symbolic link; nothing is "
                     "uninstalled."},
        ForeseenCase{"UpdateThroughAFolderThatBecameALink",
                     true,
                     Runs::kSetupOverALink,
                     false,
                     nullptr,
                     {"--silent"},
                     "The installation folder '{installed}' is a symbolic link; nothing is "
                     "uninstalled."},
        ForeseenCase{"UpdateWhileASetupRuns",
                     true,
                     Runs::kSetup,
                     false,
                     "setup",
                     {"--silent"},
                     "A setup of Corvanel Tessaline Amber 8 is already running."},
        ForeseenCase{"UninstallWhileAnUninstallRuns",
                     true,
                     Runs::kUninstaller,
                     false,
                     "uninstall",
                     {"--silent"},
                     "An uninstall of Corvanel Tessaline Amber 8 is already running."},
        // The update's first refusal is its undo's, before the folder's own.
        ForeseenCase{"UpdateOfAReadOnlyInstallation",
                     true,
                     Runs::kSetup,
                     false,
                     nullptr,
                     {"--silent"},
                     "You don't have the rights to change the installation in '{installed}': "
                     "'{installed}' can't be removed or rewritten (Read-only file system); "
                     "nothing was changed.",
                     true},
        ForeseenCase{"UninstallWithATemporaryFolderOutOfInodes",
                     true,
                     Runs::kUninstaller,
                     false,
                     nullptr,
                     {"--silent"},
                     "The uninstall lock '{temp}/Uninstall.lock' could not be taken: No space "
                     "left on device.",
                     false,
                     true},
        ForeseenCase{"InstallationWhileAHolderThatSaysNothing",
                     false,
                     Runs::kSetup,
                     false,
                     "",
                     {"--silent"},
                     "Another setup or uninstall of Corvanel Tessaline Amber 8 is running."},
        ForeseenCase{"InstallationIntoAFolderWithAnotherInstallation",
                     false,
                     Runs::kSetup,
                     false,
                     nullptr,
                     {"--silent", "--installdir", "{folder}"},
                     "The folder '{folder}' holds another installation. Please choose another "
                     "folder.",
                     false,
                     false,
                     true}),
    [](const ::testing::TestParamInfo<ForeseenCase>& info) { return info.param.label; });

// A folder an installation may not take is refused before anything is made: the root, the
// system's folders, a home, the machine's own folders and those above them, reached by any
// spelling (a link, ".."), and a name longer than the file system takes.
struct RefusedFolder {
    const char* label;
    std::string (*folder)(const std::string& root, const std::string& scratch);
    bool tooLong = false;
};

class RefusedFolders : public SetupE2E, public ::testing::WithParamInterface<RefusedFolder> {};

TEST_P(RefusedFolders, AreRefusedBeforeAnythingIsMade) {
    fs::create_directories(scratch + "/links");
    fs::create_directories(root + "/Program Files");
    fs::create_directory_symlink(root + "/Program Files", scratch + "/links/programs");
    const std::string folder = GetParam().folder(root, scratch);
    const auto before = Snapshot(root, scratch);
    // A setup that took the folder would install into the system's own folders: it runs on a
    // machine that is read-only but for the emulated machine and the scratch folder.
    RunResult run;
    if (!RunWithPrivateMounts(
            scratch + "/.err",
            [&] {
                return ReadOnlyMachineBut({root, scratch});
            },
            [&] {
                return SilentInstall({"--installdir", folder});
            },
            &run))
        return;
    EXPECT_EQ(run.exitCode, kExitRefused);
    std::string shown = folder;
    // Shown as the installation would take it: absolute, without "..".
    if (shown.find("..") != std::string::npos) shown = fs::path(shown).lexically_normal().string();
    while (shown.size() > 1 && shown.back() == '/') shown.pop_back();
    EXPECT_EQ(run.err,
              (GetParam().tooLong ? "The folder name '" + shown + "' is too long.\n"
                                  : "'" + shown +
                                        "' is a folder of the system itself. Please choose a "
                                        "folder of its own for the installation.\n"));
    EXPECT_EQ(Changes(before, Snapshot(root, scratch)), "");
    ExpectNoTraceOutsideTheFolder();
}

INSTANTIATE_TEST_SUITE_P(
    Places, RefusedFolders,
    ::testing::Values(
        RefusedFolder{"Root",
                      [](const std::string&, const std::string&) { return std::string("/"); }},
        RefusedFolder{"Usr",
                      [](const std::string&, const std::string&) { return std::string("/usr"); }},
        RefusedFolder{"EtcWithSeparator",
                      [](const std::string&, const std::string&) { return std::string("/etc/"); }},
        RefusedFolder{
            "InTheEtcTree",
            [](const std::string&, const std::string&) { return std::string("/etc/systemd"); }},
        RefusedFolder{"InTheUsrTree",
                      [](const std::string&, const std::string&) {
                          return std::string("/usr/share/applications");
                      }},
        RefusedFolder{"InTheVarTree", [](const std::string&,
                                         const std::string&) { return std::string("/var/spool"); }},
        RefusedFolder{"SharedLocalFolder",
                      [](const std::string&, const std::string&) {
                          return std::string("/usr/local/share/Tessaline");
                      }},
        RefusedFolder{"Home",
                      [](const std::string&, const std::string&) { return std::string("/home"); }},
        RefusedFolder{"Opt",
                      [](const std::string&, const std::string&) { return std::string("/opt"); }},
        RefusedFolder{"HostRoot", [](const std::string& r, const std::string&) { return r; }},
        RefusedFolder{"ProgramFiles", [](const std::string& r,
                                         const std::string&) { return r + "/Program Files"; }},
        RefusedFolder{
            "ProgramFilesX86",
            [](const std::string& r, const std::string&) { return r + "/Program Files (x86)"; }},
        RefusedFolder{"Windows",
                      [](const std::string& r, const std::string&) { return r + "/Windows"; }},
        RefusedFolder{"Users",
                      [](const std::string& r, const std::string&) { return r + "/Users"; }},
        RefusedFolder{"Profile",
                      [](const std::string& r, const std::string&) { return r + "/Users/ann"; }},
        RefusedFolder{"Desktop", [](const std::string& r,
                                    const std::string&) { return r + "/Users/ann/Desktop"; }},
        RefusedFolder{"AboveTheMenu", [](const std::string& r,
                                         const std::string&) { return r + "/Users/ann/AppData"; }},
        RefusedFolder{
            "LinkToProgramFiles",
            [](const std::string&, const std::string& s) { return s + "/links/programs"; }},
        RefusedFolder{"ClimbingToTmp",
                      [](const std::string&, const std::string& s) { return s + "/links/../.."; }},
        RefusedFolder{
            "NameTooLong",
            [](const std::string&,
               const std::string& s) { return s + "/Apps/" + std::string(256, 'n') + "/Product"; },
            true}),
    [](const ::testing::TestParamInfo<RefusedFolder>& info) { return info.param.label; });

// A system folder that comes from the settings (an earlier installation's recorded folder, which
// an update takes) is refused as one from the command line: no switch named it, and the options
// page's check of the switches never saw it.
TEST_F(SetupE2E, SystemFolderFromTheSettingsIsRefusedBeforeInstalling) {
    for (const std::string& folder : {std::string("/usr"), root + "/Windows"}) {
        SCOPED_TRACE(folder);
        {
            RegKey key(RegKey::HKCU, "Software\\Corvanel\\" + kProduct);
            ASSERT_TRUE(key.Create());
            ASSERT_TRUE(key.SetValue(wxT("InstallationDir"), wxString::FromUTF8(folder)));
        }
        const auto before = Snapshot(root, scratch);
        RunResult run;
        if (!RunWithPrivateMounts(
                scratch + "/.err",
                [&] {
                    return ReadOnlyMachineBut({root, scratch});
                },
                [&] { return SilentInstall(); }, &run))
            return;
        EXPECT_EQ(run.exitCode, kExitRefused);
        EXPECT_NE(run.err.find("'" + folder +
                               "' is a folder of the system itself. Please choose a folder of its "
                               "own for the installation.\n"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.err.find("[2/"), std::string::npos) << run.err;
        // Nothing anywhere: no folder of the host's, no key, nothing below the folder.
        EXPECT_EQ(Changes(before, Snapshot(root, scratch)), "");
    }
}

// A system folder bound elsewhere (a bind mount) is the same folder under another name: refused
// as itself.
TEST_F(SetupE2E, BindMountOfASystemFolderIsRefused) {
    const std::pair<const char*, const char*> places[] = {
        {"/usr", ""}, {"/", ""}, {"/etc", "/New"}};
    for (const auto& [system, below] : places) {
        const std::string bound = scratch + "/bound";
        fs::create_directories(bound);
        const auto before = Snapshot(root, scratch);
        RunResult run;
        if (!RunWithPrivateMounts(
                scratch + "/.err",
                [&] {
                    return ReadOnlyMachineBut({root, scratch}) &&
                           mount(system, bound.c_str(), nullptr, MS_BIND, nullptr) == 0;
                },
                [&] {
                    return SilentInstall({"--installdir", bound + below});
                },
                &run))
            return;
        EXPECT_EQ(run.exitCode, kExitRefused) << system;
        EXPECT_EQ(run.err, "'" + bound + below +
                               "' is a folder of the system itself. Please choose a folder of its "
                               "own for the installation.\n")
            << system;
        EXPECT_EQ(Changes(before, Snapshot(root, scratch)), "") << system;
    }
}

// A desktop icon name whose entry file name is as long as a file name may be installs (its
// temporary file's name is cut to fit); one byte more is refused before anything is made.
TEST_F(SetupE2E, DesktopIconNameAtTheLimitInstallsOneMoreIsRefused) {
    const std::string longest(255 - std::string(".desktop").size(), 'n');
    EXPECT_EQ(LastLine(SilentInstall({"--desktoplink", longest}).err),
              "[3/3] Finished installation");
    EXPECT_TRUE(testfiles::PathExists(root + "/Users/ann/Desktop/" + longest + ".desktop"));
    const auto before = Snapshot(root, scratch);
    const RunResult run = SilentInstall({"--desktoplink", longest + "n"});
    EXPECT_EQ(run.exitCode, kExitRefused);
    EXPECT_EQ(run.err, "The name of the desktop icon '" + longest + "n' is too long.\n");
    EXPECT_EQ(Changes(before, Snapshot(root, scratch)), "");
}

// A folder of its own below /tmp, its name as long as the file system takes, installs.
TEST_F(SetupE2E, FolderOfItsOwnWithTheLongestNameInstalls) {
    const std::string folder = scratch + "/Apps/" + std::string(255, 'n');
    EXPECT_EQ(LastLine(SilentInstall({"--installdir", folder}).err), "[3/3] Finished installation");
    EXPECT_TRUE(testfiles::PathExists(folder + "/Uninstall.log"));
}

// A program group whose name is as long as a folder name may be keeps its menu file and
// directory entry (their names are cut to fit), and its uninstall takes them away.
TEST_F(SetupE2E, ProgramGroupWithTheLongestNameKeepsItsMenu) {
    const std::string group(250, 'g');
    ASSERT_EQ(LastLine(SilentInstall({"--programgroup", group}).err),
              "[3/3] Finished installation");
    const std::string merged = root + "/Users/ann/.config/menus/applications-merged";
    const std::string directories = root + "/Users/ann/.local/share/desktop-directories";
    ASSERT_EQ(SnapshotTree(merged).size(), 1u);
    const std::string menu = SnapshotTree(merged).begin()->second;
    EXPECT_NE(menu.find("<Name>" + group + "</Name>"), std::string::npos) << menu;
    EXPECT_EQ(SnapshotTree(directories).size(), 1u);
    ASSERT_EQ(Run(InstallDir() + "/Uninstall.exe", {"--silent"}).err, "");
    ASSERT_TRUE(WaitForHostProcesses());
    EXPECT_FALSE(testfiles::PathExists(merged));
    EXPECT_FALSE(testfiles::PathExists(directories));
}

// The command line's refusals, the parser's own and the start-up's, read in the interface
// language, paths isolated in a right-to-left one.
struct LanguageRefusal {
    const char* label;
    std::vector<std::string> args;
    const char* format;  // the English source text
    const char* value;   // what stands for its %s ("" for none)
};

// A desktop icon name whose entry file ("(name).desktop") is longer than a file name may be.
const std::string kLongIconName(250, 'n');

// The parameter: the index of the interface language (not English).
class CommandLineRefusals : public SetupE2E, public ::testing::WithParamInterface<int> {};

TEST_P(CommandLineRefusals, AreInTheInterfaceLanguage) {
    const wxString code = GetLanguageCode(GetParam());
    env.Set("WINHOST_LANGUAGE", code.utf8_string());
    const std::vector<LanguageRefusal> refusals{
        {"unknown switch", {"--no-such-switch"}, "Unknown long option '%s'", "--no-such-switch"},
        {"unknown letter", {"-q"}, "Unknown option '%s'", "-q"},
        {"parameter", {"stray"}, "Unexpected parameter '%s'", "stray"},
        {"characters", {"--silent=1"}, "Unexpected characters following option '%s'.", "--silent"},
        {"without value", {"--installdir"}, "Option '%s' requires a value.", "--installdir"},
        {"not parsed",
         {"--no-such-switch"},
         "The command line could not be parsed, so nothing was done.",
         ""},
        {"empty value",
         {"--silent", "--installdir="},
         "Option '%s' requires a value.",
         "--installdir"},
        {"no display",
         {},
         "This program needs a display to show its wizard. Run it with --silent to work without "
         "windows.",
         ""},
        {"desktop icon name too long",
         {"--silent", "--desktoplink", kLongIconName},
         "The name of the desktop icon '%s' is too long.",
         kLongIconName.c_str()},
        {"system folder",
         {"--silent", "--installdir", root + "/Program Files"},
         "'%s' is a folder of the system itself. Please choose a folder of its own for the "
         "installation.",
         "{root}/Program Files"},
    };
    SetUiLanguage(GetParam());
    for (const LanguageRefusal& refusal : refusals) {
        SCOPED_TRACE(refusal.label);
        const wxString english = wxString::FromUTF8(refusal.format);
        const wxString translated = Translate(english);
        ASSERT_NE(translated, english);
        wxString value = wxString::FromUTF8(refusal.value);
        value.Replace("{root}", wxString::FromUTF8(root));
        // Every argument, path, name and switch a sentence names reads as typed.
        value = IsolateLeftToRight(value);
        const std::string expected =
            (*refusal.value ? wxString::Format(translated, value) : translated).utf8_string();
        const RunResult run = Run(kSetupProgram, refusal.args);
        EXPECT_EQ(run.exitCode, kExitRefused);
        EXPECT_NE(run.err.find(expected), std::string::npos) << expected << "\n" << run.err;
        EXPECT_EQ(run.err.find(std::string(refusal.format).substr(0, 12)), std::string::npos)
            << run.err;
    }
    SetUiLanguage(0);
}

INSTANTIATE_TEST_SUITE_P(Languages, CommandLineRefusals, ::testing::Range(1, kLanguageCount),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return GetLanguageCode(info.param).utf8_string();
                         });

}  // namespace
}  // namespace e2e
