// Strict UTF-8 decoding and UTF-16 code units, shared by the file names of the host layer, the
// translation lookup and the build-time table builder (tools/mklangtable), which runs before
// anything else is built and so uses only the standard library.
#pragma once

#include <cstddef>
#include <string>

// Decodes the one UTF-8 sequence at the start of `s` (`n` > 0 bytes) strictly: no overlong
// form, no surrogate, nothing above U+10FFFF, no truncated sequence. Returns its length in bytes
// with the code point in *cp, or 0 when the bytes there are no UTF-8.
inline size_t DecodeUtf8Sequence(const char* s, size_t n, char32_t* cp) {
    const unsigned char c = static_cast<unsigned char>(s[0]);
    size_t extra;
    char32_t value;
    if (c < 0x80) {
        *cp = c;
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        value = c & 0x1F;
        extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        value = c & 0x0F;
        extra = 2;
    } else if (c >= 0xF0 && c <= 0xF4) {
        value = c & 0x07;
        extra = 3;
    } else {
        return 0;
    }
    if (n <= extra) return 0;
    for (size_t k = 1; k <= extra; ++k) {
        const unsigned char cc = static_cast<unsigned char>(s[k]);
        if ((cc & 0xC0) != 0x80) return 0;
        value = (value << 6) | (cc & 0x3F);
    }
    if ((extra == 2 && value < 0x800) || (extra == 3 && value < 0x10000)) return 0;  // overlong
    if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return 0;
    *cp = value;
    return extra + 1;
}

// Decodes `n` bytes strictly (DecodeUtf8Sequence). Appends the code points to *out when one is
// given; false at the first malformed sequence (*out then holds what came before it).
inline bool DecodeUtf8Strict(const char* s, size_t n, std::u32string* out) {
    size_t i = 0;
    while (i < n) {
        char32_t cp;
        const size_t length = DecodeUtf8Sequence(s + i, n - i, &cp);
        if (length == 0) return false;
        if (out) out->push_back(cp);
        i += length;
    }
    return true;
}

// The UTF-16 code units of code points: the order in which the source texts are sorted.
inline std::u16string ToUtf16Units(const std::u32string& codePoints) {
    std::u16string units;
    units.reserve(codePoints.size());
    for (char32_t cp : codePoints) {
        if (cp >= 0x10000) {
            cp -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(cp));
        }
    }
    return units;
}
