// The backward walks of the uninstall and the update, the rebuild from the record, and the copies
// of the uninstaller and the record that they work from.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/fileconf.h>

#include "base/diskfilesys.h"
#include "enginefixture.h"
#include "framework/config.h"
#include "framework/language.h"
#include "framework/translation.h"
#include "installer/installercmn.h"
#include "installer/program/programinit.h"
#include "installer/program/stepcreatedir.h"
#include "installer/program/uninstallentry.h"
#include "platform/regkey.h"
#include "tests/common/testproc.h"

using namespace enginetest;

namespace {

// Each test runs against the fake host root that TempHostTest sets up. The product folder sits
// under scratch, and log collects the errors that the code under test reports. The run mode and
// the silent flag are static on InstallerProgramBase, so every test sets the mode it needs before
// it builds a program.
class WalkTest : public TempHostTest {
protected:
    // The list of created folders and the silent flag outlive a single test, so both are reset
    // here. A folder recorded or a silent run set by an earlier test would otherwise change this
    // one.
    void SetUp() override {
        TempHostTest::SetUp();
        GetCreatedFolders().Clear();
        InstallerProgramBase::SetSilent(false);
        folder = scratch + "/Product";
    }
    void TearDown() override {
        InstallerProgramBase::SetSilent(false);
        TempHostTest::TearDown();
    }

    // Every program in these tests uses the same install folder, so the installer, the uninstaller
    // and Record() all point to the same place.
    void Prepare(TestProgram& program) {
        PrepareProgram(program);
        program.SetInstallFolder(wxFileName::DirName(folder));
    }

    // An installation of three recorded steps: "InstallationDir", the installation folder and a
    // folder inside it. It leaves its record and its uninstall entry.
    void Install() {
        // The run mode is set before the program is built, as in every test here.
        InstallerProgramBase::SetRunMode(kRunModeInstall);
        TestProgram program;
        Prepare(program);
        // Adds two steps: the install folder and Help inside it. With the program's own
        // "InstallationDir" step, that makes the three steps the uninstall test counts.
        program.productSteps = [&](TestProgram& p) {
            EnsureCreateDirStep(p.GetInstallFolder());
            wxFileName inner = p.GetInstallFolder();
            inner.AppendDir(wxT("Help"));
            EnsureCreateDirStep(inner);
        };
        program.PrepareInstall();
        // Runs steps until kStepsFinished; no other result stops the loop.
        while (program.ExecuteNextStep() != kStepsFinished) {
        }
        // The registration is what EntryExists() finds. Resetting the step list afterwards keeps
        // the next program built in the same test from starting with these two steps.
        program.WriteUninstallRegistration();
        ResetCreateDirStepList();
    }

    std::string Record() const { return folder + "/Uninstall.log"; }
    // The copy of the record in the user's temporary folder under the fake root, which
    // PrepareUpdateUninstall makes and the walk reads.
    std::string TempRecord() const { return root + "/Users/ann/AppData/Local/Temp/Uninstall.log"; }
    // Looks under HKCU, in the 64-bit view, for the uninstall-entries key followed by the product
    // name.
    static bool EntryExists() {
        return RegKey(RegKey::HKCU, wxString(kUninstallEntriesKey) + wxT("Tessaline Amber 8"),
                      RegKey::WOW64ViewMode_64)
            .Exists();
    }

