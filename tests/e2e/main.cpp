#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/log.h>

#include "tests/common/testassert.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // wxWidgets' base services (file types, logging, configuration) need the library set up;
    // no display is needed.
    wxInitializer init;
    if (!init.IsOk()) return 1;
    testassert::FailOnAssertions();
    return RUN_ALL_TESTS();
}
