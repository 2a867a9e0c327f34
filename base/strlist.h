// Growable, owning array of Utf8String values.
#pragma once

#include <cstdint>

#include "base/utf8string.h"

class Utf8StringList {
public:
    Utf8StringList() = default;
    ~Utf8StringList();
    Utf8StringList(const Utf8StringList&) = delete;
    Utf8StringList& operator=(const Utf8StringList&) = delete;

    void AddEmpty();
    void Add(const char* text);
    void AddAll(const Utf8StringList& other);
    void RemoveAt(uint32_t index);
    void Clear();
    void Reserve(uint32_t n);
    void PrependToAll(const char* prefix);
    void AppendToAll();

    // Read directly by users to walk the list by index.
    Utf8String* items = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
};
