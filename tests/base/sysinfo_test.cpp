/*
 * Tests the system-information helpers against a temporary host whose root, scratch folder and
 * environment come from the TempHost fixture. The cases cover the programs menu folder, folder
 * existence with wildcards, the starting folder of a browse dialog, and the user and computer
 * names.
 */
#include "base/sysinfo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/common/testhost.h"

namespace {

using testhost::TempHost;

class SysInfoTest : public TempHost {};

TEST_F(SysInfoTest, ProgramsMenuFolderEndsInOneSlash) {
    std::string expected =
        root + "/Users/tester/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/";
    // With WINHOST_ROOT set, the folder lies under the host root. Once it is unset, the folder
    // comes from XDG_DATA_HOME, whose trailing slashes are dropped before applications/ is
    // appended.
    EXPECT_STREQ(GetProgramsMenuFolder().c_str(), expected.c_str());
    // Natively, from an XDG data folder given with a trailing slash.
    env.Unset("WINHOST_ROOT");
    env.Set("XDG_DATA_HOME", scratch + "/data//");
    EXPECT_STREQ(GetProgramsMenuFolder().c_str(), (scratch + "/data/applications/").c_str());
}

TEST_F(SysInfoTest, FolderExists) {
    ASSERT_EQ(mkdir((scratch + "/Data").c_str(), 0755), 0);
    ASSERT_TRUE(testfiles::WriteWholeFile(scratch + "/file.txt", "x"));
    ASSERT_TRUE(testfiles::WriteWholeFile(scratch + "/Data/a.txt", "x"));
    struct Case {
        std::string path;
        bool exists;
    } cases[] = {
        {scratch + "/Data", true},     {scratch + "/file.txt", false},
        {scratch + "/missing", false}, {"", false},
        {scratch + "/Dat?", true},     {scratch + "/Data/*.txt", false},
        {scratch + "/D*", true},       {scratch + "/nothing*", false},
    };
    for (const Case& c : cases) EXPECT_EQ(FolderExists(c.path.c_str()), c.exists) << c.path;
    EXPECT_FALSE(FolderExists(nullptr));
}

TEST_F(SysInfoTest, BrowseSelectionIsTheDeepestExistingFolder) {
    ASSERT_EQ(mkdir((scratch + "/Data").c_str(), 0755), 0);
    ASSERT_TRUE(testfiles::WriteWholeFile(scratch + "/Data/file", "x"));
    struct Case {
        std::string start;
        std::string selected;
    } cases[] = {
        {scratch + "/Data/Missing/Deeper", scratch + "/Data"},
        {scratch + "/Data", scratch + "/Data"},
        {scratch + "/Data/file/x", scratch + "/Data"},
        {"/", "/"},
        {"/no-such-folder-here/x", "/"},
        {"no-such-relative/x", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(BrowseFolderSelection(c.start.c_str()).c_str(), c.selected.c_str()) << c.start;
    // Long paths need no fixed buffer.
    std::string deep = scratch + "/Data/" + std::string(300, 'x') + "/" + std::string(300, 'y');
    EXPECT_STREQ(BrowseFolderSelection(deep.c_str()).c_str(), (scratch + "/Data").c_str());
    // The callback returns 0 both for the initialization message and for another message number.
    EXPECT_EQ(BrowseFolderCallback(nullptr, kBrowseInitialized, 0, deep.c_str()), 0);
    EXPECT_EQ(BrowseFolderCallback(nullptr, 2, 0, deep.c_str()), 0);
}

TEST_F(SysInfoTest, NamesComeFromTheHost) {
    std::string longName(300, 'n');
    // A 300-character user name and a non-ASCII computer name come back whole.
    env.Set("WINHOST_USER_NAME", longName);
    env.Set("WINHOST_COMPUTER_NAME", "Rechner-Ä");
    EXPECT_STREQ(GetCurrentUserName().c_str(), longName.c_str());
    EXPECT_STREQ(GetLocalComputerName().c_str(), "Rechner-Ä");
}

}  // namespace
