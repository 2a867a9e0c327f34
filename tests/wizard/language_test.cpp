// Choosing another language on the welcome page rebuilds the whole wizard in that language.
#include "framework/language.h"

#include <wx/choice.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "framework/config.h"
#include "framework/translation.h"
#include "installer/pages/eulawiz.h"
#include "installer/pages/optionswiz.h"
#include "installer/pages/programgroupwiz.h"
#include "installer/pages/welcomewiz.h"
#include "wizard_fixture.h"

namespace wizardtest {
namespace {

// The position of a language in the welcome page's list.
int Entry(const wxString& code) {
    // The loop returns the list index whose language code matches; -1 when none does, the same
    // value wxChoice::GetSelection gives when nothing is selected.
    const wxArrayInt& positions = GetLanguagePositions();
    for (size_t i = 0; i < positions.size(); ++i)
        if (GetLanguageCode(positions[i]) == code) return static_cast<int>(i);
    return -1;
}

wxString Heading(siWizard* wizard) {
    auto* text = dynamic_cast<wxStaticText*>(
        Current<siWelcomeWizPage>(wizard)->FindWindow(wxString("staticText")));
    // An empty label when the page has no static text of that name, so the heading check fails
    // without dereferencing a null pointer.
    return text ? text->GetLabel() : wxString();
}

// Checks the rebuilt wizard in the current language.
void ExpectTranslated(siWizard* wizard, const wxString& code, bool mnemonics) {
    EXPECT_EQ(GetLanguageCode(), code);
    // The expected title goes through Translate, so one check serves every language; in English it
    // reads "Corvanel Tessaline Amber 8.1 Setup".
    EXPECT_EQ(wizard->GetTitle(),
              wxString::Format(Translate("%s %s Setup"), "Corvanel Tessaline Amber", "8.1"));
    EXPECT_EQ(Heading(wizard), wxString::Format(Translate("Welcome to the %s Setup Program"),
                                                "Corvanel Tessaline Amber 8"));
    const std::pair<int, const char*> buttons[] = {
        {wxID_BACKWARD, "< Back"}, {wxID_FORWARD, "Next >"}, {wxID_CANCEL, "Cancel"}};
    for (const auto& [id, english] : buttons) {
        wxButton* button = Button(wizard, id);
        // Outside en_GB the catalogue must hold a real translation, so a label falling back to
        // English can't pass.
        if (code != "en_GB") {
            EXPECT_NE(Translate(english), english);
        }
        EXPECT_EQ(button->GetLabelText(), Translate(english));
        // Mnemonics are the automatic ones, and none at all where the script has no letters.
        if (id != wxID_CANCEL) {
            EXPECT_EQ(button->GetLabel().Contains("&"), mnemonics) << english;
        }
    }
    auto* page = Current<siWelcomeWizPage>(wizard);
    // The rebuilt page's choice must show the language now active.
    EXPECT_EQ(page->GetLanguageChoice()->GetSelection(), Entry(code));
}

TEST_F(WizardTest, LanguageChangeRebuildsTheWizardInGermanThenJapanese) {
    WizardDriver driver;
    driver.On(kPageWelcome, "english", [](siWizard* wizard) {
        ExpectTranslated(wizard, "en_GB", true);
        // Before any change the list holds 25 languages in position order, so Entry's index equals
        // the position.
        EXPECT_EQ(GetLanguagePositions().size(), 25u);
        for (size_t i = 0; i < GetLanguagePositions().size(); ++i)
            EXPECT_EQ(GetLanguagePositions()[i], static_cast<int>(i));
        // Choosing German ends this wizard; the following steps wait for its replacement.
        Choose(Current<siWelcomeWizPage>(wizard)->GetLanguageChoice(), Entry("de_DE"));
    });
    // The lambda returns false, leaving the step to be tried again, until the language is German
    // and the welcome page is current.
    driver.Then("german", [](siWizard* wizard) {
        // The old wizard has ended; this is the new one, running.
        if (GetLanguageCode() != "de_DE" || CurrentKind(wizard) != kPageWelcome) return false;
        ExpectTranslated(wizard, "de_DE", true);
        // A literal German label, a check that does not rest on Translate.
        EXPECT_EQ(Button(wizard, wxID_CANCEL)->GetLabelText(), "Abbrechen");
        Choose(Current<siWelcomeWizPage>(wizard)->GetLanguageChoice(), Entry("ja_JP"));
        return true;
    });
    driver.Then("japanese", [](siWizard* wizard) {
        if (GetLanguageCode() != "ja_JP" || CurrentKind(wizard) != kPageWelcome) return false;
        ExpectTranslated(wizard, "ja_JP", false);
        // This confirmed abort gives the single box checked after RunSetup.
        CancelConfirmed(wizard);
        return true;
    });
    RunSetup(driver);

    const auto shown = winhost::ShownMessages();
    // Exactly one box: the abort question; neither language change showed any.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, Translate("Are you sure you want to abort?"));
    // Against the English text, to prove the box was shown translated.
    EXPECT_NE(shown[0].message, "Are you sure you want to abort?");
    // The choice is kept for the next start.
    EXPECT_EQ(ReadLanguageSetting("EN_US"), "ja_JP");
    // Resets the interface language this test changed, before the next test runs.
    SetUiLanguage(0);
}

// From the welcome page through the licence to the options page of a (rebuilt) wizard.
void ToOptions(WizardDriver& driver, const std::string& name, const wxString& code) {
    // The language code is captured by value, since the lambda is kept in the driver after this
    // function returns.
    driver.Then(name + ": welcome", [code](siWizard* wizard) {
        if (GetLanguageCode() != code || CurrentKind(wizard) != kPageWelcome) return false;
        Click(wizard, wxID_FORWARD);
        return true;
    });
    driver.On(kPageEula, name + ": licence", [](siWizard* wizard) {
        // A new wizard, a new licence page: not accepted yet.
        EXPECT_FALSE(Current<siEulaWizPage>(wizard)->GetAcceptBox()->IsChecked());
        Tick(Current<siEulaWizPage>(wizard)->GetAcceptBox(), true);
        Click(wizard, wxID_FORWARD);
    });
}

// Back from the page of the kind to the welcome page, then another language.
void BackAndChoose(WizardDriver& driver, const std::string& name, int from, const wxString& code) {
    // The kind steps down by one each time, so one Back step is registered for each page kind
    // between welcome and `from`, in the reverse of the wizard's order.
    for (int kind = from; kind > kPageWelcome; --kind) {
        driver.On(kind, name + ": back from " + std::to_string(kind),
                  [](siWizard* wizard) { Click(wizard, wxID_BACKWARD); });
    }
    driver.On(kPageWelcome, name + ": choose", [code](siWizard* wizard) {
        // As in the first test, the choice ends this wizard and a rebuilt one starts.
        Choose(Current<siWelcomeWizPage>(wizard)->GetLanguageChoice(), Entry(code));
    });
}

TEST_F(WizardTest, LanguageChangeKeepsEveryStoredChoice) {
    // The scope box's second entry, all users, is refused without rights in the options tests;
    // this environment value lets the choice pass.
    env.Set("WINHOST_ELEVATED", "1");
    const wxString folder = wxString::FromUTF8(root + "/Chosen/Amber");

    WizardDriver driver;
    ToOptions(driver, "english", "en_GB");
    driver.On(kPageOptions, "english: options", [&](siWizard* wizard) {
        auto* page = Current<siOptionsWizPage>(wizard);
        page->GetFolderField()->SetValue(folder);
        // Without a scope box the assertion returns from the lambda before the selection below
        // dereferences it.
        ASSERT_TRUE(page->GetScopeBox());
        page->GetScopeBox()->SetSelection(1);
        // The desktop icon is ticked by default.
        EXPECT_TRUE(page->GetDesktopBox()->IsChecked());
        page->GetNameField()->SetValue("My Amber");
        Click(wizard, wxID_FORWARD);
    });
    driver.On(kPageProgramGroup, "english: group", [](siWizard* wizard) {
        auto* page = Current<siProgramGroupWizPage>(wizard);
        page->GetFolderField()->SetValue("Tools\\Amber");
        Tick(page->GetNoGroupBox(), true);
        Click(wizard, wxID_FORWARD);
    });
    // From the copy page the English wizard goes back to welcome and picks German.
    BackAndChoose(driver, "english", kPageCopyProgress, "de_DE");

    ToOptions(driver, "german", "de_DE");
    driver.On(kPageOptions, "german: options", [&](siWizard* wizard) {
        auto* page = Current<siOptionsWizPage>(wizard);
        // Every value set in English must survive the rebuild unchanged.
        EXPECT_EQ(page->GetFolderField()->GetValue(), folder);
        EXPECT_EQ(page->GetScopeBox()->GetSelection(), 1);
        EXPECT_TRUE(page->GetDesktopBox()->IsChecked());
        EXPECT_TRUE(page->GetNameField()->IsEnabled());
        EXPECT_EQ(page->GetNameField()->GetValue(), "My Amber");
        // Now the other way round: no desktop icon.
        Tick(page->GetDesktopBox(), false);
        Click(wizard, wxID_FORWARD);
    });
    driver.On(kPageProgramGroup, "german: group", [](siWizard* wizard) {
        auto* page = Current<siProgramGroupWizPage>(wizard);
        EXPECT_EQ(page->GetFolderField()->GetValue(), "Tools\\Amber");
        EXPECT_TRUE(page->GetNoGroupBox()->IsChecked());
        // With no group ticked, both the folder field and the list are disabled.
        EXPECT_FALSE(page->GetFolderField()->IsEnabled());
        EXPECT_FALSE(page->GetFolderList()->IsEnabled());
        Click(wizard, wxID_FORWARD);
    });
    // The same way back, now to English.
    BackAndChoose(driver, "german", kPageCopyProgress, "en_GB");

    ToOptions(driver, "english again", "en_GB");
    driver.On(kPageOptions, "english again: options", [&](siWizard* wizard) {
        auto* page = Current<siOptionsWizPage>(wizard);
        EXPECT_EQ(page->GetFolderField()->GetValue(), folder);
        EXPECT_EQ(page->GetScopeBox()->GetSelection(), 1);
        EXPECT_FALSE(page->GetDesktopBox()->IsChecked());
        // The unticked desktop box disables the name field but keeps its text.
        EXPECT_FALSE(page->GetNameField()->IsEnabled());
        EXPECT_EQ(page->GetNameField()->GetValue(), "My Amber");
        CancelConfirmed(wizard);
    });
    RunSetup(driver);
    // The last choice, English, is the language left active when the setup ends.
    EXPECT_EQ(GetLanguageCode(), "en_GB");
    SetUiLanguage(0);
}

}  // namespace
}  // namespace wizardtest
