// What an installation and an uninstall refuse: folder and shortcut names given empty, places
// reached through symbolic links, and record entries that name what the installation never made.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "e2e_fixture.h"

namespace e2e {
namespace {

// A registry value is there (any view: the 64-bit one).
bool SetupE2E_RegText(RegKey::StdKey hive, const std::string& path, const std::string& name) {
    wxLogNull quiet;
    RegKey key(hive, wxString::FromUTF8(path), RegKey::WOW64ViewMode_64);
    return key.Exists() && key.HasValue(wxString::FromUTF8(name));
}

struct EmptyOptionCase {
    const char* label;
    std::vector<std::string> args;
    const char* error;  // the line on standard error; "" when the run installs
};

class EmptyOption : public SetupE2E, public ::testing::WithParamInterface<EmptyOptionCase> {};

TEST_P(EmptyOption, IsAnErrorAndInstallsNothing) {
    const EmptyOptionCase& c = GetParam();
    std::vector<std::string> args{"--silent"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto before = SnapshotTree(scratch);
    const RunResult run = Run(kSetupProgram, args);
    EXPECT_EQ(run.exitCode, *c.error ? kExitRefused : kExitDone);
    if (!*c.error) {
        EXPECT_TRUE(testfiles::PathExists(InstallDir() + "/Uninstall.log")) << run.err;
        return;
    }
    EXPECT_EQ(Lines(run.err), std::vector<std::string>{c.error});
    // Nothing in the current folder (where an empty folder would have led), nothing anywhere.
    EXPECT_EQ(SnapshotTree(scratch), before);
    EXPECT_FALSE(testfiles::PathExists(InstallDir()));
    EXPECT_FALSE(testfiles::PathExists(Desktop() + "/.desktop"));
    EXPECT_FALSE(testfiles::PathExists(Desktop() + "/..desktop"));
    EXPECT_FALSE(KeyExists(RegKey::HKCU, kUninstallKey + kProduct));
    EXPECT_FALSE(RegText(RegKey::HKCU, "Software\\Corvanel\\" + kProduct, "InstallationDir",
                         nullptr, RegKey::WOW64ViewMode_Default));
}

const char kFolderError[] = "Option '--installdir' requires a value.";
const char kLinkError[] = "Option '--desktoplink' requires a value.";
// A program group's level longer (in UTF-8 bytes) than a folder name can be: refused before
// anything is installed, as its page refuses it.
const std::string kLongLevel(256, 'g');
const std::string kLongWideLevel = [] {
    std::string level;
    for (int i = 0; i < 128; ++i) level += "\xc3\xa9";  // 128 letters, 256 bytes
    return level;
}();
const std::string kGroupError = "The folder name '" + kLongLevel + "' is too long.";
const std::string kWideGroupError = "The folder name 'Tools\\" + kLongWideLevel + "' is too long.";

INSTANTIATE_TEST_SUITE_P(
    CommandLine, EmptyOption,
    ::testing::Values(
        EmptyOptionCase{"FolderAfterEquals", {"--installdir="}, kFolderError},
        EmptyOptionCase{"FolderAsNextArgument", {"--installdir", ""}, kFolderError},
        EmptyOptionCase{"FolderBlank", {"--installdir=  \t "}, kFolderError},
        EmptyOptionCase{"FolderOfForbiddenCharacters", {"--installdir= ?* "}, kFolderError},
        EmptyOptionCase{"LinkAfterEquals", {"--desktoplink="}, kLinkError},
        EmptyOptionCase{"LinkBlank", {"--desktoplink", "  "}, kLinkError},
        EmptyOptionCase{"LinkOfForbiddenCharacters", {"--desktoplink=:?"}, kLinkError},
        // Names the record's reader refuses: the uninstall would never remove such a shortcut.
        EmptyOptionCase{"LinkDot", {"--desktoplink=."}, kLinkError},
        EmptyOptionCase{"LinkDotDot", {"--desktoplink", " .. "}, kLinkError},
        EmptyOptionCase{"LinkDotsAndBlanks", {"--desktoplink=. \t. ."}, kLinkError},
        EmptyOptionCase{"LinkNotMade", {"--desktoplink=", "--no-desktoplink"}, ""},
        EmptyOptionCase{"GroupTooLong", {"--programgroup=" + kLongLevel}, kGroupError.c_str()},
        EmptyOptionCase{"GroupLevelTooLong",
                        {"--programgroup", "Tools\\" + kLongWideLevel},
                        kWideGroupError.c_str()},
        EmptyOptionCase{"GroupNotMade", {"--programgroup=" + kLongLevel, "--no-programgroup"}, ""},
        EmptyOptionCase{"GroupAtTheLimit", {"--programgroup=" + kLongLevel.substr(1)}, ""}),
    [](const ::testing::TestParamInfo<EmptyOptionCase>& info) { return info.param.label; });

// Symbolic links in the installation: planted before the installation, swapped in after it, or
// the installation folder itself. The user's folder that the links lead to is never changed.
struct LinkCase {
    const char* label;
    // Puts the links in place before the installation, and after it (before the uninstall).
    std::function<void(const std::string&folder, const std::string&user)> before, after;
    int installExit;             // kExitAborted: the copies into the linked place failed and were
                                 // abandoned
    const char* uninstallError;  // on the uninstaller's standard error; "" for none
    const char* linkWarned;      // the link that the uninstall's one warning names; "" for none
    bool folderLeft;             // the installation folder (or the link standing for it) stays
};

class SymbolicLinks : public SetupE2E, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(SymbolicLinks, AreNeverFollowedOutOfTheInstallation) {
    const LinkCase& c = GetParam();
    const std::string user = scratch + "/user";
    fs::create_directories(user + "/de");
    testfiles::WriteWholeFile(user + "/mine.txt", "mine");
    testfiles::WriteWholeFile(user + "/index.html", "my page");
    testfiles::WriteWholeFile(user + "/de/seite.html", "meine Seite");
    testfiles::WriteWholeFile(user + "/Read me.txt", "my notes");
    fs::create_directories(ProgramFiles());
    if (c.before) c.before(InstallDir(), user);
    const auto mine = SnapshotTree(user);

    const RunResult install = SilentInstall();
    EXPECT_EQ(install.exitCode, c.installExit) << install.err;
    EXPECT_EQ(SnapshotTree(user), mine);
    if (c.installExit != kExitDone) return;
    ASSERT_TRUE(testfiles::PathExists(InstallDir() + "/Uninstall.log"));

    if (c.after) c.after(InstallDir(), user);
    const RunResult uninstall = Run(InstallDir() + "/Uninstall.exe", {"--silent"});
    // Refused, with nothing undone, where it names an error.
    EXPECT_EQ(uninstall.exitCode, *c.uninstallError ? kExitRefused : kExitDone);
    ASSERT_TRUE(WaitForHostProcesses());
    if (*c.uninstallError) {
        EXPECT_NE(uninstall.err.find(c.uninstallError), std::string::npos) << uninstall.err;
        // Nothing was undone: the entry, the setting and the shortcuts stay for an uninstall
        // that can work.
        EXPECT_TRUE(KeyExists(RegKey::HKCU, kUninstallKey + kProduct));
        EXPECT_TRUE(RegText(RegKey::HKCU, "Software\\Corvanel\\" + kProduct, "InstallationDir",
                            nullptr, RegKey::WOW64ViewMode_Default));
        EXPECT_TRUE(testfiles::PathExists(Desktop() + "/" + kProduct + ".desktop"));
        EXPECT_TRUE(testfiles::PathExists(fs::path(user).parent_path() / "moved/Uninstall.log"));
    } else if (*c.linkWarned) {
        // One warning for the link, however many entries of the record lie behind it.
        EXPECT_EQ(Lines(uninstall.err).size(), 1u) << uninstall.err;
        EXPECT_NE(uninstall.err.find("Warning: '" + InstallDir() + "/" + c.linkWarned +
                                     "' is a symbolic link, which may lead out of what this "
                                     "installation made; nothing is removed through it.\n"),
                  std::string::npos)
            << uninstall.err;
        EXPECT_FALSE(KeyExists(RegKey::HKCU, kUninstallKey + kProduct));
    } else {
        EXPECT_EQ(uninstall.err, "");
        EXPECT_FALSE(KeyExists(RegKey::HKCU, kUninstallKey + kProduct));
    }
    EXPECT_EQ(testfiles::PathExists(InstallDir()), c.folderLeft);
    EXPECT_EQ(SnapshotTree(user), mine);
}

void Link(const std::string& target, const std::string& place) {
    ASSERT_EQ(symlink(target.c_str(), place.c_str()), 0) << place;
}

INSTANTIATE_TEST_SUITE_P(
    Places, SymbolicLinks,
    ::testing::Values(LinkCase{"PlantedAtAFile",
                               [](const std::string& folder, const std::string& user) {
                                   fs::create_directories(folder);
                                   Link(user + "/Read me.txt", folder + "/Read me.txt");
                               },
                               nullptr, kExitDone, "", "", false},
                      LinkCase{"PlantedAtAFolder",
                               [](const std::string& folder, const std::string& user) {
                                   fs::create_directories(folder);
                                   Link(user, folder + "/Help");
                               },
                               nullptr, kExitAborted, "", "", true},
                      LinkCase{"PlantedAsTheInstallationFolder",
                               [](const std::string& folder, const std::string& user) {
                                   Link(user, folder);
                               },
                               nullptr, kExitAborted, "", "", true},
                      LinkCase{"SwappedForAFile", nullptr,
                               [](const std::string& folder, const std::string& user) {
                                   fs::remove(folder + "/Read me.txt");
                                   Link(user + "/Read me.txt", folder + "/Read me.txt");
                               },
                               kExitDone, "", "", false},
                      LinkCase{"SwappedForAFolder", nullptr,
                               [](const std::string& folder, const std::string& user) {
                                   fs::rename(folder + "/Help",
                                              fs::path(user).parent_path() / "moved");
                                   Link(user, folder + "/Help");
                               },
                               kExitDone, "", "Help", false},
                      LinkCase{"SwappedForTheInstallationFolder", nullptr,
                               [](const std::string& folder, const std::string& user) {
                                   const std::string moved = fs::path(user).parent_path() / "moved";
                                   fs::rename(folder, moved);
                                   Link(moved, folder);
                               },
                               kExitDone, "is a symbolic link; nothing is uninstalled.", "", true}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return info.param.label; });

// Entries added to an installation's record that name what the installation never made: each is
// left alone (with a warning), and the rest of the installation is uninstalled all the same.
struct ForeignCase {
    const char* label;
    const char* entry;  // the entry's lines; @SCRATCH@ stands for a folder outside the host
    // Puts the user's or the system's thing in place, and tells whether it is still there.
    std::function<void(const std::string& scratch)> plant;
    std::function<bool(const std::string& scratch)> kept;
    const char* named;  // how the uninstall's warning names the entry, quoted; @SCRATCH@ as above
};

const char kOther[] = "Software\\Corvanel\\Other Product";

class ForeignEntries : public SetupE2E, public ::testing::WithParamInterface<ForeignCase> {};

TEST_P(ForeignEntries, AreLeftAlone) {
    const ForeignCase& c = GetParam();
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    c.plant(scratch);
    ASSERT_TRUE(c.kept(scratch));

    const std::string recordPath = InstallDir() + "/Uninstall.log";
    std::string record = testfiles::ReadWholeFile(recordPath);
    const size_t at = record.find("StepCount=");
    ASSERT_NE(at, std::string::npos);
    const size_t end = record.find('\n', at);
    const int count = std::stoi(record.substr(at + 10, end - at - 10));
    record.replace(at, end - at, "StepCount=" + std::to_string(count + 1));
    const auto inScratch = [&](std::string text) {
        for (size_t p = text.find("@SCRATCH@"); p != std::string::npos; p = text.find("@SCRATCH@"))
            text.replace(p, 9, scratch);
        return text;
    };
    record += "[Uninstall/Steps/" + std::to_string(count + 1) + "]\n" + inScratch(c.entry);
    ASSERT_TRUE(testfiles::WriteWholeFile(recordPath, record));

    // Elevated, so that a machine-wide value could be deleted if the entry were followed.
    env.Set("WINHOST_ELEVATED", "1");
    const RunResult run = Run(InstallDir() + "/Uninstall.exe", {"--silent"});
    ASSERT_EQ(run.exitCode, kExitDone);
    EXPECT_TRUE(c.kept(scratch));
    // One warning tells the user which entry was left alone, by the name the record gives it.
    std::vector<std::string> warnings;
    for (const std::string& line : Lines(run.err)) {
        if (line.find("left in place") != std::string::npos) warnings.push_back(line);
    }
    ASSERT_EQ(warnings.size(), 1u) << run.err;
    EXPECT_NE(warnings[0].find(inScratch(c.named)), std::string::npos) << warnings[0];
    EXPECT_FALSE(testfiles::PathExists(InstallDir()));
    EXPECT_FALSE(KeyExists(RegKey::HKCU, kUninstallKey + kProduct));
    EXPECT_FALSE(testfiles::PathExists(Desktop() + "/" + kProduct + ".desktop"));
}

void PlantOtherValue(const std::string&) {
    RegKey key(RegKey::HKCU, wxString::FromUTF8(kOther));
    ASSERT_TRUE(key.Create());
    ASSERT_TRUE(key.SetValue(wxT("InstallationDir"), wxString(wxT("/elsewhere"))));
}

bool OtherValueKept(const std::string&) {
    return SetupE2E_RegText(RegKey::HKCU, kOther, "InstallationDir");
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ForeignEntries,
    ::testing::Values(
        ForeignCase{"AnotherProductsValue",
                    "StepType=SetPrefsValue\nKey=/InstallationDir\nValue=/elsewhere\n"
                    "App=Other Product\nVendor=Corvanel\n",
                    PlantOtherValue, OtherValueKept, "'Corvanel\\Other Product/InstallationDir'"},
        ForeignCase{"AnotherProductsKey", "StepType=RegistryMakeKey\nstrPath=/../Other Product\n",
                    PlantOtherValue, OtherValueKept, "'/../Other Product'"},
        ForeignCase{"MachineWideSystemValue",
                    "StepType=SetPrefsValue\nKeyType=HKLM\nKey=/ProgramFilesDir\nValue=x\n"
                    "App=CurrentVersion\nVendor=Microsoft\\\\Windows\n",
                    [](const std::string&) {},
                    [](const std::string&) {
                        return SetupE2E_RegText(RegKey::HKLM,
                                                "Software\\Microsoft\\Windows\\CurrentVersion",
                                                "ProgramFilesDir");
                    },
                    "'Microsoft\\Windows\\CurrentVersion/ProgramFilesDir'"},
        ForeignCase{"ShortcutOutsideTheShellFolders",
                    "StepType=CreateShortcut\nstrShortcutPath=@SCRATCH@/user/\n"
                    "strProgramPath=/bin/true\nstrShortcutName=Mine\n",
                    [](const std::string& scratch) {
                        fs::create_directories(scratch + "/user");
                        testfiles::WriteWholeFile(scratch + "/user/Mine.desktop", "mine");
                    },
                    [](const std::string& scratch) {
                        return testfiles::PathExists(scratch + "/user/Mine.desktop");
                    },
                    "'Mine' in '@SCRATCH@/user/'"},
        ForeignCase{
            "FolderOutsideTheInstallation", "StepType=CreateDirectory\nstrPath=@SCRATCH@/empty\n",
            [](const std::string& scratch) { fs::create_directories(scratch + "/empty"); },
            [](const std::string& scratch) { return testfiles::IsFolder(scratch + "/empty"); },
            "'@SCRATCH@/empty'"}),
    [](const ::testing::TestParamInfo<ForeignCase>& info) { return info.param.label; });

// Links planted at the places of what an installation writes outside its folder (desktop
// entries, the group's menu file and directory entry, the hive's lock): each is replaced by the
// installation's own file, never written or given modes through; swapped for links again after
// the installation, the uninstall removes the links, never what they lead to. For all users the
// places are the machine's.
class OutsideLinks : public SetupE2E, public ::testing::WithParamInterface<bool> {};

TEST_P(OutsideLinks, AreReplacedNeverWrittenThrough) {
    const bool allUsers = GetParam();
    env.Set("WINHOST_ELEVATED", allUsers ? "1" : "0");
    const std::string user = root + "/Users/ann";
    const std::string desktop = allUsers ? root + "/Users/Public/Desktop" : Desktop();
    const std::string group =
        (allUsers ? root + "/ProgramData/Microsoft/Windows/Start Menu/Programs" : Programs()) +
        "/" + kProduct;
    const std::string merged = allUsers ? root + "/etc/xdg/menus/applications-merged"
                                        : user + "/.config/menus/applications-merged";
    const std::string directories = allUsers ? root + "/usr/local/share/desktop-directories"
                                             : user + "/.local/share/desktop-directories";
    const std::vector<std::string> places{
        desktop + "/" + kProduct + ".desktop",
        group + "/" + kProduct + ".desktop",
        group + "/Read me.desktop",
        merged + "/winhost-" + kProduct + ".menu",
        directories + "/winhost-" + kProduct + ".directory",
    };
    const std::string victims = scratch + "/victims";
    fs::create_directories(victims);
    for (size_t i = 0; i < places.size(); ++i) {
        const std::string victim = victims + "/" + std::to_string(i);
        testfiles::WriteWholeFile(victim, "mine");
        ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
        fs::create_directories(fs::path(places[i]).parent_path());
        fs::create_symlink(victim, places[i]);
    }
    const auto mine = SnapshotTree(victims);

    std::vector<std::string> args{"--desktoplink=" + kProduct};
    if (allUsers) args.push_back("--allusers");
    const RunResult install = SilentInstall(args);
    EXPECT_EQ(install.exitCode, kExitDone);
    // The shortcuts and menu files were written.
    for (size_t i = 0; i < places.size(); ++i) {
        EXPECT_FALSE(fs::is_symlink(places[i])) << places[i];
        EXPECT_TRUE(fs::is_regular_file(places[i])) << places[i];
    }
    EXPECT_EQ(SnapshotTree(victims), mine);
    for (const auto& entry : fs::directory_iterator(victims)) {
        struct stat st;
        ASSERT_EQ(stat(entry.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << entry.path();
    }

    // Swapped for links again after the installation: the uninstall removes the links only.
    for (size_t i = 0; i < places.size(); ++i) {
        fs::remove(places[i]);
        fs::create_symlink(victims + "/" + std::to_string(i), places[i]);
    }
    ASSERT_TRUE(testfiles::PathExists(InstallDir() + "/Uninstall.log")) << install.err;
    EXPECT_EQ(Run(InstallDir() + "/Uninstall.exe", {"--silent"}).exitCode, kExitDone);
    ASSERT_TRUE(WaitForHostProcesses());
    for (size_t i = 0; i < places.size(); ++i)
        EXPECT_FALSE(testfiles::PathExists(places[i])) << places[i];
    EXPECT_EQ(SnapshotTree(victims), mine);

    // A hive lock that is a link refuses the hive's writes: the installation, which could not
    // be found or uninstalled without its settings, is undone; the file the link leads to is
    // neither written nor given modes.
    const std::string lock =
        root + (allUsers ? "/Registry/HKLM.reg.lock" : "/Registry/HKCU.reg.lock");
    const std::string victim = victims + "/lock";
    testfiles::WriteWholeFile(victim, "mine");
    ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
    fs::remove(lock);
    fs::create_symlink(victim, lock);
    const RunResult refused = SilentInstall(args);
    EXPECT_NE(refused.err.find("everything it did has been undone"), std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.err.find("Finished installation"), std::string::npos) << refused.err;
    EXPECT_FALSE(testfiles::PathExists(InstallDir()));
    EXPECT_EQ(testfiles::ReadWholeFile(victim), "mine");
    struct stat st;
    ASSERT_EQ(stat(victim.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

INSTANTIATE_TEST_SUITE_P(Scopes, OutsideLinks, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "AllUsers" : "CurrentUser";
                         });

// Folders of the shortcut places that are symbolic links (to a folder of the user's): the program
// group's folder, an outer level of a nested group, the folders of the group's menu files. The
// installation writes nothing through them (the uninstall would never remove it through them):
// the group's entries are not made, with the uninstall's warning; a menu folder that is a link
// only costs the submenu. The installation completes, and the uninstall leaves the user's folder
// as it was.
struct LinkedPlaceCase {
    const char* label;
    std::vector<std::string> args;
    const char* linked;  // the place, below the user's profile, that is a link
    int warnings;        // install warnings naming a link
};

class LinkedShortcutPlaces : public SetupE2E,
                             public ::testing::WithParamInterface<LinkedPlaceCase> {};

TEST_P(LinkedShortcutPlaces, GetNothingWrittenThroughThem) {
    const LinkedPlaceCase& c = GetParam();
    const std::string user = scratch + "/user";
    fs::create_directories(user);
    testfiles::WriteWholeFile(user + "/mine.txt", "mine");
    const std::string place = root + "/Users/ann/" + c.linked;
    fs::create_directories(fs::path(place).parent_path());
    Link(user, place);
    const auto mine = SnapshotTree(user);

    const RunResult install = SilentInstall(c.args);
    EXPECT_EQ(install.exitCode, kExitDone);
    EXPECT_EQ(LastLine(install.err), "[3/3] Finished installation") << install.err;
    int warnings = 0;
    for (const std::string& line : Lines(install.err))
        warnings += line.find("is a symbolic link") != std::string::npos;
    EXPECT_EQ(warnings, c.warnings) << install.err;
    EXPECT_EQ(SnapshotTree(user), mine);
    EXPECT_TRUE(testfiles::PathExists(Desktop() + "/" + kProduct + ".desktop"));
    ASSERT_TRUE(testfiles::PathExists(InstallDir() + "/Uninstall.log"));

    EXPECT_EQ(Run(InstallDir() + "/Uninstall.exe", {"--silent"}).exitCode, kExitDone);
    EXPECT_EQ(SnapshotTree(user), mine);
    EXPECT_TRUE(fs::is_symlink(place));
    EXPECT_FALSE(testfiles::PathExists(InstallDir()));
    EXPECT_FALSE(testfiles::PathExists(Desktop() + "/" + kProduct + ".desktop"));
}

INSTANTIATE_TEST_SUITE_P(
    Places, LinkedShortcutPlaces,
    ::testing::Values(
        // The group folder: its folder and its four entries are left out, with one warning.
        LinkedPlaceCase{"ProgramGroup",
                        {},
                        "AppData/Roaming/Microsoft/Windows/Start Menu/"
                        "Programs/Tessaline Amber 8",
                        1},
        // The outer level: the inner folder and the entries are left out, with one warning.
        LinkedPlaceCase{"OuterLevelOfTheGroup",
                        {"--programgroup", "Tools\\Viewer"},
                        "AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Tools",
                        1},
        LinkedPlaceCase{"MergedMenus", {}, ".config/menus/applications-merged", 0},
        LinkedPlaceCase{"MenusFolder", {}, ".config/menus", 0},
        LinkedPlaceCase{"DirectoryEntries", {}, ".local/share/desktop-directories", 0}),
    [](const ::testing::TestParamInfo<LinkedPlaceCase>& info) { return info.param.label; });

}  // namespace
}  // namespace e2e
