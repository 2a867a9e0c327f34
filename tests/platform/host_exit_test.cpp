/*
 * Checks that ExitProcessNow ends the process with the given exit code and runs no atexit handler.
 * The handler registered in the death-test child would create the marker file, so the marker's
 * absence afterwards shows that no clean-up ran.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/exitnow.h"
#include "tests/common/testfiles.h"

namespace {

std::string g_marker;

void LeaveMarker() {
    if (FILE* f = std::fopen(g_marker.c_str(), "w")) std::fclose(f);
}

TEST(ExitNowTest, EndsWithTheCodeAndNoCleanUp) {
    const testfiles::TempDir temp;
    const std::string folder = temp.path();
    g_marker = folder + "/cleaned-up";
    EXPECT_EXIT(
        {
            std::atexit(LeaveMarker);
            std::fputs("buffered text", stdout);
            winhost::ExitProcessNow(3);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_FALSE(testfiles::PathExists(g_marker));
}

}  // namespace
