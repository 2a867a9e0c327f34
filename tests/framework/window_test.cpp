// Tests on real windows; they need a display and run under xvfb-run (CTest's framework_gui_tests).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dirdlg.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <filesystem>
#include <string>

#include "base/sysinfo.h"
#include "framework/browser.h"
#include "framework/dialogutil.h"
#include "testapp.h"
#include "tests/common/testfiles.h"

namespace {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qvApp::IsHeadless()) GTEST_SKIP() << "needs a display";
        frame = new wxFrame(nullptr, wxID_ANY, "test", wxDefaultPosition, wxSize(600, 400));
        panel = new wxPanel(frame);
    }
    void TearDown() override {
        if (frame) frame->Destroy();
    }
    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
};

TEST_F(WindowTest, MnemonicControlsAndLabels) {
    auto* ok = new wxButton(panel, wxID_OK, "OK");
    auto* cancel = new wxButton(panel, wxID_CANCEL, "Cancel");
    auto* icon = new wxCheckBox(panel, wxID_ANY, "Create desktop icon");
    new wxStaticText(panel, wxID_ANY, "Destination folder");
    auto* boxA = new wxStaticBox(panel, wxID_ANY, "Install for");
    auto* boxB = new wxStaticBox(panel, wxID_ANY, "Destination folder");
    auto* browse = new wxButton(panel, wxID_ANY, "Browse...");
    auto* excluded = new wxButton(panel, wxID_ANY, "Help");
    auto* inner = new wxPanel(panel);
    auto* nested = new wxCheckBox(inner, wxID_ANY, "Current user");

    wxWindowList exclude;
    exclude.Append(excluded);
    wxWindowList found;
    CollectMnemonicControls(panel, found, exclude, false);
    std::vector<wxWindow*> got(found.begin(), found.end());
    // OK and Cancel are never taken; of two boxes side by side only the second.
    EXPECT_EQ(got, (std::vector<wxWindow*>{icon, boxB, browse}));

    found.Clear();
    CollectMnemonicControls(panel, found, exclude, true);
    got.assign(found.begin(), found.end());
    EXPECT_EQ(got, (std::vector<wxWindow*>{icon, boxB, browse, nested}));

    wxString used = AssignMoreMnemonics(panel, "N");
    EXPECT_EQ(used, "NCDBHU");
    EXPECT_EQ(icon->GetLabel(), "&Create desktop icon");
    EXPECT_EQ(boxB->GetLabel(), "&Destination folder");
    EXPECT_EQ(browse->GetLabel(), "&Browse...");
    EXPECT_EQ(nested->GetLabel(), "Current &user");
    EXPECT_EQ(boxA->GetLabel(), "Install for");
    EXPECT_EQ(ok->GetLabel(), "OK");
    EXPECT_EQ(cancel->GetLabel(), "Cancel");
    EXPECT_EQ(excluded->GetLabel(), "&Help");  // excluded only from the first collection
}

TEST_F(WindowTest, ShortenPathToFitMeasuresTheWindow) {
    auto* text = new wxStaticText(panel, wxID_ANY, "", wxDefaultPosition, wxSize(200, -1));
    const wxFileName path("/opt/Tessaline Amber 8/Files/App/Help/de_DE/images/index.html");
    const wxString format = "Installing file '%s'";
    wxString result = ShortenPathToFit(path, text, format);
    EXPECT_TRUE(result.StartsWith("Installing file '/.../")) << result;
    EXPECT_TRUE(result.EndsWith("index.html'")) << result;
    // It fits, or nothing is left to drop.
    int width = text->GetTextExtent(result).GetWidth();
    EXPECT_TRUE(width <= 200 || result == "Installing file '/.../index.html'") << result;
    text->SetSize(2000, -1);
    EXPECT_EQ(ShortenPathToFit(path, text, format), "Installing file '" + path.GetFullPath() + "'");
}

TEST_F(WindowTest, FitTextHeightGivesTheWrappedHeight) {
    // As the pages do: the text is made with its label and its width, then fitted.
    auto* text =
        new wxStaticText(panel, wxID_ANY, "first\nsecond", wxDefaultPosition, wxSize(120, -1));
    const int line = text->GetTextExtent("Xg").GetHeight();
    FitTextHeight(text);
    EXPECT_GE(text->GetSize().GetHeight(), 2 * line);
    EXPECT_EQ(text->GetSize().GetWidth(), 120);
    EXPECT_EQ(text->GetMinSize(), text->GetSize());

    wxString longLine;
    while (text->GetTextExtent(longLine).GetWidth() < 3 * 120) longLine += "word ";
    auto* wide = new wxStaticText(panel, wxID_ANY, longLine, wxDefaultPosition, wxSize(120, -1));
    FitTextHeight(wide);
    EXPECT_GE(wide->GetSize().GetHeight(), 4 * line);

    auto* empty = new wxStaticText(panel, wxID_ANY, "", wxDefaultPosition, wxSize(0, -1));
    FitTextHeight(empty);  // no width: nothing divides by it
    EXPECT_EQ(empty->GetSize().GetHeight(), empty->GetBestSize().GetHeight());
}

// The folder-browser callback, on a folder dialog that tells the folder it selects: on the
// initialisation message the dialog moves to the deepest existing folder along the start path;
// on any other message, or without a start path, it stays where it was.
TEST_F(WindowTest, BrowseCallbackSelectsInTheFolderDialog) {
    const testfiles::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string root = dir.path().string();
    ASSERT_EQ(mkdir((root + "/Data").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((root + "/Other").c_str(), 0755), 0);
    const wxString data = wxString::FromUTF8(root + "/Data");
    const wxString other = wxString::FromUTF8(root + "/Other");
    struct Case {
        unsigned message;
        std::string start;
        wxString selected;
    } cases[] = {
        {kBrowseInitialized, root + "/Data/Missing/Deeper", data},
        {kBrowseInitialized, root + "/Data", data},
        {kBrowseInitialized, "", other},
        {kBrowseInitialized, "no-such-relative/x", other},
        {2, root + "/Data", other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        wxDirDialogBase dialog(frame, "Choose a folder", other);
        ASSERT_EQ(dialog.GetPath(), other);
        EXPECT_EQ(BrowseFolderCallback(&dialog, c.message, 0, c.start.c_str()), 0);
        EXPECT_EQ(dialog.GetPath(), c.selected);
    }
    // The system's own folder dialog (GTK's) is moved as well; it tells its path only once the
    // user has chosen, so here it is only driven.
    wxDirDialog native(frame, "Choose a folder", other);
    EXPECT_EQ(BrowseFolderCallback(&native, kBrowseInitialized, 0, (root + "/Data/x").c_str()), 0);
}

}  // namespace
