// The base library's own narrow text: a NUL-terminated UTF-8 byte buffer.
#pragma once

#include <cstddef>
#include <cstdint>

// Declared ahead so that WideBuffer's constructor can take a Utf8String before that class is
// defined.
class Utf8String;

// UTF-16 form of a text, owned; `text` is NUL-terminated.
class WideBuffer {
public:
    explicit WideBuffer(uint32_t units);
    explicit WideBuffer(const Utf8String& s);
    WideBuffer(WideBuffer&& other) noexcept;
    WideBuffer& operator=(WideBuffer&& other) noexcept;
    // Copying is deleted, so two buffers never hold the same owned text; the move operations hand
    // it over instead.
    WideBuffer(const WideBuffer&) = delete;
    WideBuffer& operator=(const WideBuffer&) = delete;
    ~WideBuffer();
    // Gives out the owned pointer without giving up ownership, so the result is valid only while
    // this buffer lives and is not moved from.
    char16_t* Get() const { return text; }

    char16_t* text = nullptr;
};

class Utf8String {
public:
    Utf8String();
    Utf8String(const char* text);  // NOLINT: implicit by design, like the byte texts it wraps
    Utf8String(const Utf8String& other);
    Utf8String(Utf8String&& other) noexcept;
    explicit Utf8String(const char16_t* wide);
    ~Utf8String();

    Utf8String& operator=(const char* text);
    Utf8String& operator=(const Utf8String& other);
    Utf8String& operator=(Utf8String&& other) noexcept;

    void Release();
    void Reserve(uint32_t n);
    uint32_t Length() const;
    // Never returns null: a string with no buffer yet, such as a default one whose data is null,
    // reads as an empty text.
    const char* c_str() const { return data ? data : ""; }
    // Adds the offset to data directly, so the caller must keep it inside the buffer and call this
    // only once data is allocated.
    char* PointerAt(uint32_t offset) const { return data + offset; }

    Utf8String& operator+=(const char* text);
    // Goes through c_str, so a right side with no buffer appends an empty text.
    Utf8String& operator+=(const Utf8String& text) { return *this += text.c_str(); }
    Utf8String& operator+=(char c);
    Utf8String operator+(const char* text) const;
    Utf8String operator+(const Utf8String& text) const;
    uint32_t AppendCodePoint(uint32_t v);

    bool operator==(const char* text) const;
    bool operator==(const Utf8String& text) const;
    bool operator!=(const char* text) const;
    // Defined as the negation of operator==, so the two can never disagree for a Utf8String
    // argument.
    bool operator!=(const Utf8String& text) const { return !(*this == text); }
    int CompareNoCase(const char* text) const;
    // True exactly when CompareNoCase returns 0.
    bool EqualsNoCase(const char* text) const { return CompareNoCase(text) == 0; }

    Utf8String Left(int32_t n) const;
    Utf8String Right(int32_t n) const;
    Utf8String Mid(int32_t n) const;
    Utf8String LeftExcept(int32_t n) const;
    Utf8String Reverse() const;
    Utf8String Upper() const;
    Utf8String Lower() const;
    Utf8String TrimLeft() const;
    Utf8String TrimRight() const;
    Utf8String Trim() const;
    Utf8String Replace() const;
    Utf8String GetFolderPart() const;
    Utf8String GetFileNamePart() const;
    Utf8String WithTrailingBackslash() const;

    int32_t Find(const char* text, int caseSensitive) const;
    bool Contains(const char* text, int caseSensitive) const;
    bool ContainsChar(char c) const;
    int32_t FindChar(char c, int32_t start) const;
    bool EqualsAtNoCase(const char* text, int32_t pos) const;
    bool EndsWithNoCase(const char* text) const;
    uint32_t SpanOf(const Utf8String& set) const;
    uint32_t SpanOfFromEnd(const Utf8String& set) const;

    Utf8String SplitOffFirst();

    // Returns a move-only WideBuffer, so the caller takes sole ownership of the UTF-16 copy.
    WideBuffer ToWide() const;
    static Utf8String FromWide(const char16_t* wide);

    // Stays null until something allocates it; readers that go through c_str still get a valid
    // empty text.
    char* data = nullptr;
    uint32_t capacity = 0;
};

Utf8String operator+(const char* left, const Utf8String& right);

uint32_t StrLenSafe(const char* text);
int CompareUtf8(const char* a, const char* b);
bool EqualN(const char* a, const char* b, uint32_t n, int caseSensitive);
// Decodes one code point and advances *cursor. 0 ends the text, -1 marks a bad sequence.
int32_t DecodeUtf8Char(const char** cursor);
uint32_t CountUtf8CodePoints(const char* text);
uint32_t Utf8ToUtf16(const char* text, char16_t* out);
