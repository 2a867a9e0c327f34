// Files whose content is a block of memory: an owned, growable heap block, or a foreign block
// read (and written) in place until a write has to grow it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/orufile.h"

class MemFile : public OruFile {
public:
    // A new, empty file (mode 0).
    MemFile();
    // A file over a foreign block that must outlive it; the file never frees the block.
    MemFile(void* block, int64_t length, int mode);

    OruFile* CreateBuffered(uint32_t sizeHint) override;
    uint32_t Read(void* dest, uint32_t count) override;
    uint32_t Write(const void* src, uint32_t count) override;
    int64_t Tell() override;
    bool Truncate() override;
    int64_t Seek(int64_t offset, int origin) override;
    ~MemFile() override = default;
    void Close() override;
    void* DoMap(int access) override;
    void DoUnmap() override;

    // Sets the content size, growing into a private heap block when needed; false when the
    // memory cannot be had (nothing changes then).
    bool SetSize(int64_t n);

    uint8_t* data = nullptr;
    int64_t capacity = 0;
    int64_t size = 0;
    int64_t position = 0;
    bool ownsData = false;
    // `data` is foreign memory that must not be written.
    bool readOnlyData = false;

private:
    bool MakePrivateCopy();
};

// Derived only to keep the resource flavour of a memory file apart; releases nothing itself.
class ResourceFile : public MemFile {
public:
    using MemFile::MemFile;
    ~ResourceFile() override = default;
};

MemFile* CreateMemFile();
// Mode 2 over a foreign block, written in place while writes stay within it.
MemFile* CreateMemFileOver(void* block, size_t length);
// Mode 2 over a foreign block that must never be written (read-only memory such as the
// program's own file table): the first write, or a read-write mapping, moves the content to a
// private heap copy first.
MemFile* CreateReadOnlyMemFileOver(const void* block, size_t length);
