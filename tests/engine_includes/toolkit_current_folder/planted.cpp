// Expect: calls the toolkit's wxGetCwd
// The current folder read by the toolkit.
#include <wx/filefn.h>

wxString PlantedToolkitCurrentFolder() { return wxGetCwd(); }
