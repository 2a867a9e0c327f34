#include "base/bufferedfile.h"

#include <cstdlib>
#include <cstring>

// Lives here rather than beside the rest of OruFile so the abstract file needs no knowledge of
// its wrapper; both are in the same library.
OruFile* OruFile::CreateBuffered(uint32_t) { return new BufferedFile(this, mode); }

BufferedFile::BufferedFile(OruFile* inner, int openMode) : innerFile(inner) {
    mode = openMode;
    if (openMode != kCreated) {
        int64_t innerSize = inner->GetSize();
        size = innerSize > 0 ? innerSize : 0;
    }
    // The wrapped file's position is not known until it is first sought.
    innerPosition = -1;
}

OruFile* BufferedFile::CreateBuffered(uint32_t) { return this; }

int64_t BufferedFile::Tell() { return position; }

int64_t BufferedFile::GetSize() { return size; }

int64_t BufferedFile::Seek(int64_t offset, int origin) {
    position = ClampedSeekTarget(offset, origin, position, size, 0);
    return position;
}

bool BufferedFile::MoveInnerTo(int64_t offset) {
    if (innerPosition == offset) return true;
    if (innerFile->Seek(offset, kFromStart) != offset) {
        innerPosition = -1;  // unknown: seek again next time
        return false;
    }
    innerPosition = offset;
    return true;
}

uint32_t BufferedFile::ReadDirect(void* dest, uint32_t count) {
    if (!MoveInnerTo(position)) return 0;
    uint32_t got = innerFile->Read(dest, count);
    if (got > count) got = count;
    innerPosition += got;
    position += got;
    return got;
}

bool BufferedFile::Refill(int64_t target) {
    float move = target > windowStart ? 1.0f : (target < windowStart ? -1.0f : 0.0f);
    direction = direction + 0.7f * (move - direction);
    float reach = -(static_cast<float>(kMaxBackOffset) * direction);
    int64_t back = static_cast<int64_t>(reach);  // truncates toward zero
    if (back < 0) back = 0;
    if (back > kMaxBackOffset) back = kMaxBackOffset;
    if (back > target) back = target;

    int64_t length = size < windowCapacity ? size : windowCapacity;
    int64_t start = target - back;
    if (start + length > size) start = size - length;
    windowStart = start;
    windowLength = static_cast<uint32_t>(length);
    if (length == 0) return true;

    if (!MoveInnerTo(start)) {
        windowLength = 0;
        return false;
    }
    uint32_t got = innerFile->Read(window, static_cast<uint32_t>(length));
    if (got > length) got = static_cast<uint32_t>(length);
    innerPosition += got;
    windowLength = got;
    return got == length;
}

uint32_t BufferedFile::Read(void* dest, uint32_t count) {
    if (position >= size || count == 0) return 0;
    uint32_t n = size - position < count ? static_cast<uint32_t>(size - position) : count;
    uint8_t* out = static_cast<uint8_t*>(dest);
    int64_t windowEnd = windowStart + windowLength;

    // Hit: all of it is in the window.
    if (windowStart <= position && position + n <= windowEnd) {
        std::memcpy(out, window + (position - windowStart), n);
        position += n;
        return n;
    }

    // Head: the request starts inside the window and runs past its end.
    uint32_t head = 0;
    if (windowStart <= position && position < windowEnd) {
        head = static_cast<uint32_t>(windowEnd - position);
        std::memcpy(out, window + (position - windowStart), head);
        position += head;
        out += head;
        n -= head;
    } else if (position < windowStart && position + n > windowStart && position + n <= windowEnd) {
        // Tail: the request ends inside the window; fetch the front through a new window.
        uint32_t front = static_cast<uint32_t>(windowStart - position);
        uint32_t tail = n - front;
        int64_t tailStart = windowStart;
        std::memcpy(out + front, window, tail);
        int64_t from = position;
        uint32_t gotFront = Read(out, front);
        if (gotFront != front) {
            // The front came up short; the tail is not contiguous with it, so drop the tail.
            position = from + gotFront;
            return gotFront;
        }
        position = tailStart + tail;
        return front + tail;
    }

    if (!window) {
        window = static_cast<uint8_t*>(std::malloc(kWindowCapacity));
        if (window) {
            windowCapacity = kWindowCapacity;
        } else {
            windowStart = windowLength = 0;
            return head + ReadDirect(out, n);  // no window: serve the request unbuffered
        }
    }

    if (n > kDirectReadThreshold) return head + ReadDirect(out, n);

    if (Refill(position)) return head + Read(out, n);

    // A short refill: hand over what did arrive and no more.
    int64_t available = windowStart + windowLength - position;
    if (windowStart > position || available <= 0) return head;
    uint32_t take = available < n ? static_cast<uint32_t>(available) : n;
    std::memcpy(out, window + (position - windowStart), take);
    position += take;
    return head + take;
}

uint32_t BufferedFile::Write(const void* src, uint32_t count) {
    int64_t windowEnd = windowStart + windowLength;
    if (windowLength && position < windowEnd && position + count > windowStart) {
        windowLength = position > windowStart ? static_cast<uint32_t>(position - windowStart) : 0;
    }
    if (!MoveInnerTo(position)) return 0;
    uint32_t written = innerFile->Write(src, count);
    if (written > count) written = count;
    innerPosition += written;
    position += written;
    if (innerPosition >= size) size = innerPosition;
    return written;
}

void BufferedFile::FreeWindow() {
    std::free(window);
    window = nullptr;
    windowStart = 0;
    windowLength = 0;
    windowCapacity = 0;
    direction = 0.0f;
    innerPosition = -1;
}

void BufferedFile::Close() {
    FreeWindow();
    OruFile::UnmapAndClose(&innerFile);
    delete this;
}

void* BufferedFile::DoMap(int access) {
    if (innerPosition != 0) {
        innerFile->Seek(0, kFromStart);
        innerPosition = 0;
    }
    FreeWindow();
    innerPosition = 0;
    return innerFile->Map(access);
}

void BufferedFile::DoUnmap() { innerFile->Unmap(); }
