// Expect: uses the toolkit's window library: wxMessageBox\(
// A message box of the toolkit's own.
#include <wx/msgdlg.h>

int PlantedToolkitMessageBox() { return wxMessageBox("text"); }
