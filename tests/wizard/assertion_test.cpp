// A toolkit assertion reached in a silent run under a display: the program reports it on
// standard error and goes on. wxWidgets' handler would show its box there, which holds the run
// until someone answers it (and whose Stop ends it with SIGTRAP).
#include "tests/common/testassert.h"
#include "wizard_fixture.h"

namespace wizardtest {
namespace {

TEST_F(WizardTest, AnAssertionUnderADisplayShowsNoBox) {
    expectNoAssertion = false;
    env.Set("DISPLAY", g_display);
    env.Set("LD_PRELOAD", PLANT_ASSERTION_LIBRARY);
    const e2e::RunResult install = SilentInstall();
    env.Unset("LD_PRELOAD");
    env.Unset("DISPLAY");
    EXPECT_EQ(install.exitCode, 255);
    EXPECT_NE(install.err.find(testassert::kProgramReport), std::string::npos) << install.err;
    EXPECT_NE(install.err.find("planted by the test"), std::string::npos) << install.err;
    EXPECT_EQ(e2e::LastLine(install.err), "[3/3] Finished installation") << install.err;
    EXPECT_TRUE(testfiles::PathExists(InstallDir() + "/Uninstall.log"));
}

}  // namespace
}  // namespace wizardtest
