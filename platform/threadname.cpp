/*
 * Names the calling thread through pthread_setname_np, cutting a name longer than 15 bytes back to
 * the start of a UTF-8 character; a null name becomes an empty one.
 */
#include "platform/threadname.h"

#include <pthread.h>

#include <string>

namespace winhost {

bool SetCurrentThreadName(const char* name) {
    std::string text = name ? name : "";
    if (text.size() > 15) {
        size_t cut = 15;
        // Never end inside a UTF-8 sequence.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text.resize(cut);
    }
    return pthread_setname_np(pthread_self(), text.c_str()) == 0;
}

}  // namespace winhost
