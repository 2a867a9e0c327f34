#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/log.h>

#include "framework/app.h"
#include "installer/installercmn.h"
#include "tests/common/testassert.h"
#include "tests/common/testhost.h"

namespace {

// The application object of the engine tests: a qvApp, as the setup program's is, started as
// wxWidgets starts one (without a display server when DISPLAY is unset, as CTest runs it).
class EngineTestApp : public qvApp {
public:
    bool OnStart() override { return true; }
    int GetProductId() const override { return kSetupProductId; }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Whatever a test makes on the host (temporary records, registry keys) stays in a machine of
    // its own, never the real user's; fixtures that need a fresh machine make their own.
    const testhost::BinaryHost host;
    wxApp::SetInstance(new EngineTestApp);
    if (!wxEntryStart(argc, argv)) return 1;
    testassert::FailOnAssertions();
    // Nothing the tests log may open a message box.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    int rc = RUN_ALL_TESTS();
    wxEntryCleanup();
    return rc;
}
