// The time limits of the tests that measure speed hold for an ordinary build. A build with the
// sanitizers runs many times slower; there the limits only catch a hang or a lost complexity
// class, so they are scaled.
#pragma once

#ifdef SETUP_SANITIZED
constexpr double kTimeLimitScale = 50;
#else
constexpr double kTimeLimitScale = 1;
#endif
