// Fixtures of the installation-engine tests: a temporary host, a small installation program,
// log capture, and the shared file helpers.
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

#include "base/diskfilesys.h"
#include "framework/config.h"
#include "installer/program/programbase.h"
#include "installer/program/programinit.h"
#include "tests/common/testenv.h"
#include "tests/common/testfiles.h"
#include "tests/common/testhost.h"
#include "tests/common/testlog.h"

namespace enginetest {

namespace fs = std::filesystem;

using testfiles::BuildTable;
using testfiles::ReadWholeFile;
using testfiles::SnapshotTree;
using testfiles::TempDir;
using testfiles::WriteWholeFile;

using testenv::ScopedEnv;

using testlog::LogCapture;

// An installation program whose product steps are whatever the test says.
class TestProgram : public InstallerProgramBase {
public:
    bool InitProgram() override { return true; }
    void CreateProductSteps() override {
        if (productSteps) productSteps(*this);
    }
    wxString GetEulaText() override { return wxString(); }
    wxArrayString GetInstallFolderSources() override { return installFolderSources; }
    // As FinishInstall marks it once it has written the uninstall entry.
    void MarkEntryWritten() { entryWritten = true; }
    std::function<void(TestProgram&)> productSteps;
    wxArrayString installFolderSources;
};

// Fills a program as the setup does before it runs: the maker's and the product's names, the
// version, a per-user installation, the disk file system, the step prototypes, the product's
// per-user settings in the host's registry and a fresh record.
inline void PrepareProgram(TestProgram& program) {
    program.SetProductString(kProductMaker, wxT("Corvanel"));
    program.SetProductString(kProductDisplayName, wxT("Tessaline Amber 8"));
    program.SetProductString(kProductFullName, wxT("Tessaline Amber 8"));
    program.SetProductString(kProductUninstallKey, wxT("Tessaline Amber 8"));
    program.SetVersionText(wxT("8.1.0"));
    program.SetScope(kScopeCurrentUser);
    program.SetDiskFileSys(CreateDiskFileSys());
    program.CreatePrototypes();
    program.SetConfig(CreateConfig(wxT("Tessaline Amber 8"), false));
    program.SetRecordFile(new StepRecordFile());
}

// Closes the program's record into the file and returns the file's text.
inline std::string CloseRecordInto(InstallerProgramBase& program, const std::string& path) {
    program.GetRecordFile()->SetTarget(wxFileName(path));
    program.DeleteRecordFile();
    return ReadWholeFile(path);
}

// Opens a written record as the program's record and rebuilds its steps; the number rebuilt.
inline int RebuildFromRecord(InstallerProgramBase& program, const std::string& path) {
    auto* holder = new StepRecordFile();
    holder->Open(wxFileName(path));
    program.SetRecordFile(holder);
    return program.RebuildStepsFromRecord();
}

}  // namespace enginetest

namespace enginetest {

// A fresh emulated machine (the shared test host) with the host's defaults spelt out: NT 10.0,
// 64-bit, no scripted answers, the user "ann". The engine's process-wide lists and caches start
// empty.
class TempHostTest : public testhost::TempHost {
protected:
    void SetUp() override {
        TempHost::SetUp();
        env.Set("WINHOST_OS_FAMILY", "NT");
        env.Set("WINHOST_OS_VERSION", "10.0");
        env.Set("WINHOST_OS_64BIT", "1");
        env.Set("WINHOST_ANSWERS", "");
        env.Set("WINHOST_USER_NAME", "ann");
        ResetEngineState();
        InstallerProgramBase::SetRunMode(kRunModeInstall);
    }
    void TearDown() override { ResetEngineState(); }
};

}  // namespace enginetest
