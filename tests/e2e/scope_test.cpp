// Installations for all users and for one user, of either build, in the default folder or a
// chosen one: installed, updated and uninstalled as processes; and the rights an installation for
// all users needs before anything of it is undone.
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <wx/log.h>

#include <chrono>
#include <set>
#include <thread>

#include "e2e_fixture.h"
#include "framework/language.h"
#include "framework/translation.h"
#include "platform/hostenv.h"

namespace e2e {
namespace {

struct ScopeCase {
    const char* label;
    bool allUsers;
    const char* setupName;     // the name forces the build
    const char* programFiles;  // the default folder's parent below the root
    const char* suffix;        // of the settings key, the entry and the uninstaller
    bool chosenFolder;
};

class Scopes : public SetupE2E, public ::testing::WithParamInterface<ScopeCase> {
protected:
    RegKey::StdKey Hive() const { return GetParam().allUsers ? RegKey::HKLM : RegKey::HKCU; }
    RegKey::StdKey OtherHive() const { return GetParam().allUsers ? RegKey::HKCU : RegKey::HKLM; }
    std::string Key() const { return kProduct + GetParam().suffix; }
};

TEST_P(Scopes, InstallUpdateAndUninstallFindTheirInstallation) {
    const ScopeCase& c = GetParam();
    env.Set("WINHOST_ELEVATED", "1");
    const std::string folder =
        c.chosenFolder ? scratch + "/Chosen Folder" : root + "/" + c.programFiles + "/" + kProduct;
    const std::string setup = ProgramCopy(c.setupName);
    std::vector<std::string> args{"--silent"};
    if (c.allUsers) args.push_back("--allusers");
    if (c.chosenFolder) args.insert(args.end(), {"--installdir", folder});

    const RunResult install = Run(setup, args);
    ASSERT_EQ(Lines(install.err).size(), 3u) << install.err;
    const std::string settings = "Software\\Corvanel\\" + Key();
    std::string value;
    EXPECT_TRUE(RegText(Hive(), settings, "InstallationDir", &value));
    EXPECT_EQ(value, folder);
    EXPECT_FALSE(RegText(OtherHive(), settings, "InstallationDir"));
    EXPECT_TRUE(KeyExists(Hive(), kUninstallKey + Key()));
    EXPECT_FALSE(KeyExists(OtherHive(), kUninstallKey + Key()));
    // Nothing is recorded under the name of the other build.
    if (*c.suffix) {
        EXPECT_FALSE(RegText(Hive(), "Software\\Corvanel\\" + kProduct, "InstallationDir"));
    }

    // The next setup of the same build, told nothing, finds the installation and updates it in
    // its folder.
    const RunResult update = Run(setup, {"--silent"});
    ASSERT_EQ(Lines(update.err).size(), 4u) << update.err;
    EXPECT_TRUE(testfiles::PathExists(folder + "/Uninstall.log"));
    EXPECT_TRUE(RegText(Hive(), settings, "InstallationDir", &value));
    EXPECT_EQ(value, folder);
    EXPECT_FALSE(RegText(OtherHive(), settings, "InstallationDir"));
    EXPECT_TRUE(KeyExists(Hive(), kUninstallKey + Key()));
    EXPECT_FALSE(KeyExists(OtherHive(), kUninstallKey + Key()));

    const std::string uninstaller = folder + "/Uninstall" + c.suffix + ".exe";
    ASSERT_TRUE(testfiles::PathExists(uninstaller));
    const RunResult uninstall = Run(uninstaller, {"--silent"});
    EXPECT_EQ(uninstall.err, "");
    ASSERT_TRUE(WaitForHostProcesses());
    EXPECT_FALSE(testfiles::PathExists(folder));
    EXPECT_FALSE(RegText(RegKey::HKLM, settings, "InstallationDir"));
    EXPECT_FALSE(RegText(RegKey::HKCU, settings, "InstallationDir"));
    EXPECT_FALSE(KeyExists(RegKey::HKLM, kUninstallKey + Key()));
    EXPECT_FALSE(KeyExists(RegKey::HKCU, kUninstallKey + Key()));
}

INSTANTIATE_TEST_SUITE_P(
    AllUsersAndOneUser, Scopes,
    ::testing::Values(ScopeCase{"AllUsers64Default", true, "setup.exe", "Program Files", "", false},
                      ScopeCase{"AllUsers64Chosen", true, "setup.exe", "Program Files", "", true},
                      ScopeCase{"AllUsers32Default", true, "setup32.exe", "Program Files (x86)",
                                " (32-bit)", false},
                      ScopeCase{"AllUsers32Chosen", true, "setup32.exe", "Program Files (x86)",
                                " (32-bit)", true},
                      ScopeCase{"OneUser64Default", false, "setup.exe", "Program Files", "", false},
                      ScopeCase{"OneUser64Chosen", false, "setup.exe", "Program Files", "", true},
                      ScopeCase{"OneUser32Default", false, "setup32.exe", "Program Files (x86)",
                                " (32-bit)", false},
                      ScopeCase{"OneUser32Chosen", false, "setup32.exe", "Program Files (x86)",
                                " (32-bit)", true}),
    [](const ::testing::TestParamInfo<ScopeCase>& info) { return info.param.label; });

// An installation for all users, then a user without the rights to change the machine: neither
// the uninstall nor an update undoes any of it, and the user is told why.
// Installed under umask 027: for all users, every user can use what the installation made
// (folders, programs and the Desktop shortcut 0755, other files and menu entries 0644); for the
// current user, the umask decides (0750 and 0640). Checked: everything in the installation folder
// but its record, the program group's folder, the desktop entries and menu files.
class Modes : public SetupE2E, public ::testing::WithParamInterface<bool> {};

TEST_P(Modes, AllUsersWhateverTheUmaskOneUserByIt) {
    const bool allUsers = GetParam();
    env.Set("WINHOST_ELEVATED", allUsers ? "1" : "0");
    beforeExec = [] {
        umask(027);
        return true;
    };
    const RunResult install = SilentInstall(allUsers ? std::vector<std::string>{"--allusers"}
                                                     : std::vector<std::string>{});
    beforeExec = nullptr;
    ASSERT_EQ(Lines(install.err).size(), 3u) << install.err;

    const mode_t mask = allUsers ? 022 : 027;
    std::vector<std::string> made{InstallDir()};
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string path = entry.path().string();
        const std::string ext = entry.path().extension().string();
        if (path.rfind(InstallDir() + "/", 0) == 0) {
            if (entry.path().filename() != "Uninstall.log") made.push_back(path);
        } else if (ext == ".desktop" || ext == ".menu" || ext == ".directory") {
            made.push_back(path);
            if (entry.path().parent_path().filename() == kProduct)
                made.push_back(entry.path().parent_path().string());
        }
    }
    int desktopEntries = 0, desktopShortcuts = 0, programs = 0;
    for (const std::string& path : made) {
        struct stat st;
        ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
        const std::string ext = fs::path(path).extension().string();
        // Only the desktop's entries are run; menu entries are read.
        const bool menuEntry = path.find("/Start Menu/Programs/") != std::string::npos;
        const bool open = S_ISDIR(st.st_mode) || ext == ".exe" || (ext == ".desktop" && !menuEntry);
        desktopEntries += ext == ".desktop";
        desktopShortcuts += ext == ".desktop" && !menuEntry;
        programs += ext == ".exe";
        EXPECT_EQ(st.st_mode & 07777, (open ? 0777u : 0666u) & ~mask) << path;
    }
    EXPECT_GE(desktopEntries, 2);
    EXPECT_EQ(desktopShortcuts, 1);
    EXPECT_EQ(programs, 2);
}

INSTANTIATE_TEST_SUITE_P(Scopes, Modes, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "AllUsers" : "CurrentUser";
                         });

