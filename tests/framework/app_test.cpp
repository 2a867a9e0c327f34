/*
 * Tests the application object and its helpers: start-up without a display in a child process, the
 * order of migrations and the start operation, version and OS tags, the all-users installation
 * check, and where help files and the uninstaller are found. Most tests work on the one shared
 * TestApp() object and put back any field they change (onStart, registryName) before they end,
 * because later tests see the same object. Registry-backed tests get Put, Get, env and scratch
 * from the RegistryTest and TempHost fixtures.
 */
#include "framework/app.h"

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/ffile.h>

#include "platform/regkey.h"
#include "regtestfixture.h"
#include "testapp.h"
#include "tests/common/testhost.h"
#include "tests/common/testproc.h"

namespace {

// Runs this test binary again through /proc/self/exe with a flag that makes it act as a qvApp
// child. The child's environment gives both display variables no value, which forces the
// no-display path.
TEST(AppHeadless, ProgramOnQvAppRunsToItsEndWithoutDisplay) {
    // This test program once more, as a program on qvApp.
    testproc::Options options;
    options.env = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}};
    const testproc::Result r = testproc::Run({"/proc/self/exe", "--qvapp-child"}, options);
    // The start operation returned false: wxWidgets' failed-initialisation exit, -1.
    EXPECT_EQ(r.exitCode, 255) << r.err;
    // The child's stderr must show the logged error, the message output and the start operation's
    // line with the display name, so each step is known to have run without a display.
    EXPECT_NE(r.err.find("child: an error for the log (no display)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("child: message output"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("child: start operation ran for Tessaline Amber 8"), std::string::npos)
        << r.err;
    // No toolkit warning may reach stderr: a mention of Gtk or a CRITICAL line would mean the
    // toolkit was touched without a display.
    EXPECT_EQ(r.err.find("Gtk"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("CRITICAL"), std::string::npos) << r.err;
}

TEST(AppHeadless, TestProgramItselfStartedWithoutDisplay) {
    // This test only means something when the test binary itself has no display. In that case the
    // global app must report headless and must be the TestApp instance.
    if (!qvApp::DisplayIsMissing()) GTEST_SKIP() << "a display is there";
    EXPECT_TRUE(qvApp::IsHeadless());
    EXPECT_EQ(qvGetApp(), &TestApp());
}

using AppRegistryTest = RegistryTest;

TEST_F(AppRegistryTest, OnInitRunsTheMigrationsThenTheStartOperation) {
    // The layout migration moves version 7's settings to the present level, the settings
    // migration then copies them to version 8's empty key, and only then the start runs.
    Put(RegKey::HKCU, "Software\\Quillfold\\Tessaline Amber 7", "Language", "pl_PL");
    wxString seenAtStart;
    // The hook reads the new key at the moment the start runs, so the captured value proves the
    // migrations finished first. Returning false makes OnInit fail, which the next lines expect.
    TestApp().onStart = [&] {
        seenAtStart = Get(RegKey::HKCU, "Software\\Corvanel\\Tessaline Amber 8", "Language");
        return false;
    };
    EXPECT_FALSE(TestApp().OnInit());
    // The hook is reset because later tests share TestApp().
    TestApp().onStart = nullptr;
    EXPECT_EQ(seenAtStart, "pl_PL");
}

TEST(App, VersionText) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"", "8.1"},      {"8.1.0", "8.1"}, {"8.0.0", "8.0"},     {"8.1", "8.1"},
                 {"8.10", "8.10"}, {".0", ""},       {"8.1.00", "8.1.00"}, {"0", "0"}};
    // A third part of ".0" is dropped ("8.1.0" gives "8.1") but "8.1.00" is kept. An empty input
    // gives "8.1", and ".0" gives an empty text.
    for (const auto& c : cases) EXPECT_EQ(GetVersionText(c.in), c.out) << c.in;
}

TEST(App, IdentityDefaults) {
    EXPECT_EQ(TestApp().GetDisplayName(), "Tessaline Amber 8");
    EXPECT_FALSE(TestApp().IsMirthlow());
    // A registryName of "mirthLOW" makes IsMirthlow true. The name is cleared again because
    // TestApp() is shared.
    TestApp().registryName = "mirthLOW";
    EXPECT_TRUE(TestApp().IsMirthlow());
    TestApp().registryName.clear();
    EXPECT_EQ(TestApp().GetMainWindow(), nullptr);
}

class AppHostTest : public testhost::TempHost {};

TEST_F(AppHostTest, OsAndPlatformTags) {
    // With no host overrides the tags report NT10.0. WINHOST_OS_VERSION replaces the version and
    // WINHOST_OS_FAMILY the prefix; family 9x with 4.10 gives "9X4.10".
    EXPECT_EQ(GetOsTag(), "NT10.0");
    EXPECT_EQ(GetPlatformTag(), "winNT10.0");
    env.Set("WINHOST_OS_VERSION", "5.1");
    EXPECT_EQ(GetOsTag(), "NT5.1");
    env.Set("WINHOST_OS_FAMILY", "9x");
    env.Set("WINHOST_OS_VERSION", "4.10");
    EXPECT_EQ(GetOsTag(), "9X4.10");
}

