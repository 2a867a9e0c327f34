// The progress pages' refresh rules, on small step lists.
#include <wx/gauge.h>
#include <wx/stattext.h>

#include "installer/pages/copyprogress.h"
#include "installer/pages/copyprogresswiz.h"
#include "installer/pages/uninstall.h"
#include "installer/pages/uninstallwiz.h"
#include "installer/program/steprunupdater.h"
#include "tests/installer/enginefixture.h"
#include "wizard_fixture.h"

namespace wizardtest {
namespace {

// A step that changes nothing and says which it is.
class NamedStep : public siStep {
public:
    // Keeps the text it reports as its description and the result it gives for both running and
    // undoing.
    NamedStep(const wxString& name, bool succeeds) : name(name), succeeds(succeeds) {}
    // The copy carries the same name and outcome, so a copied step reports and behaves like this
    // one.
    siStep* CreateNew() override { return new NamedStep(name, succeeds); }
    // Both install and uninstall return the same flag, so one step list can be made all-failing or
    // all-succeeding.
    bool DoInstall() override { return succeeds; }
    bool Uninstall() override { return succeeds; }
    bool IsRecorded() override { return false; }
    wxString GetTypeName() override { return wxT("Named"); }
    int GetTypeId() override { return 100; }
    // Ignores the fit it is given, so the caller always gets the bare name, however narrow the
    // label.
    wxString GetDescription(const enginehost::PathFit&) override { return name; }

private:
    wxString name;
    bool succeeds;
};

// A step whose text names a long path.
class PathStep : public NamedStep {
public:
    // The whole path doubles as the name, and the step always succeeds.
    explicit PathStep(const wxString& path) : NamedStep(path, true), path(path) {}
    wxString GetDescription(const enginehost::PathFit& fit) override {
        // Unlike the base, the fit is used here, so the caller's fit decides how much of the path
        // survives.
        return enginehost::FitPath(fit, wxFileName(path), wxT("Installing file '%s'"));
    }

private:
    wxString path;
};

class ProgressTest : public WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        program = new enginetest::TestProgram();
        // The display name set here is the one the updater text in a later test must contain.
        program->SetProductString(kProductMaker, "Corvanel");
        program->SetProductString(kProductDisplayName, "Tessaline Amber 8");
        wizard = new siWizard();
    }
    void TearDown() override {
        wizard->Destroy();
        delete program;
        WizardTest::TearDown();
    }
    // Names run from "step 1" to "step count", each with the same outcome, so a label can be
    // matched to the step it describes.
    void AddSteps(int count, bool succeed) {
        for (int i = 1; i <= count; ++i)
            program->AddStep(new NamedStep(wxString::Format("step %d", i), succeed));
    }

    enginetest::TestProgram* program = nullptr;
    siWizard* wizard = nullptr;
};

TEST_F(ProgressTest, QuickStepsRefreshOnceAfterTheFirstStep) {
    InstallerProgramBase::SetRunMode(kRunModeInstall);
    siCopyProgressPage descriptor;
    CreatePageWindow(&descriptor, wizard);
    auto* page = dynamic_cast<siCopyProgressWizPage*>(descriptor.page);
    ASSERT_TRUE(page);
    // Failed steps count like done ones.
    AddSteps(3, false);
    program->SetReady(true);
    page->RunStepsWithProgress();
    EXPECT_EQ(page->GetGauge()->GetRange(), 3);
    EXPECT_EQ(page->GetGauge()->GetValue(), 1);
    EXPECT_EQ(page->GetStatusText()->GetLabel(), "step 2");
    // All three steps still ran, since the index reaches 3 although each step failed.
    EXPECT_EQ(program->GetCurrentIndex(), 3);
}

