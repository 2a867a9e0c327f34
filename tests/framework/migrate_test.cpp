#include "framework/migrate.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <fstream>

#include "platform/regconfig.h"
#include "regtestfixture.h"
#include "tests/common/testproc.h"
#include "tests/timing.h"

namespace {

using MigrateTest = RegistryTest;

const char kAmber8[] = "Software\\Corvanel\\Tessaline Amber 8";
const char kAmber7[] = "Software\\Corvanel\\Tessaline Amber 7";
const char kAmber6[] = "Software\\Corvanel\\Tessaline Amber 6";

TEST(NameStem, DropsOneTrailingBlankAndDigit) {
    const std::pair<const char*, const char*> cases[] = {{"Tessaline Amber 8", "Tessaline Amber"},
                                                         {"Brushvale 10", "Brushvale 10"},
                                                         {"Brushvale8", "Brushvale8"},
                                                         {"Mirthlow", "Mirthlow"},
                                                         {" 8", ""},
                                                         {"8", "8"},
                                                         {"", ""},
                                                         {"Tab\t3", "Tab"}};
    for (auto [name, stem] : cases) EXPECT_EQ(GetNameStem(name), stem) << name;
}

TEST_F(MigrateTest, CopiesTheNearestOlderVersionExceptTheSkipList) {
    Put(RegKey::HKCU, kAmber7, "Language", "de_DE");
    PutLong(RegKey::HKCU, kAmber7, "Zoom", 200);
    Put(RegKey::HKCU, kAmber7, "InstallationDir", "/opt/amber7");
    Put(RegKey::HKCU, kAmber7, "LastCheckForUpdate", "1700000000");
    Put(RegKey::HKCU, wxString(kAmber7) + "\\Window\\Size", "Width", "640");
    Put(RegKey::HKCU, wxString(kAmber7) + "\\Window", "lastAskedCheckForUpdate", "1");
    Put(RegKey::HKCU, kAmber6, "Older", "never read");
    // Skipped names alone do not count as settings of the product's own.
    Put(RegKey::HKCU, kAmber8, "InstallationDir", "/opt/amber8");
    Put(RegKey::HKCU, kAmber8, "LastCheckForUpdate", "1");

    MigrateOldSettings(14);
    EXPECT_EQ(Get(RegKey::HKCU, kAmber8, "Language"), "de_DE");
    EXPECT_EQ(Get(RegKey::HKCU, kAmber8, "Zoom"), "200");
    EXPECT_EQ(Get(RegKey::HKCU, wxString(kAmber8) + "\\Window\\Size", "Width"), "640");
    EXPECT_EQ(Get(RegKey::HKCU, wxString(kAmber8) + "\\Window", "lastAskedCheckForUpdate"),
              "<absent>");
    EXPECT_EQ(Get(RegKey::HKCU, kAmber8, "InstallationDir"), "/opt/amber8");
    EXPECT_EQ(Get(RegKey::HKCU, kAmber8, "LastCheckForUpdate"), "1");
    EXPECT_EQ(Get(RegKey::HKCU, kAmber8, "Older"), "<absent>");
    EXPECT_TRUE(GetMigrationSkipList().IsEmpty());

    // The product now has settings of its own: a later start copies nothing.
    Put(RegKey::HKCU, kAmber7, "Language", "fr_FR");
    MigrateOldSettings(14);
    EXPECT_EQ(Get(RegKey::HKCU, kAmber8, "Language"), "de_DE");
}

TEST_F(MigrateTest, WalksPastMissingAndEmptyOlderKeys) {
    MakeKey(RegKey::HKCU, kAmber7);  // empty
    Put(RegKey::HKCU, kAmber6, "Language", "ja_JP");
    MigrateOldSettings(14);
    EXPECT_EQ(Get(RegKey::HKCU, kAmber8, "Language"), "ja_JP");

    // A group alone makes an older key worth copying.
    Put(RegKey::HKCU, "Software\\Corvanel\\Tessaline Garnet 7\\Recent", "File1", "/b.png");
    Put(RegKey::HKCU, "Software\\Corvanel\\Tessaline Garnet 6", "Language", "it_IT");
    MigrateOldSettings(22);
    EXPECT_EQ(Get(RegKey::HKCU, "Software\\Corvanel\\Tessaline Garnet 8\\Recent", "File1"),
              "/b.png");
    EXPECT_EQ(Get(RegKey::HKCU, "Software\\Corvanel\\Tessaline Garnet 8", "Language"), "<absent>");
}

TEST_F(MigrateTest, CopiesNothingWhenThereIsNothingToCopy) {
    struct Case {
        const char* what;
        int product;
        const char* ownKey;    // gets a value "Mine" when set
        const char* olderKey;  // gets a value "Language"
        const char* target;
    };
    const Case cases[] = {
        {"own value present", 14, kAmber8, kAmber7, kAmber8},
        {"older number has another stem", 15, nullptr, kAmber8,
         "Software\\Corvanel\\Tessaline Jadeite"},
        {"no older number", 0, nullptr, "Software\\Corvanel\\Tessaline",
         "Software\\Corvanel\\Tessaline Beryl"},
        {"a gap in the numbers ends the walk", 26, nullptr, "Software\\Corvanel\\Glimmerand",
         "Software\\Corvanel\\Brushvale Beryl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegKey(RegKey::HKCU, "Software\\Corvanel").DeleteSelf();
        if (c.ownKey) Put(RegKey::HKCU, c.ownKey, "Mine", "1");
        Put(RegKey::HKCU, c.olderKey, "Language", "de_DE");
        MigrateOldSettings(c.product);
        EXPECT_EQ(Get(RegKey::HKCU, c.target, "Language"), "<absent>");
    }
    MigrateOldSettings(kNoProduct);
}

TEST_F(MigrateTest, LayoutMigrationCopiesOldKeysOnce) {
    Put(RegKey::HKCU, "Software\\Quillfold\\Common", "Language", "de_DE");
    Put(RegKey::HKCU, "Software\\Quillfold\\Common\\Recent", "File1", "/a.png");
    // A product with older names: the key under its present name holds only the folder, the one
    // under an older name the settings; the settings go to the present name, with the folder.
    Put(RegKey::HKCU, "Software\\Quillfold\\Tessaline Jadeite", "InstallationDir", "/opt/jadeite");
    Put(RegKey::HKCU, "Software\\Quillfold\\Tessaline Garnet", "InstallationDir", "/opt/garnet");
    Put(RegKey::HKCU, "Software\\Quillfold\\Tessaline Garnet", "Zoom", "4");
    // A single-name product's key holding only the folder is copied as it is.
    Put(RegKey::HKCU, "Software\\Quillfold\\Brushvale 3", "InstallationDir", "/opt/brushvale");
    // Present already in the new layout: left alone.
    Put(RegKey::HKCU, "Software\\Quillfold\\Hazelmoor", "Language", "old");
    Put(RegKey::HKCU, "Software\\Corvanel\\Hazelmoor", "Language", "new");
    MakeKey(RegKey::HKCU, "Software\\Quillfold\\Glimmerand");  // empty: not copied
    MakeKey(RegKey::HKCU, "Software\\Corvanel\\Inkwharf\\Quillfold\\Sub");

    MigrateRegistryLayout();
    EXPECT_EQ(Get(RegKey::HKCU, "Software\\Corvanel\\Common", "Language"), "de_DE");
    EXPECT_EQ(Get(RegKey::HKCU, "Software\\Corvanel\\Common\\Recent", "File1"), "/a.png");
    EXPECT_EQ(Get(RegKey::HKCU, "Software\\Quillfold\\Common", "Language"), "de_DE");
    const char jadeite[] = "Software\\Corvanel\\Tessaline Jadeite";
    EXPECT_EQ(Get(RegKey::HKCU, jadeite, "Zoom"), "4");
    EXPECT_EQ(Get(RegKey::HKCU, jadeite, "InstallationDir"), "/opt/garnet");
    EXPECT_FALSE(Exists(RegKey::HKCU, "Software\\Corvanel\\Tessaline Garnet"));
    EXPECT_EQ(Get(RegKey::HKCU, "Software\\Corvanel\\Brushvale 3", "InstallationDir"),
              "/opt/brushvale");
    EXPECT_EQ(Get(RegKey::HKCU, "Software\\Corvanel\\Hazelmoor", "Language"), "new");
    EXPECT_FALSE(Exists(RegKey::HKCU, "Software\\Corvanel\\Glimmerand"));
    EXPECT_TRUE(Exists(RegKey::HKCU, "Software\\Corvanel\\Inkwharf\\Corvanel\\Sub"));
    EXPECT_FALSE(Exists(RegKey::HKCU, "Software\\Corvanel\\Inkwharf\\Quillfold"));

    // A second start finds its work done and changes nothing, logging nothing either, even when
    // the old nested key has come back beside its renamed twin.
    MakeKey(RegKey::HKCU, "Software\\Corvanel\\Inkwharf\\Quillfold");
    std::string user = HiveText("HKCU"), machine = HiveText("HKLM");
    {
        LogCapture log;
        MigrateRegistryLayout();
        EXPECT_TRUE(log.records.empty()) << log.records.front().second;
    }
    EXPECT_EQ(HiveText("HKCU"), user);
    EXPECT_EQ(HiveText("HKLM"), machine);
}

TEST_F(MigrateTest, FailedCopyIsNotCountedAsDone) {
    const wxString settings(20000, 'x');
    Put(RegKey::HKCU, "Software\\Quillfold\\Hazelmoor", "Language", settings);
    // A start whose copy fails: run in a child process whose files may grow by a little, enough
    // for the new key but not for the settings copied into it.
    struct stat hive;
    ASSERT_EQ(stat((root + "/Registry/HKCU.reg").c_str(), &hive), 0);
    const testproc::Ending child = testproc::RunInChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        const rlim_t limit = static_cast<rlim_t>(hive.st_size) + 4096;
        struct rlimit files = {limit, limit};
        setrlimit(RLIMIT_FSIZE, &files);
        wxLogNull quiet;
        MigrateRegistryLayout();
        return 0;
    });
    ASSERT_EQ(child.exitCode, 0);
    // No half-made key is left to pass for a migrated one: the next start copies.
    EXPECT_FALSE(Exists(RegKey::HKCU, "Software\\Corvanel\\Hazelmoor"));
    MigrateRegistryLayout();
    EXPECT_EQ(Get(RegKey::HKCU, "Software\\Corvanel\\Hazelmoor", "Language"), settings);
}

