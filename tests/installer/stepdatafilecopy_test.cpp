// The copy steps: errors, the Retry/Cancel box with scripted answers, the abort's exit code.
#include "installer/program/stepdatafilecopy.h"

#include <gtest/gtest.h>
#include <wx/msgdlg.h>

#include <cerrno>

#include "base/datafilesys.h"
#include "base/diskfilesys.h"
#include "enginefixture.h"
#include "installer/program/steplocalfilecopy.h"
#include "platform/msgbox.h"

using namespace enginetest;

namespace {

// A disk whose first `failures` file creations fail, as a full disk or a locked file would.
class FlakyDiskFileSys : public Win32DiskFileSys {
public:
    using Win32DiskFileSys::Create;
    OruFile* Create(const wxString& name, bool* existed) override {
        ++creates;
        if (failures > 0) {
            --failures;
            if (existed) *existed = wxFileExists(name);
            errno = ENOSPC;
            return nullptr;
        }
        return Win32DiskFileSys::Create(name, existed);
    }
    int failures = 0;
    int creates = 0;
};

class CopyStepTest : public TempHostTest {
protected:
    void SetUp() override {
        TempHostTest::SetUp();
        winhost::ClearScriptedAnswers();
        winhost::ClearShownMessages();
        table = BuildTable({{"Files\\App\\Read me.txt", "Read me\r\n"},
                            {"Files\\App\\Plugin.DLL", std::string(200000, 'p')}});
        payload.reset(new DataFileSys(table.data(), table.size()));
        // The program whose names make the boxes' caption (its table has no 64-bit build).
        program.SetProductString(kProductMaker, wxT("Corvanel"));
        program.SetProductString(kProductDisplayName, wxT("Tessaline Amber 8"));
        program.SetVersionText(wxT("8.1.0"));
        program.SetPayloadFileSys(new DataFileSys(table.data(), table.size()));
    }
    void TearDown() override {
        winhost::ClearScriptedAnswers();
        TempHostTest::TearDown();
    }
    // A data-file copy step of a table entry into the scratch folder, not added to any program.
    std::unique_ptr<siDataFileCopyStep> Step(const char* source, const std::string& target) {
        ResetCreateDirStepList();
        std::unique_ptr<siDataFileCopyStep> step(new siDataFileCopyStep(
            wxFileName(wxString(source), wxPATH_DOS), wxFileName(wxString(target))));
        step->SetContext(1, nullptr, nullptr, payload.get(), &disk);
        return step;
    }
    std::vector<long> Styles() {
        std::vector<long> styles;
        for (const auto& m : winhost::ShownMessages()) styles.push_back(m.style);
        return styles;
    }

    std::string table;
    std::unique_ptr<DataFileSys> payload;
    FlakyDiskFileSys disk;
    TestProgram program;
    LogCapture log;
};

TEST_F(CopyStepTest, CopiesTheEntryAndCountsItsBytes) {
    const std::string target = scratch + "/Plugin.DLL";
    auto step = Step("Files\\App\\Plugin.DLL", target);
    EXPECT_EQ(step->GetDescription(nullptr), wxString("Installing file '") + target + "'");
    EXPECT_TRUE(step->DoInstall());
    EXPECT_EQ(step->GetByteCount(), 200000u);
    EXPECT_EQ(ReadWholeFile(target), std::string(200000, 'p'));
    EXPECT_TRUE(winhost::ShownMessages().empty());
    EXPECT_TRUE(step->Uninstall());
    EXPECT_FALSE(fs::exists(target));
    // Already gone: false, and no message.
    EXPECT_FALSE(step->Uninstall());
    EXPECT_TRUE(log.errors.empty());
}

TEST_F(CopyStepTest, MissingEntryIsAnErrorWithoutABox) {
    auto step = Step("Files\\App\\Missing.txt", scratch + "/Missing.txt");
    EXPECT_FALSE(step->DoInstall());
    EXPECT_EQ(step->GetByteCount(), 0u);
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0], wxT("Unable to install 'Missing.txt': The file was not found."));
    EXPECT_TRUE(winhost::ShownMessages().empty());
}

TEST_F(CopyStepTest, RetryAndCancelNoTryAgain) {
    struct Case {
        int failures;
        std::initializer_list<winhost::Answer> answers;
        std::vector<long> styles;
    };
    const long rc = winhost::kRetryCancelStyle | wxICON_ERROR;
    const long yn = wxYES_NO | wxICON_QUESTION | wxCENTRE;
    const Case cases[] = {
        {1, {winhost::Answer::Retry}, {rc}},
        {2, {winhost::Answer::Cancel, winhost::Answer::No, winhost::Answer::Retry}, {rc, yn, rc}},
    };
    for (const Case& c : cases) {
        winhost::ClearShownMessages();
        const std::string target = scratch + "/Read me.txt";
        fs::remove(target);
        auto step = Step("Files\\App\\Read me.txt", target);
        disk.failures = c.failures;
        disk.creates = 0;
        winhost::PushScriptedAnswers(c.answers);
        EXPECT_TRUE(step->DoInstall());
        EXPECT_EQ(disk.creates, c.failures + 1);
        EXPECT_EQ(Styles(), c.styles);
        EXPECT_EQ(ReadWholeFile(target), "Read me\r\n");
        EXPECT_EQ(step->GetByteCount(), 9u);
    }
    const auto shown = winhost::ShownMessages();
    EXPECT_EQ(shown[0].message, wxString("An error occured while creating '") +
                                    (scratch + "/Read me.txt") + "'\nPerhaps the disk is full?");
    EXPECT_EQ(shown[1].message, wxT("Are you sure you want to abort?"));
    // Both carry the wizard's title, in a silent run as well.
    EXPECT_EQ(shown[0].caption, wxT("Corvanel Tessaline Amber 8 (32-bit) 8.1 Setup"));
    EXPECT_EQ(shown[1].caption, shown[0].caption);
    // A failed creation leaves no file behind, so the next attempt's hint is the same.
    EXPECT_EQ(shown[2].message, shown[0].message);
}

