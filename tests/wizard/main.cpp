// The wizard tests: a GUI application (the setup's own, whose start is left to the tests) under a
// display server (xvfb-run). A test runs the start operation as the program would and drives the
// wizard by events from inside its modal run.
#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdlib>
#include <string>

#include "installer/installercmn.h"
#include "installer/setupproduct.h"
#include "program_file_table.h"
#include "tests/common/testassert.h"
#include "wizard_fixture.h"

namespace wizardtest {
std::string g_display;
std::string g_argv0;
}  // namespace wizardtest

// The setup application without its start: each test starts it.
class WizardTestApp : public siApp {
public:
    bool OnInit() override { return true; }
};

wxIMPLEMENT_APP_NO_MAIN(WizardTestApp);

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (const char* display = getenv("DISPLAY")) wizardtest::g_display = display;
    wizardtest::g_argv0 = argv[0];
    SetProgramFileTable(program_file_table,
                        static_cast<size_t>(program_file_table_end - program_file_table));
    if (!wxEntryStart(argc, argv)) return 1;
    if (!wxTheApp->CallOnInit()) return 1;
    testassert::FailOnAssertions();
    // Errors go to standard error and the tests' own capture, never into dialogs.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    // The wizard runs on the display opened above; without the variables the host's message
    // boxes never open a window: they take the tests' scripted answers, or their safe one, and
    // are noted. Programs the tests start get the display back where they need it.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
