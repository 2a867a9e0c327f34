// Expect: compiles RegKey::IsOpened\(\) const of RegKey itself
// An inline member of the host's class, reached through a header of base/ and called plainly:
// an optimising build puts its body in place and leaves no name of it.
#include "base/registrykey.h"

bool PlantedInlineCall(const RegKey& key) { return key.IsOpened(); }
