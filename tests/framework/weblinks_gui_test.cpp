// The other-products menu with real menu items; needs a display (CTest's framework_gui_tests).
#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/timer.h>

#include <memory>
#include <vector>

#include "framework/browser.h"
#include "framework/webaddress.h"
#include "framework/weblinks.h"
#include "regtestfixture.h"

namespace {

// Stands in for the browser launch: it records each file or address passed to OpenFile and reports
// success, so the menu's handlers carry on.
class Recording : public BrowserLauncher {
public:
    bool OpenFile(const wxString& file) override {
        opened.push_back(file);
        return true;
    }
    std::vector<wxString> opened;
};

class WindowTestOtherProducts : public RegistryTest {
protected:
    void SetUp() override {
        // Without a display the test is skipped before the registry fixture or the launcher is
        // touched.
        if (qvApp::IsHeadless()) GTEST_SKIP() << "needs a display";
        RegistryTest::SetUp();
        // Keeps the launcher that was in place so TearDown can put it back.
        previous = SetBrowserLauncher(&launcher);
    }
    void TearDown() override {
        // Mirrors the skip in SetUp, so nothing is restored that was never replaced.
        if (qvApp::IsHeadless()) return;
        SetBrowserLauncher(previous);
        RegistryTest::TearDown();
    }
    Recording launcher;
    BrowserLauncher* previous = nullptr;
};

TEST_F(WindowTestOtherProducts, EntriesOpenTheHomePageOrTheProduct) {
    std::unique_ptr<wxMenu> menu(CreateOtherProductsMenu());
    const OtherProductsMenuState& state = GetOtherProductsMenuState();
    // The visit entry needs a command id before its event can be sent below.
    ASSERT_NE(state.visitId, -1);
    // The visit entry, a separator, Mirthlow's line and Brushvale's line.
    ASSERT_EQ(menu->GetMenuItemCount(), 4u);
    EXPECT_EQ(menu->FindItemByPosition(0)->GetItemLabelText(), "Visit Corvanel website");
    EXPECT_TRUE(menu->FindItemByPosition(1)->IsSeparator());
    EXPECT_EQ(menu->FindItemByPosition(2)->GetItemLabelText(), "Visit Mirthlow homepage");
    EXPECT_EQ(menu->FindItemByPosition(3)->GetItemLabelText(), "Visit Brushvale 3 homepage");
    EXPECT_EQ(state.rows[0], GetProductRow(35));
    EXPECT_EQ(state.rows[1], GetProductRow(29));
    // Only two product rows were listed, so the id slot after them is -1.
    EXPECT_EQ(state.ids[2], -1);

    wxCommandEvent visit(wxEVT_MENU, state.visitId);
    // Sent through the application, the events reach the menu's handlers: the visit entry leaves
    // chosen false, and only the product entry sets it.
    wxTheApp->ProcessEvent(visit);
    EXPECT_FALSE(state.chosen);
    wxCommandEvent product(wxEVT_MENU, state.ids[1]);
    wxTheApp->ProcessEvent(product);
    EXPECT_TRUE(state.chosen);
    ASSERT_EQ(launcher.opened.size(), 2u);
    EXPECT_EQ(launcher.opened[0], GetMakerWebAddresses().homePage);
    EXPECT_EQ(launcher.opened[1], BuildProductsPageUrl(GetProductRow(29)));

    // After a product entry the busy cursor shows for two seconds; a new start begins again.
    StartBusyCursorTimer();
    _scBusyCursorTimer* timer = GetBusyCursorTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->IsBusy());
    // A second start while busy hands back the same timer object instead of a new one.
    StartBusyCursorTimer();
    EXPECT_EQ(GetBusyCursorTimer(), timer);
    wxTimer source;
    wxTimerEvent tick(source);
    // Feeding an event from a local wxTimer runs the handler at once, as if the two seconds had
    // passed, and clears the busy state.
    timer->OnTimer(tick);
    EXPECT_FALSE(timer->IsBusy());
    timer->DeleteTimer();
}

}  // namespace
