// A tour of every page with a screenshot of each, for people to look at: run by
// scripts/screenshots.sh, skipped otherwise. WIZARD_TOUR_DIR names the folder of the pictures;
// WIZARD_TOUR_LANGUAGE the interface language (as the host's system language).
#include <unistd.h>
#include <wx/checkbox.h>
#include <wx/gauge.h>
#include <wx/stopwatch.h>

#include <cstdlib>
#include <memory>

#include "installer/pages/copyprogresswiz.h"
#include "installer/pages/eulawiz.h"
#include "installer/pages/finishedwiz.h"
#include "installer/pages/uninstallwiz.h"
#include "tests/common/testproc.h"
#include "wizard_fixture.h"

namespace wizardtest {
namespace {

namespace fs = std::filesystem;

const char kTourDir[] = "WIZARD_TOUR_DIR";
const char kTourChild[] = "WIZARD_TOUR_UNINSTALL_CHILD";

// The whole screen into (tour folder)/(name).png, with imagemagick's import.
void Shoot(const std::string& name) {
    const std::string path = std::string(getenv(kTourDir)) + "/" + name + ".png";
    // This program dropped the display from its environment; import needs it.
    testproc::Options options;
    options.env = {{"DISPLAY", g_display}};
    const testproc::Result shot = testproc::Run({"import", "-window", "root", path}, options);
    EXPECT_EQ(shot.exitCode, 0) << "import failed for " << name << "\n" << shot.err;
}

// Waits on a page of the kind until it has been painted a while, takes its picture, then acts.
WizardDriver::Step ShootPage(int kind, const std::string& name,
                             std::function<void(siWizard*)> act = nullptr) {
    auto since = std::make_shared<wxStopWatch>();
    auto seen = std::make_shared<bool>(false);
    return [=](siWizard* wizard) {
        if (CurrentKind(wizard) != kind) return false;
        if (!*seen) {
            *seen = true;
            since->Start();
        }
        if (since->Time() < 500) return false;
        Shoot(name);
        if (act) act(wizard);
        return true;
    };
}

// Takes the picture of a progress page while it works, once the window has had a chance to
// paint what it shows (timers come before painting within one turn of the event loop).
template <class Page>
WizardDriver::Step ShootWhile(const std::string& name) {
    auto ticks = std::make_shared<int>(0);
    return [=](siWizard* wizard) {
        auto* page = Current<Page>(wizard);
        if (!page || page->GetGauge()->GetValue() == 0) return false;
        if (++*ticks < 2) return false;
        Shoot(name);
        return true;
    };
}

TEST_F(WizardTest, TourOfEveryPage) {
    if (!getenv(kTourDir)) GTEST_SKIP() << "scripts/screenshots.sh runs the tour";
    if (const char* language = getenv("WIZARD_TOUR_LANGUAGE"))
        env.Set("WINHOST_LANGUAGE", language);
    for (const char* name : {"Accessories", "Graphics", "Internet"})
        fs::create_directories(Programs() + "/" + name);

    WizardDriver driver;
    driver.Then("welcome", ShootPage(kPageWelcome, "1-welcome", [](siWizard* wizard) {
                    if (wizard) Click(wizard, wxID_FORWARD);
                }));
    driver.On(kPageEula, "tick",
              [](siWizard* wizard) { Tick(Current<siEulaWizPage>(wizard)->GetAcceptBox(), true); });
    driver.Then("licence", ShootPage(kPageEula, "2-licence", [](siWizard* wizard) {
                    if (wizard) Click(wizard, wxID_FORWARD);
                }));
    driver.Then("options", ShootPage(kPageOptions, "3-options", [](siWizard* wizard) {
                    if (wizard) Click(wizard, wxID_FORWARD);
                }));
    driver.Then("group", ShootPage(kPageProgramGroup, "4-program-group", [](siWizard* wizard) {
                    if (wizard) Click(wizard, wxID_FORWARD);
                }));
    driver.Then("ready", ShootPage(kPageCopyProgress, "5-ready", [](siWizard* wizard) {
                    if (wizard) PostClick(wizard, wxID_FORWARD);
                }));
    driver.Then(
        "finish", ShootPage(kPageInstallationFinished, "6-finish", [](siWizard* wizard) {
            if (!wizard) return;
            auto* page = Current<siInstallationFinishedWizPage>(wizard);
            for (wxCheckBox* box : {page->GetStartBox(), page->GetHelpBox(), page->GetReadMeBox()})
                if (box) Tick(box, false);
            Click(wizard, wxID_FORWARD);
        }));
    RunSetup(driver);

    // The uninstall wizard is the temporary copy's: this program under that name.
    const e2e::RunResult child = RunAsTemporaryCopy("UninstallTour.*", kTourChild);
    EXPECT_EQ(child.exitCode, 0) << child.out << child.err;
}

TEST(UninstallTour, UninstallPages) {
    if (!getenv(kTourChild)) GTEST_SKIP() << "run by TourOfEveryPage";
    App().GetPages().clear();
    WizardDriver driver;
    // The uninstall runs by itself; its picture is taken half-way.
    driver.Then("uninstall", ShootWhile<siUninstallWizPage>("7-uninstall"));
    driver.Then("feedback", ShootPage(kPageUninstallFeedback, "8-feedback", [](siWizard* wizard) {
                    if (wizard) Click(wizard, wxID_FORWARD);
                }));
    driver.Arm();
    EXPECT_FALSE(App().OnStart());
    driver.Stop();
    EXPECT_TRUE(driver.AllDone()) << driver.Pending();
}

}  // namespace
}  // namespace wizardtest