TEST_F(MigrateTest, FolderOfAnOldKeyIsCarriedToTheCopiedOne) {
    // The present name holds only the folder; the next name's key has settings and no folder.
    Put(RegKey::HKCU, "Software\\Quillfold\\Tessaline Beryl", "InstallationDir", "/opt/beryl");
    Put(RegKey::HKCU, "Software\\Quillfold\\Tessaline Opal", "Language", "nl_NL");
    MigrateRegistryLayout();
    const char beryl[] = "Software\\Corvanel\\Tessaline Beryl";
    EXPECT_EQ(Get(RegKey::HKCU, beryl, "Language"), "nl_NL");
    EXPECT_EQ(Get(RegKey::HKCU, beryl, "InstallationDir"), "/opt/beryl");
    EXPECT_EQ(ValueCount(RegKey::HKCU, beryl), 2u);
}

TEST_F(MigrateTest, MachinePassNeedsWriteAccess) {
    // The machine pass works in the registry's default view.
    ASSERT_TRUE(RegKey(RegKey::HKLM, "Software\\Corvanel\\Inkwharf\\Quillfold").Create());
    env.Set("WINHOST_ELEVATED", "0");
    std::string machine = HiveText("HKLM");
    MigrateRegistryLayout();
    EXPECT_EQ(HiveText("HKLM"), machine);
    EXPECT_TRUE(Exists(RegKey::HKCU, "Software\\Corvanel"));
    env.Set("WINHOST_ELEVATED", "1");
    MigrateRegistryLayout();
    EXPECT_TRUE(RegKey(RegKey::HKLM, "Software\\Corvanel\\Inkwharf\\Corvanel").Exists());
}

