/*
 * Chooses at each start between the console half of wxWidgets and the full GUI half. Initialize
 * records whether a display exists, and CleanUp and assertion reports follow that recorded choice,
 * so the same base class that set things up also ends them. CreateTraits asks HasDisplay itself
 * rather than reading the flag.
 */
#include "installer/appbase.h"

#include <wx/apptrait.h>

#include "platform/msgbox.h"

bool qvApp::headless = false;

bool qvApp::Initialize(int& argc, wxChar** argv) {
    headless = !winhost::HasDisplay();
    if (headless) return wxAppConsole::Initialize(argc, argv);
    return wxApp::Initialize(argc, argv);
}

void qvApp::CleanUp() {
    if (headless)
        wxAppConsole::CleanUp();
    else
        wxApp::CleanUp();
}

wxAppTraits* qvApp::CreateTraits() {
    if (!winhost::HasDisplay()) return new wxConsoleAppTraits;
    return wxApp::CreateTraits();
}

void qvApp::OnAssertFailure(const wxChar* file, int line, const wxChar* func, const wxChar* cond,
                            const wxChar* msg) {
    if (headless)
        wxAppConsole::OnAssertFailure(file, line, func, cond, msg);
    else
        wxApp::OnAssertFailure(file, line, func, cond, msg);
}
