#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/msgout.h>

#include <cstring>
#include <string>

#include "testapp.h"
#include "tests/common/testassert.h"
#include "tests/common/testhost.h"

namespace {

// A program built on qvApp whose start operation does the work and returns false, as the setup
// program's does; the process then ends through wxWidgets' failed-initialisation path.
class ChildApp : public qvApp {
public:
    bool OnStart() override {
        wxLogError("child: an error for the log (%s)", IsHeadless() ? "no display" : "display");
        wxMessageOutput::Get()->Printf("child: message output");
        SetVendorName("Corvanel");
        SetAppName("Tessaline Amber 8");
        wxMessageOutput::Get()->Printf("child: start operation ran for %s", GetAppName());
        return false;
    }
    int GetProductId() const override { return 14; }
};

}  // namespace

FrameworkTestApp& TestApp() { return *static_cast<FrameworkTestApp*>(wxTheApp); }

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--qvapp-child") == 0) {
        wxApp::SetInstance(new ChildApp);
        return wxEntry(argc, argv);
    }
    ::testing::InitGoogleTest(&argc, argv);
    // Configuration objects create their user key when made: never in the real user's registry.
    const testhost::BinaryHost host;
    wxApp::SetInstance(new FrameworkTestApp);
    if (!wxEntryStart(argc, argv)) return 1;
    testassert::FailOnAssertions();
    // Under a display too, nothing the tests log may open a message box.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxTheApp->SetVendorName("Corvanel");
    wxTheApp->SetAppName("Tessaline Amber 8");
    int rc = RUN_ALL_TESTS();
    wxEntryCleanup();
    return rc;
}