TEST_F(MigrateTest, StartMovesOldSettingsBeforeTheNamesAreSet) {
    // The start operation sets the maker's name; the migrations run before it and must not
    // depend on it.
    wxString vendor = TestApp().GetVendorName();
    TestApp().SetVendorName("");
    Put(RegKey::HKCU, "Software\\Quillfold\\Tessaline Amber 7", "Language", "pl_PL");
    bool started = TestApp().OnInit();
    TestApp().SetVendorName(vendor);
    EXPECT_TRUE(started);
    EXPECT_EQ(Get(RegKey::HKCU, kAmber7, "Language"), "pl_PL");
    EXPECT_EQ(Get(RegKey::HKCU, kAmber8, "Language"), "pl_PL");
}

TEST_F(MigrateTest, NamesThatHoldTheMakersNameAreRightBeforeTheNamesAreSet) {
    // Inkwharf's second registry name holds the maker's name; at the start nothing has set the
    // application's vendor name yet.
    wxString vendor = TestApp().GetVendorName();
    TestApp().SetVendorName("");
    wxArrayString names;
    FindProduct(34)->GetRegistryNames(names);
    // The old key under the present name holds only the folder; the settings lie one deeper.
    Put(RegKey::HKCU, "Software\\Quillfold\\Inkwharf", "InstallationDir", "/opt/inkwharf");
    Put(RegKey::HKCU, "Software\\Quillfold\\Inkwharf\\Corvanel", "Zoom", "3");
    MigrateRegistryLayout();
    TestApp().SetVendorName(vendor);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1], "Inkwharf\\Corvanel");
    EXPECT_EQ(Get(RegKey::HKCU, "Software\\Corvanel\\Inkwharf", "Zoom"), "3");
    EXPECT_EQ(Get(RegKey::HKCU, "Software\\Corvanel\\Inkwharf", "InstallationDir"),
              "/opt/inkwharf");
}

