// The shortcut step over the host's shortcut writer.
#include "installer/program/stepcreateshortcut.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/fileconf.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "enginefixture.h"
#include "installer/enginehost.h"
#include "installer/program/stepcreatedir.h"
#include "platform/hostfile.h"
#include "platform/shellfolders.h"
#include "platform/shortcut.h"
#include "tests/common/testproc.h"

using namespace enginetest;

namespace {

class ShortcutStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCreateDirStepList();
        InstallerProgramBase::SetRunMode(kRunModeInstall);
        program.CreatePrototypes();
        program.SetConfig(
            new wxFileConfig(wxEmptyString, wxEmptyString, wxEmptyString, wxEmptyString, 0));
        program.SetRecordFile(new StepRecordFile());
        program.SetReady(true);
    }
    void TearDown() override {
        InstallerProgramBase::SetRunMode(kRunModeNothing);
        ResetCreateDirStepList();
    }

    TempDir dir;
    TestProgram program;
    LogCapture log;
};

TEST_F(ShortcutStepTest, WritesTheHostsShortcutAfterItsFolderStep) {
    const wxFileName target(
        wxString(dir / "Program Files/Tessaline Amber 8/Tessaline Amber 8.exe"));
    // The host's Start-menu folder: an uninstall removes shortcuts only from the shell folders.
    const std::string programs =
        enginehost::GetShellFolderPath(winhost::kShellPrograms).ToStdString();
    ASSERT_FALSE(programs.empty());
    const wxFileName group = wxFileName::DirName(programs + "/Viewers");
    auto* step = new siCreateShortcutStep(target, group, wxT("Tessaline Amber 8"));
    program.AddStep(step);
    // The folder step came first, from the constructor.
    ASSERT_EQ(program.GetNumberOfSteps(), 2);
    EXPECT_EQ(program.GetStep(0)->GetTypeName(), wxT("CreateDirectory"));
    EXPECT_EQ(step->GetRecordId(), 2);
    EXPECT_EQ(step->GetDescription(nullptr), wxT("Creating shortcut 'Tessaline Amber 8'"));

    EXPECT_EQ(program.ExecuteNextStep(), kStepDone);
    EXPECT_EQ(program.ExecuteNextStep(), kStepDone);
    const std::string link = programs + "/Viewers/Tessaline Amber 8.desktop";
    ASSERT_TRUE(fs::exists(link));
    winhost::ShortcutInfo info;
    ASSERT_TRUE(winhost::ReadShortcut(wxString(link), &info));
    EXPECT_EQ(info.program, target.GetFullPath());
    EXPECT_EQ(info.workingFolder, wxString(dir / "Program Files/Tessaline Amber 8/"));

    const std::string record = dir / "Uninstall.log";
    const std::string text = CloseRecordInto(program, record);
    EXPECT_NE(text.find("[Uninstall/Steps/2]\nStepType=CreateShortcut\nstrShortcutPath=" +
                        (programs + "/Viewers/") +
                        "\nstrProgramPath=" + std::string(target.GetFullPath().utf8_str()) +
                        "\nstrShortcutName=Tessaline Amber 8\n"),
              std::string::npos)
        << text;

    // Rebuilt from the record, the step deletes the same file.
    TestProgram uninstaller;
    uninstaller.CreatePrototypes();
    ASSERT_EQ(RebuildFromRecord(uninstaller, record), 2);
    auto* rebuilt = dynamic_cast<siCreateShortcutStep*>(uninstaller.GetStep(1));
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->GetLinkPath().GetFullPath(), wxString(link));
    EXPECT_TRUE(rebuilt->Uninstall());
    EXPECT_FALSE(fs::exists(link));
    // Already gone: not an error.
    EXPECT_TRUE(rebuilt->Uninstall());
    EXPECT_TRUE(log.errors.empty());
}

TEST_F(ShortcutStepTest, NamelessShortcutIsNeitherMadeNorUndone) {
    // Install and undo agree: an empty name names no shortcut, so none is written.
    fs::create_directories(dir / "Desktop");
    siCreateShortcutStep step(wxFileName(wxString(dir / "p.exe")),
                              wxFileName::DirName(dir / "Desktop"), wxEmptyString);
    EXPECT_FALSE(step.DoInstall());
    EXPECT_TRUE(fs::is_empty(dir / "Desktop"));
    EXPECT_TRUE(step.Uninstall());
    EXPECT_TRUE(log.errors.empty());
}

// A shortcut that can't be written says why: the installation is undone for it, and the user
// must learn what failed. The system's reason goes beside the program's own sentence, which the
// box shows in the interface language; the undo of the shortcut that was never made says
// nothing.
TEST_F(ShortcutStepTest, MissingFolderFailsWithTheSystemsReason) {
    siCreateShortcutStep step(wxFileName(wxString(dir / "p.exe")),
                              wxFileName::DirName(dir / "no/such/folder"), wxT("Name"));
    EXPECT_FALSE(step.DoInstall());
    ASSERT_EQ(log.errors.size(), 2u);
    EXPECT_TRUE(log.errors[0].Contains(wxT("no/such/folder/Name"))) << log.errors[0];
    EXPECT_TRUE(log.errors[0].Contains(wxT("No such file or directory"))) << log.errors[0];
    EXPECT_TRUE(log.errors[1].StartsWith(wxT("Unable to create shortcut '"))) << log.errors[1];
    EXPECT_TRUE(log.errors[1].EndsWith(wxT("Name.desktop'."))) << log.errors[1];
    EXPECT_TRUE(step.Uninstall());
    EXPECT_EQ(log.errors.size(), 2u);
}

