// Gives the calling thread a name that debuggers and system tools show: the host's counterpart of
// the naming convention that Windows debuggers read.
#pragma once

namespace winhost {

// Longer names are cut to what the system keeps (15 bytes on Linux), at a character boundary.
// False when the system refused the name.
bool SetCurrentThreadName(const char* name);

}  // namespace winhost
