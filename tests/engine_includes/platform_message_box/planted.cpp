// Expect: calls winhost::MessageBox\(
// The host's message box declared by hand.
#include <wx/string.h>

class wxWindow;
namespace winhost {
int MessageBox(const wxString& message, const wxString& caption, long style, wxWindow* parent);
}

int PlantedMessageBox() { return winhost::MessageBox("text", "caption", 0, nullptr); }
