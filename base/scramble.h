// A keyless scrambling of bytes into text that can travel inside a web address: a 6-bit encoding
// whose characters are shifted by a running offset that starts from the clock, so the same bytes
// look different each time. The reader of the text needs the alphabet, the start mask and the
// step below.
#pragma once

#include <cstdint>

#include "base/utf8string.h"

// 64 distinct characters, all unreserved in web addresses (letters, digits, "-" and "_"), so the
// text needs no escaping wherever it is put.
extern const char kScrambleAlphabet[65];
constexpr uint32_t kScrambleStartMask = 0x2B;
constexpr uint32_t kScrambleStep = 0x17;

// Header of three characters (start offset, count low 6 bits, count next 6 bits, each shifted by
// the offset), then four characters per group of three bytes. Length: 3 + 4 * ceil(n / 3).
Utf8String ScrambleText(const void* bytes, uint32_t n);
// The same with the millisecond clock given, for callers that need a reproducible text.
Utf8String ScrambleTextAt(const void* bytes, uint32_t n, uint32_t milliseconds);