// The undo of a shortcut that it can't remove says why and answers false, and leaves what stands
// there: a group folder swapped for a link to the user's folder (one warning names the link), a
// shortcut that someone holds open, a shortcut outside the shell folders that the system won't
// let go.
struct UndoFailureCase {
    const char* label;
    // Puts the obstacle in place below `programs` (the host's Start-menu folder) or `dir`;
    // returns the folder of the shortcut named "Viewer".
    std::function<std::string(const std::string& programs, const TempDir& dir)> plant;
    bool linkWarned;   // one warning names the group folder as a symbolic link
    bool errorLogged;  // "Unable to remove shortcut '.../Viewer.desktop' (reason)."
    bool asOtherUser;  // undone by a user without rights on the folder (in a child process)
};

class ShortcutUndoFailure : public ShortcutStepTest,
                            public ::testing::WithParamInterface<UndoFailureCase> {};

// A shortcut a case holds open (through hostfile::Open, as a program of the host would), let go
// when the case ends.
int g_heldShortcut = -1;

TEST_P(ShortcutUndoFailure, SaysWhyAndLeavesWhatStandsThere) {
    const UndoFailureCase& c = GetParam();
    const std::string programs =
        enginehost::GetShellFolderPath(winhost::kShellPrograms).ToStdString();
    ASSERT_FALSE(programs.empty());
    fs::remove_all(programs + "/Viewers");
    const std::string folder = c.plant(programs, dir);
    const std::string link = folder + "/Viewer.desktop";
    const auto before = SnapshotTree(dir.path());
    siCreateShortcutStep step(wxFileName(wxString(dir / "p.exe")),
                              wxFileName::DirName(wxString(folder)), wxT("Viewer"));
    GetShortcutFolders();  // looked up before a child process drops its rights
    const wxString warning = "'" + wxString(programs) +
                             "/Viewers' is a symbolic link, which may lead out of what this "
                             "installation made; nothing is removed through it.";
    const auto undo = [&] {
        log.all.clear();
        log.errors.clear();
        const bool undone = step.Uninstall();
        const bool warned = std::count(log.all.begin(), log.all.end(), warning) == 1;
        // The system's reason may come first.
        const bool erred =
            !log.errors.empty() &&
            log.errors.back().StartsWith("Unable to remove shortcut '" + wxString(link) + "' (") &&
            log.errors.back().EndsWith(").") && step.UndoFailed();
        return !undone && warned == c.linkWarned && erred == c.errorLogged &&
               log.all.size() - log.errors.size() == (c.linkWarned ? 1u : 0u);
    };
    if (c.asOtherUser) {
        // Reached by everybody, changed by nobody but its owner.
        fs::permissions(dir.path(), fs::perms::others_exec, fs::perm_options::add);
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec |
                                    fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
        EXPECT_TRUE(testproc::EndsInChild(
            [&] {
                // Root may remove anything: the undo runs as somebody else then.
                if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return false;
                return undo();
            },
            std::chrono::seconds(20)));
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    } else {
        EXPECT_TRUE(undo()) << (log.all.empty() ? wxString() : log.all[0]);
    }
    EXPECT_EQ(SnapshotTree(dir.path()), before);
    EXPECT_TRUE(fs::exists(fs::symlink_status(link)));
    if (g_heldShortcut >= 0) hostfile::Close(g_heldShortcut);
    g_heldShortcut = -1;
    fs::remove_all(programs + "/Viewers");
}

INSTANTIATE_TEST_SUITE_P(
    Obstacles, ShortcutUndoFailure,
    ::testing::Values(
        UndoFailureCase{"GroupFolderSwappedForALink",
                        [](const std::string& programs, const TempDir& dir) {
                            WriteWholeFile(dir / "user/Viewer.desktop", "the user's own");
                            fs::create_directories(programs);
                            fs::create_directory_symlink(dir / "user", programs + "/Viewers");
                            return programs + "/Viewers";
                        },
                        true, false, false},
        UndoFailureCase{"AShortcutInUse",
                        [](const std::string& programs, const TempDir&) {
                            const std::string link = programs + "/Viewers/Viewer.desktop";
                            WriteWholeFile(link, "[Desktop Entry]\n");
                            g_heldShortcut = hostfile::Open(link, false, hostfile::kOpenExisting);
                            return programs + "/Viewers";
                        },
                        false, true, false},
        UndoFailureCase{"OutsideTheShellFoldersNotRemovable",
                        [](const std::string&, const TempDir& dir) {
                            WriteWholeFile(dir / "elsewhere/Viewer.desktop", "[Desktop Entry]\n");
                            return dir / "elsewhere";
                        },
                        false, true, true}),
    [](const ::testing::TestParamInfo<UndoFailureCase>& info) { return info.param.label; });

}  // namespace
