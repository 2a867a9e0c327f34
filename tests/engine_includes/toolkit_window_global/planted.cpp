// Expect: uses the toolkit's window library: wxClipboardBase::Get\(\)
// A global of the toolkit's window library.
#include <wx/clipbrd.h>

bool PlantedToolkitWindowGlobal() { return wxTheClipboard->IsOpened(); }
