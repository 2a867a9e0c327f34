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
#include "platform/regkey.h"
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

// Turns the mouse wheel a notch down, three times, over the window, through the X server's test
// extension (the library's simulator has no wheel).
void WheelDownThrice(wxWindow* window) {
    using OpenDisplay = void* (*)(const char*);
    using FakeButton = int (*)(void*, unsigned, int, unsigned long);
    using FakeMotion = int (*)(void*, int, int, int, unsigned long);
    using Display = int (*)(void*);
    static const auto open = reinterpret_cast<OpenDisplay>(dlsym(RTLD_DEFAULT, "XOpenDisplay"));
    static const auto button =
        reinterpret_cast<FakeButton>(dlsym(RTLD_DEFAULT, "XTestFakeButtonEvent"));
    static const auto motion =
        reinterpret_cast<FakeMotion>(dlsym(RTLD_DEFAULT, "XTestFakeMotionEvent"));
    static const auto flush = reinterpret_cast<Display>(dlsym(RTLD_DEFAULT, "XFlush"));
    static const auto close = reinterpret_cast<Display>(dlsym(RTLD_DEFAULT, "XCloseDisplay"));
    ASSERT_TRUE(open && button && motion && flush && close);
    void* display = open(g_display.c_str());
    ASSERT_TRUE(display);
    const wxPoint at = window->GetScreenRect().GetPosition() + wxPoint(10, 10);
    motion(display, -1, at.x, at.y, 0);
    flush(display);
    for (int i = 0; i < 5; ++i) {
        wxYield();
        wxMilliSleep(20);
    }
    for (int notch = 0; notch < 3; ++notch) {
        button(display, 5, 1, 0);  // button 5: the wheel turned down
        button(display, 5, 0, 0);
        flush(display);
        for (int i = 0; i < 3; ++i) {
            wxYield();
            wxMilliSleep(20);
        }
    }
    close(display);
}

TEST_F(WizardTest, WheelOverTheLanguageChoiceRebuildsOnceSettled) {
    WizardDriver driver;
    siWizard* first = nullptr;
    int rebuilds = 0;
    auto ticks = std::make_shared<int>(0);
    driver.Then("wheel", [&, ticks](siWizard* wizard) {
        if (CurrentKind(wizard) != kPageWelcome || ++*ticks < 10) return false;
        first = wizard;
        auto* page = Current<siWelcomeWizPage>(wizard);
        WheelDownThrice(page->GetLanguageChoice());
        // Three notches, and still the same wizard in English, waiting on the third entry.
        EXPECT_EQ(Wizard(), first);
        EXPECT_EQ(GetLanguageCode(), "en_GB");
        EXPECT_EQ(page->GetLanguageChoice()->GetSelection(), 3);
        EXPECT_EQ(page->GetPendingSelection(), 3);
        return true;
    });
    driver.Then("settled", [&](siWizard* wizard) {
        if (wizard != first) ++rebuilds, first = wizard;
        if (GetLanguageCode() != GetLanguageCode(GetLanguagePositions()[3])) return false;
        if (CurrentKind(wizard) != kPageWelcome) return false;
        EXPECT_EQ(Current<siWelcomeWizPage>(wizard)->GetLanguageChoice()->GetSelection(), 3);
        return true;
    });
    driver.On(kPageWelcome, "leave", CancelConfirmed);
    RunSetup(driver);
    EXPECT_EQ(rebuilds, 1);
    SetUiLanguage(0);
}

// The language chosen on the welcome page goes where the installation's settings are: to the
// machine for a 32-bit installation for all users on a 64-bit host, read under the name with
// the architecture suffix, as the setup itself reads the scope.
TEST_F(WizardTest, LanguageOfAnAllUsers32BitInstallationGoesToTheMachine) {
    env.Set("WINHOST_ELEVATED", "1");
    const e2e::RunResult install = SilentInstall({"--allusers", "--arch=x86"});
    ASSERT_NE(install.err.find("Finished"), std::string::npos) << install.err;
    ASSERT_TRUE(RegKey(RegKey::HKLM, "SOFTWARE\\Corvanel\\Tessaline Amber 8 (32-bit)",
                       RegKey::WOW64ViewMode_64)
                    .HasValue("InstallationDir"));

    WizardDriver driver;
    driver.On(kPageWelcome, "arabic", [](siWizard* wizard) {
        const wxArrayInt& positions = GetLanguagePositions();
        for (size_t i = 0; i < positions.size(); ++i)
            if (GetLanguageCode(positions[i]) == "ar")
                Choose(Current<siWelcomeWizPage>(wizard)->GetLanguageChoice(), int(i));
    });
    driver.Then("rebuilt", [](siWizard* wizard) {
        if (GetLanguageCode() != "ar" || CurrentKind(wizard) != kPageWelcome) return false;
        CancelConfirmed(wizard);
        return true;
    });
    RunSetup(driver, {"--arch=x86"});
    SetUiLanguage(0);

    wxString machine, user;
    RegKey(RegKey::HKLM, "SOFTWARE\\Corvanel\\Common", RegKey::WOW64ViewMode_64)
        .QueryValue("Language", machine);
    RegKey(RegKey::HKCU, "Software\\Corvanel\\Common").QueryValue("Language", user);
    EXPECT_EQ(machine, "ar");
    EXPECT_EQ(user, "");
}

}  // namespace
}  // namespace wizardtest
