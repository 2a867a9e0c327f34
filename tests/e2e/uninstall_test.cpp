// Silent uninstall through the installed uninstaller, run as processes.
#include <sys/stat.h>

#include <atomic>

#include "e2e_fixture.h"
#include "framework/language.h"
#include "framework/translation.h"
#include "platform/restart.h"
#include "platform/runlock.h"

namespace e2e {
namespace {

struct UninstallCase {
    const char* label;
    const char* uninstallerName;  // a copy of the installed uninstaller made by the user, or ""
    std::vector<std::string> args;
};

class SilentUninstall : public SetupE2E, public ::testing::WithParamInterface<UninstallCase> {};

TEST_P(SilentUninstall, LeavesNothingOfOursAndKeepsTheUsersFiles) {
    const UninstallCase& c = GetParam();
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    ASSERT_TRUE(testfiles::PathExists(InstallDir() + "/Uninstall.exe"));
    testfiles::WriteWholeFile(InstallDir() + "/notes.txt", "mine");
    fs::create_directories(Desktop() + "/kept");

    std::string uninstaller = InstallDir() + "/Uninstall.exe";
    if (*c.uninstallerName) {
        uninstaller = InstallDir() + "/" + c.uninstallerName;
        fs::copy_file(InstallDir() + "/Uninstall.exe", uninstaller);
    }
    const RunResult run = Run(uninstaller, c.args);
    EXPECT_EQ(run.exitCode, kExitDone);
    EXPECT_EQ(run.err, "");
    ASSERT_TRUE(WaitForHostProcesses());

    // Only the user's own files are left in the installation folder.
    std::map<std::string, std::string> left = SnapshotTree(InstallDir());
    std::map<std::string, std::string> expected{{"notes.txt", "mine"}};
    if (*c.uninstallerName) expected[c.uninstallerName] = testfiles::ReadWholeFile(kSetupProgram);
    EXPECT_EQ(left.size(), expected.size());
    for (const auto& [name, bytes] : expected) EXPECT_EQ(left.count(name), 1u) << name;
    EXPECT_EQ(left["notes.txt"], "mine");

    ExpectNoTraceOutsideTheFolder();
    EXPECT_TRUE(testfiles::IsFolder(Desktop() + "/kept"));
    EXPECT_TRUE(testfiles::IsFolder(Programs()));
    // The temporary copy removed itself at its end, and nothing else of ours is left there.
    EXPECT_TRUE(SnapshotTree(TempDir()).empty()) << SnapshotTree(TempDir()).begin()->first;
}

INSTANTIATE_TEST_SUITE_P(
    Switches, SilentUninstall,
    ::testing::Values(UninstallCase{"LongSwitch", "", {"--silent"}},
                      UninstallCase{"ShortSwitch", "", {"-s"}},
                      UninstallCase{"NameEndingInS", "Uninstall-s.exe", {}},
                      UninstallCase{"NameEndingInUpperS", "Uninstall-S.exe", {}}),
    [](const ::testing::TestParamInfo<UninstallCase>& info) { return info.param.label; });

// An uninstall that can't remove a file of the installation (another program holds it) says
// which, with the system's reason in the interface language beside it, as it says a folder that
// stays: the closing sentence's "causes above" are in the box. In German and in Arabic.
class FileThatStays : public SetupE2E, public ::testing::WithParamInterface<const char*> {};

TEST_P(FileThatStays, IsSaidWithItsReason) {
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    const std::string file = InstallDir() + "/Read me.txt";
    LockHolder user(file);
    ASSERT_TRUE(user.Holding());
    env.Set("WINHOST_LANGUAGE", GetParam());
    const RunResult run = Run(InstallDir() + "/Uninstall.exe", {"--silent"});
    ASSERT_TRUE(WaitForHostProcesses());
    SetUiLanguage(FindLanguageIndex(GetParam(), false));
    const wxString reason = TranslateSystemReason(EBUSY);
    const std::string expected = (wxString::Format(Translate("Could not delete %s"),
                                                   IsolateLeftToRight(wxString::FromUTF8(file))) +
                                  " (" + reason + ")")
                                     .utf8_string();
    SetUiLanguage(0);
    ASSERT_NE(reason, wxString("Device or resource busy"));
    EXPECT_NE(run.err.find(expected), std::string::npos) << expected << "\n" << run.err;
    // Nothing of it in English.
    EXPECT_EQ(run.err.find("Device or resource busy"), std::string::npos) << run.err;
    EXPECT_TRUE(testfiles::PathExists(file));
}

INSTANTIATE_TEST_SUITE_P(Languages, FileThatStays, ::testing::Values("de_DE", "ar"));

// With rights to ask for it, the temporary copy asks for its deletion at the next restart, once
// however often it runs, and then removes itself: the restart finds nothing left to do.
TEST_F(SetupE2E, TemporaryCopyGoesAndTheRestartFindsNothingToDo) {
    env.Set("WINHOST_ELEVATED", "1");
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(SilentInstall().exitCode, kExitDone);
        ASSERT_EQ(Run(InstallDir() + "/Uninstall.exe", {"--silent"}).exitCode, kExitDone);
        ASSERT_TRUE(WaitForHostProcesses());
        EXPECT_FALSE(testfiles::PathExists(InstallDir()));
    }
    EXPECT_TRUE(SnapshotTree(TempDir()).empty());
    const auto pending = winhost::PendingRestartRequests();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].source.utf8_string(), TempDir() + "/UninstallTemp-s.exe");
    EXPECT_EQ(winhost::PerformRestartRequests(), 0);
}

