#include <gtest/gtest.h>
#include <wx/init.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The framework expects the wxWidgets library to be initialised, as an application has it.
    wxInitializer wx;
    if (!wx.IsOk()) return 1;
    return RUN_ALL_TESTS();
}
