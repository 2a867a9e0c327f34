// Expect: calls the toolkit's wxGetEnv
// The environment read by the toolkit.
#include <wx/utils.h>

bool PlantedToolkitEnvironment(wxString* value) { return wxGetEnv("HOME", value); }
