// Fixtures of the installation-engine tests: a temporary host, a small installation program,
// log capture, and whole-file helpers.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <wx/log.h>
#include <wx/string.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "installer/program/programbase.h"

namespace enginetest {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        std::string templ = (fs::temp_directory_path() / "enginetest-XXXXXX").string();
        path_ = mkdtemp(templ.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    std::string operator/(const std::string& rel) const { return (path_ / rel).string(); }

private:
    fs::path path_;
};

inline void WriteWholeFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string ReadWholeFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file and folder below a root with the bytes of each file ("/" ends a folder).
inline std::map<std::string, std::string> SnapshotTree(const fs::path& root,
                                                       const std::vector<std::string>& skip = {}) {
    std::map<std::string, std::string> result;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::end(it); ++it) {
        const std::string rel = fs::relative(it->path(), root).string();
        bool skipped = false;
        for (const std::string& s : skip) {
            if (rel.compare(0, s.size(), s) == 0) skipped = true;
        }
        if (skipped) {
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (it->is_directory()) {
            result[rel + "/"] = "";
        } else {
            result[rel] = ReadWholeFile(it->path());
        }
    }
    return result;
}

// Sets an environment variable for the fixture's lifetime.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = getenv(name)) {
            had_ = true;
            old_ = old;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had_) {
            setenv(name_, old_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

// Collects the log's messages while it lives.
class LogCapture : public wxLog {
public:
    LogCapture() { previous_ = wxLog::SetActiveTarget(this); }
    ~LogCapture() override { wxLog::SetActiveTarget(previous_); }
    std::vector<wxString> errors;
    std::vector<wxString> all;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override {
        all.push_back(msg);
        if (level == wxLOG_Error) errors.push_back(msg);
    }

private:
    wxLog* previous_ = nullptr;
};

// An installation program whose product steps are whatever the test says.
class TestProgram : public InstallerProgramBase {
public:
    bool InitProgram() override { return true; }
    void CreateProductSteps() override {
        if (productSteps) productSteps(*this);
    }
    wxString GetEulaText() override { return wxString(); }
    std::function<void(TestProgram&)> productSteps;
};

}  // namespace enginetest

namespace enginetest {

// The bytes of a program file table holding the entries in order (names with backslashes).
inline std::string BuildTable(const std::vector<std::pair<std::string, std::string>>& entries) {
    auto put32 = [](std::string& out, uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    uint32_t indexSize = 0;
    for (const auto& e : entries) indexSize += static_cast<uint32_t>(e.first.size()) + 1 + 12;
    std::string table;
    put32(table, indexSize);
    uint32_t offset = indexSize;
    for (const auto& e : entries) {
        table += e.first;
        table.push_back('\0');
        put32(table, offset);
        put32(table, static_cast<uint32_t>(e.second.size()));
        put32(table, 0);
        offset += static_cast<uint32_t>(e.second.size());
    }
    for (const auto& e : entries) table += e.second;
    return table;
}

}  // namespace enginetest

namespace enginetest {

// A fresh emulated machine (WINHOST_ROOT in a temporary folder) with the host's defaults: NT 10.0,
// 64-bit, no scripted answers. The engine's process-wide lists and caches start empty.
class TempHostTest : public ::testing::Test {
protected:
    TempHostTest()
        : root_("WINHOST_ROOT", host.path().string()),
          family_("WINHOST_OS_FAMILY", "NT"),
          version_("WINHOST_OS_VERSION", "10.0"),
          bits_("WINHOST_OS_64BIT", "1"),
          answers_("WINHOST_ANSWERS", ""),
          user_("WINHOST_USER_NAME", "ann") {}
    void SetUp() override {
        ResetCreateDirStepList();
        ResetArchitectureCache();
        InstallerProgramBase::SetForcedArchitecture(0);
        InstallerProgramBase::SetRunMode(kRunModeInstall);
    }
    void TearDown() override {
        ResetCreateDirStepList();
        ResetArchitectureCache();
        InstallerProgramBase::SetRunMode(kRunModeNothing);
    }
    std::string Root() const { return host.path().string(); }

    TempDir host;
    TempDir scratch;  // outside the machine

private:
    ScopedEnv root_, family_, version_, bits_, answers_, user_;
};

}  // namespace enginetest
