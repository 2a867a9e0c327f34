#include "platform/hostenv.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/utf8decode.h"

namespace winhost {

wxString EnvText(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return wxString();
    return FromFs(value);
}

namespace {

// Bytes that are no UTF-8 stand for themselves as the code points U+100080 to U+1000FF (the range
// wxWidgets' own mapping uses, so that names recorded before read back the same). Only those: a
// text that holds U+100000 to U+10007F holds them as characters, never as ASCII bytes, so no
// typed or recorded name turns into "/" or "." on the disk.
constexpr char32_t kByteMapStart = 0x100000;

std::wstring DecodeName(const char* bytes, size_t n) {
    std::wstring text;
    text.reserve(n);
    for (size_t i = 0; i < n;) {
        char32_t cp = 0;
        size_t length = DecodeUtf8Sequence(bytes + i, n - i, &cp);
        // The UTF-8 form of a code point that stands for a byte is taken as bytes, each standing
        // for itself: so every name, whatever its bytes, comes back as the same bytes.
        if (cp >= kByteMapStart + 0x80 && cp <= kByteMapStart + 0xFF) length = 0;
        if (length == 0) {
            text += static_cast<wchar_t>(kByteMapStart + static_cast<unsigned char>(bytes[i]));
            ++i;
        } else {
            text += static_cast<wchar_t>(cp);
            i += length;
        }
    }
    return text;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string EncodeName(const wchar_t* text, size_t n) {
    std::string bytes;
    bytes.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const char32_t cp = static_cast<char32_t>(text[i]);
        if (cp >= kByteMapStart + 0x80 && cp <= kByteMapStart + 0xFF)
            bytes += static_cast<char>(cp - kByteMapStart);
        else
            AppendUtf8(bytes, cp > 0x10FFFF ? 0xFFFD : cp);
    }
    return bytes;
}

// The same mapping for wxWidgets' own file functions (wxConvFileName).
class NativeNameConverter : public wxMBConv {
public:
    size_t ToWChar(wchar_t* dst, size_t dstLen, const char* src,
                   size_t srcLen = wxNO_LEN) const override {
        if (srcLen == wxNO_LEN) srcLen = std::strlen(src) + 1;
        const std::wstring text = DecodeName(src, srcLen);
        if (dst) {
            if (text.size() > dstLen) return wxCONV_FAILED;
            std::copy(text.begin(), text.end(), dst);
        }
        return text.size();
    }
    size_t FromWChar(char* dst, size_t dstLen, const wchar_t* src,
                     size_t srcLen = wxNO_LEN) const override {
        if (srcLen == wxNO_LEN) srcLen = std::wcslen(src) + 1;
        const std::string bytes = EncodeName(src, srcLen);
        if (dst) {
            if (bytes.size() > dstLen) return wxCONV_FAILED;
            std::copy(bytes.begin(), bytes.end(), dst);
        }
        return bytes.size();
    }
    size_t GetMBNulLen() const override { return 1; }
    wxMBConv* Clone() const override { return new NativeNameConverter; }
};

}  // namespace

wxString FromFs(const char* bytes) {
    if (!bytes || !*bytes) return wxString();
    return wxString(DecodeName(bytes, std::strlen(bytes)));
}

std::string ToFs(const wxString& text) {
    const std::wstring& wide = text.ToStdWstring();
    return EncodeName(wide.data(), wide.size());
}

bool IsUtf8Name(const char* bytes) {
    return !bytes || DecodeUtf8Strict(bytes, std::strlen(bytes), nullptr);
}

void UseNativeNamesForFiles() {
    static NativeNameConverter converter;
    wxConvFileName = &converter;
}

void WarnBadEnv(const char* name, const wxString& value, const char* expected) {
    static std::mutex lock;
    static std::set<std::string> warned;
    std::lock_guard<std::mutex> guard(lock);
    if (!warned.insert(name).second) return;
    std::fprintf(stderr, "warning: ignoring %s=\"%s\": expected %s\n", name,
                 static_cast<const char*>(value.utf8_str()), expected);
}

void DropLanguageVariablesNotUtf8() {
    // Names first: unsetting changes the environment being walked.
    std::vector<std::string> names;
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (!equals) continue;
        const std::string name(*entry, static_cast<size_t>(equals - *entry));
        if (name == "LANGUAGE" || name == "LANG" || name.compare(0, 3, "LC_") == 0)
            names.push_back(name);
    }
    for (const std::string& name : names) {
        const char* value = std::getenv(name.c_str());
        if (!value || IsUtf8Name(value)) continue;
        // The value's bytes as they are, those outside printable ASCII as "\xHH".
        std::string shown;
        for (const char* byte = value; *byte; ++byte) {
            const unsigned char code = static_cast<unsigned char>(*byte);
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", code);
            shown += code >= 0x20 && code < 0x7f ? std::string(1, *byte) : std::string(escaped);
        }
        WarnBadEnv(name.c_str(), wxString::FromUTF8(shown), "a language name in UTF-8");
        unsetenv(name.c_str());
    }
}

}  // namespace winhost