// The page hands in the fit of its own label: a path too long for it is shortened there, while
// the engine, asked without a fit, gives the whole path.
TEST_F(ProgressTest, StatusShortensAPathToItsLabel) {
    InstallerProgramBase::SetRunMode(kRunModeInstall);
    siCopyProgressPage descriptor;
    CreatePageWindow(&descriptor, wizard);
    auto* page = dynamic_cast<siCopyProgressWizPage*>(descriptor.page);
    ASSERT_TRUE(page);
    const wxString path =
        wxT("/opt/Corvanel/a rather long folder name/another long folder name/"
            "and a third one/Plugin.DLL");
    program->AddStep(new PathStep(path));
    program->AddStep(new PathStep(path));
    program->SetReady(true);
    // With a default fit, the engine returns the full path inside the quotes, unshortened.
    EXPECT_EQ(program->GetCurrentStepDescription(enginehost::PathFit()),
              wxT("Installing file '") + path + wxT("'"));
    // Narrows the label to 260 pixels, keeping its height, so the long path can no longer fit in
    // it.
    page->GetStatusText()->SetSize(wxSize(260, -1));
    page->RunStepsWithProgress();
    const wxString shown = page->GetStatusText()->GetLabel();
    // The shortened text keeps its prefix and the file name, puts "..." in place of the middle,
    // and drops the middle folder.
    EXPECT_TRUE(shown.StartsWith(wxT("Installing file '"))) << shown;
    EXPECT_TRUE(shown.EndsWith(wxT("Plugin.DLL'"))) << shown;
    EXPECT_NE(shown.Find(wxT("...")), wxNOT_FOUND) << shown;
    EXPECT_EQ(shown.Find(wxT("another long folder name")), wxNOT_FOUND) << shown;
}

// The updater's text goes to whoever shows it, before the step runs; a silent run shows none.
TEST_F(ProgressTest, UpdaterTextGoesToTheCallback) {
    wxArrayString shown;
    // With a callback, the updater text arrives exactly once, built from the display name set in
    // SetUp.
    EXPECT_TRUE(RunUpdaterStepNow([&shown](const wxString& text) { shown.Add(text); }));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], wxT("Uninstalling previous version of Tessaline Amber 8"));
    // With no callback the run still succeeds, showing nothing.
    EXPECT_TRUE(RunUpdaterStepNow());
}

TEST_F(ProgressTest, UninstallGaugeEndsFullWithinItsRange) {
    // Zero steps is the edge case: the gauge then falls back to a range of 10 instead of 0.
    for (int count : {5, 0}) {
        SCOPED_TRACE(count);
        // A fresh program per pass, so the five steps from the first pass don't leak into the
        // empty one.
        delete program;
        program = new enginetest::TestProgram();
        siUninstallPage descriptor;
        CreatePageWindow(&descriptor, wizard);
        auto* page = dynamic_cast<siUninstallWizPage*>(descriptor.page);
        ASSERT_TRUE(page);
        AddSteps(count, true);
        program->SetReady(true);
        program->SetCurrentIndex(count + 1);
        // Next switches the run mode to uninstall and leaves the gauge at its full range.
        ASSERT_TRUE(page->OnNextPressed());
        EXPECT_EQ(InstallerProgramBase::GetRunMode(), kRunModeUninstall);
        const int range = count ? count : 10;
        EXPECT_EQ(page->GetGauge()->GetRange(), range);
        EXPECT_EQ(page->GetGauge()->GetValue(), range);
        EXPECT_EQ(page->GetLabelText()->GetLabel(), "Uninstalling:");
        // A second Next undoes nothing more.
        program->SetCurrentIndex(count + 1);
        // Resetting the index and pressing Next again still succeeds, but the index stays at count
        // + 1.
        EXPECT_TRUE(page->OnNextPressed());
        EXPECT_EQ(program->GetCurrentIndex(), count + 1);
    }
}

TEST_F(ProgressTest, WizardCarriesItsOwnIcon) {
    const wxIcon icon = wizard->GetIcon();
    ASSERT_TRUE(icon.IsOk());
    EXPECT_EQ(icon.GetWidth(), 32);
    EXPECT_EQ(icon.GetHeight(), 32);
}

TEST_F(ProgressTest, WizardCannotBeClosedWhileItWorks) {
    {
        // While this scope lives the wizard reports itself working and refuses to close; leaving
        // the scope clears the flag.
        WorkingScope working(wizard);
        EXPECT_TRUE(wizard->IsWorking());
        EXPECT_FALSE(wizard->Close());
    }
    EXPECT_FALSE(wizard->IsWorking());
}

}  // namespace
}  // namespace wizardtest
