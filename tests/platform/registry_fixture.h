// A temporary emulated host for the registry tests: the shared test host, elevated unless a test
// says otherwise, with a log target that keeps the messages.
#pragma once

#include <wx/log.h>

#include <string>

#include "host_fixture.h"

class CapturingLog : public wxLog {
public:
    wxString text;

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& msg) override { text << msg << wxT("\n"); }
};

class RegistryHostTest : public hosttest::TempHost {
protected:
    void SetUp() override {
        hosttest::TempHost::SetUp();
        SetEnv("WINHOST_ELEVATED", "1");
        previousLog = wxLog::SetActiveTarget(&log);
    }

    void TearDown() override {
        wxLog::SetActiveTarget(previousLog);
        hosttest::TempHost::TearDown();
    }

    void SetEnv(const std::string& name, const std::string& value) { env.Set(name, value); }

    std::string HivePath(const char* name) const { return root + "/Registry/" + name; }
    std::string ReadFile(const std::string& path) const { return hosttest::ReadWholeFile(path); }

    // The messages logged since the last call.
    wxString TakeLog() {
        wxString text = log.text;
        log.text.clear();
        return text;
    }

    CapturingLog log;
    wxLog* previousLog = nullptr;
};