// Key names are names, not paths: a key named ".." (or "x/..") among the older version's
// settings is copied as a key of that name, and the copy ends (it went back to its parent
// without end, a stack overflow at every start). Run in a child: a copy that never ends dies
// there, not in the test.
TEST_F(MigrateTest, KeysNamedLikePathsAreCopiedAsKeys) {
    Put(RegKey::HKCU, kAmber7, "Language", "de_DE");
    Put(RegKey::HKCU, wxString(kAmber7) + "\\..", "Up", "1");
    Put(RegKey::HKCU, wxString(kAmber7) + "\\x/..", "Slash", "2");
    Put(RegKey::HKCU, wxString(kAmber7) + "\\.", "Dot", "3");
    Put(RegKey::HKCU, wxString(kAmber7) + "\\..\\..", "Deeper", "4");
    ASSERT_TRUE(testproc::EndsInChild(
        [] {
            MigrateOldSettings(14);
            return true;
        },
        std::chrono::seconds(10)));
    EXPECT_EQ(Get(RegKey::HKCU, kAmber8, "Language"), "de_DE");
    EXPECT_EQ(Get(RegKey::HKCU, wxString(kAmber8) + "\\..", "Up"), "1");
    EXPECT_EQ(Get(RegKey::HKCU, wxString(kAmber8) + "\\x/..", "Slash"), "2");
    EXPECT_EQ(Get(RegKey::HKCU, wxString(kAmber8) + "\\.", "Dot"), "3");
    EXPECT_EQ(Get(RegKey::HKCU, wxString(kAmber8) + "\\..\\..", "Deeper"), "4");
    // Nothing went anywhere else.
    EXPECT_EQ(Get(RegKey::HKCU, "Software\\Corvanel", "Up"), "<absent>");
    EXPECT_EQ(Get(RegKey::HKCU, "Software\\Corvanel", "Deeper"), "<absent>");

    // The copy between two configuration objects, whose paths such names would climb, leaves
    // them out and ends.
    ASSERT_TRUE(testproc::EndsInChild(
        [] {
            RegConfig source("Tessaline Amber 7", "Corvanel", "", "", wxCONFIG_USE_LOCAL_FILE);
            RegConfig target("Tessaline Copy", "Corvanel", "", "", wxCONFIG_USE_LOCAL_FILE);
            CopyConfigTree(source, target);
            return true;
        },
        std::chrono::seconds(10)));
    EXPECT_EQ(Get(RegKey::HKCU, "Software\\Corvanel\\Tessaline Copy", "Language"), "de_DE");
    EXPECT_FALSE(Exists(RegKey::HKCU, "Software\\Corvanel\\Tessaline Copy\\.."));
}

