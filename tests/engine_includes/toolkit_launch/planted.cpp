// Expect: uses the toolkit's window library: wxLaunchDefaultApplication\(
// A document opened by the toolkit.
#include <wx/utils.h>

bool PlantedToolkitLaunch() { return wxLaunchDefaultApplication("/tmp/x.txt"); }
