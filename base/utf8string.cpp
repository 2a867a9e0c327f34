/*
 * Implements a heap-backed, NUL-terminated UTF-8 string whose block grows in 256-byte steps, at
 * least doubling once allocated, together with free helpers for comparing, decoding and
 * converting. Assignment, appending and slicing go through Reserve, which carries the current text
 * into each new block. Searching, slicing and case folding work on bytes and fold ASCII only, so
 * multi-byte sequences pass through untouched. Conversion to UTF-16 decodes with DecodeUtf8Char
 * and encodes with PutUtf16, first measuring and then filling a WideBuffer; FromWide goes the
 * other way through AppendCodePoint.
 */
#include "base/utf8string.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Only ASCII letters are folded; bytes of 0x80 and above fail both tests, so the case-insensitive
// helpers never alter a multi-byte sequence.
char FoldLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c; }
char FoldUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c; }

// Null and "" count as the same empty text in the comparisons below.
bool IsEmptyText(const char* text) { return !text || !*text; }

// Copies exactly length bytes, so the source need not be terminated there; Reserve(length) leaves
// room for the added NUL.
Utf8String FromBytes(const char* bytes, uint32_t length) {
    Utf8String s;
    s.Reserve(length);
    if (length) std::memcpy(s.data, bytes, length);
    s.data[length] = 0;
    return s;
}

// Smallest value each sequence length may carry; anything below is an overlong form.
const uint32_t kMinForLength[7] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};

const char kTrimSet[] = " \t";

bool IsHighSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Writes the UTF-16 units of one decoded value; returns how many (1 or 2). `out` may be null.
uint32_t PutUtf16(int32_t value, char16_t* out) {
    // Negative values (decoding errors) and values past 0x10FFFF each become a single '?'.
    if (value < 0 || value > 0x10FFFF) {
        if (out) out[0] = u'?';
        return 1;
    }
    // Example: 0x1F600 gives v = 0xF600, so the pair is 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200
    // = 0xDE00.
    if (value > 0xFFFF) {
        uint32_t v = static_cast<uint32_t>(value) - 0x10000;
        if (out) {
            out[0] = static_cast<char16_t>(0xD800 + (v >> 10));
            out[1] = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
        }
        return 2;
    }
    if (out) out[0] = static_cast<char16_t>(value);
    return 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Free helpers

uint32_t StrLenSafe(const char* text) {
    return text ? static_cast<uint32_t>(std::strlen(text)) : 0;
}

int CompareUtf8(const char* a, const char* b) {
    if (IsEmptyText(a)) return IsEmptyText(b) ? 0 : -1;
    if (IsEmptyText(b)) return 1;
    // Bytes compare as signed char, so bytes 0x80 and above, which make up every multi-byte UTF-8
    // sequence, sort before ASCII.
    const signed char* pa = reinterpret_cast<const signed char*>(a);
    const signed char* pb = reinterpret_cast<const signed char*>(b);
    while (*pa && *pa == *pb) {
        ++pa;
        ++pb;
    }
    // Reached at the first differing byte or at the shared terminator; a text that ends first
    // compares its 0 with the other's byte, so it sorts before an ASCII byte but after a byte of
    // 0x80 or above.
    if (*pa == *pb) return 0;
    return *pa > *pb ? 1 : -1;
}

// Compares exactly n bytes without stopping at a NUL, so both sides must hold n readable bytes;
// each caller in this file checks the lengths first.
bool EqualN(const char* a, const char* b, uint32_t n, int caseSensitive) {
    for (uint32_t i = 0; i < n; ++i) {
        char ca = a[i];
        char cb = b[i];
        if (!caseSensitive) {
            ca = FoldLower(ca);
            cb = FoldLower(cb);
        }
        if (ca != cb) return false;
    }
    return true;
}

// Decodes one sequence and moves *cursor past it. It returns 0 at the terminator, with the cursor
// moved past that too, -1 for a malformed sequence, and otherwise the value.
int32_t DecodeUtf8Char(const char** cursor) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*cursor);
    unsigned char c = *p++;
    *cursor = reinterpret_cast<const char*>(p);
    if (c < 0x80) return c;
    int n = 0;
    while (n < 8 && (c & (0x80 >> n))) ++n;
    // The count of leading 1 bits is the sequence length, so 0xC3 gives n = 2. A single leading
    // bit marks a stray continuation byte, and seven or eight (0xFE, 0xFF) are no length.
    if (n == 1 || n > 6) return -1;
    // The lead byte keeps its low 7 - n bits: 0xC3 keeps 0x03, and a following 0xA9 makes (0x03 <<
    // 6) | 0x29 = 0xE9.
    uint32_t value = c & ((1u << (7 - n)) - 1);
    for (int i = 1; i < n; ++i) {
        unsigned char b = *p;
        // A byte that does not continue the sequence (the NUL included) is left for the next
        // call: a damaged sequence must not swallow the character after it.
        if ((b & 0xC0) != 0x80) {
            *cursor = reinterpret_cast<const char*>(p);
            return -1;
        }
        ++p;
        value = (value << 6) | (b & 0x3F);
    }
    *cursor = reinterpret_cast<const char*>(p);
    // Overlong forms are rejected: they would let 0xC0 0x80 end a text or smuggle a separator.
    if (value < kMinForLength[n]) return -1;
    // Six bytes carry at most 31 bits, so the value always fits int32_t. Surrogate-range values
    // are returned as they are, which lets FromWide's unpaired halves decode back.
    return static_cast<int32_t>(value);
}

