// Strict UTF-8 decoding and UTF-16 code units, shared by the translation lookup and the
// build-time table builder (tools/mklangtable), which runs before anything else is built and so
// uses only the standard library.
#pragma once

#include <cstddef>
#include <string>

// Decodes `n` bytes strictly: no overlong forms, no surrogates, nothing above U+10FFFF, no
// truncated sequence. Appends the code points to *out when one is given; false at the first
// malformed sequence (*out then holds what came before it).
inline bool DecodeUtf8Strict(const char* s, size_t n, std::u32string* out) {
    size_t i = 0;
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        size_t extra;
        if (c < 0x80) {
            cp = c;
            extra = 0;
        } else if (c >= 0xC2 && c <= 0xDF) {
            cp = c & 0x1F;
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            cp = c & 0x0F;
            extra = 2;
        } else if (c >= 0xF0 && c <= 0xF4) {
            cp = c & 0x07;
            extra = 3;
        } else {
            return false;
        }
        if (n - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000)) return false;  // overlong
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
        if (out) out->push_back(cp);
        i += extra + 1;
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
