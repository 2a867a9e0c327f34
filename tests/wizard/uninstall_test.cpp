// The uninstall wizard of the uninstaller's temporary copy: it undoes the installation by itself,
// with its gauge, and then offers the feedback page.
//
// The temporary copy is told by its file name, so the parent test copies this test program into
// the host's temporary folder as "UninstallTemp.exe" and runs the child test there.
#include <wx/checkbox.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include <cstdlib>
#include <iostream>

#include "framework/language.h"
#include "framework/translation.h"
#include "installer/pages/uninstallwiz.h"
#include "wizard_fixture.h"

namespace wizardtest {
namespace {

namespace fs = std::filesystem;

const char kChildSwitch[] = "WIZARD_TEST_UNINSTALL_CHILD";

// Runs in the temporary copy, in the parent's host.
TEST(UninstallChild, UndoesEverythingWithItsGaugeThenOffersFeedback) {
    if (!getenv(kChildSwitch)) GTEST_SKIP() << "run by UninstallWizardUndoesEverything";
    App().GetPages().clear();
    SetInstallerCommandLine(nullptr);

    WizardDriver driver;
    int steps = 0;
    driver.On(kPageUninstallFeedback, "feedback", [&](siWizard* wizard) {
        EXPECT_EQ(wizard->GetTitle(), "Corvanel Tessaline Amber 8.1 Uninstallation");
        EXPECT_FALSE(Button(wizard, wxID_BACKWARD)->IsShown());
        EXPECT_FALSE(Button(wizard, wxID_CANCEL)->IsShown());
        EXPECT_EQ(Button(wizard, wxID_FORWARD)->GetLabelText(), "Finish");
        EXPECT_TRUE(Button(wizard, wxID_FORWARD)->IsEnabled());
        // Finish stands at the trailing edge, where Cancel stood, not a Cancel's width before it.
        EXPECT_LT(TrailingGap(wizard, Button(wizard, wxID_FORWARD)),
                  Button(wizard, wxID_FORWARD)->GetSize().GetWidth() / 2);
        EXPECT_GT(Button(wizard, wxID_FORWARD)->GetRect().GetTop(),
                  wizard->GetCurrentPage()->GetRect().GetBottom());

        auto* uninstall = dynamic_cast<siUninstallWizPage*>(
            dynamic_cast<wxWizardPageSimple*>(wizard->GetCurrentPage())->GetPrev());
        ASSERT_TRUE(uninstall);
        EXPECT_TRUE(uninstall->IsDone());
        steps = GetInstallerProgram()->GetNumberOfSteps();
        // The bar ends full, and never past its range.
        EXPECT_EQ(uninstall->GetGauge()->GetRange(), steps);
        EXPECT_EQ(uninstall->GetGauge()->GetValue(), steps);
        EXPECT_EQ(uninstall->GetLabelText()->GetLabel(), "Uninstalling:");

        auto* feedback = Current<siUninstallFeedbackWizPage>(wizard);
        EXPECT_FALSE(feedback->GetFeedbackBox()->IsChecked());
        Tick(feedback->GetFeedbackBox(), true);
        Click(wizard, wxID_FORWARD);
    });
    driver.Arm();
    EXPECT_FALSE(App().OnStart());
    driver.Stop();
    EXPECT_TRUE(driver.AllDone()) << driver.Pending();
    EXPECT_GT(steps, 10);
    EXPECT_EQ(GetExitStatus(), kExitDone);
}

TEST_F(WizardTest, UninstallWizardUndoesEverything) {
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    ASSERT_TRUE(testfiles::PathExists(InstallDir() + "/Uninstall.log"));
    const std::string openLog = RecordOpened();

    const e2e::RunResult child = RunAsTemporaryCopy("UninstallChild.*", kChildSwitch);
    EXPECT_EQ(child.exitCode, 0) << child.out << child.err;

    EXPECT_FALSE(testfiles::PathExists(InstallDir()));
    EXPECT_FALSE(testfiles::PathExists(Desktop() + "/Tessaline Amber 8.desktop"));
    EXPECT_FALSE(testfiles::PathExists(Programs() + "/Tessaline Amber 8"));
    EXPECT_FALSE(RegText(RegKey::HKCU, "Software\\Corvanel\\Tessaline Amber 8", "InstallationDir"));
    EXPECT_FALSE(KeyExists(RegKey::HKCU, e2e::kUninstallKey + "Tessaline Amber 8"));
    EXPECT_FALSE(testfiles::PathExists(TempDir() + "/Uninstall.log"));
    // The temporary copy removed its own file when it ended.
    EXPECT_FALSE(testfiles::PathExists(TempDir() + "/UninstallTemp.exe"));

    // Finish with the box ticked opened the maker's feedback page once (its opener, which runs
    // on by itself, awaited).
    ASSERT_TRUE(WaitForHostProcesses());
    const auto opened = e2e::Lines(testfiles::ReadWholeFile(openLog));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].rfind("https://", 0), 0u) << opened[0];
    EXPECT_NE(opened[0].find("feedback"), std::string::npos) << opened[0];
}

