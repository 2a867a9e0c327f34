#include <gtest/gtest.h>
#include <sys/stat.h>

#include "host_fixture.h"
#include "platform/hostenv.h"
#include "platform/shortcut.h"

namespace {

using hosttest::ReadFileText;
using hosttest::TempHost;

class ShortcutTest : public TempHost {};

TEST_F(ShortcutTest, WritesADesktopEntry) {
    EXPECT_EQ(winhost::ShortcutExtension(), "desktop");
    std::string link = scratch + "/Tessaline Amber 8.desktop";
    ASSERT_TRUE(
        winhost::WriteShortcut(link, "/opt/Corvanel/Tessaline Amber 8.exe", "/opt/Corvanel/"));
    EXPECT_EQ(ReadFileText(link),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Tessaline Amber 8\n"
              "Exec=\"/opt/Corvanel/Tessaline Amber 8.exe\"\n"
              "Path=/opt/Corvanel/\n");
    struct stat st;
    ASSERT_EQ(stat(link.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
}

TEST_F(ShortcutTest, AwkwardCharactersSurviveTheRoundTrip) {
    wxString program = wxString::FromUTF8("/opt/A \"quoted\" $HOME `x` 100% \\ Ünïcode/run.exe");
    wxString folder = wxString::FromUTF8(" /opt/with\ttab\\/");
    std::string link = scratch + "/Odd name.desktop";
    ASSERT_TRUE(winhost::WriteShortcut(winhost::FromFs(link.c_str()), program, folder));
    EXPECT_EQ(winhost::DesktopExecValue("/a b/c\\d\"e%f"), "\"/a b/c\\\\\\\\d\\\\\"e%%f\"");
    winhost::ShortcutInfo info;
    ASSERT_TRUE(winhost::ReadShortcut(winhost::FromFs(link.c_str()), &info));
    EXPECT_EQ(info.name, "Odd name");
    EXPECT_EQ(info.program, program);
    EXPECT_EQ(info.workingFolder, folder);
}

TEST_F(ShortcutTest, ADocumentBecomesALinkToItsFile) {
    std::string link = scratch + "/Read me.desktop";
    wxString doc = wxString::FromUTF8("/opt/Corvanel/Read me 100% #1 \u00e9.txt");
    ASSERT_TRUE(winhost::WriteShortcut(winhost::FromFs(link.c_str()), doc, "/opt/Corvanel/"));
    EXPECT_EQ(ReadFileText(link),
              "[Desktop Entry]\n"
              "Type=Link\n"
              "Name=Read me\n"
              "URL=file:///opt/Corvanel/Read%20me%20100%25%20%231%20%C3%A9.txt\n"
              "Path=/opt/Corvanel/\n");
    winhost::ShortcutInfo info;
    ASSERT_TRUE(winhost::ReadShortcut(winhost::FromFs(link.c_str()), &info));
    EXPECT_EQ(info.program, doc);
}

TEST_F(ShortcutTest, ReplacesAnExistingFileAndFailsWithoutItsFolder) {
    std::string link = scratch + "/App.desktop";
    ASSERT_TRUE(hosttest::WriteFileText(link, "old"));
    ASSERT_TRUE(winhost::WriteShortcut(link, "/bin/true", "/bin/"));
    winhost::ShortcutInfo info;
    ASSERT_TRUE(winhost::ReadShortcut(link, &info));
    EXPECT_EQ(info.program, "/bin/true");

    EXPECT_FALSE(winhost::WriteShortcut(scratch + "/missing/App.desktop", "/bin/true", "/bin/"));
    EXPECT_FALSE(hosttest::PathExists(scratch + "/missing"));
    EXPECT_FALSE(winhost::ReadShortcut(scratch + "/missing/App.desktop", &info));
}

}  // namespace
