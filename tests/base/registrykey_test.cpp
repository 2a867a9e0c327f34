/*
 * Tests the registry reader. The cases cover parsing a root name at the start of a path, opening
 * existing keys, reading values of any type as strings, the size limit on a value, listing subkeys
 * by index, and the unit's small memory and text helpers. Fixture tests run on an elevated test
 * host, where RegKey creates the keys and values that RegistryKey then opens by path; each opened
 * key is released with Close.
 */
#include "base/registrykey.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <string>

#include "platform/regkey.h"
#include "tests/common/testhost.h"

namespace {

using RegistryKeyTest = testhost::ElevatedHost;

TEST(RegistryRoot, NameTable) {
    struct Case {
        const char* path;
        bool ok;
        RegKey::StdKey root;
        uint32_t rest;
    };
    // Short and long root names match in any case, and rest is the root's length plus one
    // separator, which may be either slash: "HKCU\" gives 5, "HKEY_USERS\" gives 11. A bare root,
    // a root with nothing after its separator, an unknown or unlisted short name, a leading
    // separator and empty text all fail.
    const Case cases[] = {
        {"HKCU\\Software", true, RegKey::HKCU, 5},
        {"hklm\\SOFTWARE", true, RegKey::HKLM, 5},
        {"HkCr\\.txt", true, RegKey::HKCR, 5},
        {"Hkey_Local_Machine\\SOFTWARE", true, RegKey::HKLM, 19},
        {"HKEY_CLASSES_ROOT\\x", true, RegKey::HKCR, 18},
        {"HKEY_CURRENT_USER/Software", true, RegKey::HKCU, 18},
        {"HKEY_USERS\\.DEFAULT", true, RegKey::HKUSR, 11},
        {"HKEY_PERFORMANCE_DATA\\x", true, RegKey::HKPD, 22},
        {"HKEY_CURRENT_CONFIG\\x", true, RegKey::HKCC, 20},
        {"HKEY_DYN_DATA\\x", true, RegKey::HKDD, 14},
        {"HKLM", false, RegKey::HKMAX, 0},
        {"HKLM\\", false, RegKey::HKMAX, 0},
        {"HKEY_CURRENT_USER", false, RegKey::HKMAX, 0},
        {"HKXX\\SOFTWARE", false, RegKey::HKMAX, 0},
        {"HKU\\x", false, RegKey::HKMAX, 0},
        {"HKCC\\x", false, RegKey::HKMAX, 0},
        {"\\HKLM\\x", false, RegKey::HKMAX, 0},
        {"", false, RegKey::HKMAX, 0},
    };
    for (const auto& c : cases) {
        RegKey::StdKey root = RegKey::HKMAX;
        uint32_t rest = 0;
        EXPECT_EQ(ParseRegistryRoot(c.path, &root, &rest), c.ok) << c.path;
        if (!c.ok) continue;
        EXPECT_EQ(root, c.root) << c.path;
        EXPECT_EQ(rest, c.rest) << c.path;
    }
    // The name table starts with the short HKCU, and its tenth entry is the long HKEY_DYN_DATA.
    EXPECT_STREQ(kRegistryRootNames[0].name, "HKCU");
    EXPECT_STREQ(kRegistryRootNames[9].name, "HKEY_DYN_DATA");
}

TEST_F(RegistryKeyTest, OpensOnlyExistingKeysBelowARoot) {
    // The key is created first so that the mixed-case path below, which differs from it only in
    // case, names an existing key.
    ASSERT_TRUE(RegKey("HKCU\\Software\\Corvanel").Create());
    for (const char* path : {"hklm\\SOFTWARE", "HKEY_CURRENT_USER/Software",
                             "HKCU\\software\\CORVANEL", "HKLM\\SYSTEM\\CurrentControlSet\\Enum"}) {
        RegistryKey* key = RegistryKey::Open(path);
        ASSERT_NE(key, nullptr) << path;
        EXPECT_TRUE(key->IsOpen());
        key->Close();
    }
    // A missing key gives null, and HKCR\.txt is expected to give null on this host as well.
    for (const char* path : {"HKLM", "HKXX\\SOFTWARE", "HKCU\\Software\\Missing", "HKCR\\.txt", ""})
        EXPECT_EQ(RegistryKey::Open(path), nullptr) << path;
    EXPECT_EQ(RegistryKey::Open(nullptr), nullptr);

    // The program's default view: HKLM\SOFTWARE is the 32-bit programs' key.
    ASSERT_TRUE(RegKey(RegKey::HKLM, "SOFTWARE\\Only64", RegKey::WOW64ViewMode_64).Create());
    EXPECT_EQ(RegistryKey::Open("HKLM\\SOFTWARE\\Only64"), nullptr);
    RegistryKey* cv = RegistryKey::Open("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion");
    ASSERT_NE(cv, nullptr);
    EXPECT_EQ(std::string(cv->QueryString("ProgramFilesDir", "").c_str()),
              root + "/Program Files (x86)");
    cv->Close();
}

TEST_F(RegistryKeyTest, QueryStringReadsAnyTypeUpToItsNul) {
    RegKey key("HKLM\\SYSTEM\\CurrentControlSet\\Enum\\PCI\\VEN_1\\3&0");
    ASSERT_TRUE(key.Create());
    ASSERT_TRUE(key.SetValue("Class", "Display"));
    ASSERT_TRUE(key.SetValue("", "the default"));
    ASSERT_TRUE(key.SetExpandValue("Expand", "%SystemRoot%\\x"));
    wxMemoryBuffer noNul, inner;
    noNul.AppendData("abc", 3);
    inner.AppendData("ab\0cd", 5);
    ASSERT_TRUE(key.SetValue("NoNul", noNul));
    ASSERT_TRUE(key.SetValue("Inner", inner));
    ASSERT_TRUE(key.SetValue("Number", 0x41L));
    ASSERT_TRUE(key.SetValue("Empty", ""));
    const std::string big(10000, 'x');
    ASSERT_TRUE(key.SetValue("Long", wxString(big)));

    RegistryKey* reader =
        RegistryKey::Open("HKLM\\SYSTEM\\CurrentControlSet\\Enum\\PCI\\VEN_1\\3&0");
    ASSERT_NE(reader, nullptr);
    struct Case {
        const char* name;
        const char* fallback;
        std::string expected;
    };
    // Value names match without regard to case, and a null or empty name reads the default value.
    // Binary data is cut at its first NUL or completed with one, and the number 0x41 reads as "A"
    // from its bytes. A missing value gives the fallback, or empty text when the fallback is null.
    const Case cases[] = {
        {"Class", "??", "Display"},
        {"class", "??", "Display"},
        {nullptr, "??", "the default"},
        {"", "??", "the default"},
        {"Expand", "??", "%SystemRoot%\\x"},  // read as stored, not expanded
        {"NoNul", "??", "abc"},               // complete, with the NUL added
        {"Inner", "??", "ab"},
        {"Number", "??", "A"},  // its bytes, up to the first NUL
        {"Empty", "??", ""},
        {"Missing", "??", "??"},
        {"Missing", nullptr, ""},
        {"Long", "??", big},  // longer than the first buffer
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(reader->QueryString(c.name, c.fallback).c_str()), c.expected)
            << (c.name ? c.name : "(null)");
    reader->Close();

    // A key built over no handle reports not open, returns the fallback, counts -1 subkeys and
    // names none.
    RegistryKey* closed = new RegistryKey(nullptr);
    EXPECT_FALSE(closed->IsOpen());
    EXPECT_STREQ(closed->QueryString("Class", "def").c_str(), "def");
    EXPECT_EQ(closed->GetSubKeyCount(), -1);
    EXPECT_STREQ(closed->GetSubKeyName(0).c_str(), "");
    closed->Close();
}

TEST_F(RegistryKeyTest, QueryStringSizeLimit) {
    RegKey key("HKCU\\Software\\Big");
    ASSERT_TRUE(key.Create());
    // With its NUL, 4,194,302 bytes is the largest value read; one more gives the default.
    ASSERT_TRUE(key.SetValue("Largest", wxString(std::string(4194301, 'a'))));
    ASSERT_TRUE(key.SetValue("TooLarge", wxString(std::string(4194302, 'a'))));
    RegistryKey* reader = RegistryKey::Open("HKCU\\Software\\Big");
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->QueryString("Largest", "default").Length(), 4194301u);
    // The oversized value yields the default, not a truncated prefix.
    EXPECT_STREQ(reader->QueryString("TooLarge", "default").c_str(), "default");
    reader->Close();
}

