/*
 * Ends the process immediately, after flushing the C streams.
 */
#include "platform/exitnow.h"

#include <unistd.h>

#include <cstdio>

namespace winhost {

void ExitProcessNow(int code) {
    // A null argument flushes every open output stream, since _exit will not.
    std::fflush(nullptr);
    _exit(code);
}

}  // namespace winhost
