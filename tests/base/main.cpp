/*
 * Entry point: initializes Google Test, enables testassert failure mode, runs every test.
 */
#include <gtest/gtest.h>

#include "tests/common/testassert.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    testassert::FailOnAssertions();
    return RUN_ALL_TESTS();
}