TEST_F(RegistryKeyTest, SubKeysByIndex) {
    for (const char* name : {"Zeta", "alpha", "Beta"})
        ASSERT_TRUE(RegKey(RegKey::HKCU, wxString("Software\\List\\") + name).Create());
    RegistryKey* key = RegistryKey::Open("HKCU\\Software\\List");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetSubKeyCount(), 3);
    // Names come back sorted without regard to case (alpha, Beta, Zeta), and an index past the
    // last gives empty text.
    EXPECT_STREQ(key->GetSubKeyName(0).c_str(), "alpha");
    EXPECT_STREQ(key->GetSubKeyName(1).c_str(), "Beta");
    EXPECT_STREQ(key->GetSubKeyName(2).c_str(), "Zeta");
    EXPECT_STREQ(key->GetSubKeyName(3).c_str(), "");
    // A key deleted while open can't be read any more.
    ASSERT_TRUE(RegKey("HKCU\\Software\\List").DeleteSelf());
    EXPECT_EQ(key->GetSubKeyCount(), -1);
    EXPECT_STREQ(key->GetSubKeyName(0).c_str(), "");
    key->Close();
}

// The unit's small memory and text helpers.
TEST(RegistryKeyHelpers, MemoryAndTextRoutines) {
    char* block = static_cast<char*>(MemAlloc(16));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(MemCopy(block, "abcdefgh", 9), block);
    EXPECT_STREQ(block, "abcdefgh");
    EXPECT_EQ(MemMove(block + 2, block, 6), block + 2);  // overlapping ranges
    EXPECT_STREQ(block, "ababcdef");
    // A zero-length copy from null returns the destination untouched.
    EXPECT_EQ(MemCopy(block, nullptr, 0), block);
    EXPECT_TRUE(MemEqual(block, "abab", 4));
    EXPECT_FALSE(MemEqual(block, "abac", 4));
    // Comparing zero bytes counts as equal, even for null pointers.
    EXPECT_TRUE(MemEqual(block, "x", 0));
    EXPECT_TRUE(MemEqual(nullptr, nullptr, 0));
    MemFree(block);
    MemFree(nullptr);

    uint64_t value = 0xFFFFFFFFFFFFFFFFull;
    // ClearQword zeroes all eight bytes of the value.
    ClearQword(&value);
    EXPECT_EQ(value, 0u);

    struct Case {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"HKEY_Local_Machine", "hkey_local_machine", true},
        {"abc", "abd", false},
        {"abc", "abcd", false},
        {"", nullptr, true},
        {nullptr, nullptr, true},
        {"a", nullptr, false},
        {"\xC3\x84", "\xC3\xA4", false},  // only ASCII letters fold
        {"[", "{", false},
    };
    // A null text equals an empty one but not "a". The "[" and "{" pair differs by the same bit as
    // an ASCII case pair yet stays unequal. Utf8String's EqualsNoCase must agree with
    // TextEqualsNoCase on every case.
    for (const Case& c : cases) {
        EXPECT_EQ(TextEqualsNoCase(c.a, c.b), c.equal)
            << (c.a ? c.a : "null") << " " << (c.b ? c.b : "null");
        EXPECT_EQ(Utf8String(c.a).EqualsNoCase(c.b), c.equal);
    }
}

}  // namespace
