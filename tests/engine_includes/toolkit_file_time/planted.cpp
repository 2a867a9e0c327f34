// Expect: calls the toolkit's wxFileModificationTime
// A file's time read by the toolkit.
#include <wx/filefn.h>

time_t PlantedToolkitFileTime(const wxString& path) { return wxFileModificationTime(path); }
