// The time limits of the tests that measure speed hold for an ordinary build. A build with the
// sanitizers runs many times slower; there the limits only catch a hang or a lost complexity
// class, so they are scaled.
#pragma once

#include <chrono>
#include <functional>

#ifdef SETUP_SANITIZED
constexpr double kTimeLimitScale = 50;
#else
constexpr double kTimeLimitScale = 1;
#endif

// The limits that only catch a hang of a child process are scaled far less: with ASan's fast
// unwinding (as CTest runs the tests without a display) the instrumented program runs about twice
// as slowly, and a hang must meet the child's limit, reported by the test that met it, well before
// CTest's limit for the whole binary (600 s) ends everything unexplained.
#ifdef SETUP_SANITIZED
constexpr double kHangLimitScale = 2;
#else
constexpr double kHangLimitScale = 1;
#endif

// Seconds that `work` takes.
inline double SecondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
