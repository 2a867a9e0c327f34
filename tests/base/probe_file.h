// A test file that records what is asked of it and can misbehave on request: deliver short
// reads, end its content before its reported size, or stand for a huge file without storing it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/orufile.h"

class ProbeFile : public OruFile {
public:
    explicit ProbeFile(std::string content = std::string())
        : bytes(content.begin(), content.end()) {}

    // Content of a file of `size` bytes that is computed, not stored.
    static uint8_t Pattern(int64_t offset) {
        uint64_t o = static_cast<uint64_t>(offset);
        return static_cast<uint8_t>(o ^ (o >> 8) ^ (o >> 19) ^ (o >> 32));
    }

    int64_t ContentSize() const { return virtualSize >= 0 ? virtualSize : bytes.size(); }

    uint32_t Read(void* dest, uint32_t count) override {
        reads.emplace_back(pos, count);
        int64_t end = ContentSize();
        if (contentEnd >= 0 && contentEnd < end) end = contentEnd;
        int64_t left = end - pos;
        if (left <= 0) return 0;
        uint32_t n = left < count ? static_cast<uint32_t>(left) : count;
        if (n > maxPerRead) n = maxPerRead;
        uint8_t* out = static_cast<uint8_t*>(dest);
        if (virtualSize >= 0) {
            for (uint32_t i = 0; i < n; ++i) out[i] = Pattern(pos + i);
        } else if (n > 0) {
            std::memcpy(out, bytes.data() + pos, n);
        }
        pos += n;
        return n;
    }

    uint32_t Write(const void* src, uint32_t count) override {
        writes.emplace_back(pos, count);
        if (pos + count > static_cast<int64_t>(bytes.size())) bytes.resize(pos + count);
        if (count > 0) std::memcpy(bytes.data() + pos, src, count);
        pos += count;
        return count;
    }

    int64_t Tell() override { return pos; }

    // Like a disk file: positions beyond the end are allowed.
    int64_t Seek(int64_t offset, int origin) override {
        ++seeks;
        int64_t base = origin == kFromStart ? 0 : origin == kFromCurrent ? pos : ContentSize();
        if (base + offset < 0) return -1;
        pos = base + offset;
        return pos;
    }

    void Close() override {
        if (closed) *closed = true;
        delete this;
    }

    void* DoMap(int) override {
        ++doMaps;
        return bytes.empty() ? nullptr : bytes.data();
    }

    void DoUnmap() override { ++doUnmaps; }

    std::vector<uint8_t> bytes;
    int64_t virtualSize = -1;
    int64_t contentEnd = -1;  // reads deliver nothing beyond this offset
    uint32_t maxPerRead = UINT32_MAX;
    int64_t pos = 0;
    std::vector<std::pair<int64_t, uint32_t>> reads;
    std::vector<std::pair<int64_t, uint32_t>> writes;
    int seeks = 0;
    int doMaps = 0;
    int doUnmaps = 0;
    bool* closed = nullptr;
};
