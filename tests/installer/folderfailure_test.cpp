// The sentence the options page gives for each cause a folder test can meet: one cause, one
// sentence; rights are named only when rights are what is missing.
#include <gtest/gtest.h>
#include <wx/filename.h>

#include <cerrno>
#include <filesystem>

#include "framework/language.h"
#include "framework/translation.h"
#include "installer/pages/options.h"
#include "tests/common/testfiles.h"
#include "tests/common/testhost.h"

namespace {

class FolderFailureTest : public testhost::TempHost {};

TEST_F(FolderFailureTest, EachCauseHasItsSentence) {
    testfiles::WriteWholeFile(scratch + "/file", "x");
    const wxString clear = wxString::FromUTF8(scratch + "/Apps/Product");
    const wxString blocked = wxString::FromUTF8(scratch + "/file/Product");
    const wxString rights =
        "You don't have the required user rights, please contact your administrator.";
    struct Case {
        int error;
        wxString folder;
        std::vector<wxString> sentences;
    } cases[] = {
        {ENOTDIR,
         blocked,
         {"'" + wxString::FromUTF8(scratch) + "/file' stands in the way: it is not a folder."}},
        {EEXIST,
         blocked,
         {"'" + wxString::FromUTF8(scratch) + "/file' stands in the way: it is not a folder."}},
        {ENOENT,
         clear,
         {"The place of the folder '" + clear +
          "' does not exist: a drive or folder on its way is missing."}},
        {EACCES, clear, {"Can't write to folder '" + clear + "'", rights}},
        {EPERM, clear, {"Can't write to folder '" + clear + "'", rights}},
        {EROFS, clear, {"The drive of the folder '" + clear + "' is read-only."}},
        {ENOSPC, clear, {"There is no space left on the drive of the folder '" + clear + "'."}},
        {EDQUOT, clear, {"There is no space left on the drive of the folder '" + clear + "'."}},
        {ELOOP,
         clear,
         {"The folder '" + clear +
          "' can't be reached: there are too many symbolic links on its way."}},
        {ENAMETOOLONG, clear, {"The folder name '" + clear + "' is too long."}},
        {EBUSY, clear, {"Can't write to folder '" + clear + "' (Device or resource busy)"}},
        {EIO, clear, {"Can't write to folder '" + clear + "' (Input/output error)"}},
        {0, clear, {"Can't write to folder '" + clear + "'"}},
    };
    for (const Case& c : cases) {
        const wxArrayString got = FolderFailureMessages(wxFileName::DirName(c.folder), c.error);
        EXPECT_EQ(std::vector<wxString>(got.begin(), got.end()), c.sentences) << c.error;
    }
}

// A cause the page has no sentence of its own for is told with the system's reason in the
// interface language, from the table every box shares; a reason without a wording in it stays
// out of the sentence (it goes beside the box), never in English.
TEST_F(FolderFailureTest, OtherCausesSayTheReasonInTheInterfaceLanguage) {
    const wxString folder = wxString::FromUTF8(scratch + "/Apps/Product");
    SetUiLanguage(FindLanguageIndex("de_DE", false));
    ASSERT_EQ(GetLanguageCode(), "de_DE");
    const wxString cantWrite = wxString::Format(Translate("Can't write to folder '%s'"), folder);
    const wxString busy = TranslateSystemReason(EBUSY);
    EXPECT_NE(busy, "Device or resource busy");
    EXPECT_FALSE(busy.empty());
    struct Case {
        int error;
        wxString sentence;
    } cases[] = {
        {EBUSY, cantWrite + " (" + busy + ")"},
        {ETXTBSY, cantWrite + " (" + busy + ")"},
        {EIO, cantWrite},
    };
    for (const Case& c : cases) {
        const wxArrayString got = FolderFailureMessages(wxFileName::DirName(folder), c.error);
        EXPECT_EQ(std::vector<wxString>(got.begin(), got.end()), std::vector<wxString>{c.sentence})
            << c.error;
    }
    SetUiLanguage(0);
}

}  // namespace
