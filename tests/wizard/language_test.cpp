// Choosing another language on the welcome page rebuilds the whole wizard in that language.
#include "framework/language.h"

#include <wx/choice.h>
#include <wx/stattext.h>

#include "framework/config.h"
#include "framework/translation.h"
#include "installer/pages/welcomewiz.h"
#include "wizard_fixture.h"

namespace wizardtest {
namespace {

// The position of a language in the welcome page's list.
int Entry(const wxString& code) {
    const wxArrayInt& positions = GetLanguagePositions();
    for (size_t i = 0; i < positions.size(); ++i)
        if (GetLanguageCode(positions[i]) == code) return static_cast<int>(i);
    return -1;
}

wxString Heading(siWizard* wizard) {
    auto* text = dynamic_cast<wxStaticText*>(
        Current<siWelcomeWizPage>(wizard)->FindWindow(wxString("staticText")));
    return text ? text->GetLabel() : wxString();
}

// Checks the rebuilt wizard in the current language.
void ExpectTranslated(siWizard* wizard, const wxString& code, bool mnemonics) {
    EXPECT_EQ(GetLanguageCode(), code);
    EXPECT_EQ(wizard->GetTitle(),
              wxString::Format(Translate("%s %s Setup"), "Corvanel Tessaline Amber", "8.1"));
    EXPECT_EQ(Heading(wizard), wxString::Format(Translate("Welcome to the %s Setup Program"),
                                                "Corvanel Tessaline Amber 8"));
    const std::pair<int, const char*> buttons[] = {
        {wxID_BACKWARD, "< Back"}, {wxID_FORWARD, "Next >"}, {wxID_CANCEL, "Cancel"}};
    for (const auto& [id, english] : buttons) {
        wxButton* button = Button(wizard, id);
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
    EXPECT_EQ(page->GetLanguageChoice()->GetSelection(), Entry(code));
}

TEST_F(WizardTest, LanguageChangeRebuildsTheWizardInGermanThenJapanese) {
    WizardDriver driver;
    driver.On(kPageWelcome, "english", [](siWizard* wizard) {
        ExpectTranslated(wizard, "en_GB", true);
        EXPECT_EQ(GetLanguagePositions().size(), 25u);
        for (size_t i = 0; i < GetLanguagePositions().size(); ++i)
            EXPECT_EQ(GetLanguagePositions()[i], static_cast<int>(i));
        Choose(Current<siWelcomeWizPage>(wizard)->GetLanguageChoice(), Entry("de_DE"));
    });
    driver.Then("german", [](siWizard* wizard) {
        // The old wizard has ended; this is the new one, running.
        if (GetLanguageCode() != "de_DE" || CurrentKind(wizard) != kPageWelcome) return false;
        ExpectTranslated(wizard, "de_DE", true);
        EXPECT_EQ(Button(wizard, wxID_CANCEL)->GetLabelText(), "Abbrechen");
        Choose(Current<siWelcomeWizPage>(wizard)->GetLanguageChoice(), Entry("ja_JP"));
        return true;
    });
    driver.Then("japanese", [](siWizard* wizard) {
        if (GetLanguageCode() != "ja_JP" || CurrentKind(wizard) != kPageWelcome) return false;
        ExpectTranslated(wizard, "ja_JP", false);
        winhost::PushScriptedAnswers({winhost::Answer::Yes});
        Click(wizard, wxID_CANCEL);
        return true;
    });
    RunSetup(driver);

    const auto shown = winhost::ShownMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, Translate("Are you sure you want to abort?"));
    EXPECT_NE(shown[0].message, "Are you sure you want to abort?");
    // The choice is kept for the next start.
    EXPECT_EQ(ReadLanguageSetting("EN_US"), "ja_JP");
    SetUiLanguage(0);
}

}  // namespace
}  // namespace wizardtest