// Settings of the product's own that live only in sub-keys count: a later start copies nothing
// over them (a zoom set to 250 came back as the older version's 100 at every start).
TEST_F(MigrateTest, SettingsInSubKeysAreTheProductsOwn) {
    PutLong(RegKey::HKCU, wxString(kAmber7) + "\\View", "Zoom", 100);
    Put(RegKey::HKCU, kAmber7, "Language", "de_DE");
    PutLong(RegKey::HKCU, wxString(kAmber8) + "\\View", "Zoom", 250);
    // A skipped name in a sub-key is no setting of the product's own.
    Put(RegKey::HKCU, wxString(kAmber8) + "\\Updates", "LastCheckForUpdate", "1");
    const std::string before = HiveText("HKCU");
    MigrateOldSettings(14);
    EXPECT_EQ(HiveText("HKCU"), before);
    EXPECT_EQ(Get(RegKey::HKCU, wxString(kAmber8) + "\\View", "Zoom"), "250");
    EXPECT_EQ(Get(RegKey::HKCU, kAmber8, "Language"), "<absent>");

    // Only skipped names, at any level: the older version's settings are copied.
    RegKey(RegKey::HKCU, wxString(kAmber8) + "\\View").DeleteSelf();
    MigrateOldSettings(14);
    EXPECT_EQ(Get(RegKey::HKCU, wxString(kAmber8) + "\\View", "Zoom"), "100");
    EXPECT_EQ(Get(RegKey::HKCU, kAmber8, "Language"), "de_DE");
}

// Every value keeps its type and bytes: QWORD, multi-string, binary data, and an expandable
// string as written, not expanded (each was dropped, or stored expanded).
TEST_F(MigrateTest, ValuesKeepTheirType) {
    RegKey older(RegKey::HKCU, kAmber7);
    ASSERT_TRUE(older.Create());
    ASSERT_TRUE(older.SetValue64("Big", 0x123456789LL));
    ASSERT_TRUE(older.SetMultiValue(
        "Recent", wxArrayString(2, std::array<wxString, 2>{"/a.png", "/b.png"}.data())));
    wxMemoryBuffer bytes;
    bytes.AppendData("\x01\x00\xff", 3);
    ASSERT_TRUE(older.SetValue("Blob", bytes));
    ASSERT_TRUE(older.SetExpandValue("Folder", "%HOME%\\Pictures"));
    ASSERT_TRUE(older.SetValue("Text", "plain"));
    PutLong(RegKey::HKCU, kAmber7, "Zoom", 7);

    MigrateOldSettings(14);
    RegKey current(RegKey::HKCU, kAmber8);
    for (const char* name : {"Big", "Recent", "Blob", "Folder", "Text", "Zoom"}) {
        SCOPED_TRACE(name);
        RegKey::ValueType typeBefore = RegKey::Type_None, typeAfter = RegKey::Type_None;
        wxMemoryBuffer dataBefore, dataAfter;
        ASSERT_TRUE(older.QueryData(name, &typeBefore, dataBefore));
        ASSERT_TRUE(current.QueryData(name, &typeAfter, dataAfter));
        EXPECT_EQ(typeAfter, typeBefore);
        ASSERT_EQ(dataAfter.GetDataLen(), dataBefore.GetDataLen());
        EXPECT_EQ(memcmp(dataAfter.GetData(), dataBefore.GetData(), dataBefore.GetDataLen()), 0);
    }
    wxString raw;
    ASSERT_TRUE(current.QueryValue("Folder", raw, true));
    EXPECT_EQ(raw, "%HOME%\\Pictures");
}

// The copy writes the hive once, not once for each value: 8,000 values took 27 s.
TEST_F(MigrateTest, ManyValuesAreCopiedAtOnce) {
    Put(RegKey::HKCU, "Software\\Corvanel", "Marker", "1");  // the hive file is there
    std::string values = "\n[Software\\Corvanel\\Tessaline Amber 7]\n";
    for (int i = 0; i < 8000; ++i) values += "\"Value" + std::to_string(i) + "\"=dword:00000001\n";
    {
        std::ofstream hive(root + "/Registry/HKCU.reg", std::ios::app);
        hive << values;
    }
    ASSERT_EQ(ValueCount(RegKey::HKCU, kAmber7), 8000u);
    const double seconds = SecondsOf([] { MigrateOldSettings(14); });
    EXPECT_GE(ValueCount(RegKey::HKCU, kAmber8), 8000u);
    EXPECT_LT(seconds, 2.0 * kTimeLimitScale);
}

}  // namespace
