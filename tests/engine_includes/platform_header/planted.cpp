// Expect: includes platform/regkey\.h
// A header of the host layer named by an engine file.
#include "platform/regkey.h"

bool PlantedPlatformHeader(const RegKey& key) { return key.Exists(); }
