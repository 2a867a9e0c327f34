/*
 * Tests the web-link helpers: visit addresses and their queries, the visit-website labels, the
 * other products a menu lists, row list growth, launching an installed product or falling back to
 * its page, and the purchase menu item. WebLinksTest swaps in a recording launcher so each address
 * that would be opened lands in a vector. Afterwards it restores the previous launcher and the
 * test application's product id and version. A product counts as installed through an
 * InstallationDir value under the current user's key, which Install writes. Launches are checked
 * through a shell script that records its arguments.
 */
#include "framework/weblinks.h"

#include <sys/stat.h>

#include <vector>

#include "framework/app.h"
#include "framework/browser.h"
#include "framework/language.h"
#include "framework/translation.h"
#include "regtestfixture.h"

namespace {

// Records what the browser launch would open.
class RecordingLauncher : public BrowserLauncher {
public:
    // Joins program and argument with a space, so one string records both.
    bool StartProgram(const wxString& program, const wxString& argument) override {
        opened.push_back(program + " " + argument);
        return true;
    }
    bool OpenFile(const wxString& file) override {
        opened.push_back(file);
        return true;
    }
    bool LaunchDefaultBrowser(const wxString& address) override {
        opened.push_back(address);
        return true;
    }
    std::vector<wxString> opened;
};

class WebLinksTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        previous = SetBrowserLauncher(&launcher);
    }
    void TearDown() override {
        SetBrowserLauncher(previous);
        // Tests change the shared application's product id and version; these lines reset them to
        // the values FrameworkTestApp starts with.
        TestApp().productId = 14;
        TestApp().version = "8.1.0";
        RegistryTest::TearDown();
    }
    // Records the product's folder and returns it.
    std::string Install(const wxString& name) {
        // The folder is named after the product inside the scratch area; mkdir's result is
        // ignored, so an existing folder is simply reused.
        std::string folder = scratch + "/" + std::string(name.utf8_str());
        mkdir(folder.c_str(), 0755);
        Put(RegKey::HKCU, "Software\\Corvanel\\" + name, "InstallationDir",
            wxString::FromUTF8(folder.c_str()));
        return folder;
    }
    // A program that writes its arguments into a file beside itself, whole when it appears.
    static void WriteProgram(const std::string& path, bool executable = true) {
        std::string dir = path.substr(0, path.rfind('/'));
        // The script writes started.part and then renames it, so a waiter never reads a
        // half-written file. Each argument is followed by a bar, for example "--open|my
        // file.png|".
        testfiles::WriteWholeFile(path, "#!/bin/sh\nprintf '%s|' \"$@\" > '" + dir +
                                            "/started.part'\nmv '" + dir + "/started.part' '" +
                                            dir + "/started'\n");
        // Passing false leaves the script without execute permission: a program that exists but
        // cannot start.
        chmod(path.c_str(), executable ? 0755 : 0644);
    }
    static bool WaitForFile(const std::string& path) {
        // Polls up to 500 times at 10 ms, about five seconds, then reports whether the file
        // appeared.
        for (int i = 0; i < 500 && !testfiles::PathExists(path); ++i) wxMilliSleep(10);
        return testfiles::PathExists(path);
    }

    RecordingLauncher launcher;
    BrowserLauncher* previous = nullptr;
};

