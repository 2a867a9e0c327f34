// 32-bit counters shared between threads. Every operation is a full barrier.
#pragma once

#include <atomic>
#include <cstdint>

class OruAtomic {
public:
    explicit OruAtomic(int32_t value = 0) : value(value) {}
    OruAtomic(const OruAtomic&) = delete;
    OruAtomic& operator=(const OruAtomic&) = delete;

    // Each returns the value before the change.
    int32_t Increment() { return value.fetch_add(1, std::memory_order_seq_cst); }
    int32_t Decrement() { return value.fetch_sub(1, std::memory_order_seq_cst); }
    int32_t Add(int32_t n) { return value.fetch_add(n, std::memory_order_seq_cst); }
    // True while the counter has not reached zero: the value before was not 1.
    bool DecrementAndTest() { return Decrement() != 1; }
    int32_t Read() const { return value.load(std::memory_order_seq_cst); }

private:
    std::atomic<int32_t> value;
};
