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

// Runs this test program again as a child process with the arguments given and the environment
// changed as given (a value of nullptr unsets the variable); returns the exit status (-1 when it
// did not end normally) and what it wrote to standard error.
struct ChildResult {
    int status = -1;
    std::string stdErr;
};
ChildResult RunSelf(const std::vector<std::string>& args,
                    const std::vector<std::pair<std::string, const char*>>& env);

#include <wx/log.h>

// Collects what is logged while it lives (and lets nothing through to the usual target).
class LogCapture : public wxLog {
public:
    LogCapture() : previous(wxLog::SetActiveTarget(this)) {}
    ~LogCapture() override { wxLog::SetActiveTarget(previous); }

    std::vector<std::pair<wxLogLevel, wxString>> records;
    // Whether a message at the level contains the text.
    bool Has(wxLogLevel level, const wxString& text) const {
        for (const auto& r : records)
            if (r.first == level && r.second.Contains(text)) return true;
        return false;
    }
    size_t Count(wxLogLevel level) const {
        size_t n = 0;
        for (const auto& r : records) n += r.first == level;
        return n;
    }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override {
        records.emplace_back(level, msg);
    }

private:
    wxLog* previous;
};