TEST_F(CopyStepTest, HintsForAnExistingTarget) {
    const std::string dll = scratch + "/Plugin.DLL";
    const std::string txt = scratch + "/Read me.txt";
    WriteWholeFile(dll, "old");
    WriteWholeFile(txt, "old");
    auto dllStep = Step("Files\\App\\Plugin.DLL", dll);
    disk.failures = 1;
    winhost::PushScriptedAnswers({winhost::Answer::Retry});
    EXPECT_TRUE(dllStep->DoInstall());
    auto txtStep = Step("Files\\App\\Read me.txt", txt);
    disk.failures = 1;
    winhost::PushScriptedAnswers({winhost::Answer::Retry});
    EXPECT_TRUE(txtStep->DoInstall());
    const auto shown = winhost::ShownMessages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[0].message.EndsWith(
        wxT("\nPerhaps a previous version of the software is still running?")));
    EXPECT_TRUE(shown[1].message.EndsWith(
        wxT("\nPerhaps the file is still in use by another application?")));
}

TEST_F(CopyStepTest, CancelThenYesEndsTheProcessWithCode3) {
    auto step = Step("Files\\App\\Read me.txt", scratch + "/Read me.txt");
    disk.failures = 1;
    EXPECT_EXIT(
        {
            winhost::PushScriptedAnswers({winhost::Answer::Cancel, winhost::Answer::Yes});
            step->DoInstall();
            // Never reached: the abort ends the process at once.
            std::exit(0);
        },
        ::testing::ExitedWithCode(3), "");
}

// The uninstaller in place may have other names (its temporary copies are links to it where they
// can be): a new one replaces it and never writes the file they share.
TEST_F(CopyStepTest, LocalCopyReplacesTheFileItsOtherNamesKeep) {
    const std::string source = scratch + "/setup.exe";
    const std::string target = scratch + "/Uninstall.exe";
    const std::string other = scratch + "/UninstallTemp.exe";
    WriteWholeFile(source, "the new uninstaller");
    fs::permissions(source, fs::perms::owner_all);
    WriteWholeFile(target, "the old one");
    // Its permissions go over to the new file, never a set-id bit.
    fs::permissions(target, fs::perms::owner_all | fs::perms::group_read | fs::perms::set_uid);
    fs::create_hard_link(target, other);
    siLocalFileCopyStep step{wxFileName(wxString(source)), wxFileName(wxString(target))};
    step.SetContext(1, nullptr, nullptr, nullptr, &disk);
    EXPECT_TRUE(step.DoInstall());
    EXPECT_EQ(ReadWholeFile(target), "the new uninstaller");
    EXPECT_EQ(ReadWholeFile(other), "the old one");
    EXPECT_EQ(fs::hard_link_count(target), 1u);
    EXPECT_EQ(fs::hard_link_count(other), 1u);
    EXPECT_EQ(fs::status(target).permissions(),
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

TEST_F(CopyStepTest, LocalCopyErrorsHaveNoBox) {
    ResetCreateDirStepList();
    const std::string source = scratch + "/setup.exe";
    WriteWholeFile(source, "setup");
    fs::permissions(source, fs::perms::owner_all);
    siLocalFileCopyStep ok{wxFileName(wxString(source)),
                           wxFileName(wxString(scratch + "/Uninstall.exe"))};
    ok.SetContext(1, nullptr, nullptr, nullptr, &disk);
    EXPECT_TRUE(ok.DoInstall());
    EXPECT_EQ(ok.GetByteCount(), 5u);
    EXPECT_EQ(ReadWholeFile(scratch + "/Uninstall.exe"), "setup");
    EXPECT_TRUE((fs::status(scratch + "/Uninstall.exe").permissions() & fs::perms::owner_exec) !=
                fs::perms::none);

    siLocalFileCopyStep missing{wxFileName(wxString(scratch + "/nope.exe")),
                                wxFileName(wxString(scratch + "/x.exe"))};
    missing.SetContext(1, nullptr, nullptr, nullptr, &disk);
    EXPECT_FALSE(missing.DoInstall());
    siLocalFileCopyStep failing{wxFileName(wxString(source)),
                                wxFileName(wxString(scratch + "/y.exe"))};
    failing.SetContext(1, nullptr, nullptr, nullptr, &disk);
    // A folder that holds something, in the copy's place: the copy can't be put there.
    fs::create_directories(scratch + "/y.exe/inside");
    EXPECT_FALSE(failing.DoInstall());
    EXPECT_EQ(failing.GetByteCount(), 0u);
    EXPECT_TRUE(failing.LeftNoCopy());
    // Nothing of the failed copy is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch), fs::directory_iterator()), 3);
    // The system's reason goes beside the error, which keeps its text.
    ASSERT_EQ(log.errors.size(), 3u);
    EXPECT_EQ(log.errors[0], wxString("Unable to copy '") + (scratch + "/nope.exe") +
                                 "': The file was not found.");
    EXPECT_EQ(log.errors[1],
              wxString("'") + (scratch + "/y.exe") + "' (error 21: Is a directory)");
    EXPECT_EQ(log.errors[2], wxString("An error occured while copying '") + source + "' to '" +
                                 (scratch + "/y.exe") + "' (disk full?).");
    EXPECT_TRUE(winhost::ShownMessages().empty());
}

}  // namespace
