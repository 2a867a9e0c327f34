// Expect: calls the toolkit's wxRemoveFile
// A file removed by the toolkit's own call.
#include <wx/filefn.h>

bool PlantedToolkitFile(const wxString& path) { return wxRemoveFile(path); }
