// Expect: calls the toolkit's wxFindFirstFile
// A folder listed by the toolkit.
#include <wx/filefn.h>

wxString PlantedToolkitFindFile() { return wxFindFirstFile("/tmp/*"); }
