// The application object of the framework tests: a qvApp as the setup program's is, started as
// wxWidgets starts one (without a display server when DISPLAY is unset, as CTest runs it).
#pragma once

#include <wx/string.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/app.h"

class FrameworkTestApp : public qvApp {
public:
    bool OnStart() override { return onStart ? onStart() : true; }
    int GetProductId() const override { return productId; }
    wxString GetVersionString() const override { return version; }
    wxString GetRegistryName() const override { return registryName; }

    int productId = 14;
    wxString version = "8.1.0";
    wxString registryName;
    // What the start operation does instead of answering true, when set.
    std::function<bool()> onStart;
};

// The running test application.
FrameworkTestApp& TestApp();

#include "tests/common/testlog.h"

using testlog::LogCapture;
