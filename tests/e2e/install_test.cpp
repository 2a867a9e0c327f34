// Silent installation, update and extraction, run as processes.
#include <sys/mount.h>

#include "e2e_fixture.h"

namespace e2e {
namespace {

const std::vector<std::string> kFreshLines = {
    "[1/3] Starting installation...",
    "[2/3] Performing installation steps...",
    "[3/3] Finished installation",
};

const std::vector<std::string> kUpdateLines = {
    "[1/4] Starting installation...",
    "[2/4] Uninstalling previous version...",
    "[3/4] Performing installation steps...",
    "[4/4] Finished installation",
};

// The "StepCount" line of a record.
std::string StepCountOf(const std::string& record) {
    for (const std::string& line : Lines(record))
        if (line.rfind("StepCount=", 0) == 0) return line;
    return std::string();
}

// Every product file of the build, byte for byte, and nothing of the setup's own.
void ExpectProductInstalled(const std::string& folder, const std::string& build) {
    const auto installed = SnapshotTree(folder);
    for (const auto& [rel, bytes] : ExpectedProductFiles(build)) {
        auto it = installed.find(rel);
        ASSERT_NE(it, installed.end()) << rel;
        EXPECT_TRUE(it->second == bytes) << rel << " differs";
    }
    EXPECT_EQ(installed.count("Eula.txt"), 0u);
}

TEST_F(SetupE2E, SilentInstallPutsTheProductInPlace) {
    const RunResult run = SilentInstall();
    EXPECT_EQ(run.exitCode, kExitDone);
    EXPECT_EQ(Lines(run.err), kFreshLines);
    EXPECT_EQ(run.out, "");

    ExpectProductInstalled(InstallDir(), "App64");
    EXPECT_TRUE(testfiles::ReadWholeFile(InstallDir() + "/Uninstall.exe") ==
                testfiles::ReadWholeFile(kSetupProgram));
    EXPECT_EQ(access((InstallDir() + "/Uninstall.exe").c_str(), X_OK), 0);
    const std::string record = testfiles::ReadWholeFile(InstallDir() + "/Uninstall.log");
    EXPECT_NE(record.find("StepType=LocalFileCopy"), std::string::npos);

    std::string value;
    EXPECT_TRUE(RegText(RegKey::HKCU, "Software\\Corvanel\\" + kProduct, "InstallationDir", &value,
                        RegKey::WOW64ViewMode_Default));
    EXPECT_EQ(value, InstallDir());

    const std::string entry = kUninstallKey + kProduct;
    EXPECT_FALSE(KeyExists(RegKey::HKLM, entry));
    ASSERT_TRUE(RegText(RegKey::HKCU, entry, "UninstallString", &value));
    EXPECT_EQ(value, "\"" + InstallDir() + "/Uninstall.exe\"");
    ASSERT_TRUE(RegText(RegKey::HKCU, entry, "DisplayName", &value));
    EXPECT_EQ(value, "Corvanel Tessaline Amber 8.1");
    ASSERT_TRUE(RegText(RegKey::HKCU, entry, "HelpLink", &value));
    EXPECT_EQ(value, "https://www.corvanel.example/support/");
    ASSERT_TRUE(RegText(RegKey::HKCU, entry, "Readme", &value));
    EXPECT_EQ(value, InstallDir() + "/Read me.txt");
    long size = 0;
    EXPECT_TRUE(RegKey(RegKey::HKCU, wxString::FromUTF8(entry), RegKey::WOW64ViewMode_64)
                    .QueryValue("EstimatedSize", &size));
    EXPECT_GT(size, 1000);

    EXPECT_TRUE(testfiles::PathExists(Desktop() + "/" + kProduct + ".desktop"));
    const std::string group = Programs() + "/" + kProduct + "/";
    for (const std::string& name : {kProduct, kProduct + " Help", "Order " + kProduct})
        EXPECT_TRUE(testfiles::PathExists(group + name + ".desktop")) << name;
}

TEST_F(SetupE2E, SilentInstallHonoursTheOptions) {
    const std::string folder = scratch + "/Target";
    const RunResult run = SilentInstall(
        {"--installdir", folder, "--no-desktoplink", "--programgroup", "Tools\\Viewer"});
    EXPECT_EQ(Lines(run.err), kFreshLines);
    ExpectProductInstalled(folder, "App64");
    EXPECT_FALSE(testfiles::PathExists(InstallDir()));
    EXPECT_FALSE(testfiles::PathExists(Desktop() + "/" + kProduct + ".desktop"));
    EXPECT_TRUE(testfiles::PathExists(Programs() + "/Tools/Viewer/" + kProduct + ".desktop"));
    std::string value;
    RegText(RegKey::HKCU, kUninstallKey + kProduct, "UninstallString", &value);
    EXPECT_EQ(value, "\"" + folder + "/Uninstall.exe\"");
}

TEST_F(SetupE2E, NoProgramGroupMakesNoStartMenuShortcuts) {
    const RunResult run = SilentInstall({"--no-programgroup"});
    EXPECT_EQ(run.exitCode, kExitDone) << run.err;
    ExpectProductInstalled(InstallDir(), "App64");
    // Not a single entry in the Start menu, nor a submenu for one.
    EXPECT_TRUE(SnapshotTree(Programs()).empty());
    EXPECT_FALSE(testfiles::PathExists(root + "/Users/ann/.config/menus"));
    EXPECT_TRUE(testfiles::PathExists(Desktop() + "/" + kProduct + ".desktop"));
    // Nor one in the record for the uninstaller to look for.
    EXPECT_EQ(testfiles::ReadWholeFile(InstallDir() + "/Uninstall.log").find("Start Menu"),
              std::string::npos);
}

TEST_F(SetupE2E, ShortcutNamesFromTheCommandLineStayInTheirFolders) {
    const RunResult run = SilentInstall(
        {"--desktoplink", "../../Out/Amber", "--programgroup", "..\\..\\..\\Escaped\\.\\Group"});
    EXPECT_EQ(Lines(run.err), kFreshLines);
    // The desktop name loses its separators and the dots before it; the group loses its "." and
    // ".." levels.
    EXPECT_TRUE(testfiles::PathExists(Desktop() + "/OutAmber.desktop"));
    EXPECT_TRUE(testfiles::PathExists(Programs() + "/Escaped/Group/" + kProduct + ".desktop"));
    EXPECT_FALSE(testfiles::PathExists(scratch + "/Out"));
}

// A desktop icon name given as a path that climbs, or holding a line break, is flattened to the
// visible name it ends in: never a hidden file ("....x.desktop") or one no desktop can show.
TEST_F(SetupE2E, ClimbingDesktopIconNamesBecomeVisibleNames) {
    const struct {
        const char* given;
        const char* file;
    } names[] = {{"../../x", "x.desktop"},
                 {"..\\..\\x", "x.desktop"},
                 {".hidden", "hidden.desktop"},
                 {"a\nb", "a b.desktop"}};
    for (const auto& name : names) {
        SCOPED_TRACE(name.given);
        const RunResult run = SilentInstall({"--desktoplink", name.given});
        EXPECT_EQ(LastLine(run.err), "[3/3] Finished installation") << run.err;
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(Desktop()))
            files.push_back(entry.path().filename().string());
        EXPECT_EQ(files, std::vector<std::string>{name.file});
        ASSERT_EQ(Run(InstallDir() + "/Uninstall.exe", {"--silent"}).err, "");
        ASSERT_TRUE(WaitForHostProcesses());
        EXPECT_FALSE(testfiles::PathExists(Desktop() + "/" + name.file));
    }
}

TEST_F(SetupE2E, SecondSilentInstallUndoesTheFirstThenInstalls) {
    const std::string first = scratch + "/First";
    ASSERT_EQ(Lines(SilentInstall({"--installdir", first}).err), kFreshLines);
    const std::string firstRecord = testfiles::ReadWholeFile(first + "/Uninstall.log");

    const RunResult run = SilentInstall({"--installdir", InstallDir()});
    EXPECT_EQ(run.exitCode, kExitDone);
    EXPECT_EQ(Lines(run.err), kUpdateLines);

    // The old installation is gone with its folder, the new one is complete, and there is one of
    // each: record, entry, shortcut set.
    EXPECT_FALSE(testfiles::PathExists(first));
    ExpectProductInstalled(InstallDir(), "App64");
    EXPECT_EQ(StepCountOf(testfiles::ReadWholeFile(InstallDir() + "/Uninstall.log")),
              StepCountOf(firstRecord));
    std::string value;
    EXPECT_TRUE(RegText(RegKey::HKCU, "Software\\Corvanel\\" + kProduct, "InstallationDir", &value,
                        RegKey::WOW64ViewMode_Default));
    EXPECT_EQ(value, InstallDir());
    RegText(RegKey::HKCU, kUninstallKey + kProduct, "UninstallString", &value);
    EXPECT_EQ(value, "\"" + InstallDir() + "/Uninstall.exe\"");
    // The update copy of the old uninstaller was removed after its run.
    EXPECT_FALSE(testfiles::PathExists(TempDir() + "/UninstallUpdate.exe"));
    EXPECT_FALSE(testfiles::PathExists(TempDir() + "/Uninstall.log"));
}

// Two silent installations of the product into one folder at once: neither crashes, at least one
// finishes, and one that doesn't was refused before it changed anything (the other held the lock,
// or installed the product since this one started), the installation is whole, and it uninstalls
// completely, leaving no folder that only the refused run's record would have named.
TEST_F(SetupE2E, TwoSilentInstallsAtOnceLeaveOneThatUninstalls) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        pid_t pids[2];
        testproc::Options options;
        options.cwd = scratch;
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(null, 0);
        for (int i = 0; i < 2; ++i) {
            const std::string errPath = scratch + "/err" + std::to_string(i);
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            ASSERT_GE(err, 0);
            pids[i] = testproc::Start({kSetupProgram, "--silent"}, options, null, err);
            close(err);
            ASSERT_GE(pids[i], 0);
        }
        close(null);
        int finished = 0;
        for (int i = 0; i < 2; ++i) {
            const testproc::Ending ending = testproc::Wait(pids[i]);
            const std::string err = testfiles::ReadWholeFile(scratch + "/err" + std::to_string(i));
            ASSERT_FALSE(ending.signal || ending.killed) << err;
            const int code = ending.exitCode;
            // Finished, or refused by the other run's lock, or aborted on a copy the other run
            // made fail.
            EXPECT_TRUE(code == kExitDone || code == kExitRefused || code == kExitAborted)
                << code << "\n"
                << err;
            const bool done = err.find("Finished installation") != std::string::npos;
            finished += done;
            // (A run that meets the lock before its holder wrote its role says so neutrally.)
            if (!done) {
                EXPECT_TRUE(err.find("is already running") != std::string::npos ||
                            err.find("Another setup or uninstall of") != std::string::npos ||
                            err.find("while this setup started") != std::string::npos)
                    << err;
            }
        }
        EXPECT_GE(finished, 1);
        // Whichever finished left a whole installation: neither run undid the other's files.
        ExpectProductInstalled(InstallDir(), "App64");
        EXPECT_TRUE(testfiles::ReadWholeFile(InstallDir() + "/Uninstall.exe") ==
                    testfiles::ReadWholeFile(kSetupProgram));
        EXPECT_TRUE(KeyExists(RegKey::HKCU, kUninstallKey + kProduct));
        ASSERT_TRUE(testfiles::PathExists(InstallDir() + "/Uninstall.log"));
        EXPECT_EQ(Run(InstallDir() + "/Uninstall.exe", {"--silent"}).exitCode, kExitDone);
        ASSERT_TRUE(WaitForHostProcesses());
        EXPECT_FALSE(testfiles::PathExists(InstallDir()));
        EXPECT_FALSE(testfiles::PathExists(Programs() + "/" + kProduct));
        EXPECT_FALSE(KeyExists(RegKey::HKCU, kUninstallKey + kProduct));
    }
}