uint32_t CountUtf8CodePoints(const char* text) {
    if (!text) return 0;
    // A malformed sequence returns -1, not 0, so it counts as one code point; only the terminator
    // ends the count.
    uint32_t count = 0;
    while (DecodeUtf8Char(&text) != 0) ++count;
    return count;
}

// With out null it only measures, returning the units needed including the terminator ("é" gives
// 2); with out it writes those units and the terminator.
uint32_t Utf8ToUtf16(const char* text, char16_t* out) {
    uint32_t units = 0;
    if (text) {
        for (;;) {
            int32_t v = DecodeUtf8Char(&text);
            if (v == 0) break;
            units += PutUtf16(v, out ? out + units : nullptr);
        }
    }
    if (out) out[units] = 0;
    return units + 1;
}

// ---------------------------------------------------------------------------------------------
// WideBuffer

WideBuffer::WideBuffer(uint32_t units) : text(new char16_t[units ? units : 1]()) {}

// A measuring pass sizes the array and a second pass fills it; both decode the same text, so the
// counts match.
WideBuffer::WideBuffer(const Utf8String& s) {
    uint32_t units = Utf8ToUtf16(s.c_str(), nullptr);
    text = new char16_t[units];
    Utf8ToUtf16(s.c_str(), text);
}

WideBuffer::WideBuffer(WideBuffer&& other) noexcept : text(other.text) { other.text = nullptr; }

WideBuffer& WideBuffer::operator=(WideBuffer&& other) noexcept {
    // Swapping hands this object's old array to other, whose destructor frees it.
    std::swap(text, other.text);
    return *this;
}