    std::string folder;
    LogCapture log;
};

TEST_F(WalkTest, UninstallUndoesTheStepsLastFirstThenCleansUp) {
    Install();
    ASSERT_TRUE(fs::is_directory(folder + "/Help"));
    ASSERT_TRUE(EntryExists());

    InstallerProgramBase::SetRunMode(kRunModeUninstall);
    TestProgram uninstaller;
    Prepare(uninstaller);
    // Copies the record to TempRecord() and builds one step for each of the three recorded steps.
    ASSERT_TRUE(uninstaller.PrepareUpdateUninstall());
    ASSERT_EQ(uninstaller.GetNumberOfSteps(), 3);
    EXPECT_TRUE(fs::exists(TempRecord()));

    // Steps are undone in reverse, so this first call removes Help.
    EXPECT_EQ(uninstaller.ExecuteNextStep(), kStepDone);
    // Kept until the walk has undone everything: a walk stopped half-way leaves the rest
    // uninstallable.
    EXPECT_TRUE(fs::exists(Record()));
    EXPECT_EQ(uninstaller.ExecuteNextStep(), kStepDone);
    EXPECT_EQ(uninstaller.ExecuteNextStep(), kStepDone);
    // After all three steps the entry is still there, because the clean-up belongs to the call
    // that finds no step left.
    EXPECT_TRUE(EntryExists());
    // This fourth call is the clean-up: it removes the temporary copy, the record, the entry and
    // the now empty folder.
    EXPECT_EQ(uninstaller.ExecuteNextStep(), kStepsFinished);
    EXPECT_FALSE(fs::exists(TempRecord()));
    EXPECT_FALSE(fs::exists(Record()));
    EXPECT_FALSE(EntryExists());
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(uninstaller.HasInstallationDir());
    // A call after the clean-up changes nothing.
    EXPECT_EQ(uninstaller.ExecuteNextStep(), kStepsFinished);
    // gtest streams the message only when the check fails, so errors[0] is read only when it
    // exists.
    EXPECT_TRUE(log.errors.empty()) << log.errors[0];
}

TEST_F(WalkTest, StepsMarkedToSurviveAnUpdateSurviveOnlyTheUpdate) {
    // Both modes read the same marked record. Only the update-uninstall must leave Help in place,
    // while the record and the entry go in both.
    for (const int mode : {kRunModeUpdateUninstall, kRunModeUninstall}) {
        SCOPED_TRACE(mode);
        Install();
        {
            // The inner folder's step (id 3) carries the mark.
            wxFileConfig record(wxEmptyString, wxEmptyString, Record(), wxEmptyString,
                                wxCONFIG_USE_LOCAL_FILE);
            // The braces end the config's life here, and wxFileConfig writes its changes on
            // destruction, so the flag is on disk before the uninstaller reads the record.
            record.Write(wxT("/Uninstall/Steps/3/UpdateFlag"), true);
        }
        InstallerProgramBase::SetRunMode(mode);
        TestProgram uninstaller;
        Prepare(uninstaller);
        ASSERT_TRUE(uninstaller.PrepareUpdateUninstall());
        while (uninstaller.ExecuteNextStep() != kStepsFinished) {
        }
        EXPECT_EQ(fs::is_directory(folder + "/Help"), mode == kRunModeUpdateUninstall);
        EXPECT_FALSE(fs::exists(Record()));
        EXPECT_FALSE(EntryExists());
        // In the update mode Help and its folder survive, so they are removed to give the next
        // pass a fresh install.
        fs::remove_all(folder);
    }
}

TEST_F(WalkTest, EntriesOfUnknownKindOrNeverRunAreSkipped) {
    fs::create_directories(folder + "/a");
    fs::create_directories(folder + "/b");
    // StepCount says 5, but there is no section for step 5 and step 3 is of type RunUpdater.
    // Neither becomes a step: the walk gets 3 steps from 1, 2 and 4.
    WriteWholeFile(Record(),
                   "[Globals]\nStepCount=5\n"
                   "[Uninstall/Steps/1]\nStepType=CreateDirectory\nstrPath=" +
                       folder +
                       "\n"
                       "[Uninstall/Steps/2]\nStepType=CreateDirectory\nstrPath=" +
                       folder +
                       "/a\n"
                       "[Uninstall/Steps/3]\nStepType=RunUpdater\n"
                       "[Uninstall/Steps/4]\nStepType=CreateDirectory\nstrPath=" +
                       folder + "/b\n");
    InstallerProgramBase::SetRunMode(kRunModeUninstall);
    TestProgram uninstaller;
    Prepare(uninstaller);
    ASSERT_TRUE(uninstaller.PrepareUpdateUninstall());
    EXPECT_EQ(uninstaller.GetNumberOfSteps(), 3);
    int calls = 0;
    while (uninstaller.ExecuteNextStep() != kStepsFinished) ++calls;
    // Three calls return before kStepsFinished, one for each built step. They undo b, a and then
    // the folder itself.
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(WalkTest, NothingToUndoWithoutARecordOrWithAnEmptyOne) {
    TestProgram uninstaller;
    Prepare(uninstaller);
    InstallerProgramBase::SetRunMode(kRunModeUninstall);
    // No record exists yet, so there is nothing to prepare.
    EXPECT_FALSE(uninstaller.PrepareUpdateUninstall());
    WriteWholeFile(Record(), "[Globals]\nStepCount=0\n");
    EXPECT_FALSE(uninstaller.PrepareUpdateUninstall());
    // kStepsNotReady, unlike kStepsFinished, tells a caller that no walk was ever prepared.
    EXPECT_EQ(uninstaller.ExecuteNextStep(), kStepsNotReady);
}

TEST_F(WalkTest, ARecordCopyThatFailedIsNotReplayed) {
    Install();
    // A stale record could be waiting where the copy goes; here the copy can't be made at all.
    fs::create_directories(TempRecord() + "/in-the-way");
    InstallerProgramBase::SetRunMode(kRunModeUninstall);
    TestProgram uninstaller;
    Prepare(uninstaller);
    EXPECT_FALSE(uninstaller.PrepareUpdateUninstall());
    EXPECT_EQ(uninstaller.GetNumberOfSteps(), 0);
    EXPECT_EQ(uninstaller.ExecuteNextStep(), kStepsNotReady);
    EXPECT_TRUE(fs::exists(Record()));
    EXPECT_TRUE(fs::is_directory(folder + "/Help"));
    ASSERT_FALSE(log.errors.empty());
}

TEST_F(WalkTest, UninstallerCopyIsCheckedAndNamedForASilentRun) {
    const std::string temp = root + "/Users/ann/AppData/Local/Temp/";
    TestProgram program;
    Prepare(program);
    // The name carries the architecture suffix when the build differs from the system's.
    const std::string installed =
        folder + "/" + program.GetExecutableName(wxT("Uninstall")).ToStdString();
    WriteWholeFile(installed, "the uninstaller");

    InstallerProgramBase::SetRunMode(kRunModeUninstall);
    InstallerProgramBase::SetSilent(true);
    // A file already at the silent name is overwritten with the installed uninstaller's contents.
    WriteWholeFile(temp + "UninstallTemp-s.exe", "planted");
    // A silent uninstall adds "-s" before the extension: UninstallTemp.exe becomes
    // UninstallTemp-s.exe.
    EXPECT_EQ(program.PrepareUninstallerCopy(wxT("UninstallTemp.exe")),
              wxString(temp + "UninstallTemp-s.exe"));
    EXPECT_EQ(ReadWholeFile(temp + "UninstallTemp-s.exe"), "the uninstaller");

    // Only an uninstall gets the "-s".
    InstallerProgramBase::SetRunMode(kRunModeInstallOver);
    // The silent flag is still set, yet InstallOver keeps the name as given.
    EXPECT_EQ(program.PrepareUninstallerCopy(wxT("UninstallUpdate.exe")),
              wxString(temp + "UninstallUpdate.exe"));

    fs::create_directories(temp + "Blocked.exe/inside");
    // A directory in the way gives an empty path and a logged error.
    EXPECT_EQ(program.PrepareUninstallerCopy(wxT("Blocked.exe")), wxString());
    EXPECT_FALSE(log.errors.empty());

    fs::remove(installed);
    // With no installed uninstaller to copy from, the result is empty.
    EXPECT_EQ(program.PrepareUninstallerCopy(wxT("UninstallTemp.exe")), wxString());
}

// The uninstaller's copy in the temporary folder is another name of the installed file where
// that is as good as a copy (the same file system; the user's own file, which no one else may
// write), and a copy elsewhere: a temporary folder on another file system, or an uninstaller
// that others could change under the name the uninstall runs. Root runs none of those last: it
// copies and runs only a file of its own that no one else may write.
TEST_F(WalkTest, UninstallerCopyIsALinkWhereItCanBeAndACopyElsewhere) {
    const std::string temp = root + "/Users/ann/AppData/Local/Temp";
    const fs::perms readable = fs::perms::owner_all | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec;
    // Fields left out of a row take their defaults: not another user's file, no symbolic link, and
    // root runs it. For example, the group-writable row gets a copy rather than a link, and root
    // still runs it. The others-writable row spells every field out so it can set rootRuns to
    // false.
    const struct {
        const char* label;
        fs::perms perms;
        bool tmpfs;  // the temporary folder is a file system of its own
        bool linked;
        bool othersFile = false;  // another user's (tried where the test runs as root)
        bool symlink = false;     // a symbolic link to the uninstaller stands at its place
        bool rootRuns = true;     // root copies and runs it
    } cases[] = {
        {"same file system", readable, false, true},
        {"writable by the group", readable | fs::perms::group_write, false, false},
        {"writable by others", readable | fs::perms::others_write, false, false, false, false,
         false},
        {"temporary folder on another file system", readable, true, false},
        {"another user's file", readable, false, false, true, false, false},
        {"a symbolic link at its place", readable, false, false, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestProgram program;
        Prepare(program);
        const std::string installed =
            folder + "/" + program.GetExecutableName(wxT("Uninstall")).ToStdString();
        fs::create_directories(folder);
        fs::create_directories(temp);
        fs::remove(temp + "/UninstallTemp.exe");
        fs::remove(installed);
        // In the symbolic-link case the real file lives under scratch and a link to it takes the
        // installed name.
        const std::string file = c.symlink ? scratch + "/elsewhere.exe" : installed;
        WriteWholeFile(file, "the uninstaller");
        fs::permissions(file, c.perms);
        if (c.symlink) fs::create_symlink(file, installed);
        // chown needs root. Without it the case is skipped with a note instead of failing.
        if (c.othersFile) {
            if (geteuid() != 0) {
                std::cout << "not root: " << c.label << " not tried\n";
                continue;
            }
            ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
        }
        InstallerProgramBase::SetRunMode(kRunModeUninstall);
        // As root, a case marked not to run must give an empty path and leave no file. In every
        // other case there must be a file in temp with the uninstaller's contents. It must be the
        // same file as the installed one exactly when a link is expected, others must not be able
        // to write it, and its owner must be able to run it.
        const auto copyIsAsExpected = [&] {
            const wxString copy = program.PrepareUninstallerCopy(wxT("UninstallTemp.exe"));
            const std::string path = copy.ToStdString();
            if (geteuid() == 0 && !c.rootRuns)
                return path.empty() && !testfiles::PathExists(temp + "/UninstallTemp.exe");
            return path == temp + "/UninstallTemp.exe" &&
                   ReadWholeFile(path) == "the uninstaller" &&
                   fs::equivalent(path, installed) == c.linked &&
                   (fs::status(path).permissions() & fs::perms::others_write) == fs::perms::none &&
                   (fs::status(path).permissions() & fs::perms::owner_exec) != fs::perms::none;
        };
        if (!c.tmpfs) {
            EXPECT_TRUE(copyIsAsExpected());
            continue;
        }
        // The child gets its own mount namespace and a tmpfs over the temporary folder, so only
        // the child sees that folder on another file system. Exit code 125 means that setup
        // failed, while 0 and 1 carry the check's result.
        const testproc::Ending child = testproc::RunInChild([&] {
            if (!testproc::EnterPrivateMounts() ||
                mount("tmpfs", temp.c_str(), "tmpfs", 0, "mode=0700") != 0)
                return 125;
            return copyIsAsExpected() ? 0 : 1;
        });
        if (child.exitCode == 125) {
            std::cout << "no private mount namespace here: " << c.label << " not tried\n";
            continue;
        }
        EXPECT_EQ(child.exitCode, 0);
    }
}

// The refusals that stop an uninstall or an installation reach the user in the interface's
// language, a path isolated in a right-to-left one.
TEST_F(WalkTest, RefusalsReadInTheInterfaceLanguage) {
    Install();
    // A directory symlink now stands at the install folder's name and leads to the real folder, so
    // the uninstall must refuse.
    fs::rename(folder, folder + "-real");
    fs::create_directory_symlink(folder + "-real", folder);
    const wxString path = wxString::FromUTF8(folder);
    const struct {
        const char* code;
        bool isolated;
    } languages[] = {{"de_DE", false}, {"ar", true}, {"fa_IR", true}, {"ja_JP", false}};
    for (const auto& language : languages) {
        SCOPED_TRACE(language.code);
        SetUiLanguage(FindLanguageIndex(language.code, false));
        const wxString shown =
            language.isolated ? wxString(wxUniChar(0x2066)) + path + wxUniChar(0x2069) : path;
        const wxString linked =
            wxT("The installation folder '%s' is a symbolic link; nothing is uninstalled.");
        const wxString another =
            wxT("The folder '%s' holds another installation. Please choose another folder.");
        const wxString running = wxT("An uninstall of %s is already running.");
        // Each text must have a translation here. Otherwise the comparisons below would pass on
        // the untranslated English.
        for (const wxString& text : {linked, another, running}) EXPECT_NE(Translate(text), text);

        // Cleared for each language so the next check sees only this pass's refusal.
        log.errors.clear();
        InstallerProgramBase::SetRunMode(kRunModeUninstall);
        TestProgram uninstaller;
        Prepare(uninstaller);
        EXPECT_FALSE(uninstaller.PrepareUpdateUninstall());
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_EQ(log.errors[0], wxString::Format(Translate(linked), shown));
        EXPECT_EQ(AnotherInstallationMessage(wxFileName::DirName(path)),
                  wxString::Format(Translate(another), shown));
        EXPECT_EQ(UninstallRunningMessage(wxT("Corvanel Tessaline Amber 8")),
                  wxString::Format(Translate(running), wxT("Corvanel Tessaline Amber 8")));
    }
    // Language index 0 is restored for the tests that follow.
    SetUiLanguage(0);
    // The refusals removed nothing: the real folder keeps Help and the entry remains.
    EXPECT_TRUE(fs::is_directory(folder + "-real/Help"));
    EXPECT_TRUE(EntryExists());
}

// ---------------------------------------------------------------------------------------------

struct RoleRow {
    const char* baseName;
    // The expected answers of IsUninstallerName, IsUninstallTempCopyName and
    // IsUninstallUpdateCopyName for baseName.
    bool uninstaller, tempCopy, updateCopy;
};

TEST(ProgramNameRoles, Table) {
    // Matching ignores case and accepts an architecture suffix and "-s". UninstallTemp counts both
    // as an uninstaller and as a temporary copy, while UninstallUpdate is only an update copy.
    // Names with other text around the word, and the empty name, match nothing.
    const RoleRow rows[] = {
        {"Tessaline Amber 8 Setup", false, false, false},
        {"Uninstall", true, false, false},
        {"uNINSTALL (32-bit)", true, false, false},
        {"Uninstall-s", true, false, false},
        {"UninstallTemp", true, true, false},
        {"uninstalltemp", true, true, false},
        {"UninstallTemp (64-bit)-s", true, true, false},
        {"UninstallUpdate", false, false, true},
        {"UninstallUpdate (32-bit)", false, false, true},
        {"Uninstall-update", false, false, false},
        {"Uninst", false, false, false},
        {"MyUninstall", false, false, false},
        {"", false, false, false},
    };
    for (const RoleRow& row : rows) {
        SCOPED_TRACE(row.baseName);
        EXPECT_EQ(IsUninstallerName(row.baseName), row.uninstaller);
        EXPECT_EQ(IsUninstallTempCopyName(row.baseName), row.tempCopy);
        EXPECT_EQ(IsUninstallUpdateCopyName(row.baseName), row.updateCopy);
    }
}

TEST(ProgramNameRoles, ArchitectureFromText) {
    // "setup 32 and 64" shows that 64 wins when both numbers appear. "ARM" and the empty text are
    // not recognised, so they give the fallback of 0.
    const std::pair<const char*, int> rows[] = {
        {"x64", 64},
        {"AMD64", 64},
        {"x86", 32},
        {"i386", 32},
        {"Win32", 32},
        {"ARM", 0},
        {"", 0},
        {"setup 32 and 64", 64},
        {"Uninstall (32-bit)", 32},
        {"Uninstall (64-bit)", 64},
    };
    for (const auto& [text, bits] : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ArchitectureFromText(text, 0), bits);
    }
    // The second argument is the fallback: unrecognised "arm" gives the 32 passed in.
    EXPECT_EQ(ArchitectureFromText("arm", 32), 32);
}

TEST(UninstallEntry, EstimatedSizeRoundsUpToKilobytes) {
    const std::pair<uint64_t, long> rows[] = {
        {0, 0}, {1, 1}, {1024, 1}, {1025, 2}, {5000000, 4883}, {uint64_t(1) << 52, 0xFFFFFFFFL}};
    for (const auto& [bytes, kb] : rows) EXPECT_EQ(EstimatedSizeKb(bytes), kb) << bytes;
    // The quotes keep a path containing a space as one token of the command.
    EXPECT_EQ(QuotedCommandPath(wxT("/opt/A B/Uninstall.exe")), wxT("\"/opt/A B/Uninstall.exe\""));
}

TEST(SetupIdentity, TestBuildsEndInAnOddDigit) {
    // The last numeric part decides: 8.1.1 and 8.1.9 are odd, and so is the lone "9". "8.1a" and
    // the empty string are not test versions.
    const std::pair<const char*, bool> rows[] = {
        {"8.1.0", false}, {"8.1.1", true}, {"8.1.2", false}, {"8.1.9", true},
        {"8.1a", false},  {"9", true},     {"", false}};
    for (const auto& [version, test] : rows) EXPECT_EQ(IsTestVersion(version), test) << version;
}

}  // namespace