TEST_F(SetupE2E, UpdateIntoTheSameFolderKeepsTheUsersFiles) {
    ASSERT_EQ(Lines(SilentInstall().err), kFreshLines);
    testfiles::WriteWholeFile(InstallDir() + "/notes.txt", "mine");
    // Settings of the maker's older products, which an update removes.
    const wxString legacy = wxT("SOFTWARE\\Quillfold\\Tessaline Amber 8");
    ASSERT_TRUE(RegKey(RegKey::HKCU, legacy).Create());
    ASSERT_TRUE(RegKey(RegKey::HKCU, legacy).SetValue(wxT("Language"), wxString(wxT("de_DE"))));
    // A product file the user changed is the product's: the update replaces it.
    testfiles::WriteWholeFile(InstallDir() + "/Read me.txt", "changed");

    const RunResult run = SilentInstall();
    EXPECT_EQ(Lines(run.err), kUpdateLines);
    ExpectProductInstalled(InstallDir(), "App64");
    EXPECT_EQ(testfiles::ReadWholeFile(InstallDir() + "/notes.txt"), "mine");
    EXPECT_FALSE(KeyExists(RegKey::HKCU, legacy.ToStdString(), RegKey::WOW64ViewMode_Default));
}

TEST_F(SetupE2E, ExtractOnlyWritesTheTablesTreeAndNothingElse) {
    const std::string target = scratch + "/extract";
    fs::create_directories(target);
    const RunResult run = Run(kSetupProgram, {"-x"}, target);
    EXPECT_EQ(run.exitCode, kExitDone);

    auto expected = SnapshotTree(kPayloadTree);
    for (auto it = expected.begin(); it != expected.end();) {
        if (it->first.rfind("Files/Internal", 0) == 0)
            it = expected.erase(it);
        else
            ++it;
    }
    EXPECT_EQ(SnapshotTree(target), expected);
    EXPECT_FALSE(RegText(RegKey::HKCU, "Software\\Corvanel\\" + kProduct, "InstallationDir",
                         nullptr, RegKey::WOW64ViewMode_Default));
    EXPECT_FALSE(KeyExists(RegKey::HKCU, kUninstallKey + kProduct));
    EXPECT_FALSE(testfiles::PathExists(InstallDir()));
    EXPECT_TRUE(SnapshotTree(TempDir()).empty());
}

