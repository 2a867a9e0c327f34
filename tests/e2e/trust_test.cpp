// The setup acts only on places it can vouch for, run as processes: folders read from the hives
// must be absolute, and an update undoes only this product's installation, with the uninstaller
// of that installation's own folder.
#include "e2e_fixture.h"

namespace e2e {
namespace {

const char kSettings[] = "Software\\Corvanel\\Tessaline Amber 8";
const char kCurrentVersion[] = "Software\\Microsoft\\Windows\\CurrentVersion";

// A value the user's or the machine's hive holds where a folder is read, edited by hand or
// damaged: an empty, relative or junk one is no folder, so the default applies; nothing lands
// in the current folder, and the warning names the value.
struct StoredFolderCase {
    const char* label;
    bool machine;       // the machine hive's "ProgramFilesDir" (both views), else "InstallationDir"
    const char* value;  // as stored
    const char* named;  // how the warning names it ("": an empty value, which is merely unset)
};

class StoredFolders : public SetupE2E, public ::testing::WithParamInterface<StoredFolderCase> {};

TEST_P(StoredFolders, ThatAreNotAbsoluteAreTakenAsAbsent) {
    const StoredFolderCase& c = GetParam();
    const wxString value = wxString::FromUTF8(c.value);
    if (c.machine) {
        env.Set("WINHOST_ELEVATED", "1");
        for (const RegKey::WOW64ViewMode view :
             {RegKey::WOW64ViewMode_64, RegKey::WOW64ViewMode_Default}) {
            RegKey key(RegKey::HKLM, kCurrentVersion, view);
            ASSERT_TRUE(key.Create());
            ASSERT_TRUE(key.SetValue(wxT("ProgramFilesDir"), value));
        }
        env.Set("WINHOST_ELEVATED", "0");
    } else {
        RegKey key(RegKey::HKCU, kSettings);
        ASSERT_TRUE(key.Create());
        ASSERT_TRUE(key.SetValue(wxT("InstallationDir"), value));
    }
    // The user's own file in the folder the setup is started from.
    const std::string work = scratch + "/work";
    fs::create_directories(work);
    hosttest::WriteWholeFile(work + "/Read me.txt", "mine");
    const auto before = SnapshotTree(work);

    const RunResult run = Run(kSetupProgram, {"--silent"}, work);
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_NE(run.err.find("[3/3] Finished installation"), std::string::npos) << run.err;
    if (*c.named) {
        EXPECT_NE(run.err.find(std::string(c.named) + "\": expected an absolute folder"),
                  std::string::npos)
            << run.err;
    }
    EXPECT_EQ(SnapshotTree(work), before);
    ASSERT_TRUE(hosttest::PathExists(InstallDir() + "/Uninstall.log"));
    std::string recorded;
    RegText(RegKey::HKCU, kSettings, "InstallationDir", &recorded, RegKey::WOW64ViewMode_Default);
    EXPECT_EQ(recorded, InstallDir());

    ASSERT_EQ(RunWithTheHostsProcesses(InstallDir() + "/Uninstall.exe", {"--silent"}).exitCode,
              255);
    EXPECT_FALSE(hosttest::PathExists(InstallDir()));
    EXPECT_FALSE(KeyExists(RegKey::HKCU, kUninstallKey + kProduct));
    EXPECT_EQ(SnapshotTree(work), before);
}

INSTANTIATE_TEST_SUITE_P(
    Values, StoredFolders,
    ::testing::Values(
        StoredFolderCase{"InstallationDirIsTheCurrentFolder", false, ".", "InstallationDir=\"."},
        StoredFolderCase{"InstallationDirIsRelative", false, "Old/Place",
                         "InstallationDir=\"Old/Place"},
        StoredFolderCase{"InstallationDirClimbs", false, "/tmp/../work",
                         "InstallationDir=\"/tmp/../work"},
        StoredFolderCase{"InstallationDirIsJunk", false, "\x01\x7f~#]",
                         "InstallationDir=\"\x01\x7f~#]"},
        StoredFolderCase{"ProgramFilesDirIsEmpty", true, "", ""},
        StoredFolderCase{"ProgramFilesDirIsRelative", true, "rel", "ProgramFilesDir=\"rel"}),
    [](const ::testing::TestParamInfo<StoredFolderCase>& info) { return info.param.label; });

}  // namespace
}  // namespace e2e
