// The framework services that depend on the interface language and on the user's answers.
#include <gtest/gtest.h>
#include <wx/ffile.h>

#include "framework/app.h"
#include "framework/config.h"
#include "framework/dialogutil.h"
#include "framework/language.h"
#include "platform/msgbox.h"
#include "platform/regkey.h"
#include "testapp.h"
#include "tests/common/testhost.h"

namespace {

// Fixture for tests that switch the interface language or script message-box answers. TearDown
// restores language 0 and productId 14 and empties the scripted answers and the record of shown
// messages, so each test leaves the shared TestApp() and host state as it found them.
class AppLanguageTest : public testhost::TempHost {
protected:
    void SetUp() override {
        TempHost::SetUp();
        // Every test here runs elevated. The machine-wide language write in
        // SetLanguageStoresMachineWideOnlyForAllUsersInstallations depends on this.
        env.Set("WINHOST_ELEVATED", "1");
    }
    void TearDown() override {
        SetUiLanguage(0);
        TestApp().productId = 14;
        winhost::ClearScriptedAnswers();
        winhost::ClearShownMessages();
        TempHost::TearDown();
    }
    // Turns a code such as "ja_JP" into the index that SetUiLanguage takes.
    static int Index(const char* code) { return FindLanguageIndex(code, false); }
};

TEST_F(AppLanguageTest, JapaneseHelpForTheProductsThatHaveIt) {
    SetUiLanguage(Index("ja_JP"));
    // Walks product ids 0 to 36 and expects Japanese help only for the ids in the listed ranges. A
    // German interface then turns it off, even for product 14.
    for (int id = 0; id <= 36; ++id) {
        TestApp().productId = id;
        const bool has = (id >= 2 && id <= 6) || (id >= 10 && id <= 14) || (id >= 16 && id <= 22) ||
                         id == 28 || id == 29;
        EXPECT_EQ(TestApp().UseJapaneseHelp(), has) << id;
    }
    TestApp().productId = 14;
    SetUiLanguage(Index("de_DE"));
    EXPECT_FALSE(TestApp().UseJapaneseHelp());
}

TEST_F(AppLanguageTest, HelpFileInTheLanguageOfTheInterface) {
    const wxString dir = wxString::FromUTF8(scratch.c_str());
    // Both an English and a Japanese index exist, so only the interface language decides between
    // them. French has no folder of its own and falls back to Help/index.html.
    for (const char* f : {"/Help/index.html", "/Help/ja/index.html"}) {
        wxFileName::Mkdir(wxFileName(dir + f).GetPath(), 0755, wxPATH_MKDIR_FULL);
        wxFFile(dir + f, "w").Write("x");
    }
    const wxFileName folder = wxFileName::DirName(dir);
    wxFileName found;
    SetUiLanguage(Index("ja_JP"));
    ASSERT_TRUE(FindHelpFile(found, &folder));
    EXPECT_EQ(found.GetFullPath(), dir + "/Help/ja/index.html");
    SetUiLanguage(Index("fr_FR"));
    ASSERT_TRUE(FindHelpFile(found, &folder));
    EXPECT_EQ(found.GetFullPath(), dir + "/Help/index.html");
}

TEST_F(AppLanguageTest, MnemonicsFollowTheInterfaceLanguage) {
    const struct {
        const char* code;
        bool letters;
    } cases[] = {{"ko_KR", false}, {"ja_JP", false}, {"zh_TW", false}, {"ar", false},
                 {"de_DE", true},  {"en_GB", true},  {"ru_RU", true}};
    // Korean, Japanese, Chinese and Arabic get no mnemonic, and the label is left untouched.
    // Letter languages assign I, because C and D are already in used.
    for (const auto& c : cases) {
        SetUiLanguage(Index(c.code));
        wxArrayString labels;
        labels.Add("Create desktop icon");
        wxString used = "CD";
        EXPECT_EQ(ChooseMnemonics(labels, &used), c.letters ? "I" : "") << c.code;
        EXPECT_EQ(labels[0], c.letters ? "Create desktop &icon" : "Create desktop icon") << c.code;
    }
}

TEST_F(AppLanguageTest, StartupLanguageComesFromTheStoredSetting) {
    RegKey common(RegKey::HKCU, "Software\\Corvanel\\Common");
    ASSERT_TRUE(common.Create());
    ASSERT_TRUE(common.SetValue("Language", "de_DE"));
    // The Language value in the user's Common key decides the language at start-up.
    ApplyStartupLanguage();
    EXPECT_EQ(GetLanguageCode(), "de_DE");
}

TEST_F(AppLanguageTest, SetLanguageStoresMachineWideOnlyForAllUsersInstallations) {
    TestApp().SetLanguage("fr_FR");
    EXPECT_EQ(GetLanguageCode(), "fr_FR");
    wxString stored;
    RegKey user(RegKey::HKCU, "Software\\Corvanel\\Common");
    ASSERT_TRUE(user.QueryValue("Language", stored));
    EXPECT_EQ(stored, "fr_FR");

    RegKey installed(RegKey::HKLM, "SOFTWARE\\Corvanel\\Tessaline Amber 8",
                     RegKey::WOW64ViewMode_64);
    ASSERT_TRUE(installed.Create());
    ASSERT_TRUE(installed.SetValue("InstallationDir", "/opt/x"));
    // Once the 64-bit machine key holds an InstallationDir, the installation counts as for all
    // users. The language is then stored in the machine-wide Common key.
    TestApp().SetLanguage("it_IT");
    RegKey machine(RegKey::HKLM, "SOFTWARE\\Corvanel\\Common", RegKey::WOW64ViewMode_64);
    ASSERT_TRUE(machine.QueryValue("Language", stored));
    EXPECT_EQ(stored, "it_IT");
    // Not written per user; the user's earlier choice no longer hides the new one.
    EXPECT_FALSE(user.HasValue("Language"));
    EXPECT_EQ(ReadLanguageSetting("EN_US"), "it_IT");
}

TEST_F(AppLanguageTest, AskYesNoCaptionAndAnswers) {
    // Scripted answers are used in order, so the first question gets Yes and the second No.
    // ShownMessages records each box's caption and style.
    winhost::PushScriptedAnswers({winhost::Answer::Yes, winhost::Answer::No});
    EXPECT_TRUE(AskYesNo("Are you sure you want to abort?", nullptr));
    EXPECT_FALSE(AskYesNo("Exit Setup?", nullptr, "Exit Setup"));
    std::vector<winhost::ShownMessage> shown = winhost::ShownMessages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].caption, "Tessaline Amber 8");  // the application's display name
    EXPECT_EQ(shown[0].style, wxYES_NO | wxICON_QUESTION | wxCENTRE);
    EXPECT_EQ(shown[1].caption, "Exit Setup");
}

}  // namespace
