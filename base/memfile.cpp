/*
 * Implements an OruFile held in memory: either a growing block of its own, or a caller's block
 * used in place or as read-only. Reads and writes move one position within size, and size never
 * exceeds capacity. Growth goes through SetSize, which doubles from 4096 into a new owned block. A
 * read-only block is copied privately before the first write or read-write map. Close frees only
 * owned blocks and deletes the object.
 */
#include "base/memfile.h"

#include <cstdlib>
#include <cstring>

namespace {

const int64_t kFirstCapacity = 4096;

}  // namespace

// Starts with no block; the first Write allocates through SetSize.
MemFile::MemFile() { mode = kCreated; }

// A negative length is treated as an empty block.
MemFile::MemFile(void* block, int64_t length, int openMode)
    : data(static_cast<uint8_t*>(block)),
      capacity(length > 0 ? length : 0),
      size(length > 0 ? length : 0) {
    mode = openMode;
}

MemFile* CreateMemFile() { return new MemFile(); }

MemFile* CreateMemFileOver(void* block, size_t length) {
    return new MemFile(block, static_cast<int64_t>(length), OruFile::kReadWrite);
}

MemFile* CreateReadOnlyMemFileOver(const void* block, size_t length) {
    MemFile* file =
        new MemFile(const_cast<void*>(block), static_cast<int64_t>(length), OruFile::kReadWrite);
    // The first write or read-write map copies the block before anything changes.
    file->readOnlyData = true;
    return file;
}

// Data is already in memory, so the file serves as its own buffered file; closing that one closes
// this one.
OruFile* MemFile::CreateBuffered(uint32_t) { return this; }

uint32_t MemFile::Read(void* dest, uint32_t count) {
    int64_t left = size - position;
    if (left <= 0 || count == 0) return 0;
    uint32_t n = left < count ? static_cast<uint32_t>(left) : count;
    std::memcpy(dest, data + position, n);
    position += n;
    return n;
}

bool MemFile::SetSize(int64_t n) {
    if (n < 0) return false;
    if (n <= capacity) {
        size = n;
        return true;
    }
    // Example: a size of 10000 doubles 4096 to 8192 to 16384.
    int64_t newCapacity = kFirstCapacity;
    while (newCapacity < n) {
        // Refuses rather than overflow the doubling.
        if (newCapacity > INT64_MAX / 2) return false;
        newCapacity *= 2;
    }
    if (static_cast<uint64_t>(newCapacity) > SIZE_MAX) return false;
    uint8_t* block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(newCapacity)));
    if (!block) return false;
    if (size > 0) std::memcpy(block, data, static_cast<size_t>(size));
    // A caller's block is left alone; only a block this file allocated is freed.
    if (ownsData) std::free(data);
    data = block;
    capacity = newCapacity;
    size = n;
    ownsData = true;
    readOnlyData = false;
    return true;
}

bool MemFile::MakePrivateCopy() {
    if (!readOnlyData) return true;
    int64_t keep = capacity > 0 ? capacity : 0;
    // Allocates at least one byte, so an empty block still gets a distinct allocation.
    uint8_t* block = static_cast<uint8_t*>(std::malloc(keep > 0 ? static_cast<size_t>(keep) : 1));
    if (!block) return false;
    if (size > 0) std::memcpy(block, data, static_cast<size_t>(size));
    data = block;
    ownsData = true;
    readOnlyData = false;
    return true;
}

uint32_t MemFile::Write(const void* src, uint32_t count) {
    if (count == 0) return 0;
    int64_t end = position + count;
    if (end > size) {
        // Growing copies into a private block anyway, so a read-only block is left untouched.
        if (end > capacity || !readOnlyData) {
            if (!SetSize(end)) return 0;
        }
    }
    if (readOnlyData && !MakePrivateCopy()) return 0;
    // Needed on the path that skipped SetSize, where size was not yet raised.
    if (end > size) size = end;
    std::memcpy(data + position, src, count);
    position = end;
    return count;
}

int64_t MemFile::Tell() { return position; }

bool MemFile::Truncate() {
    size = position;
    return true;
}

int64_t MemFile::Seek(int64_t offset, int origin) {
    position = ClampedSeekTarget(offset, origin, position, size, position);
    return position;
}

void MemFile::Close() {
    if (ownsData) std::free(data);
    data = nullptr;
    ownsData = false;
    delete this;
}

void* MemFile::DoMap(int access) {
    // A read-only map hands out the shared block itself; only a read-write map forces a private
    // copy.
    if (access == kMapReadWrite && readOnlyData && !MakePrivateCopy()) return nullptr;
    return data;
}

// There is nothing to release, since mapping returns the block directly.
void MemFile::DoUnmap() {}
