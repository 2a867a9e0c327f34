// Growable arrays of untyped pointers; DynList owns (and on request deletes) its elements.
#pragma once

#include <cstdint>

class PtrList {
public:
    PtrList() = default;
    virtual ~PtrList();
    PtrList(const PtrList&) = delete;
    PtrList& operator=(const PtrList&) = delete;

    void* Add(void* item);
    int32_t IndexOf(const void* item) const;
    void Remove(const void* item);
    void Delete(void* item);
    void RemoveAt(uint32_t index);
    void DeleteAll();
    void Reserve(uint32_t n);

    virtual void DeleteItem(void* item);

    // Read directly by users to walk the list by index.
    uint32_t count = 0;
    void** items = nullptr;
    uint32_t capacity = 0;

private:
    // DeleteAll takes elements off the front by moving `items` forward through the block, so that
    // each destructor sees the list as it stands without a copy per element; `block` is what was
    // allocated. `changes` counts every change a destructor could make behind DeleteAll's back.
    void** block = nullptr;
    uint64_t changes = 0;
};

template <class T>
class DynList : public PtrList {
public:
    T* Add(T* item) { return static_cast<T*>(PtrList::Add(item)); }
    T* At(uint32_t i) const { return static_cast<T*>(items[i]); }
    void DeleteItem(void* item) override { delete static_cast<T*>(item); }
};
