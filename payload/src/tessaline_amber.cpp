// The sample product that the setup program carries: a small window that says what it is.
// Built twice, once per folder of the table (Files/App64 and Files/App32); AMBER_BUILD names
// the build. Without a display it prints the same words and ends successfully, so silent
// installs and their tests can start it on any machine.
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cstdio>
#include <cstdlib>

#ifndef AMBER_BUILD
#define AMBER_BUILD "64-bit"
#endif

namespace {

const char kProduct[] = "Tessaline Amber 8";
const char kDescription[] = "Tessaline Amber 8 (" AMBER_BUILD
                            " build), the image-enlarging application by Corvanel.\n"
                            "This is the sample product installed by the Tessaline Amber 8 Setup.";

bool HaveDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

int PrintDescription() {
    std::printf("%s\n", kDescription);
    return 0;
}

class AmberApp : public wxApp {
public:
    bool OnInit() override {
        auto* frame = new wxFrame(nullptr, wxID_ANY, kProduct);
        auto* panel = new wxPanel(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(new wxStaticText(panel, wxID_ANY, kDescription), 1, wxALL | wxEXPAND, 24);
        panel->SetSizer(sizer);
        sizer->SetSizeHints(frame);
        frame->Centre();
        frame->Show();
        return true;
    }
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(AmberApp);

int main(int argc, char** argv) {
    if (!HaveDisplay()) return PrintDescription();
    if (wxEntry(argc, argv) != 0) return PrintDescription();  // the display could not be opened
    return 0;
}
