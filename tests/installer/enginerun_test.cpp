// A whole small installation into a temporary host, its record, and its undo from the record.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include "base/datafilesys.h"
#include "base/diskfilesys.h"
#include "enginefixture.h"
#include "framework/config.h"
#include "framework/specialfolders.h"
#include "installer/enginehost.h"
#include "installer/program/stepcreatedir.h"
#include "installer/program/stepcreateshortcut.h"
#include "installer/program/stepdatafilecopy.h"
#include "installer/program/steplocalfilecopy.h"
#include "installer/program/stepregistry.h"
#include "installer/program/steprunprogram.h"
#include "platform/hostfile.h"
#include "platform/regkey.h"
#include "platform/shellfolders.h"
#include "tests/common/testproc.h"

using namespace enginetest;

namespace {

const char kProgramScript[] = "#!/bin/sh\nexit 0\n";

std::string SmallTable() {
    return BuildTable({
        {"Files\\App\\Read me.txt", "Read me\r\n"},
        {"Files\\App\\Help\\index.html", "<html></html>\n"},
        {"Files\\App\\Help\\de\\seite.html", "<html>de</html>\n"},
        {"Files\\App64\\Tessaline Amber 8.exe", kProgramScript},
        {"Files\\App32\\Tessaline Amber 8.exe", kProgramScript},
        {"Files\\Internal\\Eula.txt", "licence\n"},
    });
}

// Replaces every occurrence of `from` in `text`.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

class EngineRunTest : public TempHostTest {
protected:
    void SetUp() override {
        TempHostTest::SetUp();
        GetCreatedFolders().Clear();
        table = SmallTable();
        // The host's own folders exist before anything is installed.
        for (int kind = 0; kind <= 5; ++kind) enginehost::GetSpecialFolder(kind);
        for (int csidl : {winhost::kShellDesktopDirectory, winhost::kShellCommonDesktopDirectory,
                          winhost::kShellPrograms, winhost::kShellCommonPrograms,
                          winhost::kShellProgramFiles, winhost::kShellProgramFilesX86})
            enginehost::GetShellFolderPath(csidl);
        desktop = enginehost::GetShellFolderPath(winhost::kShellDesktopDirectory);
        programs = enginehost::GetShellFolderPath(winhost::kShellPrograms);
        tempFolder = enginehost::GetSpecialFolder(kFolderTemp).GetPath();
        ASSERT_FALSE(desktop.empty());
        ASSERT_FALSE(tempFolder.empty());
        setupProgram = scratch + "/Tessaline Amber 8 Setup.exe";
        WriteWholeFile(setupProgram, "the setup program");
    }

    // A program object as the setup makes one: names, file systems, configuration, record.
    void Prepare(TestProgram& program) {
        PrepareProgram(program);
        program.SetPayloadFileSys(new DataFileSys(table.data(), table.size()));
    }

    std::map<std::string, std::string> Snapshot() {
        // The registry is checked value by value; the temporary folder must be left empty.
        return SnapshotTree(root, {"Registry"});
    }

