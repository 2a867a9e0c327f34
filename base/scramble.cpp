/*
 * Slices each group of up to three bytes, read little-endian, into four 6-bit alphabet indices,
 * adding a running offset that starts from the clock and grows by a fixed step per group.
 */
#include "base/scramble.h"

#include <wx/time.h>

const char kScrambleAlphabet[65] =
    "Kq7mZ-x2FbRt9LwE_hN4cVjP0sYg3UdAo8XkMe1TiB5uHyGz6QnWfJOlCrSvDpIa";

namespace {
char At(uint32_t v) { return kScrambleAlphabet[v & 63]; }
}  // namespace

Utf8String ScrambleTextAt(const void* bytes, uint32_t n, uint32_t milliseconds) {
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    uint32_t s = (milliseconds & 63) ^ kScrambleStartMask;
    Utf8String out;
    // For 5 bytes: 3 + 4 * 2 + 1 = 12, room for the 11 characters.
    out.Reserve(3 + 4 * ((n + 2) / 3) + 1);
    out += At(s);
    out += At(n + s);
    out += At((n >> 6) + s);
    uint32_t o = s;
    for (uint32_t i = 0; i < n; i += 3) {
        uint32_t v = in[i];
        if (i + 1 < n) v += 256u * in[i + 1];
        // Bytes missing from the last group count as zero, yet all four characters are still
        // written.
        if (i + 2 < n) v += 65536u * in[i + 2];
        out += At(v + o);
        out += At((v >> 6) + o);
        out += At((v >> 12) + o);
        out += At((v >> 18) + o);
        o += kScrambleStep;
    }
    return out;
}

Utf8String ScrambleText(const void* bytes, uint32_t n) {
    return ScrambleTextAt(bytes, n, static_cast<uint32_t>(wxGetUTCTimeMillis().GetLo()));
}
