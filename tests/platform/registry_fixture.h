// A temporary emulated host for the registry tests: the shared test host, elevated unless a test
// says otherwise, with a log target that keeps the messages.
#pragma once

#include <wx/log.h>

#include <memory>
#include <string>

#include "tests/common/testhost.h"
#include "tests/common/testlog.h"

class RegistryHostTest : public testhost::ElevatedHost {
protected:
    void SetUp() override {
        ElevatedHost::SetUp();
        log.reset(new testlog::LogCapture);
    }

    void TearDown() override {
        log.reset();
        ElevatedHost::TearDown();
    }

    void SetEnv(const std::string& name, const std::string& value) { env.Set(name, value); }

    std::string HivePath(const char* name) const { return root + "/Registry/" + name; }
    std::string ReadFile(const std::string& path) const { return testfiles::ReadWholeFile(path); }

    // The messages logged since the last call.
    wxString TakeLog() { return log->Take(); }

    std::unique_ptr<testlog::LogCapture> log;
};
