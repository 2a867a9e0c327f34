// The shortcut step over the host's shortcut writer.
#include "installer/program/stepcreateshortcut.h"

#include <gtest/gtest.h>
#include <wx/fileconf.h>

#include "enginefixture.h"
#include "installer/enginehost.h"
#include "installer/program/stepcreatedir.h"
#include "platform/shortcut.h"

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
    const wxFileName group = wxFileName::DirName(programs + "/Corvanel");
    auto* step = new siCreateShortcutStep(target, group, wxT("Tessaline Amber 8"));
    program.AddStep(step);
    // The folder step came first, from the constructor.
    ASSERT_EQ(program.GetNumberOfSteps(), 2);
    EXPECT_EQ(program.GetStep(0)->GetTypeName(), wxT("CreateDirectory"));
    EXPECT_EQ(step->GetRecordId(), 2);
    EXPECT_EQ(step->GetDescription(nullptr), wxT("Creating shortcut 'Tessaline Amber 8'"));

    EXPECT_EQ(program.ExecuteNextStep(), kStepDone);
    EXPECT_EQ(program.ExecuteNextStep(), kStepDone);
    const std::string link = programs + "/Corvanel/Tessaline Amber 8.desktop";
    ASSERT_TRUE(fs::exists(link));
    winhost::ShortcutInfo info;
    ASSERT_TRUE(winhost::ReadShortcut(wxString(link), &info));
    EXPECT_EQ(info.program, target.GetFullPath());
    EXPECT_EQ(info.workingFolder, wxString(dir / "Program Files/Tessaline Amber 8/"));

    const std::string record = dir / "Uninstall.log";
    const std::string text = CloseRecordInto(program, record);
    EXPECT_NE(text.find("[Uninstall/Steps/2]\nStepType=CreateShortcut\nstrShortcutPath=" +
                        (programs + "/Corvanel/") +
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

TEST_F(ShortcutStepTest, MissingFolderFailsQuietly) {
    siCreateShortcutStep step(wxFileName(wxString(dir / "p.exe")),
                              wxFileName::DirName(dir / "no/such/folder"), wxT("Name"));
    EXPECT_FALSE(step.DoInstall());
    EXPECT_TRUE(log.errors.empty());
}

}  // namespace
