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

// Seconds that `work` takes.
inline double SecondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
