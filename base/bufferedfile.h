// Read-ahead wrapper: serves small reads of another file from a 128 KiB window placed by the
// smoothed reading direction; large reads go straight through and writes are not buffered.
#pragma once

#include <cstdint>

#include "base/orufile.h"

class BufferedFile : public OruFile {
public:
    static const uint32_t kWindowCapacity = 0x20000;
    // Requests above this go straight to the wrapped file.
    static const uint32_t kDirectReadThreshold = kWindowCapacity / 4 * 3;
    // How far a window may reach back behind the requested byte.
    static const uint32_t kMaxBackOffset = kWindowCapacity * 8 / 10;

    // Takes ownership of `inner`. A file opened in mode 0 (just created empty) starts at size 0.
    BufferedFile(OruFile* inner, int openMode);

    OruFile* CreateBuffered(uint32_t sizeHint) override;
    uint32_t Read(void* dest, uint32_t count) override;
    uint32_t Write(const void* src, uint32_t count) override;
    int64_t Tell() override;
    int64_t GetSize() override;
    int64_t Seek(int64_t offset, int origin) override;
    ~BufferedFile() override = default;
    void Close() override;
    void* DoMap(int access) override;
    void DoUnmap() override;

    // Frees the window and forgets where it was and which way reading went.
    void FreeWindow();

    OruFile* innerFile;
    int64_t innerPosition = 0;
    int64_t size = 0;
    uint8_t* window = nullptr;
    int64_t windowStart = 0;
    uint32_t windowLength = 0;
    uint32_t windowCapacity = 0;
    float direction = 0.0f;
    int64_t position = 0;

private:
    bool MoveInnerTo(int64_t offset);
    uint32_t ReadDirect(void* dest, uint32_t count);
    bool Refill(int64_t target);
};