TEST_F(AppHostTest, InstalledForAllUsersLooksInTheMachineKeyOfThe64BitView) {
    env.Set("WINHOST_ELEVATED", "1");
    EXPECT_FALSE(TestApp().IsInstalledForAllUsers());

    // A value written only in the default view does not count; only the 64-bit view's machine key
    // is consulted.
    RegKey key32(RegKey::HKLM, "SOFTWARE\\Corvanel\\Tessaline Amber 8");  // default view
    ASSERT_TRUE(key32.Create());
    ASSERT_TRUE(key32.SetValue("InstallationDir", "/x"));
    EXPECT_FALSE(TestApp().IsInstalledForAllUsers());

    RegKey key64(RegKey::HKLM, "SOFTWARE\\Corvanel\\Tessaline Amber 8", RegKey::WOW64ViewMode_64);
    ASSERT_TRUE(key64.Create());
    EXPECT_FALSE(TestApp().IsInstalledForAllUsers());  // the key alone is not enough
    ASSERT_TRUE(key64.SetValue("InstallationDir", "/x"));
    {
        // The successful lookup must not log anything.
        LogCapture log;
        EXPECT_TRUE(TestApp().IsInstalledForAllUsers());
        EXPECT_TRUE(log.records.empty());
    }

    // The user's own installation is the one the settings are read from first.
    RegKey user(RegKey::HKCU, "SOFTWARE\\Corvanel\\Tessaline Amber 8");
    ASSERT_TRUE(user.Create());
    ASSERT_TRUE(user.SetValue("InstallationDir", "/u"));
    // An InstallationDir in the user's HKCU key makes the check false. Deleting that value makes
    // it true again.
    EXPECT_FALSE(TestApp().IsInstalledForAllUsers());
    ASSERT_TRUE(user.DeleteValue("InstallationDir"));
    EXPECT_TRUE(TestApp().IsInstalledForAllUsers());

    // A non-empty registryName adds itself as a subkey under the vendor key, so the check fails
    // until the machine key exists at that deeper path.
    TestApp().registryName = "Sub";
    EXPECT_FALSE(TestApp().IsInstalledForAllUsers());
    RegKey sub(RegKey::HKLM, "SOFTWARE\\Corvanel\\Sub\\Tessaline Amber 8",
               RegKey::WOW64ViewMode_64);
    ASSERT_TRUE(sub.Create());
    ASSERT_TRUE(sub.SetValue("InstallationDir", "/y"));
    EXPECT_TRUE(TestApp().IsInstalledForAllUsers());
    TestApp().registryName.clear();
}

void Touch(const wxString& path) {
    // Creates any missing parent folders, then writes a one-character file, which is all
    // FindHelpFile's existence checks need.
    wxFileName::Mkdir(wxFileName(path).GetPath(), 0755, wxPATH_MKDIR_FULL);
    wxFFile(path, "w").Write("x");
}

TEST_F(AppHostTest, FindHelpFileInAGivenFolder) {
    const wxString dir = wxString::FromUTF8(scratch.c_str());
    wxFileName folder = wxFileName::DirName(dir);
    wxFileName found;
    EXPECT_FALSE(FindHelpFile(found, &folder));
    EXPECT_FALSE(found.IsOk());

    Touch(dir + "/Help/index.html");
    Touch(dir + "/Help/ja/index.html");
    // Help/index.html is chosen over Help/ja with the English interface. Each later file is then
    // preferred over the ones before it: content/index_en.html, then modules/index_en.html, then
    // en/index.html.
    ASSERT_TRUE(FindHelpFile(found, &folder));
    EXPECT_EQ(found.GetFullPath(), dir + "/Help/index.html");  // English interface

    Touch(dir + "/Help/content/index_en.html");
    ASSERT_TRUE(FindHelpFile(found, &folder));
    EXPECT_EQ(found.GetFullPath(), dir + "/Help/content/index_en.html");
    Touch(dir + "/Help/modules/index_en.html");
    ASSERT_TRUE(FindHelpFile(found, &folder));
    EXPECT_EQ(found.GetFullPath(), dir + "/Help/modules/index_en.html");
    Touch(dir + "/Help/en/index.html");
    ASSERT_TRUE(FindHelpFile(found, &folder));
    EXPECT_EQ(found.GetFullPath(), dir + "/Help/en/index.html");
}

// With no folder given, FindHelpFile looks first in the InstallationDir recorded in the user's
// key.
TEST_F(AppRegistryTest, FindHelpFileTriesTheInstallationFolderFirst) {
    const wxString installed = wxString::FromUTF8(scratch.c_str()) + "/installed";
    Touch(installed + "/Help/index.html");
    Put(RegKey::HKCU, "Software\\Corvanel\\Tessaline Amber 8", "InstallationDir", installed);
    wxFileName found;
    EXPECT_TRUE(FindHelpFile(found));
    EXPECT_EQ(found.GetFullPath(), installed + "/Help/index.html");
}

TEST_F(AppRegistryTest, UninstallerPathWithoutARecordedFolderIsTheBareName) {
    // The test program's folder holds no "Uninstall.exe".
    EXPECT_EQ(TestApp().GetUninstallerPath().GetFullPath(), "Uninstall.exe");
}

// With no Uninstall.exe beside the test program, the recorded InstallationDir supplies the folder.
TEST_F(AppRegistryTest, UninstallerPathFallsBackToTheRecordedFolder) {
    Put(RegKey::HKCU, "Software\\Corvanel\\Tessaline Amber 8", "InstallationDir",
        "/opt/Tessaline Amber 8");
    EXPECT_EQ(TestApp().GetUninstallerPath().GetFullPath(), "/opt/Tessaline Amber 8/Uninstall.exe");
}

}  // namespace
