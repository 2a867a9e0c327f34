// The keyboard on the welcome and licence pages, with real key presses (the X server's test
// extension): GTK's own handling of Enter and the arrow keys is what is tested.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "framework/language.h"
#include "installer/pages/copyprogresswiz.h"
#include "installer/pages/eulawiz.h"
#include "installer/pages/welcomewiz.h"
#include "tests/common/testenv.h"
#include "wizard_fixture.h"

namespace wizardtest {
namespace {

// Presses the keys one after the other on the wizard, as a user at the keyboard does, and lets
// the interface handle them.
void Keys(siWizard* wizard, std::initializer_list<int> keys) {
    // The simulator opens the display by its name, which this program keeps out of its
    // environment otherwise.
    {
        const testenv::ScopedEnv display("DISPLAY", g_display);
        wxUIActionSimulator keyboard;
        // Without a window manager the keyboard goes where the pointer is.
        keyboard.MouseMove(wizard->GetScreenRect().GetPosition() + wxPoint(20, 20));
        for (int key : keys) keyboard.Char(key);
    }
    for (int i = 0; i < 5; ++i) {
        wxYield();
        wxMilliSleep(20);
    }
}

// Waits until the page of the kind has been on the screen a moment, so that it has the focus.
WizardDriver::Step Settled(int kind, std::function<void(siWizard*)> work) {
    auto ticks = std::make_shared<int>(0);
    return [=](siWizard* wizard) {
        if (CurrentKind(wizard) != kind) {
            *ticks = 0;
            return false;
        }
        if (++*ticks < 10) return false;
        work(wizard);
        return true;
    };
}

TEST_F(WizardTest, EnterPressesNextAndArrowsRebuildOnceSettled) {
    WizardDriver driver;
    siWizard* first = nullptr;
    driver.Then("arrows", Settled(kPageWelcome, [&](siWizard* wizard) {
                    first = wizard;
                    auto* page = Current<siWelcomeWizPage>(wizard);
                    // The language choice has the focus, as it is the page's only control.
                    ASSERT_EQ(wxWindow::FindFocus(), page->GetLanguageChoice());
                    Keys(wizard, {WXK_DOWN, WXK_DOWN, WXK_DOWN});
                    // Three moves, and still the same wizard in English.
                    EXPECT_EQ(Wizard(), first);
                    EXPECT_EQ(GetLanguageCode(), "en_GB");
                    EXPECT_EQ(page->GetLanguageChoice()->GetSelection(), 3);
                    EXPECT_EQ(page->GetPendingSelection(), 3);
                }));
    driver.Then("settled", [&](siWizard* wizard) {
        if (GetLanguageCode() != GetLanguageCode(GetLanguagePositions()[3])) return false;
        if (CurrentKind(wizard) != kPageWelcome) return false;
        EXPECT_EQ(Current<siWelcomeWizPage>(wizard)->GetLanguageChoice()->GetSelection(), 3);
        return true;
    });
    driver.Then("enter",
                Settled(kPageWelcome, [&](siWizard* wizard) { Keys(wizard, {WXK_RETURN}); }));
    driver.On(kPageEula, "licence", CancelConfirmed);
    RunSetup(driver);
    SetUiLanguage(0);
}

TEST_F(WizardTest, EnterSettlesALanguageMovedToAndNeverTicksTheAgreement) {
    WizardDriver driver;
    driver.Then("arrow, enter", Settled(kPageWelcome, [&](siWizard* wizard) {
                    Keys(wizard, {WXK_DOWN, WXK_RETURN});
                }));
    // Enter took the language at once, and stayed on the welcome page to show it.
    driver.Then("rebuilt", [&](siWizard* wizard) {
        if (GetLanguageCode() != GetLanguageCode(GetLanguagePositions()[1])) return false;
        EXPECT_EQ(CurrentKind(wizard), kPageWelcome);
        Click(wizard, wxID_FORWARD);
        return true;
    });
    driver.Then("licence", Settled(kPageEula, [&](siWizard* wizard) {
                    auto* page = Current<siEulaWizPage>(wizard);
                    EXPECT_EQ(wxWindow::FindFocus(), page->GetTextControl());
                    // Tab goes from the agreement to the box, as before.
                    Keys(wizard, {WXK_TAB});
                    ASSERT_EQ(wxWindow::FindFocus(), page->GetAcceptBox());
                    Keys(wizard, {WXK_RETURN, WXK_RETURN, WXK_NUMPAD_ENTER});
                    EXPECT_FALSE(page->GetAcceptBox()->IsChecked());
                    EXPECT_EQ(CurrentKind(wizard), kPageEula);
                    // The space bar ticks it; then Enter goes on.
                    Keys(wizard, {WXK_SPACE});
                    EXPECT_TRUE(page->GetAcceptBox()->IsChecked());
                    Keys(wizard, {WXK_RETURN});
                }));
    driver.On(kPageOptions, "options", CancelConfirmed);
    RunSetup(driver);
    SetUiLanguage(0);
}

// A key held down on the program-group page (Enter, which presses Next) goes on repeating on the
// ready page, where Install stands: its repeats install nothing, however long it is held, nor
// does the press that GTK delivers once it has been let go; a new press does. In German and in
// Arabic.
class EnterHeld : public WizardTest, public ::testing::WithParamInterface<const char*> {};

// Whether the installation has begun: it hides Back for good.
bool Installing(siWizard* wizard) {
    wxButton* back = Button(wizard, wxID_BACKWARD);
    auto* page = Current<siCopyProgressWizPage>(wizard);
    return CurrentKind(wizard) != kPageCopyProgress || !back || !back->IsShown() ||
           (page && page->IsDone());
}

TEST_P(EnterHeld, OnNextNeverInstallsUnseen) {
    env.Set("WINHOST_LANGUAGE", GetParam());
    WizardDriver driver;
    PassWelcomeAndLicence(driver);
    driver.On(kPageOptions, "options", [](siWizard* wizard) { Click(wizard, wxID_FORWARD); });
    const auto held = std::make_shared<wxStopWatch>();
    driver.Then("enter held", Settled(kPageProgramGroup, [held](siWizard* wizard) {
                    const testenv::ScopedEnv display("DISPLAY", g_display);
                    wxUIActionSimulator keyboard;
                    keyboard.MouseMove(wizard->GetScreenRect().GetPosition() + wxPoint(20, 20));
                    keyboard.KeyDown(WXK_RETURN);
                    held->Start();
                }));
    driver.Then("repeat", [held](siWizard* wizard) {
        // Longer than any wait for a double click: a repeat of the key held since.
        if (held->Time() < 1500) return false;
        EXPECT_EQ(CurrentKind(wizard), kPageCopyProgress);
        EXPECT_FALSE(Installing(wizard));
        const testenv::ScopedEnv display("DISPLAY", g_display);
        wxUIActionSimulator keyboard;
        keyboard.KeyUp(WXK_RETURN);
        held->Start();
        return true;
    });
    // GTK presses the button a quarter of a second after the last repeat at the latest: nothing
    // may install in that time, nor after it, until a new press.
    driver.Then("let go", [held](siWizard* wizard) {
        EXPECT_FALSE(Installing(wizard)) << held->Time() << " ms after the key was let go";
        return Installing(wizard) || held->Time() >= 1000;
    });
    driver.Then("enter again", [](siWizard* wizard) {
        // (Installed already: the failure is told above.)
        if (CurrentKind(wizard) == kPageInstallationFinished) return true;
        if (CurrentKind(wizard) != kPageCopyProgress || !CurrentPage(wizard)->IsSettled())
            return false;
        Keys(wizard, {WXK_RETURN});
        return true;
    });
    FinishWithoutActions(driver);
    RunSetup(driver);
    EXPECT_TRUE(testfiles::PathExists(InstallDir() + "/Tessaline Amber 8.exe"));
}

INSTANTIATE_TEST_SUITE_P(Languages, EnterHeld, ::testing::Values("de_DE", "ar"));

}  // namespace
}  // namespace wizardtest
