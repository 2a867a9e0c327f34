// What an installation and an uninstall refuse: folder and shortcut names given empty, places
// reached through symbolic links, and record entries that name what the installation never made.
#include <unistd.h>

#include <functional>

#include "e2e_fixture.h"

namespace e2e {
namespace {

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
    const auto before = Snapshot(scratch);
    const RunResult run = Run(kSetupProgram, args);
    EXPECT_EQ(run.exitCode, 255);
    if (!*c.error) {
        EXPECT_TRUE(hosttest::PathExists(InstallDir() + "/Uninstall.log")) << run.err;
        return;
    }
    EXPECT_EQ(Lines(run.err), std::vector<std::string>{c.error});
    // Nothing in the current folder (where an empty folder would have led), nothing anywhere.
    EXPECT_EQ(Snapshot(scratch), before);
    EXPECT_FALSE(hosttest::PathExists(InstallDir()));
    EXPECT_FALSE(hosttest::PathExists(Desktop() + "/.desktop"));
    EXPECT_FALSE(KeyExists(RegKey::HKCU, kUninstallKey + kProduct));
    EXPECT_FALSE(RegText(RegKey::HKCU, "Software\\Corvanel\\" + kProduct, "InstallationDir",
                         nullptr, RegKey::WOW64ViewMode_Default));
}

const char kFolderError[] = "Option '--installdir' requires a value.";
const char kLinkError[] = "Option '--desktoplink' requires a value.";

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
        EmptyOptionCase{"LinkNotMade", {"--desktoplink=", "--no-desktoplink"}, ""}),
    [](const ::testing::TestParamInfo<EmptyOptionCase>& info) { return info.param.label; });

// Symbolic links in the installation: planted before the installation, swapped in after it, or
// the installation folder itself. The user's folder that the links lead to is never changed.
struct LinkCase {
    const char* label;
    // Puts the links in place before the installation, and after it (before the uninstall).
    std::function<void(const std::string&folder, const std::string&user)> before, after;
    int installExit;             // 3: the copies into the linked place failed and were abandoned
    const char* uninstallError;  // on the uninstaller's standard error; "" for none
    bool folderLeft;             // the installation folder (or the link standing for it) stays
};

class SymbolicLinks : public SetupE2E, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(SymbolicLinks, AreNeverFollowedOutOfTheInstallation) {
    const LinkCase& c = GetParam();
    const std::string user = scratch + "/user";
    fs::create_directories(user + "/de");
    hosttest::WriteFileText(user + "/mine.txt", "mine");
    hosttest::WriteFileText(user + "/index.html", "my page");
    hosttest::WriteFileText(user + "/de/seite.html", "meine Seite");
    hosttest::WriteFileText(user + "/Read me.txt", "my notes");
    fs::create_directories(ProgramFiles());
    if (c.before) c.before(InstallDir(), user);
    const auto mine = Snapshot(user);

    const RunResult install = SilentInstall();
    EXPECT_EQ(install.exitCode, c.installExit) << install.err;
    EXPECT_EQ(Snapshot(user), mine);
    if (c.installExit != 255) return;
    ASSERT_TRUE(hosttest::PathExists(InstallDir() + "/Uninstall.log"));

    if (c.after) c.after(InstallDir(), user);
    const RunResult uninstall = Run(InstallDir() + "/Uninstall.exe", {"--silent"});
    EXPECT_EQ(uninstall.exitCode, 255);
    ASSERT_TRUE(WaitForHostProcesses());
    if (*c.uninstallError) {
        EXPECT_NE(uninstall.err.find(c.uninstallError), std::string::npos) << uninstall.err;
        // Nothing was undone: the entry, the setting and the shortcuts stay for an uninstall
        // that can work.
        EXPECT_TRUE(KeyExists(RegKey::HKCU, kUninstallKey + kProduct));
        EXPECT_TRUE(RegText(RegKey::HKCU, "Software\\Corvanel\\" + kProduct, "InstallationDir",
                            nullptr, RegKey::WOW64ViewMode_Default));
        EXPECT_TRUE(hosttest::PathExists(Desktop() + "/" + kProduct + ".desktop"));
        EXPECT_TRUE(hosttest::PathExists(fs::path(user).parent_path() / "moved/Uninstall.log"));
    } else {
        EXPECT_EQ(uninstall.err, "");
        EXPECT_FALSE(KeyExists(RegKey::HKCU, kUninstallKey + kProduct));
    }
    EXPECT_EQ(hosttest::PathExists(InstallDir()), c.folderLeft);
    EXPECT_EQ(Snapshot(user), mine);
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
                               nullptr, 255, "", false},
                      LinkCase{"PlantedAtAFolder",
                               [](const std::string& folder, const std::string& user) {
                                   fs::create_directories(folder);
                                   Link(user, folder + "/Help");
                               },
                               nullptr, 3, "", true},
                      LinkCase{"PlantedAsTheInstallationFolder",
                               [](const std::string& folder, const std::string& user) {
                                   Link(user, folder);
                               },
                               nullptr, 3, "", true},
                      LinkCase{"SwappedForAFile", nullptr,
                               [](const std::string& folder, const std::string& user) {
                                   fs::remove(folder + "/Read me.txt");
                                   Link(user + "/Read me.txt", folder + "/Read me.txt");
                               },
                               255, "", false},
                      LinkCase{"SwappedForAFolder", nullptr,
                               [](const std::string& folder, const std::string& user) {
                                   fs::rename(folder + "/Help",
                                              fs::path(user).parent_path() / "moved");
                                   Link(user, folder + "/Help");
                               },
                               255, "", false},
                      LinkCase{"SwappedForTheInstallationFolder", nullptr,
                               [](const std::string& folder, const std::string& user) {
                                   const std::string moved = fs::path(user).parent_path() / "moved";
                                   fs::rename(folder, moved);
                                   Link(moved, folder);
                               },
                               255, "is a symbolic link; nothing is uninstalled.", true}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return info.param.label; });

}  // namespace
}  // namespace e2e
