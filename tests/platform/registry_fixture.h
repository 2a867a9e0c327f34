// A temporary emulated host for the registry tests: WINHOST_ROOT in a fresh folder, elevated and
// 64-bit unless a test says otherwise, and a log target that keeps the messages.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <wx/log.h>

class CapturingLog : public wxLog {
public:
    wxString text;

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& msg) override { text << msg << wxT("\n"); }
};

class RegistryHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/regtest-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        SetEnv("WINHOST_ROOT", root);
        SetEnv("WINHOST_ELEVATED", "1");
        SetEnv("WINHOST_OS_64BIT", "1");
        previousLog = wxLog::SetActiveTarget(&log);
    }

    void TearDown() override {
        wxLog::SetActiveTarget(previousLog);
        for (auto& saved : savedEnv) {
            if (saved.second.first)
                setenv(saved.first.c_str(), saved.second.second.c_str(), 1);
            else
                unsetenv(saved.first.c_str());
        }
        std::filesystem::remove_all(root);
    }

    void SetEnv(const std::string& name, const std::string& value) {
        if (!savedEnv.count(name)) {
            const char* old = std::getenv(name.c_str());
            savedEnv[name] = {old != nullptr, old ? old : ""};
        }
        setenv(name.c_str(), value.c_str(), 1);
    }

    std::string HivePath(const char* name) const { return root + "/Registry/" + name; }

    std::string ReadFile(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The messages logged since the last call.
    wxString TakeLog() {
        wxString text = log.text;
        log.text.clear();
        return text;
    }

    std::string root;
    CapturingLog log;
    wxLog* previousLog = nullptr;
    std::map<std::string, std::pair<bool, std::string>> savedEnv;
};