WideBuffer::~WideBuffer() {
    delete[] text;
    text = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Utf8String: storage

Utf8String::Utf8String() { Reserve(0); }

// Assignment allocates through Reserve; a null text gives an empty string.
Utf8String::Utf8String(const char* text) { *this = text; }

// Only the text is copied, not the capacity: the copy gets the smallest 256-byte multiple above
// its length.
Utf8String::Utf8String(const Utf8String& other) { *this = other.c_str(); }

// The source is left without a block, which Release and Length treat as empty.
Utf8String::Utf8String(Utf8String&& other) noexcept : data(other.data), capacity(other.capacity) {
    other.data = nullptr;
    other.capacity = 0;
}

Utf8String::Utf8String(const char16_t* wide) { *this = FromWide(wide); }

Utf8String::~Utf8String() { Release(); }

void Utf8String::Release() {
    std::free(data);
    data = nullptr;
    capacity = 0;
}

// Ensures room for n bytes plus the terminator. Example: n = 255 gives (255 + 256) & ~255 = 256,
// and n = 256 gives 512.
void Utf8String::Reserve(uint32_t n) {
    if (data && static_cast<uint64_t>(n) + 1 <= capacity) return;
    uint64_t newCapacity = (static_cast<uint64_t>(n) + 256) & ~static_cast<uint64_t>(255);
    if (newCapacity > UINT32_MAX) throw std::bad_alloc();
    // A buffer that grows at least doubles (within the 32-bit range): a text assembled piece by
    // piece (a line of megabytes read in chunks) is then copied a few times in all, instead of
    // once for every 256 bytes it grows by.
    const uint64_t doubled = (static_cast<uint64_t>(capacity) * 2) & ~static_cast<uint64_t>(255);
    // Example: a 512-byte block needed for n = 600 computes 768, but doubling gives 1024, which
    // wins.
    if (data && doubled > newCapacity)
        newCapacity = std::min<uint64_t>(doubled, UINT32_MAX & ~255u);
    char* block = static_cast<char*>(std::malloc(newCapacity));
    if (!block) throw std::bad_alloc();
    if (data) {
        // Only the text up to its NUL is carried over, not the whole old block.
        std::memcpy(block, data, std::strlen(data) + 1);
        std::free(data);
    } else {
        // A fresh block starts as the empty text, so Length and appends can read it.
        block[0] = 0;
    }
    data = block;
    capacity = static_cast<uint32_t>(newCapacity);
}

uint32_t Utf8String::Length() const { return StrLenSafe(data); }

Utf8String& Utf8String::operator=(const char* text) {
    uint32_t n = StrLenSafe(text);
    // A text taken from this very buffer is never longer than it, so Reserve keeps the block.
    Reserve(n);
    if (n) std::memmove(data, text, n);
    data[n] = 0;
    return *this;
}

Utf8String& Utf8String::operator=(const Utf8String& other) {
    if (this != &other) *this = other.c_str();
    return *this;
}

Utf8String& Utf8String::operator=(Utf8String&& other) noexcept {
    // Swapping rather than freeing gives other this object's old block to release; a self-move
    // leaves the string as it was.
    std::swap(data, other.data);
    std::swap(capacity, other.capacity);
    return *this;
}

// ---------------------------------------------------------------------------------------------
// Appending

Utf8String& Utf8String::operator+=(const char* text) {
    uint32_t n = StrLenSafe(text);
    if (!n) return *this;
    if (data && text >= data && text < data + capacity) {
        // Appending part of itself: growing would free the bytes being appended.
        Utf8String copy(text);
        return *this += copy.c_str();
    }
    uint32_t length = Length();
    Reserve(length + n);
    // n + 1 bytes are copied so the appended text's own terminator ends the result.
    std::memcpy(data + length, text, n + 1);
    return *this;
}

Utf8String& Utf8String::operator+=(char c) {
    // A NUL is ignored, since writing it would end the text before the appended character.
    if (!c) return *this;
    uint32_t length = Length();
    Reserve(length + 1);
    data[length] = c;
    data[length + 1] = 0;
    return *this;
}

Utf8String Utf8String::operator+(const char* text) const {
    Utf8String result(*this);
    result += text;
    return result;
}

Utf8String Utf8String::operator+(const Utf8String& text) const { return *this + text.c_str(); }

Utf8String operator+(const char* left, const Utf8String& right) {
    Utf8String result(left);
    result += right.c_str();
    return result;
}

// Encodes v as UTF-8 in up to six bytes and returns how many were written; it returns 0 for v = 0,
// where nothing is appended, and for values of 0x80000000 and above.
uint32_t Utf8String::AppendCodePoint(uint32_t v) {
    if (v < 0x80) {
        *this += static_cast<char>(v);
        return v ? 1 : 0;
    }
    if (v >= 0x80000000u) return 0;
    int b = 31;
    while (!(v & (1u << b))) --b;
    // b is the highest set bit, and each extra byte adds 5 payload bits, so k = (b + 4) / 5. For
    // 0xE9, b = 7 and k = 2, giving 0xC3 0xA9; for 0x800, b = 11 and k = 3.
    int k = (b + 4) / 5;
    static const unsigned char kLead[7] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
    char bytes[7];
    bytes[0] = static_cast<char>(kLead[k] | (v >> (6 * (k - 1))));
    for (int i = 1; i < k; ++i) {
        bytes[i] = static_cast<char>(0x80 | ((v >> (6 * (k - 1 - i))) & 0x3F));
    }
    bytes[k] = 0;
    *this += bytes;
    return static_cast<uint32_t>(k);
}

// ---------------------------------------------------------------------------------------------
// Comparison

bool Utf8String::operator==(const char* text) const { return CompareUtf8(c_str(), text) == 0; }

bool Utf8String::operator==(const Utf8String& text) const {
    return CompareUtf8(c_str(), text.c_str()) == 0;
}

bool Utf8String::operator!=(const char* text) const { return CompareUtf8(c_str(), text) != 0; }

// Folds ASCII letters only and compares the bytes as signed values; a null or "" text sorts before
// any non-empty one.
int Utf8String::CompareNoCase(const char* text) const {
    const char* self = c_str();
    if (IsEmptyText(text)) return *self ? 1 : 0;
    if (!*self) return -1;
    for (;;) {
        signed char a = static_cast<signed char>(FoldLower(*self));
        signed char b = static_cast<signed char>(FoldLower(*text));
        // text has ended: the result is equal if self ended too, otherwise self is greater.
        if (!b) return a ? 1 : 0;
        if (a != b) return a > b ? 1 : -1;
        ++self;
        ++text;
    }
}

// ---------------------------------------------------------------------------------------------
// Extracting

Utf8String Utf8String::Left(int32_t n) const {
    // Lengths are held as int64_t, so comparing them with the signed count never goes through an
    // unsigned conversion.
    int64_t length = Length();
    if (n <= 0) return Utf8String();
    if (n >= length) return *this;
    return FromBytes(c_str(), static_cast<uint32_t>(n));
}

Utf8String Utf8String::Right(int32_t n) const {
    int64_t length = Length();
    if (n <= 0) return Utf8String();
    if (n >= length) return *this;
    return FromBytes(c_str() + (length - n), static_cast<uint32_t>(n));
}

// Drops the first n bytes: "abcdef".Mid(2) is Right(4), which is "cdef".
Utf8String Utf8String::Mid(int32_t n) const {
    int64_t length = Length();
    if (n >= length) return Utf8String();
    if (n <= 0) return *this;
    return Right(static_cast<int32_t>(length - n));
}

// Drops the last n bytes: "abcdef".LeftExcept(2) is Left(4), which is "abcd".
Utf8String Utf8String::LeftExcept(int32_t n) const {
    int64_t length = Length();
    if (n >= length) return Utf8String();
    if (n <= 0) return *this;
    return Left(static_cast<int32_t>(length - n));
}

Utf8String Utf8String::Reverse() const {
    Utf8String result(*this);
    uint32_t length = result.Length();
    for (uint32_t i = 0; i < length / 2; ++i)
        std::swap(result.data[i], result.data[length - 1 - i]);
    return result;
}

Utf8String Utf8String::Upper() const {
    Utf8String result(*this);
    for (char* p = result.data; *p; ++p) *p = FoldUpper(*p);
    return result;
}

Utf8String Utf8String::Lower() const {
    Utf8String result(*this);
    for (char* p = result.data; *p; ++p) *p = FoldLower(*p);
    return result;
}

Utf8String Utf8String::TrimLeft() const {
    return Mid(static_cast<int32_t>(SpanOf(Utf8String(kTrimSet))));
}

Utf8String Utf8String::TrimRight() const {
    return LeftExcept(static_cast<int32_t>(SpanOfFromEnd(Utf8String(kTrimSet))));
}

Utf8String Utf8String::Trim() const { return TrimLeft().TrimRight(); }

// Replaces each "service pack", in any ASCII case, with "SP", so "Windows Service Pack 3" becomes
// "Windows SP 3". The result is never longer than the source, so writing straight into a block
// reserved for length bytes stays in range.
Utf8String Utf8String::Replace() const {
    static const char kFrom[] = "service pack";
    const uint32_t fromLength = sizeof(kFrom) - 1;
    const char* text = c_str();
    uint32_t length = Length();
    Utf8String result;
    result.Reserve(length);
    uint32_t out = 0;
    for (uint32_t i = 0; i < length;) {
        if (length - i >= fromLength && EqualN(text + i, kFrom, fromLength, 0)) {
            result.data[out++] = 'S';
            result.data[out++] = 'P';
            i += fromLength;
        } else {
            result.data[out++] = text[i++];
        }
    }
    result.data[out] = 0;
    return result;
}

// Takes everything up to and including the last backslash, so C:\dir\f.txt gives C:\dir\; a '/'
// does not count, and a text without a backslash gives "".
Utf8String Utf8String::GetFolderPart() const {
    const char* text = c_str();
    const char* last = std::strrchr(text, '\\');
    if (!last) return Utf8String();
    return FromBytes(text, static_cast<uint32_t>(last - text + 1));
}

// The bytes after the folder part: f.txt in the example above, or the whole text when it has no
// backslash.
Utf8String Utf8String::GetFileNamePart() const {
    return Mid(static_cast<int32_t>(GetFolderPart().Length()));
}

Utf8String Utf8String::WithTrailingBackslash() const {
    Utf8String result(*this);
    uint32_t length = result.Length();
    if (length && result.data[length - 1] == '/') result.data[--length] = 0;
    if (length && result.data[length - 1] == '\\') return result;
    result += '\\';
    return result;
}

// ---------------------------------------------------------------------------------------------
// Searching

int32_t Utf8String::Find(const char* text, int caseSensitive) const {
    // Tries every start position in turn. An empty needle or an empty string gives -1 rather than
    // 0.
    uint32_t n = StrLenSafe(text);
    uint32_t length = Length();
    if (!n || !length || n > length) return -1;
    for (uint32_t p = 0; p + n <= length; ++p) {
        if (EqualN(data + p, text, n, caseSensitive)) return static_cast<int32_t>(p);
    }
    return -1;
}

bool Utf8String::Contains(const char* text, int caseSensitive) const {
    return Find(text, caseSensitive) >= 0;
}

bool Utf8String::ContainsChar(char c) const {
    if (!c) return false;
    const char text[2] = {c, 0};
    return Find(text, 1) >= 0;
}

int32_t Utf8String::FindChar(char c, int32_t start) const {
    int64_t length = Length();
    // A search for NUL finds the terminator: it returns the length when start lies within 0 to
    // length, and otherwise -1. For other bytes a negative start searches from 0.
    if (!c) return (start >= 0 && start <= length) ? static_cast<int32_t>(length) : -1;
    for (int64_t i = start > 0 ? start : 0; i < length; ++i) {
        if (data[i] == c) return static_cast<int32_t>(i);
    }
    return -1;
}

bool Utf8String::EqualsAtNoCase(const char* text, int32_t pos) const {
    uint32_t n = StrLenSafe(text);
    if (!n || pos < 0) return false;
    // The sum is taken in 64 bits, so a position near INT32_MAX cannot wrap around and pass the
    // length check.
    if (static_cast<int64_t>(pos) + n > Length()) return false;
    return EqualN(data + pos, text, n, 0);
}

bool Utf8String::EndsWithNoCase(const char* text) const {
    uint32_t n = StrLenSafe(text);
    uint32_t length = Length();
    if (!n || n > length) return false;
    return EqualN(data + (length - n), text, n, 0);
}

uint32_t Utf8String::SpanOf(const Utf8String& set) const {
    const char* text = c_str();
    const char* bytes = set.c_str();
    // text[n] is tested first because strchr matches a NUL against the set's own terminator, which
    // would run the span past the end.
    uint32_t n = 0;
    while (text[n] && std::strchr(bytes, text[n])) ++n;
    return n;
}

uint32_t Utf8String::SpanOfFromEnd(const Utf8String& set) const {
    const char* text = c_str();
    const char* bytes = set.c_str();
    uint32_t length = Length();
    // The bound on n keeps text[length - 1 - n] inside the text, where no byte is NUL.
    uint32_t n = 0;
    while (n < length && std::strchr(bytes, text[length - 1 - n])) ++n;
    return n;
}

// ---------------------------------------------------------------------------------------------
// Splitting

Utf8String Utf8String::SplitOffFirst() {
    // Cuts this string at its first single '\' or '/' and returns what follows it; this string
    // keeps what came before. Two equal separators in a row are collapsed to one kept byte and
    // scanning goes on, so a//b/c returns c and leaves a/b. Without a separator the result is ""
    // and this string keeps everything.
    if (!data) return Utf8String();
    for (uint32_t i = 0; data[i]; ++i) {
        char c = data[i];
        if (c != '\\' && c != '/') continue;
        // Only the same separator twice counts as a literal: in \/ the split happens at the
        // backslash.
        if (data[i + 1] == c) {
            // A doubled separator stands for one literal separator.
            std::memmove(data + i + 1, data + i + 2, std::strlen(data + i + 2) + 1);
            continue;
        }
        // The rest is copied before the terminator is written, since it is read from this buffer.
        Utf8String rest(data + i + 1);
        data[i] = 0;
        return rest;
    }
    return Utf8String();
}

// ---------------------------------------------------------------------------------------------
// Conversion

WideBuffer Utf8String::ToWide() const { return WideBuffer(*this); }

Utf8String Utf8String::FromWide(const char16_t* wide) {
    Utf8String result;
    if (!wide) return result;
    // Reading p[1] stays in range: *p is not the terminator, so at worst p[1] is, and 0 is not a
    // low surrogate.
    for (const char16_t* p = wide; *p; ++p) {
        uint32_t unit = *p;
        if (IsHighSurrogate(unit) && IsLowSurrogate(p[1])) {
            uint32_t low = *++p;
            // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, appended as four
            // bytes.
            result.AppendCodePoint(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        } else {
            // An unpaired half keeps its own 3-byte form, so the text survives a round trip.
            result.AppendCodePoint(unit);
        }
    }
    return result;
}
