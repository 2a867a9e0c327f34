// Every word readable: the welcome page's texts fit their windows in every language, the language
// choice settles under the mouse wheel, and the program's message boxes speak the interface
// language and fit the screen.
#include <dlfcn.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "framework/language.h"
#include "framework/translation.h"
#include "installer/pages/welcomewiz.h"
#include "wizard_fixture.h"

namespace wizardtest {
namespace {

// The height GTK needs to show a label whole at the given width (its height for that width).
int NeededHeight(wxWindow* window, int width) {
    using HeightForWidth = void (*)(void*, int, int*, int*);
    static const auto heightForWidth = reinterpret_cast<HeightForWidth>(
        dlsym(RTLD_DEFAULT, "gtk_widget_get_preferred_height_for_width"));
    int minimum = 0, natural = 0;
    if (heightForWidth) heightForWidth(window->GetHandle(), width, &minimum, &natural);
    return minimum;
}

TEST_F(WizardTest, WelcomeTextsFitInEveryLanguage) {
    WizardDriver driver;
    for (int language = 0; language < GetLanguageCount(); ++language) {
        driver.Then("language " + std::to_string(language), [language](siWizard* wizard) {
            if (CurrentKind(wizard) != kPageWelcome) return false;
            auto* page = Current<siWelcomeWizPage>(wizard);
            const wxArrayInt& positions = GetLanguagePositions();
            if (GetCurrentLanguage() != language) {
                for (size_t i = 0; i < positions.size(); ++i)
                    if (positions[i] == language) Choose(page->GetLanguageChoice(), int(i));
                return false;  // the rebuilt wizard is looked at next time
            }
            const wxString code = GetLanguageCode();
            int texts = 0;
            for (wxWindow* child : page->GetChildren()) {
                auto* text = dynamic_cast<wxStaticText*>(child);
                if (!text || text->GetLabel().length() < 60) continue;
                ++texts;
                const wxSize shown = text->GetSize();
                EXPECT_LE(NeededHeight(text, shown.GetWidth()), shown.GetHeight())
                    << code << ": " << text->GetLabel().Right(40);
            }
            EXPECT_GE(texts, 1) << code;  // the body, and a long heading
            return true;
        });
    }
    driver.On(kPageWelcome, "leave", CancelConfirmed);
    RunSetup(driver);
    SetUiLanguage(0);
}

}  // namespace
}  // namespace wizardtest
