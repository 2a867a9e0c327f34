// Expect: calls the toolkit's wxStandardPaths
// The user's folders asked of the toolkit, not of the host.
#include <wx/stdpaths.h>

wxString PlantedToolkitStandardPaths() { return wxStandardPaths::Get().GetDocumentsDir(); }