// An uninstall that finds no record, or one with no steps, says so and ends refused without
// changes, before any temporary copy is made: nothing is left for the restart to do.
class NothingToUndo : public SetupE2E, public ::testing::WithParamInterface<bool> {};

TEST_P(NothingToUndo, LeavesNoTemporaryCopy) {
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    if (GetParam())
        ASSERT_TRUE(
            testfiles::WriteWholeFile(InstallDir() + "/Uninstall.log", "[Globals]\nStepCount=0\n"));
    else
        ASSERT_TRUE(fs::remove(InstallDir() + "/Uninstall.log"));
    const auto before = SnapshotTree(InstallDir());
    const RunResult run = Run(InstallDir() + "/Uninstall.exe", {"--silent"});
    EXPECT_EQ(run.exitCode, kExitRefused);
    EXPECT_NE(run.err.find("No installation of Corvanel Tessaline Amber 8 was found in '" +
                           InstallDir() + "'; nothing was changed."),
              std::string::npos)
        << run.err;
    ASSERT_TRUE(WaitForHostProcesses());
    EXPECT_EQ(SnapshotTree(InstallDir()), before);
    EXPECT_TRUE(SnapshotTree(TempDir()).empty());
    EXPECT_TRUE(winhost::PendingRestartRequests().empty());
}

INSTANTIATE_TEST_SUITE_P(Records, NothingToUndo, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithoutSteps" : "Missing";
                         });

TEST_F(SetupE2E, EmptyFoldersOfOursGoAndAnInstallationFolderWithUserFilesStays) {
    const std::string folder = scratch + "/Deep/Product";
    ASSERT_EQ(SilentInstall({"--installdir", folder}).exitCode, kExitDone);
    ASSERT_EQ(Run(folder + "/Uninstall.exe", {"--silent"}).exitCode, kExitDone);
    ASSERT_TRUE(WaitForHostProcesses());
    EXPECT_FALSE(testfiles::PathExists(folder));
    EXPECT_TRUE(testfiles::IsFolder(scratch));
}

// Folders the setup made above the chosen installation folder (A/B/C, where only A was there)
// are its own: the uninstall, and the undo before an update into another folder, remove them
// when nothing else is left in them. What was there before, or holds the user's files, stays.
struct OuterFolderCase {
    const char* label;
    bool existedBefore;  // A/B was there (empty) before the installation
    bool userFile;       // the user put a file into A/B afterwards
    bool update;         // undone by an update into another folder instead of the uninstaller
    bool kept;           // A/B is there afterwards
};

class OuterFolders : public SetupE2E, public ::testing::WithParamInterface<OuterFolderCase> {};

