#include "base/ptrlist.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

PtrList::~PtrList() {
    std::free(block);
    block = nullptr;
    items = nullptr;
    capacity = 0;
    count = 0;
}

void PtrList::Reserve(uint32_t n) {
    if (capacity >= n) return;
    // Round up to the next multiple of 256; computed in 64 bits so a huge request cannot wrap.
    uint64_t newCapacity = (static_cast<uint64_t>(n) + 255) & ~static_cast<uint64_t>(255);
    if (newCapacity > UINT32_MAX) throw std::bad_alloc();
    void** newItems = static_cast<void**>(std::malloc(newCapacity * sizeof(void*)));
    if (!newItems) throw std::bad_alloc();
    if (count) std::memcpy(newItems, items, count * sizeof(void*));
    std::free(block);
    block = items = newItems;
    capacity = static_cast<uint32_t>(newCapacity);
    ++changes;
}

void* PtrList::Add(void* item) {
    if (count >= capacity) Reserve(count + 1);
    items[count++] = item;
    ++changes;
    return item;
}

int32_t PtrList::IndexOf(const void* item) const {
    for (uint32_t i = 0; i < count; ++i) {
        if (items[i] == item) return static_cast<int32_t>(i);
    }
    return -1;
}

void PtrList::Remove(const void* item) {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (items[i] != item) items[kept++] = items[i];
    }
    count = kept;
    ++changes;
}

void PtrList::Delete(void* item) {
    Remove(item);
    DeleteItem(item);
}

void PtrList::RemoveAt(uint32_t index) {
    if (index >= count) return;
    --count;
    std::memmove(items + index, items + index + 1, (count - index) * sizeof(void*));
    ++changes;
}

void PtrList::DeleteAll() {
    // One element at a time, each out of the list (every copy of it) before it is disposed of: a
    // destructor may remove or delete other elements of this same list, and whatever it leaves is
    // what the next round takes. Disposing of a batch gathered beforehand would dispose of those
    // twice.
    //
    // Done naively that is a pass over the list per element. Instead the first element is taken by
    // moving the front of the list forward, and a count of each element's copies tells whether a
    // pass to remove the other copies is needed at all. A destructor that changes the list makes
    // the counts stale; they are counted again then.
    std::unordered_map<void*, uint32_t> copies;
    uint64_t counted = changes + 1;
    while (count != 0) {
        if (counted != changes) {
            copies.clear();
            copies.reserve(count);
            for (uint32_t i = 0; i < count; ++i) ++copies[items[i]];
            counted = changes;
        }
        void* item = items[0];
        ++items;
        --count;
        --capacity;
        if (--copies[item] != 0) {
            Remove(item);
            copies.erase(item);
        }
        ++changes;
        counted = changes;
        DeleteItem(item);
    }
    // Give the emptied list its whole block back.
    if (block) {
        capacity += static_cast<uint32_t>(items - block);
        items = block;
    }
}

void PtrList::DeleteItem(void*) {}
