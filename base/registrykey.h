// The base library's minimal read-only access to the registry: open a key named by a text path
// such as 'HKLM\SYSTEM\CurrentControlSet\Enum', read a text value, list the sub-keys, close.
// Paths and results are UTF-8 texts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/utf8string.h"
#include "platform/regkey.h"

// The root names a path may begin with, in the order they are searched. Only these are known:
// "HKU" and "HKCC", for example, are not.
struct RegistryRootName {
    const char* name;
    RegKey::StdKey root;
};
extern const RegistryRootName kRegistryRootNames[10];

// Splits the root name off a path: the first component (up to the first "\" or "/") compared in
// upper case with the table. On success sets the root and the position in `path` where the rest
// begins. A path naming only a root, or an unknown root, fails.
bool ParseRegistryRoot(const char* path, RegKey::StdKey* root, uint32_t* restPos);

class RegistryKey {
public:
    // Takes over an open key (or null, for a key that is not open).
    explicit RegistryKey(RegKey* key);

    // Opens a key for reading in the program's default registry view; null on any failure.
    static RegistryKey* Open(const char* path);

    // The text of a value (null or empty name: the unnamed value), read whatever its type, up to
    // its first NUL. The default (null counts as empty) when the key is not open, the value is
    // missing or larger than 4,194,302 bytes.
    Utf8String QueryString(const char* valueName, const char* defaultText);

    // The number of sub-keys, -1 when the key is not open or can't be read.
    int32_t GetSubKeyCount();

    // The name of the sub-key at an index (in the registry's order); "" past the last one.
    Utf8String GetSubKeyName(uint32_t index);

    // Closes the key and deletes the object.
    void Close();

    bool IsOpen() const { return handle != nullptr; }

    RegKey* handle;

private:
    ~RegistryKey();
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
};

// Small helpers of this unit over the C runtime's heap and memory routines.
void* MemAlloc(size_t size);
// A null block is ignored.
void MemFree(void* block);
void* MemCopy(void* dest, const void* src, size_t count);
// The ranges may overlap.
void* MemMove(void* dest, const void* src, size_t count);
// Whether the two ranges of `count` bytes hold the same bytes (two empty ranges do).
bool MemEqual(const void* a, const void* b, size_t count);
void ClearQword(uint64_t* value);
// Equality ignoring the case of ASCII letters, as Utf8String::EqualsNoCase (null counts as empty).
bool TextEqualsNoCase(const char* a, const char* b);