TEST_P(OuterFolders, MadeByTheSetupGoWhenEmpty) {
    const OuterFolderCase& c = GetParam();
    const std::string outer = scratch + "/A", made = outer + "/B", folder = made + "/C";
    fs::create_directories(c.existedBefore ? made : outer);
    const RunResult install = SilentInstall({"--installdir", folder});
    ASSERT_NE(install.err.find("Finished installation"), std::string::npos) << install.err;
    if (c.userFile) testfiles::WriteWholeFile(made + "/notes.txt", "mine");

    const RunResult undo = c.update ? SilentInstall({"--installdir", scratch + "/Z"})
                                    : Run(folder + "/Uninstall.exe", {"--silent"});
    EXPECT_EQ(undo.exitCode, kExitDone);
    ASSERT_TRUE(WaitForHostProcesses());
    EXPECT_EQ(undo.err.find("Couldn't remove"), std::string::npos) << undo.err;
    EXPECT_FALSE(testfiles::PathExists(folder));
    EXPECT_EQ(testfiles::IsFolder(made), c.kept);
    EXPECT_TRUE(testfiles::IsFolder(outer));
    if (c.userFile) {
        EXPECT_EQ(testfiles::ReadWholeFile(made + "/notes.txt"), "mine");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OuterFolders,
    ::testing::Values(OuterFolderCase{"MadeGo", false, false, false, false},
                      OuterFolderCase{"MadeGoOnUpdateElsewhere", false, false, true, false},
                      OuterFolderCase{"MadeWithTheUsersFileStay", false, true, false, true},
                      OuterFolderCase{"ThereBeforeStay", true, false, false, true}),
    [](const ::testing::TestParamInfo<OuterFolderCase>& info) { return info.param.label; });

TEST_F(SetupE2E, UninstallDeclinedChangesNothing) {
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    const auto before = SnapshotTree(root);
    env.Set("WINHOST_ANSWERS", "no");
    const RunResult run = Run(InstallDir() + "/Uninstall.exe");
    EXPECT_EQ(run.exitCode, kExitDeclined);
    EXPECT_NE(run.err.find("Are you sure you want to completely remove Corvanel Tessaline Amber 8"),
              std::string::npos);
    ASSERT_TRUE(WaitForHostProcesses());
    EXPECT_EQ(SnapshotTree(root), before);
}

// Without a display and without --silent the uninstall pages can't be shown. The uninstaller
// finds that out before it copies anything into the temporary folder.
struct HeadlessCase {
    const char* label;
    bool temporaryCopy;  // the copy in the temporary folder, else the installed uninstaller
};

class HeadlessUninstall : public SetupE2E, public ::testing::WithParamInterface<HeadlessCase> {};

TEST_P(HeadlessUninstall, EndsBeforeCopyingAnything) {
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    const std::string program = GetParam().temporaryCopy
                                    ? ProgramCopy("UninstallTemp.exe", TempDir())
                                    : InstallDir() + "/Uninstall.exe";
    const auto before = SnapshotTree(root);
    const RunResult run = Run(program);
    EXPECT_EQ(run.exitCode, kExitRefused);
    EXPECT_NE(run.err.find("needs a display"), std::string::npos) << run.err;
    ASSERT_TRUE(WaitForHostProcesses());
    EXPECT_EQ(SnapshotTree(root), before);
}

INSTANTIATE_TEST_SUITE_P(Programs, HeadlessUninstall,
                         ::testing::Values(HeadlessCase{"InstalledUninstaller", false},
                                           HeadlessCase{"TemporaryCopy", true}),
                         [](const ::testing::TestParamInfo<HeadlessCase>& info) {
                             return info.param.label;
                         });

// The installed uninstaller without a display asks its question and refuses: it makes nothing
// before that, not even the user's temporary folder where it is missing.
TEST_F(SetupE2E, HeadlessUninstallerMakesNothingBeforeItsRefusal) {
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    fs::remove_all(TempDir());
    const auto before = SnapshotTree(root);
    const RunResult run = Run(InstallDir() + "/Uninstall.exe");
    EXPECT_EQ(run.exitCode, kExitRefused);
    EXPECT_NE(run.err.find("needs a display"), std::string::npos) << run.err;
    ASSERT_TRUE(WaitForHostProcesses());
    EXPECT_EQ(SnapshotTree(root), before);
}

// While an uninstall runs (it holds the lock in the temporary folder), a second uninstaller says
// so and touches nothing: not the first one's copy of the uninstaller, not the installation.
TEST_F(SetupE2E, SecondUninstallWhileOneRunsSaysSoAndTouchesNothing) {
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    const std::string running = ProgramCopy("UninstallTemp-s.exe", TempDir());
    winhost::RunLock first;
    first.SetRole("uninstall");
    ASSERT_TRUE(first.TryAcquire(wxString::FromUTF8((TempDir() + "/Uninstall.lock").c_str())));
    const auto before = SnapshotTree(root);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--silent"}, std::vector<std::string>{}}) {
        const RunResult run = Run(InstallDir() + "/Uninstall.exe", args);
        EXPECT_EQ(run.exitCode, kExitRefused);
        EXPECT_NE(run.err.find("An uninstall of Corvanel Tessaline Amber 8 is already running."),
                  std::string::npos)
            << run.err;
        ASSERT_TRUE(WaitForHostProcesses());
        EXPECT_EQ(SnapshotTree(root), before);
    }
    // The copy started directly, as the first one's copy would be.
    EXPECT_NE(Run(running).err.find("already running"), std::string::npos);
    EXPECT_EQ(SnapshotTree(root), before);
    first.Release();
    ASSERT_EQ(Run(InstallDir() + "/Uninstall.exe", {"--silent"}).exitCode, kExitDone);
    ASSERT_TRUE(WaitForHostProcesses());
    EXPECT_FALSE(testfiles::PathExists(InstallDir()));
}

