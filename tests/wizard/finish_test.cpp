// The finish page's offers: what is shown, what runs when Finish is pressed, and the button row
// once Back and Cancel have gone.
#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "framework/language.h"
#include "installer/pages/copyprogresswiz.h"
#include "installer/pages/eulawiz.h"
#include "installer/pages/finishedwiz.h"
#include "installer/pages/programgroupwiz.h"
#include "wizard_fixture.h"

namespace wizardtest {
namespace {

namespace fs = std::filesystem;

class FinishTest : public WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        openLog = RecordOpened();
    }

    // What was opened, once the openers started (which run on by themselves) have ended.
    std::vector<std::string> Opened() {
        EXPECT_TRUE(WaitForHostProcesses());
        return testfiles::PathExists(openLog) ? e2e::Lines(testfiles::ReadWholeFile(openLog))
                                              : std::vector<std::string>();
    }

    // Through the pages to the finish page, with or without a program group.
    void ToFinish(WizardDriver& driver, bool programGroup) {
        PassWelcomeAndLicence(driver);
        driver.On(kPageOptions, "options", [](siWizard* wizard) { Click(wizard, wxID_FORWARD); });
        driver.On(kPageProgramGroup, "group", [programGroup](siWizard* wizard) {
            Tick(Current<siProgramGroupWizPage>(wizard)->GetNoGroupBox(), !programGroup);
            Click(wizard, wxID_FORWARD);
        });
        driver.On(kPageCopyProgress, "install", [this](siWizard* wizard) {
            // Where Cancel ends while it is there: Finish takes its place.
            cancelGap = TrailingGap(wizard, Button(wizard, wxID_CANCEL));
            Click(wizard, wxID_FORWARD);
        });
    }

    std::string openLog;
    int cancelGap = -1;
};

TEST_F(FinishTest, NoProgramGroupAndTheFirstFailingActionStopsTheRest) {
    WizardDriver driver;
    ToFinish(driver, false);
    driver.On(kPageInstallationFinished, "finish", [this](siWizard* wizard) {
        auto* page = Current<siInstallationFinishedWizPage>(wizard);
        // Back and Cancel have gone, and Finish stands where Cancel stood.
        EXPECT_FALSE(Button(wizard, wxID_BACKWARD)->IsShown());
        EXPECT_FALSE(Button(wizard, wxID_CANCEL)->IsShown());
        EXPECT_EQ(TrailingGap(wizard, Button(wizard, wxID_FORWARD)), cancelGap);
        // Still in the row below the page.
        EXPECT_GT(Button(wizard, wxID_FORWARD)->GetRect().GetTop(), page->GetRect().GetBottom());
        ASSERT_TRUE(page->GetStartBox() && page->GetHelpBox() && page->GetReadMeBox());
        EXPECT_TRUE(page->IsReadMeOffered());
        // A read-me gone by the time the page shows is not offered.
        fs::remove(InstallDir() + "/Read me.txt");
        page->OnPageShown();
        EXPECT_FALSE(page->IsReadMeOffered());
        EXPECT_FALSE(page->GetReadMeBox()->IsShown());
        // The program can't be started: the help behind it is not shown either.
        fs::remove(InstallDir() + "/Tessaline Amber 8.exe");
        EXPECT_TRUE(page->GetStartBox()->IsChecked());
        EXPECT_TRUE(page->GetHelpBox()->IsChecked());
        Click(wizard, wxID_FORWARD);
    });
    RunSetup(driver);
    EXPECT_EQ(Opened(), std::vector<std::string>());
    EXPECT_TRUE(winhost::ShownMessages().empty());
    // "Don't create program group": not a single entry in the Start menu, nor a submenu.
    EXPECT_TRUE(testfiles::PathExists(InstallDir() + "/Help"));
    EXPECT_EQ(e2e::SnapshotTree(Programs()).size(), 0u);
    EXPECT_FALSE(testfiles::PathExists(root + "/Users/ann/.config/menus"));
    EXPECT_TRUE(testfiles::PathExists(Desktop() + "/Tessaline Amber 8.desktop"));
}

TEST_F(FinishTest, JapaneseNeverOffersTheReadMe) {
    env.Set("WINHOST_LANGUAGE", "ja_JP");
    WizardDriver driver;
    ToFinish(driver, true);
    driver.On(kPageInstallationFinished, "finish", [](siWizard* wizard) {
        ASSERT_EQ(GetLanguageCode(), "ja_JP");
        auto* page = Current<siInstallationFinishedWizPage>(wizard);
        ASSERT_TRUE(page->GetReadMeBox());
        EXPECT_FALSE(page->GetReadMeBox()->IsShown());
        EXPECT_FALSE(page->IsReadMeOffered());
        // Ticked, but hidden: not opened.
        EXPECT_TRUE(page->GetReadMeBox()->IsChecked());
        Tick(page->GetStartBox(), false);
        Click(wizard, wxID_FORWARD);
    });
    RunSetup(driver);
    SetUiLanguage(0);
    const std::vector<std::string> opened = Opened();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("/Help/"), std::string::npos) << opened[0];
    EXPECT_TRUE(testfiles::PathExists(InstallDir() + "/Read me.txt"));
}

// Opening a document never runs it: a help page and a read-me that are "#!" scripts with the
// execute bit (planted, or swapped in after the copy) go to the desktop's opener or their
// file type's program as the documents they are named, and nothing of them runs.
TEST_F(FinishTest, DocumentsWithTheExecuteBitAreOpenedNotRun) {
    const std::string ran = scratch + "/ran";
    std::string help, readMe;
    WizardDriver driver;
    ToFinish(driver, true);
    driver.On(kPageInstallationFinished, "finish", [&](siWizard* wizard) {
        auto* page = Current<siInstallationFinishedWizPage>(wizard);
        ASSERT_TRUE(page->GetStartBox() && page->GetHelpBox() && page->GetReadMeBox());
        help = GetInstallerProgram()->GetHelpPath().GetFullPath().utf8_string();
        readMe = InstallDir() + "/Read me.txt";
        for (const std::string& document : {help, readMe}) {
            ASSERT_TRUE(testfiles::WriteWholeFile(document, "#!/bin/sh\ntouch '" + ran + "'\n"));
            fs::permissions(document, fs::perms::owner_all);
        }
        Tick(page->GetStartBox(), false);
        EXPECT_TRUE(page->GetHelpBox()->IsChecked());
        EXPECT_TRUE(page->GetReadMeBox()->IsChecked());
        Click(wizard, wxID_FORWARD);
    });
    RunSetup(driver);
    const std::vector<std::string> opened = Opened();
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened[0], help);
    // Whatever opens them starts on its own; a run of the script would have left its mark by
    // the time the opener wrote its line.
    EXPECT_FALSE(testfiles::PathExists(ran));
}

}  // namespace
}  // namespace wizardtest
