// Expect: calls the toolkit's wxSetWorkingDirectory
// The current folder changed by the toolkit.
#include <wx/filefn.h>

bool PlantedToolkitSetFolder() { return wxSetWorkingDirectory("/"); }