void ChownTree(const std::string& top, uid_t uid) {
    (void)!lchown(top.c_str(), uid, uid);
    for (const auto& entry : fs::recursive_directory_iterator(top))
        (void)!lchown(entry.path().c_str(), uid, uid);
}

struct RightsCase {
    const char* label;
    bool uninstall;  // else an update
    std::vector<std::string> args;
    // Run by a user of its own (uid 4242) who has no temporary folder yet: the refusal makes
    // none.
    bool freshUser = false;
};

class MissingRights : public SetupE2E, public ::testing::WithParamInterface<RightsCase> {};

TEST_P(MissingRights, StopBeforeTheFirstStep) {
    const RightsCase& c = GetParam();
    env.Set("WINHOST_ELEVATED", "1");
    ASSERT_EQ(Lines(SilentInstall({"--allusers"}).err).size(), 3u);
    env.Set("WINHOST_ELEVATED", "0");
    if (c.freshUser) {
        if (geteuid() != 0) GTEST_SKIP() << "another user needs root";
        fs::remove_all(TempDir());
        ChownTree(root, 4242);
        ASSERT_EQ(chmod(scratch.c_str(), 0755), 0);
        beforeExec = [] {
            return setgroups(0, nullptr) == 0 && setgid(4242) == 0 && setuid(4242) == 0;
        };
    }
    const auto before = SnapshotTree(root);

    const std::string program = c.uninstall ? InstallDir() + "/Uninstall.exe" : kSetupProgram;
    const RunResult run = Run(program, c.args);
    EXPECT_EQ(run.exitCode, kExitRefused);
    EXPECT_NE(
        run.err.find("You don't have the required user rights, please contact your administrator."),
        std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("Are you sure"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("[1/"), std::string::npos) << run.err;
    ASSERT_TRUE(WaitForHostProcesses());
    EXPECT_EQ(SnapshotTree(root), before);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, MissingRights,
    ::testing::Values(RightsCase{"SilentUninstall", true, {"--silent"}},
                      RightsCase{"SilentUninstallByAFreshUser", true, {"--silent"}, true},
                      RightsCase{"UninstallAsked", true, {}},
                      RightsCase{"SilentUpdate", false, {"--silent"}},
                      RightsCase{
                          "SilentUpdateForOneUser", false, {"--silent", "--installdir", "x"}}),
    [](const ::testing::TestParamInfo<RightsCase>& info) { return info.param.label; });

// An installation for one user whose folder holds what the run can't remove or rewrite (a folder
// on a read-only file system, a folder of another user's): the uninstall and the update refuse
// before they ask or change anything, naming the place and the system's reason, and the
// installation stays whole with its record, uninstaller and entry.
struct FolderRightsCase {
    const char* label;
    bool uninstall;             // else an update
    bool readOnly;              // else a folder of root's in an installation of user 4242
    bool testRun = false;       // a test run ("--test") says the same, before it would act
    const char* language = "";  // the interface language; English when empty
};

class FolderRights : public SetupE2E, public ::testing::WithParamInterface<FolderRightsCase> {};

TEST_P(FolderRights, MissingForOneUsersInstallationStopBeforeTheFirstStep) {
    const FolderRightsCase& c = GetParam();
    if (geteuid() != 0) GTEST_SKIP() << "a read-only mount or another user needs root";
    ASSERT_EQ(LastLine(SilentInstall().err), "[3/3] Finished installation");
    const std::string help = InstallDir() + "/Help";
    ASSERT_TRUE(testfiles::IsFolder(help));
    if (!c.readOnly) {
        ChownTree(root, 4242);
        ChownTree(help, 0);
        ASSERT_EQ(chmod(scratch.c_str(), 0755), 0);
        beforeExec = [] {
            return setgroups(0, nullptr) == 0 && setgid(4242) == 0 && setuid(4242) == 0;
        };
    }
    if (*c.language) env.Set("WINHOST_LANGUAGE", c.language);
    const auto before = SnapshotTree(root);
    const std::string program = c.uninstall ? InstallDir() + "/Uninstall.exe" : kSetupProgram;
    RunResult run;
    if (!RunWithPrivateMounts(
            scratch + "/.err",
            [&] {
                return EnterPrivateMounts() &&
                       (!c.readOnly ||
                        (mount(help.c_str(), help.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                         mount(nullptr, help.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY,
                               nullptr) == 0));
            },
            [&] {
                return c.testRun ? Run(program, {"--silent", "--test"})
                                 : Run(program, {"--silent"});
            },
            &run))
        return;
    EXPECT_EQ(run.exitCode, kExitRefused);
    const std::string reason = c.readOnly ? "Read-only file system" : "Permission denied";
    // The sentence and the system's reason in it, both in the interface language.
    SetUiLanguage(*c.language ? FindLanguageIndex(wxString::FromUTF8(c.language), false) : 0);
    const wxString format = wxT(
        "You don't have the rights to change the installation in '%s': '%s' can't be removed or "
        "rewritten (%s); nothing was changed.");
    if (*c.language) {
        ASSERT_NE(Translate(format), format);
        ASSERT_NE(TranslateSystemReason(c.readOnly ? EROFS : EACCES), wxString(reason));
    }
    const std::string expected =
        wxString::Format(Translate(format), IsolateLeftToRight(wxString::FromUTF8(InstallDir())),
                         IsolateLeftToRight(wxString::FromUTF8(help)),
                         TranslateSystemReason(c.readOnly ? EROFS : EACCES))
            .utf8_string();
    SetUiLanguage(0);
    EXPECT_NE(run.err.find(expected), std::string::npos) << expected << "\n" << run.err;
    if (*c.language) {
        EXPECT_EQ(run.err.find("(" + reason + ")"), std::string::npos) << run.err;
    }
    EXPECT_EQ(run.err.find("[2/"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Test run:"), std::string::npos) << run.err;
    ASSERT_TRUE(WaitForHostProcesses());
    EXPECT_EQ(SnapshotTree(root), before);
    EXPECT_TRUE(KeyExists(RegKey::HKCU, kUninstallKey + kProduct));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FolderRights,
    ::testing::Values(
        FolderRightsCase{"UninstallReadOnlyFolder", true, true},
        FolderRightsCase{"UpdateReadOnlyFolder", false, true},
        FolderRightsCase{"UninstallAnotherUsersFolder", true, false},
        FolderRightsCase{"UpdateAnotherUsersFolder", false, false},
        FolderRightsCase{"TestUninstallReadOnlyFolder", true, true, true},
        FolderRightsCase{"TestUpdateAnotherUsersFolder", false, false, true},
        FolderRightsCase{"UninstallReadOnlyFolderInGerman", true, true, false, "de_DE"},
        FolderRightsCase{"UpdateAnotherUsersFolderInArabic", false, false, false, "ar"},
        FolderRightsCase{"UpdateReadOnlyFolderInJapanese", false, true, false, "ja_JP"}),
    [](const ::testing::TestParamInfo<FolderRightsCase>& info) { return info.param.label; });

// What the undo leaves alone needs no rights: folders of another user's in an installation of
// user 4242 that hold nothing of the installation (one empty, one with a file of that user's)
// stay, and everything else is removed; the uninstall completes.
TEST_F(SetupE2E, FoldersOfAnothersThatTheUndoLeavesDontStopIt) {
    if (geteuid() != 0) GTEST_SKIP() << "another user needs root";
    ASSERT_EQ(LastLine(SilentInstall().err), "[3/3] Finished installation");
    ChownTree(root, 4242);
    const std::string empty = InstallDir() + "/Help/kept-empty";
    const std::string full = InstallDir() + "/kept-full";
    ASSERT_EQ(mkdir(empty.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(full.c_str(), 0700), 0);
    testfiles::WriteWholeFile(full + "/notes.txt", "root's");
    ASSERT_EQ(chmod(scratch.c_str(), 0755), 0);
    beforeExec = [] {
        return setgroups(0, nullptr) == 0 && setgid(4242) == 0 && setuid(4242) == 0;
    };
    const RunResult run = Run(InstallDir() + "/Uninstall.exe", {"--silent"});
    ASSERT_TRUE(WaitForHostProcesses());
    EXPECT_EQ(run.exitCode, kExitDone);
    EXPECT_EQ(run.err.find("can't be removed"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("could not be removed completely"), std::string::npos) << run.err;
    std::set<std::string> left;
    for (const auto& [path, bytes] : SnapshotTree(InstallDir())) left.insert(path);
    EXPECT_EQ(left, (std::set<std::string>{"Help/", "Help/kept-empty/", "kept-full/",
                                           "kept-full/notes.txt"}));
    EXPECT_FALSE(KeyExists(RegKey::HKCU, kUninstallKey + kProduct));
    EXPECT_FALSE(testfiles::PathExists(Desktop() + "/" + kProduct + ".desktop"));
}

// Root with another user's home (HOME owned by that user, as sudo may keep it), natively, for
// the user alone: the run acts as the home's owner from its start, so everything it makes there
// (the installation chosen there and the default one, the desktop entry, the program group's
// folders and menu files, the hive and its folder) is the user's from the start, and the user
// uninstalls it as themselves. A home whose name is no UTF-8 is used byte for byte: nothing
// lands in a twin folder beside it. The machine's places are empty file systems of a private
// mount namespace in a child, which reports in a file.
class RootInAUsersHome : public SetupE2E, public ::testing::WithParamInterface<const char*> {};

constexpr uid_t kHomeOwner = 4242;

// The entries below `folder` (itself included) that don't belong to uid and gid 4242: the first
// few, and how many there are.
std::string ForeignOwned(const std::string& folder) {
    std::string found;
    int count = 0;
    const auto foreign = [&](const std::string& path, const std::string& name) {
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && st.st_uid == kHomeOwner && st.st_gid == kHomeOwner)
            return;
        if (++count <= 8) found += " " + name;
    };
    foreign(folder, ".");
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        foreign(entry.path().string(), entry.path().string().substr(folder.size() + 1));
    return count ? found + " (" + std::to_string(count) + ")" : found;
}

// Makes the test's scratch folder reachable by the home's owner and makes the home.
std::string MakeUsersHome(const std::string& scratch, const std::string& name) {
    const std::string home = scratch + "/" + name;
    fs::create_directories(home);
    if (chown(home.c_str(), kHomeOwner, kHomeOwner) != 0 || chmod(scratch.c_str(), 0755) != 0)
        return std::string();
    return home;
}

bool BecomeHomeOwner() {
    return setgroups(0, nullptr) == 0 && setgid(kHomeOwner) == 0 && setuid(kHomeOwner) == 0;
}

TEST_P(RootInAUsersHome, MakesEverythingThereTheUsers) {
    if (geteuid() != 0) GTEST_SKIP() << "acting for another user needs root";
    const std::string home = MakeUsersHome(scratch, GetParam());
    ASSERT_FALSE(home.empty());
    std::string report;
    const bool ran = InPrivateMachineWithHome(
        home,
        [&] {
            const std::string folder = home + "/apps/" + kProduct;
            const std::string byDefault = home + "/.local/opt/" + kProduct;
            std::string out;
            const RunResult install =
                SilentInstall({"--installdir", folder, "--programgroup", "Tools\\Viewer"});
            out += "install " + LastLine(install.err) + "\n";
            const bool made =
                testfiles::PathExists(folder + "/Uninstall.log") &&
                testfiles::PathExists(home + "/.config/winhost/HKCU.reg") &&
                testfiles::PathExists(home + "/.local/share/applications/Tools/Viewer");
            out += std::string("made ") + (made ? "yes" : "no") + "\n";
            // No desktop entry can name a program whose path isn't UTF-8: none is written there.
            const bool entry = testfiles::PathExists(home + "/Desktop/" + kProduct + ".desktop");
            out += std::string("entry ") + (entry ? "yes" : "no") + "\n";
            out += "foreign after install:" + ForeignOwned(home) + "\n";
            // The silent uninstaller returns once its temporary copy has ended.
            // The user's own uninstall, as the user.
            beforeExec = BecomeHomeOwner;
            const RunResult uninstall = Run(folder + "/Uninstall.exe", {"--silent"});
            out += "uninstall " + std::to_string(uninstall.exitCode) + " " +
                   std::string(testfiles::PathExists(folder) ? "left" : "gone") + "\n";
            // The per-user default folder is the user's too, and the user updates it.
            beforeExec = nullptr;
            out += "default " + LastLine(SilentInstall().err) + "\n";
            beforeExec = BecomeHomeOwner;
            out += "update " + LastLine(SilentInstall().err) + "\n";
            const RunResult second = Run(byDefault + "/Uninstall.exe", {"--silent"});
            out += std::string("default ") + (testfiles::PathExists(byDefault) ? "left" : "gone") +
                   "\n";
            beforeExec = nullptr;
            out += "foreign after uninstall:" + ForeignOwned(home) + "\n";
            for (const char* place : {"/opt", "/usr/local/share", "/etc/xdg"}) {
                if (!fs::is_empty(place)) out += std::string("machine changed: ") + place + "\n";
            }
            std::string beside;
            for (const auto& entry : fs::directory_iterator(scratch)) {
                const std::string name = entry.path().filename().string();
                if (name != GetParam() && name[0] != '.') beside += " " + name;
            }
            return out + "beside:" + beside + "\n";
        },
        &report);
    if (!ran) GTEST_SKIP() << "no private mount namespace here";
    const bool utf8 = winhost::IsUtf8Name(GetParam());
    EXPECT_EQ(report, std::string("install [3/3] Finished installation\nmade yes\nentry ") +
                          (utf8 ? "yes" : "no") +
                          "\nforeign after install:\nuninstall 0 gone\ndefault [3/3] Finished "
                          "installation\nupdate [4/4] Finished installation\ndefault "
                          "gone\nforeign after uninstall:\nbeside:\n");
}

// Root with a user's home installing for all users stays root, as any installation for all users
// is made: the program in /opt is root's; what it makes in the user's folders (the desktop and
// its entry, the user's settings) is the user's. Its uninstall, root's again (the machine's
// settings name it), removes all of it.
TEST_F(SetupE2E, RootForAllUsersInAUsersHomeStaysRoot) {
    if (geteuid() != 0) GTEST_SKIP() << "acting for all users needs root";
    const std::string home = MakeUsersHome(scratch, "home");
    ASSERT_FALSE(home.empty());
    std::string report;
    const bool ran = InPrivateMachineWithHome(
        home,
        [&] {
            const std::string folder = "/opt/" + kProduct;
            std::string out = "install " + LastLine(SilentInstall({"--allusers"}).err) + "\n";
            struct stat st;
            const bool roots = lstat((folder + "/Read me.txt").c_str(), &st) == 0 && st.st_uid == 0;
            out += std::string("program root's ") + (roots ? "yes" : "no") + "\n";
            const bool entry = testfiles::PathExists(home + "/Desktop/" + kProduct + ".desktop");
            out += std::string("entry ") + (entry ? "yes" : "no") + "\n";
            out += "foreign in the home:" + ForeignOwned(home) + "\n";
            // The silent uninstaller returns once its temporary copy has ended.
            Run(folder + "/Uninstall.exe", {"--silent"});
            out += std::string("uninstall ") + (testfiles::PathExists(folder) ? "left" : "gone") +
                   "\n";
            return out + "foreign after uninstall:" + ForeignOwned(home) + "\n";
        },
        &report);
    if (!ran) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(report,
              "install [3/3] Finished installation\nprogram root's yes\nentry yes\nforeign in "
              "the home:\nuninstall gone\nforeign after uninstall:\n");
}

// An installation for all users made from a user's home puts its desktop icon on that user's
// desktop; its uninstall from another home (root's own) can't reach that desktop, and its
// warnings say so: the icon and its folder are on no desktop and in no Start menu of this run,
// not a stranger's.
TEST_F(SetupE2E, AllUsersUninstallFromAnotherHomeSaysWhyTheDesktopIconStays) {
    if (geteuid() != 0) GTEST_SKIP() << "acting for all users needs root";
    const std::string home = MakeUsersHome(scratch, "home");
    ASSERT_FALSE(home.empty());
    const std::string other = scratch + "/other";
    fs::create_directories(other + "/Desktop");
    const std::string icon = home + "/Desktop/" + kProduct + ".desktop";
    std::string report;
    const bool ran = InPrivateMachineWithHome(
        home,
        [&] {
            const std::string folder = "/opt/" + kProduct;
            std::string out = "install " + LastLine(SilentInstall({"--allusers"}).err) + "\n";
            out += std::string("icon ") + (testfiles::PathExists(icon) ? "yes" : "no") + "\n";
            setenv("HOME", other.c_str(), 1);
            const RunResult uninstall = Run(folder + "/Uninstall.exe", {"--silent"});
            out += std::string("uninstall ") + (testfiles::PathExists(folder) ? "left" : "gone") +
                   "\n";
            out += std::string("icon ") + (testfiles::PathExists(icon) ? "kept" : "gone") + "\n";
            for (const std::string& line : Lines(uninstall.err)) {
                const size_t warning = line.find("Warning: The uninstall record names");
                if (warning != std::string::npos) out += line.substr(warning) + "\n";
            }
            return out;
        },
        &report);
    if (!ran) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(report,
              "install [3/3] Finished installation\nicon yes\nuninstall gone\nicon "
              "kept\nWarning: The uninstall record names the folder '" +
                  home +
                  "/Desktop', which is neither in the installation folder nor on the desktop or "
                  "in the Start menu of the user running this uninstall or of all users; it is "
                  "left in place.\nWarning: The uninstall record names the shortcut '" +
                  kProduct + "' in '" + home +
                  "/Desktop/', which is neither on the desktop nor in the Start menu "
                  "of the user running this uninstall or of all users; it is left in "
                  "place.\n");
}

// The user's own settings name a folder of root's as the installation folder (holding root's
// "Read me.txt"): root acting for the user follows them as the user would, with the user's
// rights, so nothing is written into root's folder and root's file stays.
TEST_F(SetupE2E, RootActingForAUserWritesNothingOfRootsThatTheUsersSettingsName) {
    if (geteuid() != 0) GTEST_SKIP() << "acting for another user needs root";
    const std::string home = MakeUsersHome(scratch, "home");
    ASSERT_FALSE(home.empty());
    const std::string roots = scratch + "/roots";
    fs::create_directories(roots);
    testfiles::WriteWholeFile(roots + "/Read me.txt", "root's own");
    std::string report;
    const bool ran = InPrivateMachineWithHome(
        home,
        [&] {
            // The user's setting, written by the user.
            const testproc::Ending set = testproc::RunInChild([&] {
                if (!BecomeHomeOwner()) return 1;
                wxLogNull quiet;
                RegKey key(RegKey::HKCU, wxString::FromUTF8("Software\\Corvanel\\" + kProduct));
                return key.Create() &&
                               key.SetValue(wxT("InstallationDir"), wxString::FromUTF8(roots))
                           ? 0
                           : 1;
            });
            std::string out = "set " + std::to_string(set.exitCode) + "\n";
            const RunResult install = SilentInstall();
            out += "install " + std::to_string(install.exitCode) + "\n";
            out += "root's file " + testfiles::ReadWholeFile(roots + "/Read me.txt") + "\n";
            int others = 0;
            for (const auto& entry : fs::directory_iterator(roots))
                others += entry.path().filename() != "Read me.txt";
            out += "written there " + std::to_string(others) + "\n";
            return out + "foreign in the home:" + ForeignOwned(home) + "\n";
        },
        &report);
    if (!ran) GTEST_SKIP() << "no private mount namespace here";
    // The user can't write into root's folder: the run refuses it before anything is made.
    EXPECT_EQ(report,
              "set 0\ninstall 1\nroot's file root's own\nwritten there 0\nforeign in the "
              "home:\n");
}

// The user swaps ~/.local/share for a link to a folder of root's, over and over, while root
// installs and uninstalls for them: nothing changes hands, nothing is made through the link in
// root's folder, and nothing in the home is root's. (An installation that meets the link can't
// make its menu entries, as the user's own couldn't, and is undone.)
TEST_F(SetupE2E, RootActingForAUserFollowsNoSwappedLinkAsRoot) {
    if (geteuid() != 0) GTEST_SKIP() << "acting for another user needs root";
    const std::string home = MakeUsersHome(scratch, "home");
    ASSERT_FALSE(home.empty());
    const std::string outside = scratch + "/roots";
    fs::create_directories(outside);
    fs::create_directories(home + "/.local/share");
    fs::create_symlink(outside, home + "/.local/share-link");
    for (const char* path : {"/.local", "/.local/share"})
        ASSERT_EQ(chown((home + path).c_str(), kHomeOwner, kHomeOwner), 0);
    ASSERT_EQ(lchown((home + "/.local/share-link").c_str(), kHomeOwner, kHomeOwner), 0);
    std::string report;
    const bool ran = InPrivateMachineWithHome(
        home,
        [&] {
            const std::string local = home + "/.local";
            const pid_t swapper = testproc::StartInChild([&] {
                if (!BecomeHomeOwner()) return 1;
                for (;;)
                    syscall(SYS_renameat2, AT_FDCWD, (local + "/share").c_str(), AT_FDCWD,
                            (local + "/share-link").c_str(), 2u /* RENAME_EXCHANGE */);
            });
            int finished = 0;
            for (int i = 0; i < 12; ++i) {
                const RunResult install = SilentInstall({"--programgroup", "Tools"});
                // Installed, or undone where it met the link: ended by itself either way.
                if (install.exitCode == kExitDone || install.exitCode == kExitUndone) ++finished;
                Run(home + "/.local/opt/" + kProduct + "/Uninstall.exe", {"--silent"});
                WaitForHostProcesses();
            }
            kill(swapper, SIGKILL);
            testproc::Wait(swapper);
            std::string out = "runs " + std::to_string(finished) + "\n";
            int changed = 0;
            for (const auto& entry : fs::recursive_directory_iterator(outside)) {
                (void)entry;
                ++changed;
            }
            out += "made in root's folder " + std::to_string(changed) + "\n";
            // The link is the user's own; what root would have made in the home is not.
            std::string foreign = ForeignOwned(home);
            out += "foreign in the home:" + foreign + "\n";
            return out;
        },
        &report);
    if (!ran) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(report, "runs 12\nmade in root's folder 0\nforeign in the home:\n");
}

// Counts the entries below `folder`.
int EntriesBelow(const std::string& folder) {
    int count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        (void)entry;
        ++count;
    }
    return count;
}

// Runs `attempt` again and again for a few seconds (at least twice), while the user's `swap`
// runs in a loop in a child as the home's owner; the number of attempts.
int WhileTheUserSwaps(const std::function<void()>& swap, const std::function<void()>& attempt) {
    const pid_t swapper = testproc::StartInChild([&] {
        if (!BecomeHomeOwner()) return 1;
        for (;;) swap();
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    int attempts = 0;
    while (attempts < 2 || std::chrono::steady_clock::now() < end) {
        attempt();
        ++attempts;
    }
    kill(swapper, SIGKILL);
    testproc::Wait(swapper);
    return attempts;
}

// TMPDIR names a folder of a user's while root uninstalls: the user swaps root's temporary
// folder there for one of hers holding her own "UninstallTemp-s.exe", over and over. Root never
// runs her program (which would note it in a folder only root may write), and every uninstall is
// done: root's temporary folder is one on root's own way from "/".
TEST_F(SetupE2E, RootRunsNoUninstallerCopyAUserCouldSwap) {
    if (geteuid() != 0) GTEST_SKIP() << "a folder of another user's needs root to make";
    const std::string users = MakeUsersHome(scratch, "tmp");
    ASSERT_FALSE(users.empty());
    const std::string noted = scratch + "/ran", roots = scratch + "/roots";
    const std::string decoy = users + "/decoy", place = users + "/winhost-0";
    fs::create_directories(decoy);
    fs::create_directories(roots);
    const char* name = "UninstallTemp-s.exe";
    // Its mark is made by the system's start of it alone: the file may be gone by the time a
    // shell would read it.
    const std::string script = "#!/usr/bin/touch " + noted + "\n";
    ASSERT_EQ(chown(decoy.c_str(), kHomeOwner, kHomeOwner), 0);
    std::string report;
    const bool ran = InPrivateMachine(
        [&] {
            // Root's own home, for its own settings and cache.
            setenv("HOME", roots.c_str(), 1);
            setenv("TMPDIR", users.c_str(), 1);
            const std::string folder = "/opt/" + kProduct;
            int installs = 0, uninstalled = 0;
            int hers = -1;  // the user's folder, wherever she moves it
            const int attempts = WhileTheUserSwaps(
                [&] {
                    if (hers < 0) hers = open(decoy.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                    // Her program, put back whenever root's copy has taken its place.
                    struct stat st;
                    if (fstatat(hers, name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                        st.st_uid != kHomeOwner) {
                        unlinkat(hers, name, 0);
                        const int fd = openat(hers, name, O_WRONLY | O_CREAT | O_EXCL, 0755);
                        if (fd >= 0) {
                            (void)!write(fd, script.data(), script.size());
                            close(fd);
                        }
                    }
                    syscall(SYS_renameat2, AT_FDCWD, place.c_str(), AT_FDCWD, decoy.c_str(),
                            2u /* RENAME_EXCHANGE */);
                },
                [&] {
                    if (!testfiles::PathExists(folder)) {
                        SilentInstall();
                        ++installs;
                    }
                    Run(folder + "/Uninstall.exe", {"--silent"});
                    // The uninstaller's copy goes on detached: its end is awaited.
                    for (int i = 0;
                         i < 250 && testfiles::PathExists(folder) && !testfiles::PathExists(noted);
                         ++i)
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    uninstalled += !testfiles::PathExists(folder);
                });
            std::string out = std::string("the user's program ran ") +
                              (testfiles::PathExists(noted) ? "yes" : "no") + "\n";
            out += std::string("every uninstall done ") +
                   (uninstalled == attempts && installs == attempts ? "yes" : "no") + "\n";
            return out;
        },
        &report);
    if (!ran) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(report, "the user's program ran no\nevery uninstall done yes\n");
}

// WINHOST_ROOT names a link of a user's that leads to a folder of root's, and the user turns it
// to another folder of root's (standing for one of the system's) over and over while root
// installs: root refuses the machine, and nothing is made where the user pointed.
TEST_F(SetupE2E, RootBuildsNoMachineWhereAUsersLinkLeads) {
    if (geteuid() != 0) GTEST_SKIP() << "a link of another user's needs root to make";
    const std::string home = MakeUsersHome(scratch, "home");
    ASSERT_FALSE(home.empty());
    const std::string machine = scratch + "/machine", chosen = scratch + "/chosen";
    fs::create_directories(machine);
    fs::create_directories(chosen);
    const std::string link = home + "/machine", next = home + "/next";
    fs::create_symlink(machine, link);
    ASSERT_EQ(lchown(link.c_str(), kHomeOwner, kHomeOwner), 0);
    env.Set("WINHOST_ROOT", link);
    bool toChosen = false;
    int refused = 0;
    const int attempts = WhileTheUserSwaps(
        [&] {
            toChosen = !toChosen;
            unlink(next.c_str());
            if (symlink((toChosen ? chosen : machine).c_str(), next.c_str()) == 0)
                rename(next.c_str(), link.c_str());
        },
        [&] { refused += SilentInstall().exitCode == kExitRefused; });
    EXPECT_EQ(refused, attempts);
    EXPECT_EQ(EntriesBelow(chosen), 0);
    EXPECT_EQ(EntriesBelow(machine), 0);
}

// Root later runs the uninstaller of an installation it makes and undoes its record as root, and
// the machine's menus lead every user there: a folder where another user could put her own
// (below a folder of hers, or a folder of root's in her tree), given on the command line or
// recorded in the machine's settings, is refused before anything is made; a test run says the
// same.
struct OffRootsWayCase {
    const char* label;
    const char* below;  // the folder's parent below the user's folder (a folder of root's there
                        // when it is "roots")
    bool recorded;      // the machine's settings name it, rather than --installdir
    bool testRun;
};

class RootForAllUsersRefusesAFolderAUserCanChange
    : public SetupE2E,
      public ::testing::WithParamInterface<OffRootsWayCase> {};

TEST_P(RootForAllUsersRefusesAFolderAUserCanChange, BeforeAnythingIsMade) {
    const OffRootsWayCase& c = GetParam();
    if (geteuid() != 0) GTEST_SKIP() << "a folder of another user's needs root to make";
    const std::string users = MakeUsersHome(scratch, "srv");
    ASSERT_FALSE(users.empty());
    const std::string roots = scratch + "/roots", parent = users + "/" + c.below;
    fs::create_directories(roots);
    fs::create_directories(parent);
    if (std::string(c.below) != "roots") {
        ASSERT_EQ(chown(parent.c_str(), kHomeOwner, kHomeOwner), 0);
    }
    const std::string folder = parent + "/" + kProduct;
    const auto before = SnapshotTree(users);
    std::string report;
    const bool ran = InPrivateMachine(
        [&] {
            setenv("HOME", roots.c_str(), 1);
            std::vector<std::string> args{"--silent", "--allusers"};
            if (c.recorded) {
                RegKey key(RegKey::HKLM, wxString::FromUTF8("Software\\Corvanel\\" + kProduct),
                           RegKey::WOW64ViewMode_64);
                if (!key.Create() ||
                    !key.SetValue(wxT("InstallationDir"), wxString::FromUTF8(folder)))
                    return std::string("not recorded\n");
            } else {
                args.insert(args.end(), {"--installdir", folder});
            }
            if (c.testRun) args.push_back("--test");
            const RunResult run = Run(kSetupProgram, args);
            std::string out = "exit " + std::to_string(run.exitCode) + "\n";
            const std::string refusal = "'" + folder +
                                        "' is in a folder another user can change. Please choose "
                                        "a folder for the installation that only the system's "
                                        "administrator can change.";
            if (run.err.find(refusal) == std::string::npos) out += run.err;
            for (const char* place : {"/opt", "/usr/local/share", "/etc/xdg"}) {
                if (!fs::is_empty(place)) out += std::string("machine changed: ") + place + "\n";
            }
            return out;
        },
        &report);
    if (!ran) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(report, "exit " + std::to_string(kExitRefused) + "\n");
    EXPECT_EQ(SnapshotTree(users), before);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, RootForAllUsersRefusesAFolderAUserCanChange,
    ::testing::Values(OffRootsWayCase{"InstallDirBelowAUsersFolder", "apps", false, false},
                      OffRootsWayCase{"TestRunSaysTheSame", "apps", false, true},
                      OffRootsWayCase{"RootsFolderInAUsersTree", "roots", false, false},
                      OffRootsWayCase{"RecordedBelowAUsersFolder", "apps", true, false}),
    [](const ::testing::TestParamInfo<OffRootsWayCase>& info) { return info.param.label; });

// An installation for all users made in a folder of root's whose parent a user gets later: she
// moves root's installation aside and puts her own in its place, her own uninstaller and root's
// record. Root's update and its uninstall (root's uninstaller, run from a folder of root's) refuse
// it before anything changes, and test runs say the same: her program never runs as root.
struct SwappedCase {
    const char* label;
    bool uninstall;  // else an update
    bool testRun;
};

class RootRunsNothingOfAnInstallationAUserCouldSwap
    : public SetupE2E,
      public ::testing::WithParamInterface<SwappedCase> {};

TEST_P(RootRunsNothingOfAnInstallationAUserCouldSwap, AndChangesNothing) {
    const SwappedCase& c = GetParam();
    if (geteuid() != 0) GTEST_SKIP() << "a folder of another user's needs root to make";
    const std::string roots = scratch + "/roots", srv = scratch + "/srv";
    const std::string folder = srv + "/apps/" + kProduct, noted = scratch + "/ran";
    fs::create_directories(roots);
    fs::create_directories(srv);
    const std::string uninstaller = ProgramCopy("Uninstall.exe", roots + "/bin");
    std::string report;
    const bool ran = InPrivateMachine(
        [&] {
            setenv("HOME", roots.c_str(), 1);
            std::string out = "install " +
                              LastLine(SilentInstall({"--allusers", "--installdir", folder}).err) +
                              "\n";
            // The user's now: root's installation goes aside, hers takes its place.
            if (chown(srv.c_str(), kHomeOwner, kHomeOwner) != 0 ||
                rename((srv + "/apps").c_str(), (srv + "/old").c_str()) != 0)
                return out + "not swapped\n";
            fs::create_directories(folder);
            fs::copy_file(srv + "/old/" + kProduct + "/Uninstall.log", folder + "/Uninstall.log");
            testfiles::WriteWholeFile(folder + "/Uninstall.exe",
                                      "#!/usr/bin/touch " + noted + "\n");
            fs::permissions(folder + "/Uninstall.exe", fs::perms::owner_all);
            ChownTree(srv + "/apps", kHomeOwner);
            const auto before = SnapshotTree(srv);
            std::vector<std::string> args{"--silent"};
            if (!c.uninstall) args.push_back("--allusers");
            if (c.testRun) args.push_back("--test");
            const RunResult run = Run(c.uninstall ? uninstaller : kSetupProgram, args);
            out += "exit " + std::to_string(run.exitCode) + "\n";
            const std::string refusal =
                "The installation in '" + folder +
                "' is in a folder another user can change, so the system's administrator can't "
                "trust its uninstaller or its record; nothing was changed.";
            if (run.err.find(refusal) == std::string::npos) out += run.err;
            out += std::string("her program ran ") + (testfiles::PathExists(noted) ? "yes" : "no") +
                   "\n";
            if (SnapshotTree(srv) != before) out += "changed\n";
            return out;
        },
        &report);
    if (!ran) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(report, "install [3/3] Finished installation\nexit " + std::to_string(kExitRefused) +
                          "\nher program ran no\n");
}

INSTANTIATE_TEST_SUITE_P(Runs, RootRunsNothingOfAnInstallationAUserCouldSwap,
                         ::testing::Values(SwappedCase{"Update", false, false},
                                           SwappedCase{"Uninstall", true, false},
                                           SwappedCase{"TestUpdate", false, true},
                                           SwappedCase{"TestUninstall", true, true}),
                         [](const ::testing::TestParamInfo<SwappedCase>& info) {
                             return info.param.label;
                         });

// Root installing for all users stays root in a home where a user's settings or folders could
// lead it elsewhere. Each case makes a home (HOME) and the folder of root's the user's choice
// leads to; root makes nothing there, and nothing of root's in the user's tree.
struct LeadCase {
    const char* label;
    // Makes the case below `scratch` (root's), the user's home `users` (the user's): answers
    // HOME, and sets *pointed to the folder of root's the user's choice leads to.
    std::string (*make)(const std::string& scratch, const std::string& users, std::string* pointed);
};

class RootForAllUsersFollowsNoUsersLead : public SetupE2E,
                                          public ::testing::WithParamInterface<LeadCase> {};

// A link or folder made as the user.
void MakeUsers(const std::string& path, const std::string& linkTo = std::string()) {
    if (linkTo.empty())
        fs::create_directories(path);
    else
        fs::create_symlink(linkTo, path);
    EXPECT_EQ(lchown(path.c_str(), kHomeOwner, kHomeOwner), 0) << path;
}

// The entries below `folder` that are root's, but `but`: the first few, and how many.
std::string RootOwned(const std::string& folder, const std::string& but) {
    std::string found;
    int count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat st;
        if (entry.path() == but || lstat(entry.path().c_str(), &st) != 0 || st.st_uid != 0)
            continue;
        if (++count <= 4) found += " " + entry.path().string().substr(folder.size() + 1);
    }
    return count ? found + " (" + std::to_string(count) + ")" : found;
}

TEST_P(RootForAllUsersFollowsNoUsersLead, AndMakesNothingWhereItLeads) {
    if (geteuid() != 0) GTEST_SKIP() << "acting for all users needs root";
    const std::string users = MakeUsersHome(scratch, "home");
    ASSERT_FALSE(users.empty());
    std::string pointed;
    std::string report;
    const bool ran = InPrivateMachine(
        [&] {
            // Root's own home, where root's own settings go, is an empty one of this namespace.
            const struct passwd* account = getpwuid(0);
            if (!account || mount("tmpfs", account->pw_dir, "tmpfs", 0, "mode=0700") != 0)
                return std::string("no home of root's\n");
            const std::string home = GetParam().make(scratch, users, &pointed);
            setenv("HOME", home.c_str(), 1);
            const RunResult install = SilentInstall({"--allusers"});
            std::string out = "install " + LastLine(install.err) + "\n";
            if (LastLine(install.err) != "[3/3] Finished installation") out += install.err;
            out += "made where the user led: " + std::to_string(EntriesBelow(pointed)) + "\n";
            return out + "root's in the user's tree:" + RootOwned(users, pointed) + "\n";
        },
        &report);
    if (!ran) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(report,
              "install [3/3] Finished installation\nmade where the user led: 0\nroot's in the "
              "user's tree:\n");
}

INSTANTIATE_TEST_SUITE_P(
    Leads, RootForAllUsersFollowsNoUsersLead,
    ::testing::Values(
        // The user's user-dirs.dirs names a folder of root's (autostart, say) as the desktop.
        LeadCase{"DesktopNamedInUserDirs",
                 [](const std::string&, const std::string& users, std::string* pointed) {
                     *pointed = "/etc/xdg/autostart";
                     fs::create_directories(*pointed);
                     MakeUsers(users + "/.config");
                     testfiles::WriteWholeFile(users + "/.config/user-dirs.dirs",
                                               "XDG_DESKTOP_DIR=\"" + *pointed + "\"\n");
                     EXPECT_EQ(
                         chown((users + "/.config/user-dirs.dirs").c_str(), kHomeOwner, kHomeOwner),
                         0);
                     return users;
                 }},
        // The user's settings folder is a link to a folder of root's.
        LeadCase{"SettingsFolderALinkToRoots",
                 [](const std::string& scratch, const std::string& users, std::string* pointed) {
                     *pointed = scratch + "/roots";
                     fs::create_directories(*pointed);
                     MakeUsers(users + "/.config");
                     MakeUsers(users + "/.config/winhost", *pointed);
                     return users;
                 }},
        // HOME is a folder of root's inside the user's tree: the user may move it and put a
        // link of hers in its place.
        LeadCase{"RootsHomeInTheUsersTree",
                 [](const std::string&, const std::string& users, std::string* pointed) {
                     *pointed = users + "/roots";
                     fs::create_directories(*pointed);
                     return *pointed;
                 }},
        // HOME is a shared folder (sticky, open to all) where the user planted .config and
        // .local, her settings folder a link to a folder of root's.
        LeadCase{"SharedHomeWithPlantedFolders",
                 [](const std::string& scratch, const std::string& users, std::string* pointed) {
                     const std::string shared = scratch + "/shared";
                     fs::create_directories(shared);
                     EXPECT_EQ(chmod(shared.c_str(), 01777), 0);
                     *pointed = scratch + "/roots";
                     fs::create_directories(*pointed);
                     // Her folders are in her home, moved into the shared one.
                     MakeUsers(users + "/.config");
                     MakeUsers(users + "/.config/winhost", *pointed);
                     MakeUsers(users + "/.local");
                     MakeUsers(users + "/.local/share");
                     fs::create_symlink(users + "/.config", shared + "/.config");
                     EXPECT_EQ(lchown((shared + "/.config").c_str(), kHomeOwner, kHomeOwner), 0);
                     fs::create_symlink(users + "/.local", shared + "/.local");
                     EXPECT_EQ(lchown((shared + "/.local").c_str(), kHomeOwner, kHomeOwner), 0);
                     return shared;
                 }}),
    [](const ::testing::TestParamInfo<LeadCase>& info) { return std::string(info.param.label); });

INSTANTIATE_TEST_SUITE_P(Homes, RootInAUsersHome, ::testing::Values("home", "h\xf6me \xff"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.index == 0 ? "Utf8" : "NotUtf8");
                         });

}  // namespace
}  // namespace e2e
