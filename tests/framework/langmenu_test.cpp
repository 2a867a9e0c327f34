/*
 * Tests the language menu handler. Choosing the current language does nothing. Choosing another
 * stores its code in the per-user common settings and tells the user it takes effect at the next
 * start. A language the display check rejects is stored only after a Yes answer. SetUp starts each
 * test from English with no marked language and no shown or scripted messages, and TearDown
 * restores the language that was current before. A subclass with real menu items checks that a
 * refused click puts the radio check back.
 */
#include "framework/langmenu.h"

#include <wx/menu.h>

#include "framework/language.h"
#include "framework/translation.h"
#include "platform/msgbox.h"
#include "regtestfixture.h"

namespace {

// Per-user registry key whose "Language" value the handler writes; Get reads "<absent>" when the
// value was never written.
const char kCommon[] = "Software\\Corvanel\\Common";
// English form of the notice; the handler shows it translated into the chosen language, not the
// current one.
const char kNextStart[] = "This setting will be effective the next time the program is run.";

class LanguageMenuTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        // Saved before switching to English, so TearDown can put the caller's language back.
        before = GetCurrentLanguage();
        SetUiLanguage(0);  // English
        // Reset here and in TearDown so a choice marked by one test cannot change what the next
        // test reads from GetMarkedLanguage.
        LanguageMenu::ResetMarkedLanguage();
        winhost::ClearShownMessages();
        winhost::ClearScriptedAnswers();
    }
    void TearDown() override {
        // Removes a rejecting display check that a test installed, so it does not stay in force
        // for later tests.
        LanguageMenu::SetDisplayCheck(nullptr);
        LanguageMenu::ResetMarkedLanguage();
        winhost::ClearScriptedAnswers();
        SetUiLanguage(before);
        RegistryTest::TearDown();
    }
    // Looks a text up in another language by making that language current briefly and then
    // restoring the previous one.
    static wxString TranslatedIn(const char* code, const wxString& text) {
        int current = GetCurrentLanguage();
        // With fall-back on, an unknown code gives index 0 rather than -1.
        SetUiLanguage(FindLanguageIndex(code, true));
        wxString translated = Translate(text);
        SetUiLanguage(current);
        return translated;
    }
    int before = 0;
};

TEST_F(LanguageMenuTest, CurrentLanguageNeedsNothing) {
    LanguageMenu handler;
    // Language 0 is current after SetUp; its code in upper case still counts as the current
    // language, so nothing is shown or stored, and the marked language stays -1.
    EXPECT_TRUE(handler.ChooseLanguage(GetLanguageCode(0).Upper()));
    EXPECT_TRUE(winhost::ShownMessages().empty());
    EXPECT_EQ(Get(RegKey::HKCU, kCommon, "Language"), "<absent>");
    EXPECT_EQ(LanguageMenu::GetMarkedLanguage(), -1);
}

TEST_F(LanguageMenuTest, DisplayableChoiceIsStoredForTheNextStart) {
    LanguageMenu handler;
    EXPECT_TRUE(handler.ChooseLanguage("de_DE"));
    auto shown = winhost::ShownMessages();
    ASSERT_EQ(shown.size(), 1u);
    // Told in the chosen language, while the program itself stays in its own.
    EXPECT_EQ(shown[0].message, TranslatedIn("de_DE", kNextStart));
    EXPECT_NE(shown[0].message, kNextStart);
    EXPECT_EQ(shown[0].caption, "Tessaline Amber 8");
    EXPECT_TRUE(shown[0].style & wxICON_INFORMATION);
    // The choice is only stored; the current language stays English until the next start.
    EXPECT_EQ(GetCurrentLanguage(), 0);
    EXPECT_EQ(Get(RegKey::HKCU, kCommon, "Language"), "de_DE");
    EXPECT_EQ(LanguageMenu::GetMarkedLanguage(), FindLanguageIndex("de_DE", false));
}

