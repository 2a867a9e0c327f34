// Expect: compiles RegKey::GetLastError\(\) const of RegKey itself
// An inline member of the host's class, reached through a header of base/ and kept whole (its
// address taken).
#include "base/registrykey.h"

using LastError = long (RegKey::*)() const;
LastError PlantedInlineAddress() { return &RegKey::GetLastError; }
