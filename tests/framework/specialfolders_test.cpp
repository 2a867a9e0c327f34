/*
 * Checks GetSpecialFolder and its helpers against the emulated host that the ElevatedHost fixture
 * provides, using its root, scratch and env members. Folder kinds resolve to directories below the
 * host's root, and the Program Files kind reads only the registry value. Documents fall back to
 * HOME when WINHOST_ROOT is unset. The program and module kinds both name the running executable
 * as /proc/self/exe resolves it.
 */
#include "framework/specialfolders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/regkey.h"
#include "tests/common/testhost.h"

namespace {

using testhost::ElevatedHost;

// Converts a wxString to UTF-8 bytes so paths compare with the fixture's std::string folders.
std::string S(const wxString& s) { return std::string(s.utf8_str()); }

// The test binary's own path, read from the /proc/self/exe link, is the expected answer for the
// program and module kinds.
std::string ExePath() {
    char exe[4096];
    // readlink does not terminate its output, so one byte is kept back for the terminator; on
    // failure n is -1 and the string stays empty.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    exe[n > 0 ? n : 0] = 0;
    return exe;
}

using SpecialFolderTest = ElevatedHost;

// Kinds 8 to 10 and values outside the table, negative or large, all give an invalid wxFileName
// with an empty path.
TEST_F(SpecialFolderTest, KindsWithoutAFolderAreEmpty) {
    for (int kind : {8, 9, 10, -1, 1000}) {
        wxFileName f = GetSpecialFolder(kind);
        EXPECT_FALSE(f.IsOk()) << kind;
        EXPECT_EQ(f.GetFullPath(), "") << kind;
    }
}

TEST_F(SpecialFolderTest, FolderKindsAreDirectoriesOfTheHost) {
    std::string user = root + "/Users/tester";
    struct Case {
        int kind;
        std::string path;
    } cases[] = {
        {0, user + "/AppData/Local/Temp/"},
        {1, root + "/Windows/"},
        {2, root + "/Program Files (x86)/"},  // the registry's default view
        {3, user + "/Desktop/"},
        {4, user + "/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/"},
        {5, user + "/Documents/"},
    };
    for (const Case& c : cases) {
        wxFileName f = GetSpecialFolder(c.kind);
        EXPECT_EQ(S(f.GetFullPath()), c.path) << c.kind;
        // A folder result has no name part, which is why every expected path ends with a slash.
        EXPECT_FALSE(f.HasName()) << c.kind;
        EXPECT_TRUE(f.IsDir()) << c.kind;
    }
}

// With ProgramFilesDir set, the kind returns that value plus a slash. Once the value is deleted,
// the result is invalid even though the 64-bit view still holds a value.
TEST_F(SpecialFolderTest, ProgramFilesComesOnlyFromTheRegistry) {
    RegKey key(RegKey::HKLM, "Software\\Microsoft\\Windows\\CurrentVersion");
    ASSERT_TRUE(key.SetValue("ProgramFilesDir", scratch + "/PF"));
    EXPECT_EQ(S(GetSpecialFolder(kFolderProgramFiles).GetFullPath()), scratch + "/PF/");
    ASSERT_TRUE(key.DeleteValue("ProgramFilesDir"));
    EXPECT_FALSE(GetSpecialFolder(kFolderProgramFiles).IsOk());
    // The 64-bit view's value is another value and plays no part.
    RegKey key64(RegKey::HKLM, "Software\\Microsoft\\Windows\\CurrentVersion",
                 RegKey::WOW64ViewMode_64);
    EXPECT_TRUE(key64.HasValue("ProgramFilesDir"));
}

TEST_F(SpecialFolderTest, DocumentsFallBackToTheHomeFolder) {
    EXPECT_EQ(S(GetDocumentsFolder()), root + "/Users/tester/Documents");
    // With WINHOST_ROOT unset, the XDG lookup decides. A config home without a user-dirs file
    // leaves GetDocumentsFolder empty, while the documents kind still answers with HOME.
    env.Unset("WINHOST_ROOT");
    env.Set("HOME", scratch);
    env.Set("XDG_CONFIG_HOME", scratch + "/config");  // no user-dirs.dirs: no documents folder
    EXPECT_EQ(GetDocumentsFolder(), "");
    EXPECT_EQ(S(GetSpecialFolder(kFolderDocuments).GetFullPath()), scratch + "/");
}

TEST_F(SpecialFolderTest, ProgramAndModulePaths) {
    std::string exe = ExePath();
    wxFileName program = GetSpecialFolder(kFileProgram);
    EXPECT_EQ(S(program.GetFullPath()), exe);
    EXPECT_TRUE(program.HasName());
    EXPECT_FALSE(program.IsDir());
    EXPECT_EQ(S(GetSpecialFolder(kFileModule).GetFullPath()), exe);
    EXPECT_EQ(GetProgramPath(), program);
    wxFileName folder = GetProgramFolder();
    EXPECT_TRUE(folder.IsDir());
    // The expected folder is the executable's path cut just after its last slash, keeping that
    // slash.
    EXPECT_EQ(S(folder.GetFullPath()), exe.substr(0, exe.rfind('/') + 1));
}

}  // namespace