    std::string table;
    wxString desktop, programs, tempFolder;
    std::string setupProgram;
    LogCapture log;
};

TEST_F(EngineRunTest, InstallThenUndoFromTheRecordLeavesTheHostAsItWas) {
    const auto before = Snapshot();
    wxString installFolder;
    {
        TestProgram program;
        Prepare(program);
        program.SetInstallFolder(wxFileName::DirName(program.GetProgramFilesFolder().GetPath() +
                                                     wxT("/Tessaline Amber 8")));
        installFolder = program.GetInstallFolder().GetPath();
        program.productSteps = [&](TestProgram& p) {
            EXPECT_TRUE(p.AddPayloadCopySteps(wxFileName::DirName(wxT("Files\\App"), wxPATH_DOS),
                                              p.GetInstallFolder(), true, 2));
            EXPECT_TRUE(p.AddPayloadCopySteps(wxFileName::DirName(wxT("Files\\App64"), wxPATH_DOS),
                                              p.GetInstallFolder(), true, 2));
            p.AddStep(new siLocalFileCopyStep(
                wxFileName(wxString(setupProgram)),
                p.GetInstallFolderFile(p.GetExecutableName(wxT("Uninstall")))));
        };
        program.PrepareInstall();
        const wxFileName productProgram =
            program.GetInstallFolderFile(wxT("Tessaline Amber 8.exe"));
        // What the pages add: a desktop shortcut, one more setting, and the finish page's start.
        program.AddStep(new siCreateShortcutStep(productProgram, wxFileName::DirName(desktop),
                                                 wxT("Tessaline Amber 8")));
        program.AddStep(new siRegistrySetValueStep(wxT("/Paths/Legacy"),
                                                   wxT(" C:\\Corvanel\\Tessaline 100% $HOME"),
                                                   wxEmptyString, false));
        program.AddStep(new siRunProgramStep(productProgram.GetFullPath()));

        std::vector<int> results;
        int result;
        while ((result = program.ExecuteNextStep()) != kStepsFinished) results.push_back(result);
        EXPECT_EQ(results, std::vector<int>(program.GetNumberOfSteps(), kStepDone));
        EXPECT_TRUE(log.errors.empty()) << log.errors[0];
        EXPECT_EQ(program.GetByteTotal(), 9u + 14u + 16u + (sizeof kProgramScript - 1) + 17u);

        const std::string folder = installFolder.ToStdString();
        EXPECT_EQ(ReadWholeFile(folder + "/Read me.txt"), "Read me\r\n");
        EXPECT_EQ(ReadWholeFile(folder + "/Help/de/seite.html"), "<html>de</html>\n");
        EXPECT_EQ(ReadWholeFile(folder + "/Tessaline Amber 8.exe"), kProgramScript);
        EXPECT_EQ(ReadWholeFile(folder + "/Uninstall.exe"), "the setup program");
        EXPECT_TRUE(fs::exists(desktop.ToStdString() + "/Tessaline Amber 8.desktop"));
        wxString value;
        EXPECT_TRUE(program.GetConfig()->Read(wxT("/InstallationDir"), &value));
        EXPECT_EQ(value, installFolder);
        EXPECT_TRUE(program.HasInstallationDir());
        EXPECT_TRUE(RegKey(RegKey::HKCU, wxT("Software\\Corvanel\\Tessaline Amber 8"))
                        .HasValue(wxT("InstallationDir")));
        // Closing the record puts it into the installation folder.
        program.DeleteRecordFile();
        EXPECT_TRUE(fs::exists(folder + "/Uninstall.log"));
    }

    const std::string record = ReadWholeFile(installFolder.ToStdString() + "/Uninstall.log");
    const std::string golden =
        ReadWholeFile(SETUP_SOURCE_DIR "/tests/installer/golden/small-run.log");
    EXPECT_EQ(ReplaceAll(record, root, "@HOST@"), golden);

    {
        // The uninstaller, in a later process: its record copy in the temporary folder.
        InstallerProgramBase::SetRunMode(kRunModeUninstall);
        ResetCreateDirStepList();
        TestProgram uninstaller;
        Prepare(uninstaller);
        ASSERT_TRUE(uninstaller.LoadInstallationDir());
        const wxFileName copy = uninstaller.GetTempRecordPath();
        ASSERT_TRUE(
            wxCopyFile(uninstaller.GetInstalledRecordPath().GetFullPath(), copy.GetFullPath()));
        uninstaller.GetRecordFile()->Open(copy);
        const int count = uninstaller.RebuildStepsFromRecord();
        EXPECT_EQ(count, 12);  // every step but the run-program step
        ASSERT_TRUE(wxRemoveFile(uninstaller.GetInstalledRecordPath().GetFullPath()));
        for (int i = count - 1; i >= 0; --i) {
            EXPECT_TRUE(uninstaller.GetStep(i)->Uninstall()) << i;
        }
        uninstaller.GetRecordFile()->SetFlushOnClose();
        uninstaller.DeleteRecordFile();
        ASSERT_TRUE(wxRemoveFile(copy.GetFullPath()));
        DeleteCreatedDirs();
        EXPECT_FALSE(uninstaller.HasInstallationDir());
        wxString legacy;
        EXPECT_FALSE(uninstaller.GetConfig()->Read(wxT("/Paths/Legacy"), &legacy));
        // The emptied group of the second value goes; the settings key itself stays.
        const RegKey settings(RegKey::HKCU, wxT("Software\\Corvanel\\Tessaline Amber 8"));
        EXPECT_TRUE(settings.Exists());
        EXPECT_FALSE(settings.HasValues());
        EXPECT_FALSE(settings.HasSubKeys());
    }
    EXPECT_TRUE(log.errors.empty()) << log.errors[0];
    // Files, folders and the shortcut are gone; the desktop, which had a folder step for the
    // shortcut, and Program Files stay.
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(fs::is_directory(desktop.ToStdString()));
}

// The steps of the small product below a folder, run to the end; their results.
std::vector<int> RunAll(TestProgram& program) {
    std::vector<int> results;
    int result;
    while ((result = program.ExecuteNextStep()) != kStepsFinished) results.push_back(result);
    return results;
}

TEST_F(EngineRunTest, LinksInTheInstallationAreNeverFollowed) {
    const std::string user = scratch + "/user";
    WriteWholeFile(user + "/Read me.txt", "my notes");
    WriteWholeFile(user + "/index.html", "my page");
    const auto mine = SnapshotTree(user);
    wxString installFolder;
    {
        TestProgram program;
        Prepare(program);
        program.SetInstallFolder(wxFileName::DirName(wxString(scratch + "/Product")));
        installFolder = program.GetInstallFolder().GetPath();
        const std::string folder = installFolder.ToStdString();
        // Planted before the installation: a link at a file's place and one at a folder's.
        fs::create_directories(folder);
        fs::create_symlink(user + "/Read me.txt", folder + "/Read me.txt");
        fs::create_symlink(user, folder + "/Extra");
        program.productSteps = [&](TestProgram& p) {
            EXPECT_TRUE(p.AddPayloadCopySteps(wxFileName::DirName(wxT("Files\\App"), wxPATH_DOS),
                                              p.GetInstallFolder(), true, 2));
            p.AddStep(new siCreateDirStep(wxFileName::DirName(wxString(folder + "/Extra/sub"))));
            p.AddStep(new siLocalFileCopyStep(wxFileName(wxString(setupProgram)),
                                              wxFileName(wxString(folder + "/Extra/copy.exe"))));
        };
        program.PrepareInstall();
        std::vector<int> expected(program.GetNumberOfSteps(), kStepDone);
        expected.back() = kStepFailed;  // the copy into the linked folder
        EXPECT_EQ(RunAll(program), expected);
        EXPECT_EQ(ReadWholeFile(folder + "/Read me.txt"), "Read me\r\n");
        EXPECT_FALSE(fs::is_symlink(folder + "/Read me.txt"));
        EXPECT_EQ(SnapshotTree(user), mine);
        // The copy's own error, with the system's reason beside it.
        ASSERT_EQ(log.errors.size(), 2u);
        EXPECT_TRUE(log.errors[0].StartsWith("'" + installFolder + "/Extra/copy.exe' (error "))
            << log.errors[0];
        EXPECT_TRUE(log.errors[1].StartsWith("An error occured while copying")) << log.errors[1];
        log.errors.clear();
        program.DeleteRecordFile();
        fs::remove(folder + "/Extra");

        // Swapped in after the installation: the help folder becomes a link to the user's.
        fs::rename(folder + "/Help", scratch + "/moved");
        fs::create_symlink(user, folder + "/Help");
    }
    {
        InstallerProgramBase::SetRunMode(kRunModeUninstall);
        ResetCreateDirStepList();
        TestProgram uninstaller;
        Prepare(uninstaller);
        ASSERT_TRUE(uninstaller.LoadInstallationDir());
        uninstaller.GetRecordFile()->Open(uninstaller.GetInstalledRecordPath());
        const int count = uninstaller.RebuildStepsFromRecord();
        ASSERT_GT(count, 0);
        uninstaller.DeleteRecordFile();
        wxRemoveFile(uninstaller.GetInstalledRecordPath().GetFullPath());
        // The copy steps first, then (their warning forgotten) the folder steps: each kind of
        // step warns of the link on its own.
        for (const bool folderSteps : {false, true}) {
            log.all.clear();
            ForgetWarnedLinks();
            for (int i = count - 1; i >= 0; --i) {
                siStep* step = uninstaller.GetStep(i);
                if ((step->GetTypeName() == wxT("CreateDirectory")) == folderSteps)
                    step->Uninstall();
            }
            // The folders go at the end of an undo, the deepest first.
            if (folderSteps) DeleteCreatedDirs();
            ASSERT_EQ(log.all.size(), 1u) << (folderSteps ? "folder steps" : "copy steps");
            EXPECT_EQ(log.all[0], "'" + installFolder +
                                      "/Help' is a symbolic link, which may lead out of what "
                                      "this installation made; nothing is removed through it.");
        }
    }
    // The link went as a link; the files below it were the user's and stay. One warning names
    // the link, not one for every entry of the record below it.
    EXPECT_FALSE(fs::exists(installFolder.ToStdString()));
    EXPECT_EQ(SnapshotTree(user), mine);
    EXPECT_TRUE(fs::exists(scratch + "/moved/index.html"));
    EXPECT_TRUE(log.errors.empty()) << log.errors[0];
}

// An installation for all users makes its files usable by every user, a switch of the whole
// process; the reset between runs in one process (tests) turns it off again, or a later test's
// files would be made for everybody too.
TEST_F(TempHostTest, ResetTurnsTheAllUsersFileModesOff) {
    {
        TestProgram program;
        program.SetScope(kScopeAllUsers);
        program.SetInstallFolder(wxFileName::DirName(wxString(scratch + "/Product")));
        program.PrepareInstall();
    }
    ASSERT_TRUE(hostfile::SharedModes());
    ResetEngineState();
    EXPECT_FALSE(hostfile::SharedModes());
}

// The root folder as the installation folder (the command line refuses it; the steps cope all
// the same): it has no level above it, so no outer folder gets a step, and nothing trips the
// toolkit's checks of a path's levels (the binary fails a test that does).
TEST_F(TempHostTest, TheRootFolderHasNoOuterFolders) {
    for (const wchar_t* folder : {L"/", L"//", L"/."}) {
        SCOPED_TRACE(wxString(folder));
        TestProgram program;
        PrepareProgram(program);
        program.SetInstallFolder(wxFileName::DirName(folder));
        program.PrepareInstall();
        ASSERT_EQ(program.GetNumberOfSteps(), 1);
        EXPECT_EQ(program.GetStep(0)->GetTypeName(), wxT("SetPrefsValue"));
        // Nothing is run, and no record is written into the machine's root.
        program.GetRecordFile()->SetTarget(wxFileName());
    }
}

}  // namespace