TEST_F(WebLinksTest, VisitAddressQuery) {
    const wxString base = "https://www.corvanel.example/visit.php?page=";
    const wxString lang = "&lang=" + GetLanguageCode(kCurrentLanguage);
    // An empty language code would let the expected addresses below match for the wrong reason.
    ASSERT_NE(lang, "&lang=");
    // For number 36 the query carries the application's version; for number 15 it carries none.
    EXPECT_EQ(BuildVisitUrl("store", 36),
              base + "store&product=Tessaline_Amber_8&platform=winNT10.0&version=8.1.0" + lang);
    // Another product's query has no version.
    EXPECT_EQ(BuildVisitUrl("products", 15),
              base + "products&product=Tessaline_Jadeite&platform=winNT10.0" + lang);
    EXPECT_EQ(BuildProductsPageUrl(GetProductRow(29)),
              base + "products&product=Brushvale_3&platform=winNT10.0" + lang);
    // Number 33 yields the product name Unknown.
    EXPECT_EQ(BuildVisitQuery(33), "&product=Unknown&platform=winNT10.0" + lang);

    // The platform field follows WINHOST_OS_VERSION, and an empty application version drops the
    // version field.
    env.Set("WINHOST_OS_VERSION", "6.1");
    TestApp().version = "";
    EXPECT_EQ(BuildVisitQueryForProduct(36), "&product=Tessaline_Amber_8&platform=winNT6.1" + lang);
    // Values are encoded for the address.
    TestApp().version = "8.1 beta&x=1";
    // Space, ampersand and equals become %20, %26 and %3D, so a value cannot add query fields. The
    // page name is encoded the same way.
    EXPECT_EQ(BuildVisitQueryForProduct(14),
              "&product=Tessaline_Amber_8&platform=winNT6.1&version=8.1%20beta%26x%3D1" + lang);
    EXPECT_EQ(BuildVisitUrl("a&b", 14).BeforeFirst('&'), base + "a%26b");

    int before = GetCurrentLanguage();
    // The lang field follows the interface language; the previous language is restored afterwards
    // for the later tests.
    SetUiLanguage(FindLanguageIndex("ja_JP", true));
    EXPECT_TRUE(BuildVisitQueryForProduct(14).EndsWith("&lang=ja_JP"));
    SetUiLanguage(before);
}

TEST_F(WebLinksTest, VisitWebsiteLabels) {
    wxString text, help;
    int before = GetCurrentLanguage();
    // In en_US the labels name the maker; in ja_JP both become the translated generic "Visit
    // Website".
    SetUiLanguage(FindLanguageIndex("en_US", true));
    EXPECT_TRUE(GetVisitWebsiteLabels(text, help));
    EXPECT_EQ(text, "Visit Corvanel website");
    EXPECT_EQ(help, "Visits Corvanel website");
    SetUiLanguage(FindLanguageIndex("ja_JP", true));
    GetVisitWebsiteLabels(text, help);
    EXPECT_EQ(text, Translate("Visit Website"));
    EXPECT_EQ(help, text);
    SetUiLanguage(before);
}

TEST_F(WebLinksTest, OtherProductLinesNewestInstalledElseFallback) {
    RowList rows;
    // Product 14 gets two lines. With nothing installed, the second line falls back to row 29,
    // whose entry visits its homepage.
    EXPECT_EQ(CollectOtherProducts(14, rows), 2u);
    ASSERT_EQ(rows.count, 2u);
    EXPECT_EQ(rows.items[0], GetProductRow(35));
    EXPECT_EQ(rows.items[1], GetProductRow(29));  // no Brushvale installed: the line's fallback
    EXPECT_EQ(GetOtherProductLabel(rows.items[1]), "Visit Brushvale 3 homepage");
    EXPECT_EQ(GetOtherProductHelp(rows.items[1]), "Visits Brushvale 3 homepage");
    rows.Free();

    // Once two products of that line are installed, row 28 is chosen instead, and its entry
    // launches the program rather than visiting a page.
    Install("Brushvale 2");
    Install("Brushvale Beryl");
    EXPECT_EQ(CollectOtherProducts(14, rows), 2u);
    EXPECT_EQ(rows.items[1], GetProductRow(28));
    EXPECT_EQ(GetOtherProductLabel(rows.items[1]), "Launch Brushvale 2");
    EXPECT_EQ(GetOtherProductHelp(rows.items[1]), "Launches Brushvale 2");
    rows.Free();

    // A product in no line gets one entry per line.
    TestApp().productId = 23;
    // Discovery is reset so that the collection for product 23 starts afresh.
    ResetInstalledProductDiscovery();
    EXPECT_EQ(CollectOtherProducts(23, rows), 3u);
    EXPECT_EQ(rows.items[0], GetProductRow(22));
    rows.Free();
    // Free sets items back to null.
    EXPECT_EQ(rows.items, nullptr);
}

// The first Append allocates 64 slots. The list grows when a row would leave no spare slot, so the
// 64th row doubles the capacity to 128 and keeps the earlier rows in place.
TEST(RowListGrowth, CapacityStartsAt64AndDoubles) {
    RowList list;
    list.Append(7);
    EXPECT_EQ(list.capacity, 64u);
    for (int i = 1; i < 63; ++i) list.Append(i);
    EXPECT_EQ(list.capacity, 64u);  // 63 rows + 1 spare fit
    list.Append(63);
    EXPECT_EQ(list.capacity, 128u);
    EXPECT_EQ(list.count, 64u);
    EXPECT_EQ(list.items[0], 7);
    EXPECT_EQ(list.items[63], 63);
    list.Free();
}

