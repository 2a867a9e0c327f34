#include "base/registrykey.h"

#include <wx/buffer.h>
#include <wx/log.h>
#include <wx/string.h>

#include <cstdlib>
#include <cstring>

namespace {

// The largest value (in bytes, with its NUL) that a query accepts.
const uint32_t kLargestValue = 0x3FFFFE;

// Sub-key names longer than this (in UTF-16 units) can't be read.
const size_t kNameBufferUnits = 1024;

Utf8String ToUtf8String(const wxString& text) {
    wxScopedCharBuffer bytes = text.utf8_str();
    return Utf8String(bytes.data() ? bytes.data() : "");
}

}  // namespace

const RegistryRootName kRegistryRootNames[10] = {
    {"HKCU", RegKey::HKCU},
    {"HKLM", RegKey::HKLM},
    {"HKCR", RegKey::HKCR},
    {"HKEY_CLASSES_ROOT", RegKey::HKCR},
    {"HKEY_CURRENT_USER", RegKey::HKCU},
    {"HKEY_LOCAL_MACHINE", RegKey::HKLM},
    {"HKEY_USERS", RegKey::HKUSR},
    {"HKEY_PERFORMANCE_DATA", RegKey::HKPD},
    {"HKEY_CURRENT_CONFIG", RegKey::HKCC},
    {"HKEY_DYN_DATA", RegKey::HKDD},
};

bool ParseRegistryRoot(const char* path, RegKey::StdKey* root, uint32_t* restPos) {
    Utf8String first(path);
    Utf8String rest = first.SplitOffFirst();
    if (rest.Length() == 0) return false;
    Utf8String upper = first.Upper();
    for (const auto& entry : kRegistryRootNames) {
        if (std::strcmp(upper.c_str(), entry.name) != 0) continue;
        if (root) *root = entry.root;
        // A known root name holds no separator, so it stands in the path as it stands here.
        if (restPos) *restPos = first.Length() + 1;
        return true;
    }
    return false;
}

RegistryKey::RegistryKey(RegKey* key) : handle(key) {}

RegistryKey::~RegistryKey() { delete handle; }

RegistryKey* RegistryKey::Open(const char* path) {
    RegKey::StdKey root;
    uint32_t restPos = 0;
    if (!path || !ParseRegistryRoot(path, &root, &restPos)) return nullptr;
    const char* rest = path + restPos;
    wxString subPath = wxString::FromUTF8(rest);
    if (subPath.empty() && *rest) return nullptr;  // not UTF-8: names no key
    RegKey* key = new RegKey(root, subPath);
    wxLogNull quiet;
    if (!key->Open(RegKey::Read)) {
        delete key;
        return nullptr;
    }
    return new RegistryKey(key);
}

Utf8String RegistryKey::QueryString(const char* valueName, const char* defaultText) {
    const char* fallback = defaultText ? defaultText : "";
    if (!handle) return Utf8String(fallback);
    wxString name = valueName ? wxString::FromUTF8(valueName) : wxString();
    if (valueName && *valueName && name.empty()) return Utf8String(fallback);
    wxMemoryBuffer data;
    {
        wxLogNull quiet;
        if (!handle->QueryData(name, nullptr, data)) return Utf8String(fallback);
    }
    // The stored bytes as the narrow query answers them: texts in the program's narrow code page
    // (UTF-8 on this host) with their NUL, other types as they are. There is no fixed buffer to
    // outgrow; only the size limit of the query stays.
    const size_t size = data.GetDataLen();
    if (size > kLargestValue) return Utf8String(fallback);
    const char* bytes = static_cast<const char*>(data.GetData());
    Utf8String result;
    size_t length = size ? strnlen(bytes, size) : 0;
    result.Reserve(static_cast<uint32_t>(length));
    MemCopy(result.data, bytes, length);
    result.data[length] = 0;
    return result;
}

int32_t RegistryKey::GetSubKeyCount() {
    if (!handle) return -1;
    size_t count = 0;
    wxLogNull quiet;
    if (!handle->GetKeyInfo(&count, nullptr, nullptr, nullptr)) return -1;
    return static_cast<int32_t>(count);
}

Utf8String RegistryKey::GetSubKeyName(uint32_t index) {
    if (!handle) return Utf8String();
    wxString name;
    long next = static_cast<long>(index);
    wxLogNull quiet;
    if (!handle->GetNextKey(name, next)) return Utf8String();
    size_t units = 0;
    for (wxUniChar c : name) units += c.GetValue() > 0xFFFF ? 2 : 1;
    if (units >= kNameBufferUnits) return Utf8String();
    return ToUtf8String(name);
}

void RegistryKey::Close() { delete this; }

void* MemAlloc(size_t size) { return std::malloc(size); }

void MemFree(void* block) {
    if (block) std::free(block);
}

void* MemCopy(void* dest, const void* src, size_t count) {
    return count ? std::memcpy(dest, src, count) : dest;
}

void* MemMove(void* dest, const void* src, size_t count) {
    return count ? std::memmove(dest, src, count) : dest;
}

bool MemEqual(const void* a, const void* b, size_t count) {
    return count == 0 || std::memcmp(a, b, count) == 0;
}

void ClearQword(uint64_t* value) { *value = 0; }

bool TextEqualsNoCase(const char* a, const char* b) {
    if (!a) a = "";
    if (!b) b = "";
    auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c; };
    for (; *a && *b; ++a, ++b) {
        if (fold(*a) != fold(*b)) return false;
    }
    return *a == *b;
}