// An installation that can't be completed is undone; what the undo can't remove (here a copied
// file that someone holds open) is said, and the run's last word doesn't claim that everything
// was undone.
TEST_F(EngineRunTest, AnUndoThatLeavesSomethingSaysSo) {
    TestProgram program;
    Prepare(program);
    program.SetInstallFolder(wxFileName::DirName(wxString(scratch + "/Product")));
    const std::string folder = program.GetInstallFolder().GetPath().ToStdString();
    program.productSteps = [&](TestProgram& p) {
        EXPECT_TRUE(p.AddPayloadCopySteps(wxFileName::DirName(wxT("Files\\App"), wxPATH_DOS),
                                          p.GetInstallFolder(), true, 2));
    };
    program.PrepareInstall();
    // The desktop entry's place holds a folder: the shortcut step fails.
    fs::create_directories(desktop.ToStdString() + "/Tessaline Amber 8.desktop/mine");
    program.AddStep(new siCreateShortcutStep(program.GetInstallFolderFile(wxT("Read me.txt")),
                                             wxFileName::DirName(desktop),
                                             wxT("Tessaline Amber 8")));
    const std::vector<int> results = RunAll(program);
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(results.back(), kStepFailed);
    // Before the undo, someone opens a copied file.
    const int held = hostfile::Open(folder + "/Read me.txt", false, hostfile::kOpenExisting);
    ASSERT_GE(held, 0);

    EXPECT_FALSE(program.FinishInstall());
    hostfile::Close(held);
    EXPECT_TRUE(program.WasUndone());
    const wxString last = log.errors.empty() ? wxString() : log.errors.back();
    EXPECT_NE(last.Find(wxT("has been undone, except what the messages before this one name")),
              wxNOT_FOUND)
        << last;
    EXPECT_TRUE(fs::is_regular_file(folder + "/Read me.txt"));
    EXPECT_FALSE(fs::exists(folder + "/Help/index.html"));
    EXPECT_FALSE(program.HasInstallationDir());
}