TEST_F(SetupE2E, StalePlantedCopyInTheTemporaryFolderIsNeverRun) {
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    // A file waiting under the copy's name is replaced, not run; and a stale record there is
    // not replayed.
    const std::string marker = scratch + "/planted-ran";
    fs::create_directories(TempDir());
    testfiles::WriteWholeFile(TempDir() + "/UninstallTemp-s.exe",
                              "#!/bin/sh\ntouch '" + marker + "'\n");
    fs::permissions(TempDir() + "/UninstallTemp-s.exe", fs::perms::owner_all);
    testfiles::WriteWholeFile(TempDir() + "/Uninstall.log", "[Globals]\nStepCount=0\n");
    ASSERT_EQ(Run(InstallDir() + "/Uninstall.exe", {"--silent"}).exitCode, kExitDone);
    ASSERT_TRUE(WaitForHostProcesses());
    EXPECT_FALSE(testfiles::PathExists(marker));
    EXPECT_FALSE(testfiles::PathExists(InstallDir()));
    EXPECT_FALSE(KeyExists(RegKey::HKCU, kUninstallKey + kProduct));
}

// A link at the place of a copy in the temporary folder is removed as a link: the copy is never
// written through it, whether it dangles or leads to a file.
struct PlantedLinkCase {
    const char* label;
    const char* place;  // in the temporary folder
    bool targetExists;
};

class PlantedLink : public SetupE2E, public ::testing::WithParamInterface<PlantedLinkCase> {};

TEST_P(PlantedLink, AtTheCopysPlaceIsNeverWrittenThrough) {
    const PlantedLinkCase& c = GetParam();
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    const std::string victim = scratch + "/victim";
    if (c.targetExists) testfiles::WriteWholeFile(victim, "mine");
    fs::create_directories(TempDir());
    fs::create_symlink(victim, TempDir() + "/" + c.place);

    ASSERT_EQ(Run(InstallDir() + "/Uninstall.exe", {"--silent"}).exitCode, kExitDone);
    ASSERT_TRUE(WaitForHostProcesses());
    EXPECT_FALSE(testfiles::PathExists(InstallDir()));
    EXPECT_FALSE(KeyExists(RegKey::HKCU, kUninstallKey + kProduct));
    if (c.targetExists)
        EXPECT_EQ(testfiles::ReadWholeFile(victim), "mine");
    else
        EXPECT_FALSE(testfiles::PathExists(victim));
}

INSTANTIATE_TEST_SUITE_P(
    Places, PlantedLink,
    ::testing::Values(PlantedLinkCase{"DanglingAtTheUninstaller", "UninstallTemp-s.exe", false},
                      PlantedLinkCase{"ToAFileAtTheUninstaller", "UninstallTemp-s.exe", true},
                      PlantedLinkCase{"DanglingAtTheRecord", "Uninstall.log", false},
                      PlantedLinkCase{"ToAFileAtTheRecord", "Uninstall.log", true}),
    [](const ::testing::TestParamInfo<PlantedLinkCase>& info) { return info.param.label; });

// The temporary copy of the uninstaller is a link to the installed one where the temporary
// folder is on the installation's file system, and a copy where it is a file system of its own
// (a tmpfs): either way the uninstall removes everything, the copy included.
class TemporaryFolderPlace : public SetupE2E, public ::testing::WithParamInterface<bool> {};

