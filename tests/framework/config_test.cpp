/*
 * Tests the settings layer over the registry: reads search the user key and then the machine key,
 * machine-wide writes land in different places with and without elevation, scGlobalConfig builds
 * key paths and deletes where it wrote, and time stamps and config objects are produced. The
 * fixture's Put and Get use the 64-bit view by default. Elevated sets WINHOST_ELEVATED, which
 * decides whether HKLM writes succeed. Get returns "<absent>" rather than an empty string, so a
 * missing value and an empty value can be told apart.
 */
#include "framework/config.h"

#include <gtest/gtest.h>

#include <ctime>

#include "platform/regkey.h"
#include "testapp.h"
#include "tests/common/testhost.h"

namespace {

// The 32-bit redirected copy of the Common key. Tests write it through the 64-bit view so the
// value lands at exactly this path.
const char kCommon32[] = "SOFTWARE\\WOW6432Node\\Corvanel\\Common";

class ConfigTest : public testhost::TempHost {
protected:
    void SetUp() override {
        TempHost::SetUp();
        // Tests start elevated; any test that needs a plain user calls Elevated(false) itself.
        Elevated(true);
    }
    void Elevated(bool on) { env.Set("WINHOST_ELEVATED", on ? "1" : "0"); }

    static void Put(RegKey::StdKey root, const wxString& path, const wxString& name,
                    const wxString& value, RegKey::WOW64ViewMode view = RegKey::WOW64ViewMode_64) {
        RegKey key(root, path, view);
        ASSERT_TRUE(key.Create());
        ASSERT_TRUE(key.SetValue(name, value));
    }
    static wxString Get(RegKey::StdKey root, const wxString& path, const wxString& name,
                        RegKey::WOW64ViewMode view = RegKey::WOW64ViewMode_64) {
        // wxLogNull silences registry logging while probing, so a missing key does not show up in
        // the calling test's LogCapture.
        wxLogNull quiet;
        RegKey key(root, path, view);
        wxString value = "<absent>";
        if (key.Exists() && key.HasValue(name)) key.QueryValue(name, value, true);
        return value;
    }
};

// With both keys set, the user's de_DE wins. Deleting it exposes the machine's fr_FR.
TEST_F(ConfigTest, ReadsTheUserKeyThenTheMachineKeyOfTheSameView) {
    Put(RegKey::HKLM, "SOFTWARE\\Corvanel\\Common", "Language", "fr_FR");
    Put(RegKey::HKCU, "Software\\Corvanel\\Common", "Language", "de_DE");
    wxString code;
    EXPECT_TRUE(ReadSetting(kConfigCommon, "/Language", code, ""));
    EXPECT_EQ(code, "de_DE");

    RegKey(RegKey::HKCU, "Software\\Corvanel\\Common").DeleteValue("Language");
    EXPECT_TRUE(ReadSetting(kConfigCommon, "/Language", code, ""));
    EXPECT_EQ(code, "fr_FR");  // the machine-wide value, found in the view it is written in

    // A value that only the 32-bit view holds is not the one machine-wide writes make.
    RegKey(RegKey::HKLM, "SOFTWARE\\Corvanel\\Common", RegKey::WOW64ViewMode_64)
        .DeleteValue("Language");
    Put(RegKey::HKLM, kCommon32, "Language", "it_IT", RegKey::WOW64ViewMode_64);
    code = "unchanged";
    // Only the WOW6432Node copy is left, and ReadSetting does not consult it, so the read fails.
    EXPECT_FALSE(ReadSetting(kConfigCommon, "/Language", code, ""));
    EXPECT_EQ(code, "unchanged");  // an empty default leaves the output alone
    // A non-empty default is copied into the output, even though the read still returns false.
    EXPECT_FALSE(ReadSetting(kConfigCommon, "/Language", code, "EN_US"));
    EXPECT_EQ(code, "EN_US");
}

TEST_F(ConfigTest, MachineWideWriteIsReadBackByTheUserKindAndByTheLanguageSetting) {
    // When elevated, a machine-wide save writes only to HKLM, and ReadLanguageSetting finds it
    // there. A later per-user save lands in HKCU, which is read first, so it overrides the machine
    // value.
    SaveLanguageSetting("ja_JP", true);
    EXPECT_EQ(Get(RegKey::HKLM, "SOFTWARE\\Corvanel\\Common", "Language"), "ja_JP");
    EXPECT_EQ(Get(RegKey::HKCU, "Software\\Corvanel\\Common", "Language"), "<absent>");
    EXPECT_EQ(ReadLanguageSetting("EN_US"), "ja_JP");

    SaveLanguageSetting("de_DE", false);
    EXPECT_EQ(Get(RegKey::HKCU, "Software\\Corvanel\\Common", "Language"), "de_DE");
    EXPECT_EQ(ReadLanguageSetting("EN_US"), "de_DE");
}

TEST_F(ConfigTest, MachineWideLanguageIsNotHiddenByAnEarlierChoiceOfTheUser) {
    // The user's key is read first: an earlier per-user choice would hide the one just stored.
    Put(RegKey::HKCU, "Software\\Corvanel\\Common", "Language", "fr_FR");
    // The save also removes the user's value, as the "<absent>" check below confirms.
    SaveLanguageSetting("de_DE", true);
    EXPECT_EQ(Get(RegKey::HKLM, "SOFTWARE\\Corvanel\\Common", "Language"), "de_DE");
    EXPECT_EQ(ReadLanguageSetting("EN_US"), "de_DE");
    EXPECT_EQ(Get(RegKey::HKCU, "Software\\Corvanel\\Common", "Language"), "<absent>");

    // Without rights the choice lands in the user's key itself.
    Elevated(false);
    // Without elevation, the machine-wide request is written to HKCU.
    SaveLanguageSetting("nl_NL", true);
    EXPECT_EQ(Get(RegKey::HKCU, "Software\\Corvanel\\Common", "Language"), "nl_NL");
    EXPECT_EQ(ReadLanguageSetting("EN_US"), "nl_NL");
}

// The language is looked up in the user's Common key, then in the application's own key, then
// taken from the default passed in. An empty default comes back as an empty string.
TEST_F(ConfigTest, LanguageSettingFallsBackToTheApplicationKeyThenTheDefault) {
    EXPECT_EQ(ReadLanguageSetting("EN_US"), "EN_US");
    EXPECT_EQ(ReadLanguageSetting(""), "");
    Put(RegKey::HKCU, "Software\\Corvanel\\Tessaline Amber 8", "Language", "nl_NL");
    EXPECT_EQ(ReadLanguageSetting("EN_US"), "nl_NL");
    Put(RegKey::HKCU, "Software\\Corvanel\\Common", "Language", "pl_PL");
    EXPECT_EQ(ReadLanguageSetting("EN_US"), "pl_PL");
}

TEST_F(ConfigTest, MachineWideWriteWithoutRightsEndsPerUserAndLogsNothing) {
    Elevated(false);
    LogCapture log;
    // Without elevation, a write asked to be machine-wide ends in the user's key and logs nothing.
    // Compare scGlobalConfig below, which logs its failures.
    WriteSetting(kConfigCommon, "/Language", "ko_KR", true);
    EXPECT_TRUE(log.records.empty());
    EXPECT_EQ(Get(RegKey::HKLM, "SOFTWARE\\Corvanel\\Common", "Language"), "<absent>");
    EXPECT_EQ(Get(RegKey::HKCU, "SOFTWARE\\Corvanel\\Common", "Language"), "ko_KR");
    wxString code;
    EXPECT_TRUE(ReadSetting(kConfigCommon, "/Language", code, ""));
    EXPECT_EQ(code, "ko_KR");
}

TEST_F(ConfigTest, GlobalConfigFallsBackToTheUserKeyAndLogsEachFailure) {
    Elevated(false);
    {
        LogCapture log;
        // scGlobalConfig tries the machine key first and logs each failed attempt. Here the global
        // write is logged as an error, and the fallback to the user's key succeeds without a log
        // entry.
        scGlobalConfig config("Common", "Corvanel");
        EXPECT_TRUE(config.DoWriteString("/Language", "el_GR"));
        EXPECT_TRUE(log.Has(
            wxLOG_Error, "Couldn't write to global config SOFTWARE\\Corvanel\\Common\\ - el_GR"));
        EXPECT_FALSE(log.Has(wxLOG_Error, "Couldn't write to local config"));
        EXPECT_EQ(Get(RegKey::HKCU, "SOFTWARE\\Corvanel\\Common", "Language"), "el_GR");
    }
    {
        // A name the registry refuses fails in both places.
        LogCapture log;
        // A key name of 300 characters is longer than the 255 characters a registry key name may
        // have. Both writes fail, and both are logged with the same path.
        scGlobalConfig config(wxString(300, 'x'), "Corvanel");
        EXPECT_FALSE(config.DoWriteString("Group/Name", "v"));
        const wxString path = "SOFTWARE\\Corvanel\\" + wxString(300, 'x') + "\\Group";
        EXPECT_TRUE(log.Has(wxLOG_Error, "Couldn't write to global config " + path + " - v"));
        EXPECT_TRUE(log.Has(wxLOG_Error, "Couldn't write to local config " + path + " - v"));
    }
}

TEST_F(ConfigTest, GlobalConfigKeyPaths) {
    scGlobalConfig config("Common", "Corvanel");
    EXPECT_EQ(config.GetKeyPath("/Language"), "SOFTWARE\\Corvanel\\Common\\");
    EXPECT_EQ(config.GetKeyPath("Language"), "SOFTWARE\\Corvanel\\Common\\");
    EXPECT_EQ(config.GetKeyPath("Group/Name"), "SOFTWARE\\Corvanel\\Common\\Group");
    EXPECT_EQ(config.GetKeyPath("/Group/Sub/Name"), "SOFTWARE\\Corvanel\\Common\\Group\\Sub");
    EXPECT_EQ(config.GetKeyPath("Group\\Name"), "SOFTWARE\\Corvanel\\Common\\Group");
    // Empty names are the running application's.
    scGlobalConfig running("", "");
    EXPECT_EQ(running.GetAppName(), "Tessaline Amber 8");
    EXPECT_EQ(running.GetVendorName(), "Corvanel");
    config.SetPath("/Elsewhere");  // the current path plays no part
    EXPECT_TRUE(config.DoWriteString("Group/Name", "v"));
    // The value lands under Group directly below Common, not below Elsewhere.
    EXPECT_EQ(Get(RegKey::HKLM, "SOFTWARE\\Corvanel\\Common\\Group", "Name"), "v");
}

TEST_F(ConfigTest, GlobalConfigDeletesWhereItWrites) {
    // With rights the value was written machine-wide: that one goes, a user's value of the same
    // name stays.
    Put(RegKey::HKCU, "Software\\Corvanel\\Tessaline Amber 8", "InstallationDir", "/home/u/app");
    {
        scGlobalConfig config("", "");
        // The double leading slash still names a top-level entry. When elevated it is written
        // under HKLM, and DeleteEntry removes only that copy.
        ASSERT_TRUE(config.DoWriteString("//InstallationDir", "/opt/app"));
        EXPECT_EQ(Get(RegKey::HKLM, "SOFTWARE\\Corvanel\\Tessaline Amber 8", "InstallationDir"),
                  "/opt/app");
        EXPECT_TRUE(config.DeleteEntry("//InstallationDir"));
    }
    EXPECT_EQ(Get(RegKey::HKLM, "SOFTWARE\\Corvanel\\Tessaline Amber 8", "InstallationDir"),
              "<absent>");
    EXPECT_EQ(Get(RegKey::HKCU, "Software\\Corvanel\\Tessaline Amber 8", "InstallationDir"),
              "/home/u/app");

    // Without rights the write fell back to the user's key, and so does the delete; an emptied
    // group goes with it.
    Elevated(false);
    LogCapture log;
    scGlobalConfig config("Common", "Corvanel");
    ASSERT_TRUE(config.DoWriteString("Group/Name", "v"));
    EXPECT_EQ(Get(RegKey::HKCU, "SOFTWARE\\Corvanel\\Common\\Group", "Name"), "v");
    // Deleting the group's last value also removes the Group key. Deleting an entry that does not
    // exist still returns true.
    EXPECT_TRUE(config.DeleteEntry("Group/Name"));
    EXPECT_FALSE(RegKey(RegKey::HKCU, "SOFTWARE\\Corvanel\\Common\\Group").Exists());
    EXPECT_TRUE(config.DeleteEntry("Group/Missing"));
}

// With rights the check passes without logging. Without rights it returns false either way, but
// only the call given false logs "Can't open registry key".
TEST_F(ConfigTest, CanWriteMachineSettings) {
    {
        LogCapture log;
        EXPECT_TRUE(CanWriteMachineSettings(false));
        EXPECT_TRUE(log.records.empty());
    }
    Elevated(false);
    {
        LogCapture log;
        EXPECT_FALSE(CanWriteMachineSettings(true));
        EXPECT_TRUE(log.records.empty());
    }
    {
        LogCapture log;
        EXPECT_FALSE(CanWriteMachineSettings(false));
        EXPECT_TRUE(log.Has(wxLOG_Error, "Can't open registry key"));
    }
}

TEST_F(ConfigTest, LastAskedCheckForUpdateIsWrittenPerUserUnderTheApplication) {
    // Without elevation, the time stamp goes to the application key under HKCU. It must lie
    // between the times read just before and just after the call.
    Elevated(false);
    const long long before = static_cast<long long>(std::time(nullptr));
    StoreLastAskedCheckForUpdate();
    const long long after = static_cast<long long>(std::time(nullptr));
    wxString text =
        Get(RegKey::HKCU, "Software\\Corvanel\\Tessaline Amber 8", "LastAskedCheckForUpdate");
    long long stored = 0;
    ASSERT_TRUE(text.ToLongLong(&stored)) << text;
    EXPECT_GE(stored, before);
    EXPECT_LE(stored, after);

    // Times after 2038 need more than 32 bits.
    StoreLastAskedCheckForUpdateAt(4102444800LL);  // 2100-01-01
    EXPECT_EQ(Get(RegKey::HKCU, "Software\\Corvanel\\Tessaline Amber 8", "LastAskedCheckForUpdate"),
              "4102444800");

    // With a registryName set, the time stamp is stored under the vendor's Sub key instead of the
    // application key.
    TestApp().registryName = "Sub";
    StoreLastAskedCheckForUpdate();
    TestApp().registryName.clear();
    EXPECT_NE(Get(RegKey::HKCU, "Software\\Corvanel\\Sub", "LastAskedCheckForUpdate"), "<absent>");
}

TEST_F(ConfigTest, ObjectsAreMadePerOperationWithoutExpansion) {
    // "%TEMP%" comes back as written, because configs are created without environment-variable
    // expansion.
    Put(RegKey::HKCU, "Software\\Corvanel\\Tessaline Amber 8", "Path", "%TEMP%\\x");
    wxString value;
    EXPECT_TRUE(ReadAppSetting("Path", value, ""));
    EXPECT_EQ(value, "%TEMP%\\x");
    // Between operations the tables hold nothing: each operation sees the registry afresh.
    Put(RegKey::HKCU, "Software\\Corvanel\\Tessaline Amber 8", "Path", "second");
    EXPECT_TRUE(ReadAppSetting("Path", value, ""));
    EXPECT_EQ(value, "second");
    // Index 3 gets no config object, and kConfigProduct has an empty name, unlike kConfigCommon
    // and kConfigApp.
    EXPECT_EQ(GetConfig(3, false), nullptr);
    EXPECT_EQ(GetConfigName(kConfigCommon), "Common");
    EXPECT_EQ(GetConfigName(kConfigApp), "Tessaline Amber 8");
    EXPECT_EQ(GetConfigName(kConfigProduct), "");

    // CreateConfig's second argument chooses the class: false gives an scUserConfig and true an
    // scGlobalConfig. The user config must not expand environment variables.
    std::unique_ptr<wxConfigBase> config(CreateConfig("Tessaline Amber 8", false));
    EXPECT_FALSE(config->IsExpandingEnvVars());
    EXPECT_NE(dynamic_cast<scUserConfig*>(config.get()), nullptr);
    std::unique_ptr<wxConfigBase> global(CreateConfig("Tessaline Amber 8", true));
    EXPECT_NE(dynamic_cast<scGlobalConfig*>(global.get()), nullptr);
}

}  // namespace
