// Environment variables set or cleared for a test and restored afterwards, shared by every test
// binary.
#pragma once

#include <stdlib.h>

#include <map>
#include <string>
#include <utility>

namespace testenv {

// Sets, clears and restores environment variables for the life of the object.
class EnvGuard {
public:
    EnvGuard() = default;
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;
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

// One variable set (cleared, for a null value) for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) {
        if (value)
            guard_.Set(name, value);
        else
            guard_.Unset(name);
    }
    ScopedEnv(const char* name, const std::string& value) { guard_.Set(name, value); }

private:
    EnvGuard guard_;
};

// Preloads `library` into the programs started next. In the build with the sanitizers their
// runtime must come first in a program's libraries, which a preloaded library displaces: the
// sanitizers are told not to insist on that order.
inline void Preload(EnvGuard& env, const std::string& library) {
    env.Set("LD_PRELOAD", library);
    if (const char* asan = getenv("ASAN_OPTIONS"))
        env.Set("ASAN_OPTIONS", std::string(asan) + ":verify_asan_link_order=0");
}

}  // namespace testenv
