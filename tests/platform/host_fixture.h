// A temporary emulated host for tests: WINHOST_ROOT in a fresh folder, every host override
// cleared, all restored afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <string>

namespace hosttest {

// Sets, clears and restores environment variables for the length of a test.
class EnvGuard {
public:
    ~EnvGuard() {
        for (auto& [name, old] : saved_) {
            if (old.first)
                setenv(name.c_str(), old.second.c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    void Set(const std::string& name, const std::string& value) {
        Save(name);
        setenv(name.c_str(), value.c_str(), 1);
    }
    void Unset(const std::string& name) {
        Save(name);
        unsetenv(name.c_str());
    }

private:
    void Save(const std::string& name) {
        if (saved_.count(name)) return;
        const char* old = getenv(name.c_str());
        saved_[name] = {old != nullptr, old ? old : ""};
    }
    std::map<std::string, std::pair<bool, std::string>> saved_;
};

std::string MakeTempFolder();
void RemoveTree(const std::string& path);
std::string ReadFileText(const std::string& path);
bool WriteFileText(const std::string& path, const std::string& text);
bool PathExists(const std::string& path);
bool IsFolder(const std::string& path);

class TempHost : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string root;     // the emulated machine
    std::string scratch;  // a folder outside it
    EnvGuard env;
};

}  // namespace hosttest