TEST_F(WebLinksTest, LaunchStartsTheInstalledProgramElseOpensItsPage) {
    // Number 15 started through its older program name, with arguments as separate words.
    std::string jadeite = Install("Tessaline Jadeite");
    // The script carries the older program name, and GetProductExePath finds it under that name.
    WriteProgram(jadeite + "/Tessaline Garnet.exe");
    EXPECT_EQ(GetProductExePath(15).GetFullName(), "Tessaline Garnet.exe");
    // The argument string is split the way a shell would split it, so the quoted file name stays
    // one word.
    EXPECT_TRUE(LaunchProduct(15, "--open \"my file.png\""));
    ASSERT_TRUE(WaitForFile(jadeite + "/started"));
    EXPECT_EQ(testfiles::ReadWholeFile(jadeite + "/started"), "--open|my file.png|");

    // Not installed, program missing, or a program that cannot start: the products page.
    std::string brushvale = Install("Brushvale 2");
    // Without execute permission, this program exists but cannot start.
    WriteProgram(brushvale + "/Brushvale 2.exe", false);
    for (int number : {26, 27, 28}) {
        SCOPED_TRACE(number);
        launcher.opened.clear();
        EXPECT_FALSE(LaunchProduct(number, ""));
        // For each of these numbers the fallback opens the products page exactly once.
        LaunchOrVisitProduct(GetProductRow(number));
        ASSERT_EQ(launcher.opened.size(), 1u);
        EXPECT_EQ(launcher.opened[0], BuildProductsPageUrl(GetProductRow(number)));
    }
    launcher.opened.clear();
    // Number 33 and -1 open nothing at all.
    LaunchOrVisitProduct(33);
    LaunchOrVisitProduct(-1);
    EXPECT_TRUE(launcher.opened.empty());

    VisitStore();
    VisitProductsPage(GetProductRow(35));
    ASSERT_EQ(launcher.opened.size(), 2u);
    EXPECT_EQ(launcher.opened[0], BuildVisitUrl("store", 36));
    EXPECT_EQ(launcher.opened[1], BuildVisitUrl("products", 35));
}

// The purchase item's handler opens the store page of the running product when its item is
// chosen, and lets every other menu event pass on.
TEST_F(WebLinksTest, PurchaseMenuItemOpensTheStorePage) {
    PurchaseMenuItem purchase(4711);
    EXPECT_EQ(purchase.GetItemId(), 4711);
    wxCommandEvent other(wxEVT_MENU, 4712);
    // A menu event for another id and a button event with the same id both go unhandled and open
    // nothing.
    EXPECT_FALSE(purchase.ProcessEvent(other));
    wxCommandEvent button(wxEVT_BUTTON, 4711);
    EXPECT_FALSE(purchase.ProcessEvent(button));
    EXPECT_TRUE(launcher.opened.empty());

    wxCommandEvent chosen(wxEVT_MENU, 4711);
    EXPECT_TRUE(purchase.ProcessEvent(chosen));
    ASSERT_EQ(launcher.opened.size(), 1u);
    EXPECT_EQ(launcher.opened[0], BuildVisitUrl("store", 36));
    EXPECT_NE(launcher.opened[0].Find("page=store&product=Tessaline_Amber_8&"), wxNOT_FOUND);

    // Behind a handler that receives the menu's events, as it would be in a window's chain.
    wxEvtHandler front;
    // Linked behind a front handler, the purchase item still receives the menu event passed on to
    // it. Both links are undone afterwards so neither handler points at the other when they leave
    // scope.
    front.SetNextHandler(&purchase);
    purchase.SetPreviousHandler(&front);
    wxCommandEvent again(wxEVT_MENU, 4711);
    EXPECT_TRUE(front.ProcessEvent(again));
    EXPECT_EQ(launcher.opened.size(), 2u);
    front.SetNextHandler(nullptr);
    purchase.SetPreviousHandler(nullptr);
}

}  // namespace
