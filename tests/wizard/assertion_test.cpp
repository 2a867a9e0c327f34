// Toolkit assertions under a display. One reached in a silent run: the program reports it on
// standard error and goes on. wxWidgets' handler would show its box there, which holds the run
// until someone answers it (and whose Stop ends it with SIGTRAP).
#include "installer/pages/eulawiz.h"
#include "installer/pages/optionswiz.h"
#include "installer/pages/programgroupwiz.h"
#include "tests/common/testassert.h"
#include "wizard_fixture.h"

namespace wizardtest {
namespace {

TEST_F(WizardTest, AnAssertionUnderADisplayShowsNoBox) {
    expectNoAssertion = false;
    env.Set("DISPLAY", g_display);
    testassert::PlantAssertion(env);
    const e2e::RunResult install = SilentInstall();
    env.Unset("LD_PRELOAD");
    env.Unset("DISPLAY");
    EXPECT_EQ(install.exitCode, kExitDone);
    EXPECT_NE(install.err.find(testassert::kProgramReport), std::string::npos) << install.err;
    EXPECT_NE(install.err.find("planted by the test"), std::string::npos) << install.err;
    EXPECT_EQ(e2e::LastLine(install.err), "[3/3] Finished installation") << install.err;
    EXPECT_TRUE(testfiles::PathExists(InstallDir() + "/Uninstall.log"));
}

// The toolkit reads none of the arguments: a folder named like one of its own options is the
// installation's folder, never the display to open (nor a module to load).
TEST_F(WizardTest, TheToolkitReadsNoArgument) {
    env.Set("DISPLAY", g_display);
    const e2e::RunResult install = SilentInstall({"--installdir", "--display=:77"});
    env.Unset("DISPLAY");
    EXPECT_EQ(e2e::LastLine(install.err), "[3/3] Finished installation") << install.err;
    EXPECT_TRUE(testfiles::PathExists(scratch + "/--display=:77/Uninstall.log"));
}

// Hostile command lines shown on the wizard's pages (the folder on the options page, the group
// on the program-group page): nothing reaches a toolkit assertion (the binary fails a test
// that does). Each run is cancelled there, so nothing is installed.
TEST_F(WizardTest, HostileCommandLinesOnThePagesReachNoAssertion) {
    // (The root folder and names too long are refused before any page is shown.)
    const std::vector<std::vector<std::string>> lines{
        {"--installdir", "%s%n"},     {"--installdir", root + "/a//b/../c/./"},
        {"--installdir", "\\"},       {"--programgroup", "\\/\\/"},
        {"--programgroup", "../.."},  {"--programgroup", "."},
        {"--programgroup", "%s\\%n"}, {"--desktoplink", "a/b\\c"},
    };
    for (const std::vector<std::string>& args : lines) {
        SCOPED_TRACE(args[0] + " " + args[1].substr(0, 40));
        WizardDriver driver;
        PassWelcomeAndLicence(driver);
        if (args[0] == "--programgroup") {
            driver.On(kPageOptions, "options",
                      [](siWizard* wizard) { Click(wizard, wxID_FORWARD); });
            driver.On(kPageProgramGroup, "group",
                      [](siWizard* wizard) { CancelConfirmed(wizard); });
        } else {
            driver.On(kPageOptions, "options", [](siWizard* wizard) { CancelConfirmed(wizard); });
        }
        RunSetup(driver, args);
    }
}

// The language variables that are no UTF-8 (each name the toolkit reads for the language) are
// set aside with a warning: the wizard's first images would otherwise abort the process in the
// toolkit's image loader. The wizard stands until the test ends it.
TEST_F(WizardTest, LanguageVariablesNotInUtf8DoNotEndTheWizard) {
    const std::vector<std::string> names{"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES"};
    testproc::Options options;
    options.cwd = scratch;
    options.env = {{"DISPLAY", g_display}};
    for (const std::string& name : names) options.env.push_back({name, "de\xff_DE"});
    options.limit = std::chrono::seconds(5);
    const testproc::Result run = testproc::Run({e2e::kSetupProgram}, options);
    EXPECT_TRUE(run.killed) << "exit code " << run.exitCode << ", signal " << run.signal << "\n"
                            << run.err;
    for (const std::string& name : names) {
        EXPECT_NE(run.err.find("warning: ignoring " + name + "=\"de\\xFF_DE\""), std::string::npos)
            << run.err;
    }
    EXPECT_FALSE(testassert::ReportsAssertion(run.err)) << run.err;
    ASSERT_TRUE(WaitForHostProcesses());
}

}  // namespace
}  // namespace wizardtest
