// The folder step and the removal of the folders an uninstall leaves empty.
#include "installer/program/stepcreatedir.h"

#include <gtest/gtest.h>

#include "enginefixture.h"
#include "installer/enginehost.h"
#include "platform/shellfolders.h"

using namespace enginetest;

namespace {

class FolderStepTest : public ::testing::Test {
protected:
    void SetUp() override { GetCreatedFolders().Clear(); }
    void TearDown() override { GetCreatedFolders().Clear(); }

    // Installs and undoes a folder step for a folder below the temporary folder.
    siCreateDirStep* Made(const std::string& rel) {
        steps.emplace_back(new siCreateDirStep(wxFileName::DirName(dir / rel)));
        EXPECT_TRUE(steps.back()->DoInstall());
        return steps.back().get();
    }
    TempDir dir;
    std::vector<std::unique_ptr<siCreateDirStep>> steps;
    LogCapture log;
};

TEST_F(FolderStepTest, InstallMakesMissingParentsAndRecordsThePath) {
    siCreateDirStep* step = Made("a/b/c");
    EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
    EXPECT_EQ(step->GetTypeId(), 0);
    EXPECT_TRUE(step->IsRecorded());
    EXPECT_FALSE(siCreateDirStep().IsRecorded());
    EXPECT_EQ(step->GetDescription(nullptr), wxString("Creating folder '") + (dir / "a/b/c/'"));
}

TEST_F(FolderStepTest, UndoNotesEachFolderOnce) {
    siCreateDirStep* a = Made("a");
    siCreateDirStep twin(wxFileName::DirName(dir / "a"));
    EXPECT_TRUE(a->Uninstall());
    EXPECT_TRUE(twin.Uninstall());
    ASSERT_EQ(GetCreatedFolders().GetCount(), 1u);
    EXPECT_EQ(GetCreatedFolders()[0], wxString(dir / "a/"));
    EXPECT_TRUE(fs::is_directory(dir / "a"));  // nothing is removed by the undo itself
}

TEST_F(FolderStepTest, EmptyFoldersGoDeepestFirstAndUsedOnesStay) {
    // Noted in the order an uninstall meets them: parents first.
    for (const char* rel : {"a", "a/b", "keep", "keep/sub", "hidden", "foreign", "gone"}) {
        Made(rel)->Uninstall();
    }
    fs::create_directories(dir / "foreign/not-noted");
    WriteWholeFile(dir / "hidden/.dotfile", "x");
    WriteWholeFile(dir / "keep/sub/user.txt", "mine");
    fs::remove(dir / "gone");
    // A parent made on the way to a noted folder has no step of its own.
    Made("parent/child")->Uninstall();

    DeleteCreatedDirs();
    EXPECT_TRUE(GetCreatedFolders().IsEmpty());
    EXPECT_FALSE(fs::exists(dir / "a"));
    EXPECT_FALSE(fs::exists(dir / "parent/child"));
    EXPECT_TRUE(fs::is_directory(dir / "parent"));
    EXPECT_TRUE(fs::exists(dir / "keep/sub/user.txt"));
    EXPECT_TRUE(fs::exists(dir / "hidden/.dotfile"));
    EXPECT_TRUE(fs::is_directory(dir / "foreign/not-noted"));
    EXPECT_TRUE(log.errors.empty());
}

TEST_F(FolderStepTest, RecordEntryWithoutPathNamesNoFolder) {
    siCreateDirStep rebuilt;
    EXPECT_TRUE(rebuilt.Uninstall());
    EXPECT_TRUE(GetCreatedFolders().IsEmpty());
}

}  // namespace

namespace {

class HostFolderTest : public TempHostTest {};

TEST_F(HostFolderTest, TheHostsOwnFoldersAreNeverRemoved) {
    GetCreatedFolders().Clear();
    // Empty on a fresh host, and each has a folder step when something is put there.
    std::vector<wxString> folders;
    for (int csidl :
         {winhost::kShellDesktopDirectory, winhost::kShellCommonDesktopDirectory,
          winhost::kShellPrograms, winhost::kShellCommonPrograms, winhost::kShellProgramFiles,
          winhost::kShellProgramFilesX86, winhost::kShellProfile}) {
        folders.push_back(enginehost::GetShellFolderPath(csidl));
    }
    for (const wxString& folder : folders) {
        ASSERT_FALSE(folder.empty());
        siCreateDirStep step(wxFileName::DirName(folder));
        ASSERT_TRUE(step.DoInstall());
        step.Uninstall();
    }
    // An empty folder of ours beside them goes.
    siCreateDirStep ours(wxFileName::DirName(root + "/Program Files/Corvanel"));
    ours.DoInstall();
    ours.Uninstall();
    DeleteCreatedDirs();
    for (const wxString& folder : folders) EXPECT_TRUE(wxDirExists(folder)) << folder;
    EXPECT_FALSE(fs::exists(root + "/Program Files/Corvanel"));
}

}  // namespace
