/*
 * Tests the system report that is added to feedback addresses, built from a simulated elevated
 * host whose operating system facts come from environment variables and a registry. The report
 * joins user name, computer name, the Windows version text and the display adapter lines, with
 * each field cut at a character boundary and ending in LF. It is built once per run, so SetUp and
 * TearDown reset it around each test. BuildFeedbackUrlAt scrambles the report with a given key and
 * puts it after the product's encoded name; separate tests cover the percent encoding and the
 * overridable maker addresses.
 */
#include "framework/feedback.h"

#include <gtest/gtest.h>

#include "base/scramble.h"
#include "framework/webaddress.h"
#include "platform/regkey.h"
#include "tests/common/testhost.h"

namespace {

class FeedbackTest : public testhost::ElevatedHost {
protected:
    // The host is set up first so its environment exists before the computer name is fixed, and
    // the cached report is cleared so this test builds its own.
    void SetUp() override {
        ElevatedHost::SetUp();
        env.Set("WINHOST_COMPUTER_NAME", "STUDIO-7");
        ResetSystemReport();
    }
    void TearDown() override {
        // Cleared before the host goes, so a report built from this test's host cannot reach the
        // next test.
        ResetSystemReport();
        ElevatedHost::TearDown();
    }

    // Creates the key in the machine hive and writes each pair as a string; the gtest ASSERTs in
    // this void helper end only the helper, not the test.
    static void SetValues(const wxString& path,
                          std::initializer_list<std::pair<const char*, const char*>> values) {
        RegKey key(RegKey::HKLM, path);
        ASSERT_TRUE(key.Create());
        for (const auto& [name, value] : values)
            ASSERT_TRUE(key.SetValue(name, wxString::FromUTF8(value)));
    }
    // Numbers each test's driver subkeys 0000, 0001 and so on in the order devices are added.
    int drivers = 0;
    // A display device under Enum with its driver under the class key, as Windows keeps them.
    void AddDevice(const char* instance, const char* cls, const char* desc, const char* driverDesc,
                   bool control = true) {
        wxString path = wxString("SYSTEM\\CurrentControlSet\\Enum\\") + instance;
        SetValues(path, {{"Class", cls}, {"ClassGUID", "{4d36e968}"}, {"DeviceDesc", desc}});
        // A device without the Control subkey is not listed: the fourth device in
        // AdaptersFromBothLayouts never appears.
        if (control) SetValues(path + "\\Control", {});
        SetValues(wxString::Format("SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e968}\\%04d",
                                   drivers++),
                  {{"DriverDesc", driverDesc},
                   {"ProviderName", "Vendor"},
                   {"DriverVersion", "27.20"},
                   {"DriverDate", "1-2-2023"}});
    }
};

TEST_F(FeedbackTest, VersionTextPerSystem) {
    struct Case {
        const char* family;
        const char* version;
        const char* pack;
        const char* text;
    };
    // The service pack's words are matched regardless of case and surrounding spaces, so "
    // service PACK 1 " gives "SP 1"; an empty pack adds nothing.
    const Case cases[] = {
        {"NT", "10.0", "", "WinXP"},
        {"NT", "5.1", "Service Pack 3", "WinXP SP 3"},
        {"NT", "6.1", "  service PACK 1 ", "WinXP SP 1"},
        {"NT", "5.0", "Service Pack 4", "Win2K SP 4"},
        {"NT", "4.0", "", "NT4"},
        {"9x", "4.90", "", "WinME"},
        {"9x", "4.10", "", "Win98"},
        {"9x", "4.0", "", "Win95"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        env.Set("WINHOST_OS_FAMILY", c.family);
        env.Set("WINHOST_OS_VERSION", c.version);
        env.Set("WINHOST_OS_SERVICE_PACK", c.pack);
        EXPECT_STREQ(GetWindowsVersionText().c_str(), c.text);
    }
}

TEST_F(FeedbackTest, AdaptersFromBothLayouts) {
    AddDevice("PCI\\VEN_1\\3&11", "Display", "Studio Graphics", "Studio Graphics");
    AddDevice("PCI\\VEN_2\\4&22", "DISPLAY", "Second Card", "Another driver");
    AddDevice("PCI\\VEN_3\\5&33", "Net", "Network Card", "Network Card");
    AddDevice("PCI\\VEN_4\\6&44", "Display", "No Control Key", "No Control Key", false);
    SetValues("SYSTEM\\CurrentControlSet\\Services\\Class\\Display\\0000",
              {{"DriverDesc", "Old Adapter"}, {"DriverVersion", "4.0"}});
    SetValues("SYSTEM\\CurrentControlSet\\Services\\Class\\Display\\0001", {});
    SetValues("SYSTEM\\CurrentControlSet\\Services\\Class\\Modem\\0000", {{"DriverDesc", "Modem"}});
    EXPECT_STREQ(GetDisplayAdapterText().c_str(),
                 "Studio Graphics (Vendor) v=27.20 d=1-2-2023\n"
                 "Second Card\n"
                 "Old Adapter v=4.0\n"
                 "??\n");
}

TEST_F(FeedbackTest, AddressCarriesTheFixedReportScrambled) {
    env.Set("WINHOST_USER_NAME", "alice");
    env.Set("WINHOST_OS_SERVICE_PACK", "Service Pack 2");
    AddDevice("PCI\\VEN_1\\3&11", "Display", "Studio Graphics", "Studio Graphics");
    // The adapter text ends in its own LF, and the field adds another, which gives the blank line
    // at the end.
    const char report[] =
        "alice\nSTUDIO-7\nWinXP SP 2\nStudio Graphics (Vendor) v=27.20 d=1-2-2023\n\n";
    EXPECT_STREQ(GetSystemReport().c_str(), report);

    wxString url = BuildFeedbackUrlAt("Tessaline Amber 8", 1234);
    // sizeof covers the trailing NUL, so the scrambled bytes include it, and the same key 1234 is
    // used for the address.
    Utf8String scrambled = ScrambleTextAt(report, sizeof report, 1234);
    // Spaces in the product text become underscores.
    EXPECT_EQ(url, "https://www.corvanel.example/visit.php?feedback=Tessaline_Amber_8&MsgID=" +
                       wxString::FromUTF8(scrambled.c_str()));
    // Built once per run: later changes of the system are not seen.
    env.Set("WINHOST_USER_NAME", "bob");
    EXPECT_STREQ(GetSystemReport().c_str(), report);
    // Two addresses normally differ in the scrambled part only.
    wxString a = BuildFeedbackUrlAt("Tessaline Amber 8", 1);
    wxString b = BuildFeedbackUrlAt("Tessaline Amber 8", 2);
    EXPECT_NE(a, b);
    // Scrambling with another key changes the bytes but not the length.
    EXPECT_EQ(a.length(), b.length());
    // The product text is encoded for the address.
    EXPECT_TRUE(BuildFeedbackUrlAt("Tessaline & Co 8", 1)
                    .StartsWith("https://www.corvanel.example/visit.php?feedback=Tessaline_%26_Co_8"
                                "&MsgID="));
    EXPECT_TRUE(
        BuildFeedbackUrl("Tessaline Amber 8")
            .StartsWith(
                "https://www.corvanel.example/visit.php?feedback=Tessaline_Amber_8&MsgID="));
}

TEST_F(FeedbackTest, FieldsAreCutAtCharacterBoundaries) {
    // 19 ASCII bytes then a two-byte character: the 20-byte cut falls inside it and backs off.
    env.Set("WINHOST_USER_NAME", "abcdefghijklmnopqrs\xC3\xA9xyz");
    // Plain ASCII is cut at exactly 20 bytes.
    env.Set("WINHOST_COMPUTER_NAME", "A-COMPUTER-NAME-OF-25-BYTES");
    // A three-byte character at bytes 198 to 200 of the adapter field.
    std::string longDesc = std::string(198, 'x') + "\xE2\x82\xAC";
    AddDevice("PCI\\VEN_1\\3&11", "Display", longDesc.c_str(), "none");
    std::string r = GetSystemReport().c_str();
    // Reads the first four LF-terminated fields; whatever is left after them is checked below.
    std::string lines[4];
    size_t pos = 0;
    for (std::string& line : lines) {
        size_t lf = r.find('\n', pos);
        ASSERT_NE(lf, std::string::npos);
        line = r.substr(pos, lf - pos);
        pos = lf + 1;
    }
    EXPECT_EQ(lines[0], "abcdefghijklmnopqrs");
    EXPECT_EQ(lines[1], "A-COMPUTER-NAME-OF-2");
    // The adapter line lost its last character and its own LF to the cut; the field keeps its LF.
    EXPECT_EQ(lines[3], std::string(198, 'x'));
    // Nothing follows the adapter field, so the adapter's own LF was cut off with the character.
    EXPECT_EQ(r.substr(pos), "");

    // The three-byte character takes bytes 2 to 4: limits 3 and 4 fall inside it and back off to
    // "ab", while 5 keeps it whole.
    const std::pair<const char*, uint32_t> cuts[] = {
        {"ab\xE2\x82\xAC", 3}, {"ab\xE2\x82\xAC", 4}, {"ab\xE2\x82\xAC", 5}, {"abc", 2}};
    const char* expected[] = {"ab", "ab", "ab\xE2\x82\xAC", "ab"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_STREQ(LeftAtCharBoundary(cuts[i].first, cuts[i].second).c_str(), expected[i]);
}

TEST(WebAddress, ValuesArePercentEncoded) {
    EXPECT_EQ(EncodeUrlValue("Tessaline_Amber_8"), "Tessaline_Amber_8");
    // Only letters, digits and _ ~ . - pass unchanged; a space becomes %20, not +.
    EXPECT_EQ(EncodeUrlValue("a b&c=d?e#f/g+h%"), "a%20b%26c%3Dd%3Fe%23f%2Fg%2Bh%25");
    // Non-ASCII text is encoded as its UTF-8 bytes in upper-case hex.
    EXPECT_EQ(EncodeUrlValue(wxString::FromUTF8("caf\xC3\xA9~.-")), "caf%C3%A9~.-");
    EXPECT_EQ(GetMakerWebAddresses().homePage, "https://www.corvanel.example");
    // Empty fields fall back to the default address, as feedbackService shows.
    SetMakerWebAddresses({"https://visit.maker.example", "", ""});
    EXPECT_EQ(GetMakerWebAddresses().visitService, "https://visit.maker.example");
    EXPECT_EQ(GetMakerWebAddresses().feedbackService, "https://www.corvanel.example");
    // An empty set restores every default.
    SetMakerWebAddresses({});
    EXPECT_EQ(GetMakerWebAddresses().visitService, "https://www.corvanel.example");
}

}  // namespace