// The verdict of undoing an installation names every failure of the undo: a folder that can't
// be removed (here one that is busy: a file system is mounted on it, in a private mount
// namespace of a child) makes it "not everything", though every step's own undo went well.
TEST_F(EngineRunTest, UndoingWithAFolderRefusedIsNotWhole) {
    const std::string folder = scratch + "/Product", busy = folder + "/Busy";
    fs::create_directories(busy);
    const testproc::Ending child = testproc::RunInChild([&] {
        const uid_t uid = getuid();
        if (unshare(uid == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0) return 125;
        if (uid != 0) {
            WriteWholeFile("/proc/self/setgroups", "deny");
            WriteWholeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
        }
        // The folder to remove lies on a read-only drive. (A mount point itself would not do:
        // it is no installation's to remove, and stays without a failure.)
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0 ||
            mkdir(busy.c_str(), 0755) != 0 ||
            mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=64k") != 0)
            return 125;
        TestProgram program;
        Prepare(program);
        program.SetInstallFolder(wxFileName::DirName(wxString(folder)));
        program.AddStep(new siCreateDirStep(wxFileName::DirName(wxString(folder))));
        program.AddStep(new siCreateDirStep(wxFileName::DirName(wxString(busy))));
        LogCapture undo;
        const bool whole = program.UndoInstallation(program.GetNumberOfSteps());
        const bool said = !undo.errors.empty() &&
                          undo.errors[0].Find(wxT("Couldn't remove folder")) != wxNOT_FOUND;
        return !whole && said ? 0 : 1;
    });
    if (child.exitCode == 125) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(child.exitCode, 0) << "the undo of a busy folder passed for whole";
}

// ... and so does an uninstall entry that this run wrote and can't delete (the user's registry
// file has become a folder).
TEST_F(EngineRunTest, UndoingWithTheEntryKeptIsNotWhole) {
    TestProgram program;
    Prepare(program);
    program.SetInstallFolder(wxFileName::DirName(wxString(scratch + "/Product")));
    ASSERT_TRUE(program.WriteUninstallRegistration());
    program.MarkEntryWritten();
    const std::string hive = root + "/Registry/HKCU.reg";
    ASSERT_TRUE(fs::remove(hive));
    fs::create_directories(hive);
    EXPECT_FALSE(program.UndoInstallation(0));
    EXPECT_TRUE(program.WasUndone());
    fs::remove(hive);
    // With the entry gone (nothing stands at the registry file's place), nothing stays.
    TestProgram again;
    Prepare(again);
    again.MarkEntryWritten();
    EXPECT_TRUE(again.UndoInstallation(0));
}

// What can't exist is no failure of an undo: the installation folder named a file (so nothing
// was ever made below it), a name too long for the file system, a shortcut folder below a file,
// the user's registry file below a file. The undo says nothing and calls itself whole; the
// user's files stay as they were.
TEST_F(EngineRunTest, UndoingWhatCannotExistIsWhole) {
    const std::string file = scratch + "/afile", blocker = desktop.ToStdString() + "/blocker";
    WriteWholeFile(file, "mine");
    WriteWholeFile(blocker, "mine too");
    const std::string longName(300, 'n');
    TestProgram program;
    Prepare(program);
    program.SetInstallFolder(wxFileName::DirName(wxString(file)));
    program.AddStep(new siCreateDirStep(wxFileName::DirName(wxString(file))));
    for (const std::string& target :
         {file + "/Help/de/batch.html", file + "/" + longName + "/x.html", file + "/x.html"}) {
        program.AddStep(new siDataFileCopyStep(wxFileName(wxT("Files\\App\\x.html"), wxPATH_DOS),
                                               wxFileName(wxString(target))));
    }
    program.AddStep(new siCreateShortcutStep(wxFileName(wxString(file + "/p.exe")),
                                             wxFileName::DirName(wxString(blocker + "/sub")),
                                             wxT("Tessaline Amber 8")));
    program.AddStep(new siCreateShortcutStep(wxFileName(wxString(file + "/p.exe")),
                                             wxFileName::DirName(desktop), wxString(longName)));
    ASSERT_GE(program.GetNumberOfSteps(), 8);
    // The uninstall entry was written; then a file took the registry folder's place.
    ASSERT_TRUE(program.WriteUninstallRegistration());
    program.MarkEntryWritten();
    fs::remove_all(root + "/Registry");
    WriteWholeFile(root + "/Registry", "not a folder");

    EXPECT_TRUE(program.UndoInstallation(program.GetNumberOfSteps()));
    EXPECT_TRUE(log.all.empty()) << log.all[0];
    EXPECT_EQ(ReadWholeFile(file), "mine");
    EXPECT_EQ(ReadWholeFile(blocker), "mine too");
}