const char kRefusalChildSwitch[] = "WIZARD_TEST_REFUSAL_CHILD";

// Runs in the temporary copy: the refusal comes before any wizard, in the program's own box.
TEST(UninstallChild, RefusesALinkedFolderInItsOwnTranslatedBox) {
    if (!getenv(kRefusalChildSwitch)) GTEST_SKIP() << "run by UninstallRefusalSpeaksGerman";
    App().GetPages().clear();
    SetInstallerCommandLine(nullptr);
    winhost::ClearShownMessages();
    EXPECT_FALSE(App().OnStart());
    ASSERT_EQ(GetLanguageCode(), "de_DE");
    const auto shown = winhost::ShownMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].message.Find(Translate("The installation folder '%s' is a symbolic link; "
                                              "nothing is uninstalled.")
                                        .BeforeFirst('%')),
              wxNOT_FOUND)
        << shown[0].message;
    EXPECT_EQ(shown[0].caption, wxString::Format(Translate("%s Error"), "Tessaline Amber 8"));
    EXPECT_TRUE(shown[0].style & wxICON_ERROR);
}

TEST_F(WizardTest, UninstallRefusalSpeaksGerman) {
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    fs::rename(InstallDir(), InstallDir() + " real");
    fs::create_directory_symlink(InstallDir() + " real", InstallDir());
    env.Set("WINHOST_LANGUAGE", "de_DE");
    const e2e::RunResult child = RunAsTemporaryCopy("UninstallChild.Refuses*", kRefusalChildSwitch);
    EXPECT_EQ(child.exitCode, 0) << child.out << child.err;
    EXPECT_NE(child.out.find("[  PASSED  ] 1 test"), std::string::npos) << child.out << child.err;
    EXPECT_TRUE(testfiles::PathExists(InstallDir() + " real/Uninstall.log"));
}

const char kLeftChildSwitch[] = "WIZARD_TEST_LEFT_CHILD";

// Runs in the temporary copy: an uninstall that leaves something says what and why in its boxes
// and ends there; the feedback page, which thanks for a removal, never shows.
TEST(UninstallChild, EndsAfterItsBoxesWhenSomethingIsLeft) {
    if (!getenv(kLeftChildSwitch)) GTEST_SKIP() << "run by UninstallThatLeavesSomethingSaysSo";
    App().GetPages().clear();
    SetInstallerCommandLine(nullptr);
    winhost::ClearShownMessages();
    WizardDriver driver;
    bool feedbackShown = false;
    driver.On(kPageUninstallFeedback, "feedback", [&](siWizard* wizard) {
        feedbackShown = true;
        Click(wizard, wxID_FORWARD);
    });
    driver.Arm();
    EXPECT_FALSE(App().OnStart());
    driver.Stop();
    EXPECT_FALSE(feedbackShown);
    wxString shown;
    for (const auto& box : winhost::ShownMessages()) shown << box.message << "\n";
    EXPECT_NE(shown.Find("Unable to remove shortcut '"), wxNOT_FOUND) << shown;
    EXPECT_NE(shown.Find("(Device or resource busy)."), wxNOT_FOUND) << shown;
    EXPECT_NE(shown.Find("Corvanel Tessaline Amber 8 could not be removed completely."),
              wxNOT_FOUND)
        << shown;
}

TEST_F(WizardTest, UninstallThatLeavesSomethingSaysSo) {
    ASSERT_EQ(SilentInstall().exitCode, kExitDone);
    const std::string shortcut = Desktop() + "/Tessaline Amber 8.desktop";
    e2e::LockHolder user(shortcut);
    ASSERT_TRUE(user.Holding());
    const e2e::RunResult child = RunAsTemporaryCopy("UninstallChild.EndsAfter*", kLeftChildSwitch);
    EXPECT_EQ(child.exitCode, 0) << child.out << child.err;
    EXPECT_NE(child.out.find("[  PASSED  ] 1 test"), std::string::npos) << child.out << child.err;
    // What is left stays uninstallable.
    EXPECT_NE(testfiles::ReadWholeFile(InstallDir() + "/Uninstall.log").find("CreateShortcut"),
              std::string::npos);
    EXPECT_TRUE(testfiles::PathExists(InstallDir() + "/Uninstall.exe"));
    EXPECT_TRUE(KeyExists(RegKey::HKCU, e2e::kUninstallKey + "Tessaline Amber 8"));

    user.Stop();
    EXPECT_EQ(Run(InstallDir() + "/Uninstall.exe", {"--silent"}).exitCode, kExitDone);
    ASSERT_TRUE(WaitForHostProcesses());
    EXPECT_FALSE(testfiles::PathExists(InstallDir()));
    EXPECT_FALSE(KeyExists(RegKey::HKCU, e2e::kUninstallKey + "Tessaline Amber 8"));
}

}  // namespace
}  // namespace wizardtest
