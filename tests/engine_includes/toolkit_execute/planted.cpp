// Expect: calls the toolkit's wxExecute
// A program started by the toolkit.
#include <wx/utils.h>

long PlantedToolkitExecute() { return wxExecute("true", wxEXEC_SYNC); }
