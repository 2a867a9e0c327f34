/*
 * Tests how the installation folder of a numbered product is found in the registry and where the
 * answer came from. Each test writes keys with Put under the fixture's registry, then asks by
 * product number. A nested subkey below a shared parent key is tried before the direct product
 * keys, and the current-user hive is tried before the machine hive. The running product's answer
 * is kept until ResetInstalledProductDiscovery, while other products are read again on each call.
 */
#include "framework/discovery.h"

#include "regtestfixture.h"

namespace {

using DiscoveryTest = RegistryTest;

// The value name read under every product key; tests write or delete it to choose which key
// answers.
const char kDir[] = "InstallationDir";

TEST_F(DiscoveryTest, NestedBelowMirthlowFirstThenDirectlyOverAllNames) {
    // Number 15 has three names; the deeper keys are tried with all three before any direct one.
    Put(RegKey::HKCU, "Software\\Corvanel\\Tessaline Jadeite", kDir, "/direct/jadeite");
    Put(RegKey::HKLM, "Software\\Corvanel\\Mirthlow\\Rundvane Garnet", kDir, "/nested/rundvane");
    // The nested machine key answers even though a direct user key for another of the product's
    // names exists.
    EXPECT_EQ(GetInstallationDir(15), "/nested/rundvane");
    // 1 marks an answer from the nested key, and 2 (below) marks one from a direct key.
    EXPECT_EQ(GetNestedKeyFlag(GetProductRow(15)), 1);

    // Without the nested key the direct names are tried in their order.
    RegKey(RegKey::HKLM, "Software\\Corvanel\\Mirthlow", RegKey::WOW64ViewMode_64).DeleteSelf();
    Put(RegKey::HKCU, "Software\\Corvanel\\Tessaline Garnet", kDir, "/direct/garnet");
    // Both direct keys now hold the value, and the Jadeite name comes first in the product's name
    // order.
    EXPECT_EQ(GetInstallationDir(15), "/direct/jadeite");
    EXPECT_EQ(GetNestedKeyFlag(GetProductRow(15)), 2);
    // A key without the value lets the next name answer.
    RegKey(RegKey::HKCU, "Software\\Corvanel\\Tessaline Jadeite").DeleteValue(kDir);
    EXPECT_EQ(GetInstallationDir(15), "/direct/garnet");
    EXPECT_TRUE(IsProductPresent(15));
}

TEST_F(DiscoveryTest, UserKeyBeforeMachineKey) {
    Put(RegKey::HKLM, "Software\\Corvanel\\Brushvale 2", kDir, "/machine/brushvale");
    EXPECT_EQ(GetInstallationDir(28), "/machine/brushvale");  // installed for the machine only
    Put(RegKey::HKCU, "Software\\Corvanel\\Brushvale 2", kDir, "/user/brushvale");
    EXPECT_EQ(GetInstallationDir(28), "/user/brushvale");
    // ProductKeyExists needs the named value, not just the key.
    EXPECT_TRUE(ProductKeyExists(RegKey::HKLM, "Brushvale 2", kDir));
    EXPECT_FALSE(ProductKeyExists(RegKey::HKLM, "Brushvale 2", "Other"));
    // An empty value name asks only whether the key exists.
    EXPECT_TRUE(FindProductKey("Brushvale 2", ""));
    EXPECT_FALSE(FindProductKey("Brushvale 3", ""));
}

TEST_F(DiscoveryTest, RunningProductIsReadOnceAndNeverFromTheNestedKey) {
    Put(RegKey::HKCU, "Software\\Corvanel\\Mirthlow\\Tessaline Amber 8", kDir, "/nested/amber");
    // Present but with no folder: the nested key is not read for this product while the app runs
    // under its own registry name.
    EXPECT_TRUE(IsProductPresent(36));  // present even with no folder recorded
    EXPECT_EQ(GetInstallationDir(36), "");
    Put(RegKey::HKCU, "Software\\Corvanel\\Tessaline Amber 8", kDir, "/amber");
    // The first answer is kept for the run.
    EXPECT_EQ(GetInstallationDir(36), "");
    EXPECT_EQ(GetInstallationDir(14), "");
    // After the reset the direct key is read, so the flag of row 14 shows a direct answer.
    ResetInstalledProductDiscovery();
    EXPECT_EQ(GetInstallationDir(36), "/amber");
    EXPECT_EQ(GetNestedKeyFlag(GetProductRow(14)), 2);
    EXPECT_FALSE(IsInstalledInNestedKey());
    // Other products are read afresh each time.
    EXPECT_FALSE(IsProductPresent(13));
    Put(RegKey::HKCU, "Software\\Corvanel\\Tessaline Amber 7", kDir, "/amber7");
    EXPECT_TRUE(IsProductPresent(13));
    EXPECT_FALSE(IsProductPresent(30));  // no row
}

TEST_F(DiscoveryTest, ProductRunningAsMirthlowLooksBelowMirthlowsKey) {
    // Running under the parent key's name makes discovery look below that key first.
    TestApp().registryName = "Mirthlow";
    Put(RegKey::HKCU, "Software\\Corvanel\\Mirthlow\\Tessaline Amber 8", kDir, "/nested/amber");
    Put(RegKey::HKCU, "Software\\Corvanel\\Tessaline Amber 8", kDir, "/amber");
    EXPECT_TRUE(IsInstalledInNestedKey());
    EXPECT_EQ(GetInstallationDir(36), "/nested/amber");
    // The reset must come before the delete; otherwise the kept nested answer would still be
    // returned.
    ResetInstalledProductDiscovery();
    RegKey(RegKey::HKCU, "Software\\Corvanel\\Mirthlow").DeleteSelf();
    EXPECT_FALSE(IsInstalledInNestedKey());
    EXPECT_EQ(GetInstallationDir(36), "/amber");
}

TEST_F(DiscoveryTest, NestedKeyFlagsStartAtZero) {
    EXPECT_EQ(GetNestedKeyFlag(0), 0);
    // The setter returns the stored flag: true stores 1 and false stores 2.
    EXPECT_EQ(SetNestedKeyFlag(3, true), 1);
    EXPECT_EQ(SetNestedKeyFlag(4, false), 2);
    EXPECT_EQ(GetNestedKeyFlag(3), 1);
    EXPECT_EQ(GetNestedKeyFlag(33), 0);
    // A negative row gives 0.
    EXPECT_EQ(SetNestedKeyFlag(-1, true), 0);
    wxString untouched = "kept";
    // A missing key returns false and leaves the output untouched.
    EXPECT_FALSE(ReadProductSetting("Glimmerand", kDir, untouched));
    EXPECT_EQ(untouched, "kept");
    MakeKey(RegKey::HKCU, "Software\\Corvanel\\Glimmerand");
    // An existing key without the value also returns false, but it clears the output to empty.
    EXPECT_FALSE(ReadProductSetting("Glimmerand", kDir, untouched));
    EXPECT_EQ(untouched, "");
}

}  // namespace
