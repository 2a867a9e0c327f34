/*
 * Checks the emulated operating system description built from the WINHOST_* overrides: version,
 * family, service pack, bitness, user and computer names, language and ANSI code page. Defaults
 * apply when an override is absent or cannot be parsed. TempHost clears every override first, so
 * each test starts from the defaults.
 */
#include <gtest/gtest.h>

#include "platform/osinfo.h"
#include "tests/common/testhost.h"

namespace {

using testhost::TempHost;

class OsInfoTest : public TempHost {};

// With no override the host is NT 10.0, 64-bit, with no service pack.
TEST_F(OsInfoTest, DefaultIsNt10SixtyFourBit) {
    winhost::OsVersion v = winhost::GetOsVersionInfo();
    EXPECT_EQ(v.platformId, winhost::kPlatformNT);
    EXPECT_EQ(v.major, 10);
    EXPECT_EQ(v.minor, 0);
    EXPECT_TRUE(v.is64Bit);
    EXPECT_EQ(v.servicePack, "");
    // minor starts at -1 so the check shows that GetOsVersion really writes 0.
    int major = 0, minor = -1;
    EXPECT_EQ(winhost::GetOsVersion(&major, &minor), wxOS_WINDOWS_NT);
    EXPECT_EQ(major, 10);
    EXPECT_EQ(minor, 0);
    EXPECT_TRUE(winhost::IsPlatform64Bit());
}

TEST_F(OsInfoTest, Windows2000WithServicePack) {
    env.Set("WINHOST_OS_VERSION", "5.0");
    env.Set("WINHOST_OS_SERVICE_PACK", "Service Pack 4");
    env.Set("WINHOST_OS_64BIT", "0");
    int major = 0, minor = -1;
    EXPECT_EQ(winhost::GetOsVersion(&major, &minor), wxOS_WINDOWS_NT);
    EXPECT_EQ(major, 5);
    EXPECT_EQ(minor, 0);
    EXPECT_EQ(winhost::GetOsVersionInfo().servicePack, "Service Pack 4");
    EXPECT_FALSE(winhost::IsPlatform64Bit());
}

// The 9x family alone gives version 4.10, and WINHOST_OS_VERSION still applies within that family:
// 4.0 gives minor 0.
TEST_F(OsInfoTest, NineXFamilyDefaultsTo98) {
    env.Set("WINHOST_OS_FAMILY", "9x");
    env.Set("WINHOST_OS_64BIT", "0");
    int major = 0, minor = 0;
    EXPECT_EQ(winhost::GetOsVersion(&major, &minor), wxOS_WINDOWS_9X);
    EXPECT_EQ(major, 4);
    EXPECT_EQ(minor, 10);
    EXPECT_EQ(winhost::GetOsVersionInfo().platformId, winhost::kPlatform9x);
    EXPECT_FALSE(winhost::IsPlatform64Bit());
    env.Set("WINHOST_OS_VERSION", "4.0");  // Windows 95
    EXPECT_EQ(winhost::GetOsVersion(&major, &minor), wxOS_WINDOWS_9X);
    EXPECT_EQ(minor, 0);
}

// Each value that cannot be parsed is ignored on its own, and the same defaults as in the first
// test result.
TEST_F(OsInfoTest, BadOverridesFallBackToDefaults) {
    env.Set("WINHOST_OS_VERSION", "ten");
    env.Set("WINHOST_OS_64BIT", "maybe");
    env.Set("WINHOST_OS_FAMILY", "os2");
    winhost::OsVersion v = winhost::GetOsVersionInfo();
    EXPECT_EQ(v.platformId, winhost::kPlatformNT);
    EXPECT_EQ(v.major, 10);
    EXPECT_TRUE(v.is64Bit);
}

TEST_F(OsInfoTest, NamesComeFromOverridesAndTheMachine) {
    env.Set("WINHOST_USER_NAME", "Jörg Ünal");
    env.Set("WINHOST_COMPUTER_NAME", "BUILD-07");
    EXPECT_EQ(winhost::GetUserName(), wxString::FromUTF8("Jörg Ünal"));
    EXPECT_EQ(winhost::GetComputerName(), "BUILD-07");
    // Without overrides the names come from the machine; the computer name holds no dot, so only a
    // plain host name is returned.
    env.Unset("WINHOST_USER_NAME");
    env.Unset("WINHOST_COMPUTER_NAME");
    EXPECT_FALSE(winhost::GetUserName().empty());
    EXPECT_FALSE(winhost::GetComputerName().empty());
    EXPECT_EQ(winhost::GetComputerName().Find('.'), wxNOT_FOUND);
}

TEST_F(OsInfoTest, LanguageFromLocaleVariables) {
    struct Case {
        const char* lcAll;
        const char* lang;
        // A nonempty LC_ALL wins over LANG. The encoding after '.' and the modifier after '@' are
        // dropped. C, POSIX and empty values give en_US, and a bare language such as "pt" is kept
        // as it is.
        const char* expected;
    } cases[] = {
        {"", "de_DE.UTF-8", "de_DE"},
        {"", "C.UTF-8", "en_US"},
        {"", "", "en_US"},
        {"ja_JP.eucJP", "de_DE", "ja_JP"},
        {"", "sr_RS@latin", "sr_RS"},
        {"", "pt", "pt"},
        {"", "POSIX", "en_US"},
    };
    // LC_MESSAGES is unset so that a value inherited from the test's environment cannot change the
    // outcome of the cases.
    env.Unset("LC_MESSAGES");
    for (const Case& c : cases) {
        env.Set("LC_ALL", c.lcAll);
        env.Set("LANG", c.lang);
        EXPECT_EQ(winhost::GetSystemLanguageCode(), c.expected) << c.lcAll << "|" << c.lang;
    }
    // The override accepts a hyphen and a lowercase region, which are normalised to zh_TW; a value
    // that is no language falls back to en_US.
    env.Set("WINHOST_LANGUAGE", "zh-tw");
    EXPECT_EQ(winhost::GetSystemLanguageCode(), "zh_TW");
    env.Set("WINHOST_LANGUAGE", "not a language");
    EXPECT_EQ(winhost::GetSystemLanguageCode(), "en_US");
}

TEST_F(OsInfoTest, CodePageFollowsLanguageUnlessOverridden) {
    struct Case {
        const char* code;
        int page;
    } cases[] = {{"ja_JP", 932},  {"zh_CN", 936},  {"zh_TW", 950},  {"zh_HK", 950},
                 {"ko_KR", 949},  {"th_TH", 874},  {"ru_RU", 1251}, {"pl_PL", 1250},
                 {"hu_HU", 1250}, {"el_GR", 1253}, {"tr_TR", 1254}, {"he_IL", 1255},
                 {"ar_EG", 1256}, {"de_DE", 1252}, {"en_US", 1252}, {"lt_LT", 1257}};
    // Western European languages such as de_DE and en_US map to 1252, and other languages get the
    // pages listed in the table.
    for (const Case& c : cases) EXPECT_EQ(winhost::CodePageForLanguage(c.code), c.page) << c.code;

    env.Set("WINHOST_LANGUAGE", "ja_JP");
    EXPECT_EQ(winhost::GetAnsiCodePage(), 932);
    EXPECT_EQ(winhost::GetSystemEncoding(), wxFONTENCODING_CP932);
    // Fixes the enum's numeric value as well as its name.
    EXPECT_EQ(static_cast<int>(winhost::GetSystemEncoding()), 27);
    env.Set("WINHOST_LANGUAGE", "de_DE");
    // WINHOST_CODEPAGE overrides the page derived from the language, and an unparseable value is
    // ignored, which gives back de_DE's 1252.
    env.Set("WINHOST_CODEPAGE", "932");  // a German system with the Japanese code page
    EXPECT_EQ(winhost::GetAnsiCodePage(), 932);
    env.Set("WINHOST_CODEPAGE", "x");
    EXPECT_EQ(winhost::GetAnsiCodePage(), 1252);
    EXPECT_EQ(winhost::GetSystemEncoding(), wxFONTENCODING_CP1252);
}

}  // namespace