// Extraction writes below the current folder, which may be shared: a link planted there at a
// file's place is replaced by the file, one at a folder's place stops the extraction (the
// copy's failure handling, no display: abandoned with 3); neither leads to the user's files.
struct ExtractLinkCase {
    const char* label;
    const char* place;  // below the extraction folder
    bool toFolder;      // the link leads to the user's folder, else to a file in it
    int exitCode;
};

class ExtractLinks : public SetupE2E, public ::testing::WithParamInterface<ExtractLinkCase> {};

TEST_P(ExtractLinks, AreNeverWrittenThrough) {
    const ExtractLinkCase& c = GetParam();
    const std::string user = scratch + "/user", target = scratch + "/extract";
    fs::create_directories(user);
    testfiles::WriteWholeFile(user + "/notes.txt", "mine");
    const std::string place = target + "/" + c.place;
    fs::create_directories(fs::path(place).parent_path());
    fs::create_symlink(c.toFolder ? user : user + "/notes.txt", place);
    const auto mine = SnapshotTree(user);

    const RunResult run = Run(kSetupProgram, {"-x"}, target);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(SnapshotTree(user), mine);
    if (c.exitCode == kExitDone) {
        EXPECT_FALSE(fs::is_symlink(place));
        EXPECT_EQ(testfiles::ReadWholeFile(place),
                  testfiles::ReadWholeFile(kPayloadTree + "/" + c.place));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Places, ExtractLinks,
    ::testing::Values(ExtractLinkCase{"AtAFile", "Files/App/Read me.txt", false, kExitDone},
                      ExtractLinkCase{"AtAFolder", "Files/App/Help", true, kExitAborted}),
    [](const ::testing::TestParamInfo<ExtractLinkCase>& info) { return info.param.label; });

// The older version's settings, however they are named and wherever the user's own live, never
// stop a start and are copied once: a key named ".." among them sent the copy back to its parent
// without end (a stack overflow at every start, the help included), and settings of the user's
// own in a sub-key were overwritten at every start.
TEST_F(SetupE2E, StartsWithAHostileOlderVersionsSettings) {
    const std::string older = "Software\\Corvanel\\Tessaline Amber 7";
    const std::string own = "Software\\Corvanel\\" + kProduct;
    {
        RegKey view(RegKey::HKCU, older + "\\View");
        ASSERT_TRUE(view.Create());
        ASSERT_TRUE(view.SetValue("Zoom", 100L));
        for (const char* name : {"..", "x/..", "..\\.."}) {
            RegKey hostile(RegKey::HKCU, older + "\\" + name);
            ASSERT_TRUE(hostile.Create());
            ASSERT_TRUE(hostile.SetValue("Mark", "older"));
        }
    }
    const RunResult help = Run(kSetupProgram, {"--help"});
    EXPECT_EQ(help.exitCode, kExitDone) << help.err;
    EXPECT_EQ(help.out.rfind("Usage: ", 0), 0u) << help.out;
    RunResult run = SilentInstall();
    EXPECT_EQ(run.exitCode, kExitDone);
    EXPECT_EQ(Lines(run.err), kFreshLines);
    std::string mark;
    EXPECT_TRUE(
        RegText(RegKey::HKCU, own + "\\..\\..", "Mark", &mark, RegKey::WOW64ViewMode_Default));
    EXPECT_EQ(mark, "older");

    // The user's own setting, in a sub-key: the next start leaves it.
    {
        RegKey view(RegKey::HKCU, own + "\\View");
        ASSERT_TRUE(view.SetValue("Zoom", 250L));
    }
    run = SilentInstall();
    EXPECT_EQ(run.exitCode, kExitDone);
    EXPECT_EQ(Lines(run.err), kUpdateLines);
    long zoom = 0;
    EXPECT_TRUE(RegKey(RegKey::HKCU, own + "\\View").QueryValue("Zoom", &zoom));
    EXPECT_EQ(zoom, 250);
}

// A copy into a folder that could not be made (the installation's Help folder a read-only drive)
// says the folder's reason beside the box, not that the file's place doesn't exist.
TEST_F(SetupE2E, CopyIntoAFolderThatCantBeMadeSaysWhy) {
    const std::string help = InstallDir() + "/Help";
    fs::create_directories(help);
    RunResult run;
    if (!RunWithPrivateMounts(
            scratch + "/.err",
            [&] {
                return EnterPrivateMounts() &&
                       mount("tmpfs", help.c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
            },
            [&] { return SilentInstall(); }, &run))
        return;
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.err.find("' (error 30: Read-only file system)"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("(error 2: "), std::string::npos) << run.err;
}

}  // namespace
}  // namespace e2e
