// Expect: calls the system's getenv itself
// The environment read by the system's own call.
#include <stdlib.h>

const char* PlantedSystemCall() { return getenv("HOME"); }