TEST_P(TemporaryFolderPlace, CopyIsALinkWhereItCanBeAndTheUninstallRemovesEverything) {
    const bool tmpfs = GetParam();
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    fs::create_directories(TempDir());
    const std::string uninstaller = InstallDir() + "/Uninstall.exe";
    const std::string copy = TempDir() + "/UninstallTemp-s.exe";
    const std::string report = scratch + "/report";
    const auto uninstall = [&] {
        std::string seen = "no copy seen\n";
        struct stat installed;
        if (stat(uninstaller.c_str(), &installed) != 0) return RunResult();
        RunResult run;
        std::atomic<bool> ended{false};
        std::thread uninstalling([&] {
            run = Run(uninstaller, {"--silent"});
            ended = true;
        });
        // The copy is there from before it starts until it removes itself at its end: what the
        // name leads to is held at once and told afterwards.
        while (!ended) {
            const int held = open(copy.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
            struct stat made;
            if (held >= 0 && fstat(held, &made) == 0) {
                seen = made.st_ino == installed.st_ino && made.st_dev == installed.st_dev
                           ? "linked\n"
                           : "copied\n";
            }
            if (held >= 0) {
                close(held);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        uninstalling.join();
        if (!WaitForHostProcesses()) seen += "the temporary copy did not end\n";
        // Seen from inside the namespace, where the tmpfs is.
        for (const auto& [name, bytes] : SnapshotTree(TempDir())) seen += name + " is left\n";
        testfiles::WriteWholeFile(report, seen);
        return run;
    };
    RunResult run;
    if (!tmpfs) {
        run = uninstall();
    } else if (!RunWithPrivateMounts(
                   scratch + "/.err",
                   [&] {
                       return MountPrivateTmpfs(
                           TempDir(), "size=" + std::to_string(2 * fs::file_size(uninstaller)));
                   },
                   uninstall, &run)) {
        return;
    }
    EXPECT_EQ(run.exitCode, kExitDone);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(testfiles::ReadWholeFile(report), tmpfs ? "copied\n" : "linked\n");
    EXPECT_FALSE(testfiles::PathExists(InstallDir()));
    ExpectNoTraceOutsideTheFolder();
}

INSTANTIATE_TEST_SUITE_P(Places, TemporaryFolderPlace, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "OnATmpfs" : "OnTheSameFileSystem";
                         });

// The uninstaller is written beside its place and renamed over it: what a killed run left of
// such a write keeps the folder no longer than the uninstall. A product's file with a name like it
// stays.
TEST_F(SetupE2E, KilledWriteOfTheUninstallerIsRemovedByTheUninstall) {
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    testfiles::WriteWholeFile(InstallDir() + "/.Uninstall.exe.~winhost~Ab12Cd34Ef56", "cut");
    // Names of another form are a user's, also that of an earlier build's temporary.
    testfiles::WriteWholeFile(InstallDir() + "/Uninstall.exe.Ab12Cd", "mine");
    testfiles::WriteWholeFile(InstallDir() + "/Uninstall.exe.notes", "mine");
    const RunResult run = Run(InstallDir() + "/Uninstall.exe", {"--silent"});
    EXPECT_EQ(run.err, "");
    ASSERT_TRUE(WaitForHostProcesses());
    const auto left = SnapshotTree(InstallDir());
    EXPECT_EQ(left.size(), 2u);
    EXPECT_EQ(left.count("Uninstall.exe.notes"), 1u);
    EXPECT_EQ(left.count("Uninstall.exe.Ab12Cd"), 1u);
}

TEST_F(SetupE2E, CopyOfTheUninstallerThatCantBeMadeIsNotRun) {
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    // A folder in the copy's place: the copy fails, and nothing is started.
    fs::create_directories(TempDir() + "/UninstallTemp-s.exe/inside");
    const RunResult run = Run(InstallDir() + "/Uninstall.exe", {"--silent"});
    EXPECT_EQ(run.exitCode, kExitRefused);
    EXPECT_NE(run.err.find("Can't run uninstaller"), std::string::npos) << run.err;
    ASSERT_TRUE(WaitForHostProcesses());
    EXPECT_TRUE(testfiles::PathExists(InstallDir() + "/Uninstall.log"));
    EXPECT_TRUE(KeyExists(RegKey::HKCU, kUninstallKey + kProduct));
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

TEST_F(SetupE2E, RelativeInstallationFolderIsTakenBelowTheCurrentFolder) {
    // The record names absolute paths, so the uninstaller, which works from the temporary folder,
    // finds every file again.
    ASSERT_EQ(SilentInstall({"--installdir", "Relative/Product"}).exitCode, kExitDone);
    const std::string folder = scratch + "/Relative/Product";
    ASSERT_TRUE(testfiles::PathExists(folder + "/Uninstall.log"));
    std::string value;
    RegText(RegKey::HKCU, "Software\\Corvanel\\" + kProduct, "InstallationDir", &value,
            RegKey::WOW64ViewMode_Default);
    EXPECT_EQ(value, folder);
    ASSERT_EQ(Run(folder + "/Uninstall.exe", {"--silent"}).exitCode, kExitDone);
    ASSERT_TRUE(WaitForHostProcesses());
    EXPECT_FALSE(testfiles::PathExists(folder));
    EXPECT_FALSE(KeyExists(RegKey::HKCU, kUninstallKey + kProduct));
}

}  // namespace
}  // namespace e2e
