#include "base/strlist.h"

#include <cstdlib>
#include <new>
#include <utility>

Utf8StringList::~Utf8StringList() {
    Clear();
    std::free(items);
    items = nullptr;
    capacity = 0;
}

void Utf8StringList::Reserve(uint32_t n) {
    if (n <= capacity) return;
    uint64_t newCapacity = (static_cast<uint64_t>(n) + 255) & ~static_cast<uint64_t>(255);
    if (newCapacity > UINT32_MAX / sizeof(Utf8String)) throw std::bad_alloc();
    void* block = std::malloc(newCapacity * sizeof(Utf8String));
    if (!block) throw std::bad_alloc();
    Utf8String* newItems = static_cast<Utf8String*>(block);
    // Moving an element hands over its buffer; the texts themselves are not copied.
    for (uint32_t i = 0; i < count; ++i) {
        new (&newItems[i]) Utf8String(std::move(items[i]));
        items[i].~Utf8String();
    }
    std::free(items);
    items = newItems;
    capacity = static_cast<uint32_t>(newCapacity);
}

void Utf8StringList::AddEmpty() {
    if (count + 1 > capacity) Reserve(count + 1);
    new (&items[count]) Utf8String();
    ++count;
}

void Utf8StringList::Add(const char* text) {
    // The text may live in one of our own elements; growing moves elements without moving
    // their buffers, so the pointer stays valid.
    AddEmpty();
    items[count - 1] = text;
}

void Utf8StringList::AddAll(const Utf8StringList& other) {
    // Taken once, so that a list added to itself doubles instead of growing forever.
    uint32_t n = other.count;
    for (uint32_t i = 0; i < n; ++i) Add(other.items[i].c_str());
}

void Utf8StringList::RemoveAt(uint32_t index) {
    if (index >= count) return;
    items[index].~Utf8String();
    for (uint32_t i = index; i + 1 < count; ++i) {
        new (&items[i]) Utf8String(std::move(items[i + 1]));
        items[i + 1].~Utf8String();
    }
    --count;
}

void Utf8StringList::Clear() {
    while (count != 0) {
        --count;
        items[count].~Utf8String();
    }
}

void Utf8StringList::PrependToAll(const char* prefix) {
    // Copied first: the prefix may be the text of one of the elements about to be replaced.
    const Utf8String copy(prefix);
    uint32_t n = count;
    for (uint32_t i = 0; i < n; ++i) items[i] = copy.c_str() + items[i];
}

void Utf8StringList::AppendToAll() {
    for (uint32_t i = 0; i < count; ++i) items[i] += '\\';
}