TEST_F(LanguageMenuTest, UndisplayableChoiceAsksFirst) {
    // Every language now fails the display check, so the handler warns and waits for the scripted
    // answer before storing anything.
    LanguageMenu::SetDisplayCheck([](int) { return false; });
    LanguageMenu handler;
    const struct {
        winhost::Answer answer;
        bool accepted;
    } cases[] = {{winhost::Answer::No, false},
                 {winhost::Answer::Cancel, false},
                 {winhost::Answer::Yes, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(winhost::AnswerName(c.answer));
        winhost::ClearShownMessages();
        winhost::PushScriptedAnswers({c.answer});
        EXPECT_EQ(handler.ChooseLanguage("ja_JP"), c.accepted);
        auto shown = winhost::ShownMessages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown[0].style & wxICON_WARNING);
        EXPECT_TRUE(shown[0].message.Contains(GetLanguageName(FindLanguageIndex("ja_JP", false))));
        EXPECT_EQ(Get(RegKey::HKCU, kCommon, "Language"), c.accepted ? "ja_JP" : "<absent>");
        // The first choice marks the language current at that moment.
        EXPECT_EQ(LanguageMenu::GetMarkedLanguage(),
                  c.accepted ? FindLanguageIndex("ja_JP", false) : 0);
    }
}

TEST_F(LanguageMenuTest, MenuEventsChooseByItemId) {
    LanguageMenu handler;
    // One past the last language id and one below the first are outside the menu's range and are
    // ignored without a message.
    wxCommandEvent outside(wxEVT_MENU, kLanguageMenuFirstId + GetLanguageCount());
    handler.OnCommand(outside);
    wxCommandEvent below(wxEVT_MENU, kLanguageMenuFirstId - 1);
    handler.OnCommand(below);
    EXPECT_TRUE(winhost::ShownMessages().empty());
    int french = FindLanguageIndex("fr_FR", false);
    // An id in range maps back to the language index as id minus kLanguageMenuFirstId.
    wxCommandEvent choice(wxEVT_MENU, kLanguageMenuFirstId + french);
    handler.OnCommand(choice);
    EXPECT_EQ(Get(RegKey::HKCU, kCommon, "Language"), GetLanguageCode(french));
}

// With real menu items (needs a display).
class WindowTestLanguageMenu : public LanguageMenuTest {
protected:
    void SetUp() override {
        // Skipping happens before the base SetUp, so TearDown calls the base only when SetUp did.
        if (qvApp::IsHeadless()) GTEST_SKIP() << "needs a display";
        LanguageMenuTest::SetUp();
    }
    void TearDown() override {
        if (!qvApp::IsHeadless()) LanguageMenuTest::TearDown();
    }
};

TEST_F(WindowTestLanguageMenu, RefusedChoiceMovesTheCheckMarkBack) {
    std::unique_ptr<wxMenu> menu(LanguageMenu::CreateMenu());
    ASSERT_EQ(menu->GetMenuItemCount(), static_cast<size_t>(GetLanguageCount()));
    LanguageMenu handler(menu.get());
    int english = GetCurrentLanguage();
    int italian = FindLanguageIndex("it_IT", false);
    EXPECT_EQ(menu->FindItem(kLanguageMenuFirstId + italian)->GetItemLabelText(),
              GetLanguageName(italian));

    LanguageMenu::SetDisplayCheck([](int) { return false; });
    // The item is checked before the event arrives, so after the No answer the handler must move
    // the mark back itself.
    menu->Check(kLanguageMenuFirstId + italian, true);  // what a click does to a radio item
    winhost::PushScriptedAnswers({winhost::Answer::No});
    wxCommandEvent click(wxEVT_MENU, kLanguageMenuFirstId + italian);
    menu->ProcessEvent(click);
    EXPECT_TRUE(menu->IsChecked(kLanguageMenuFirstId + english));
    EXPECT_FALSE(menu->IsChecked(kLanguageMenuFirstId + italian));
}

}  // namespace
