// The machine's own folders, names too long for their file system, folders that could be made
// without making them, and the host that only looks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/hostenv.h"
#include "platform/hostfile.h"
#include "platform/hostpaths.h"
#include "platform/regconfig.h"
#include "platform/regkey.h"
#include "tests/common/testhost.h"

namespace {

namespace fs = std::filesystem;
using testhost::TempHost;

class MachineFolderTest : public TempHost {
protected:
    // Look-only mode is process-wide state, so it is switched off before the base tear-down even
    // when a test stops midway. Without this, later tests would start in look-only mode.
    void TearDown() override {
        winhost::SetLookOnly(false);
        TempHost::TearDown();
    }
};

TEST_F(MachineFolderTest, SystemFoldersAndThoseAboveThePlacementsAreTheMachines) {
    // The links let the test check that a path reached through a symlink is judged by its target:
    // one link leads into /usr, the other into the emulated Users folder.
    fs::create_directories(scratch + "/links");
    fs::create_directory_symlink("/usr", scratch + "/links/usr");
    fs::create_directory_symlink(root + "/Users", scratch + "/links/users");
    const std::string machine[] = {
        "/", "/usr", "/usr/", "/etc", "/home", "/opt", "/var", "/bin", "/usr/local", "/tmp", root,
        root + "/Program Files", root + "/Program Files (x86)", root + "/Windows", root + "/Users",
        root + "/Users/tester", root + "/Users/tester/Desktop", root + "/Users/tester/AppData",
        root + "/ProgramData", scratch + "/links/usr", scratch + "/links/users/tester",
        "/usr/../etc",
        // The trees the system owns, whole.
        "/etc/systemd", "/etc/New Product", "/usr/share/applications", "/usr/lib/x/y", "/var/spool",
        "/var/lib/New", "/boot/efi", "/run/user", "/usr/local/bin",
        "/usr/local/share/Tessaline Amber 8", "/usr/local/lib/x", scratch + "/links/usr/share/x",
        "/opt/../usr/local/../bin/x"};
    // Besides the plain system folders, the list holds folders above the usual install places,
    // paths through the links, and paths with ".." that resolve into system trees.
    for (const std::string& path : machine)
        EXPECT_TRUE(winhost::IsMachineFolder(wxString::FromUTF8(path))) << path;
    // Folders an installation may use: new folders outside the system trees, a product folder
    // below Program Files or the desktop, and a path through the users link to a user who does not
    // exist.
    const std::string own[] = {scratch + "/Apps",
                               root + "/Program Files/Tessaline Amber 8",
                               root + "/Users/tester/Desktop/Mine",
                               root + "/Users/tester/AppData/Local/Temp",
                               "/usr/local/Tessaline Amber 8",
                               "/opt/Tessaline Amber 8",
                               "/srv/Tessaline Amber 8",
                               "/usr/local/Tessaline Amber 8/Sub",
                               scratch + "/links/users/x/y"};
    for (const std::string& path : own)
        EXPECT_FALSE(winhost::IsMachineFolder(wxString::FromUTF8(path))) << path;
    // Asking makes none of the machine's folders.
    EXPECT_FALSE(fs::exists(root + "/Windows"));
}

// A way through the process file system names another folder in every process (the record, the
// uninstall entry and the next run would each find their own): no installation goes there, though
// it leads to a folder of one's own here.
TEST_F(MachineFolderTest, WaysThroughTheProcessFileSystemAreTheMachines) {
    // The current folder is moved into scratch so that /proc/self/cwd leads there. The descriptor
    // gives /dev/fd/N the same target, and the link reaches /proc indirectly; the old folder is
    // restored at the end.
    char* here = getcwd(nullptr, 0);
    ASSERT_NE(here, nullptr);
    ASSERT_EQ(chdir(scratch.c_str()), 0);
    const int folder = open(scratch.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    fs::create_directory_symlink("/proc/self/cwd", scratch + "/to-proc");
    for (const std::string& path :
         {std::string("/proc/self/cwd/Apps"), "/dev/fd/" + std::to_string(folder) + "/Apps",
          scratch + "/to-proc/Apps"})
        EXPECT_TRUE(winhost::IsMachineFolder(wxString::FromUTF8(path))) << path;
    // The same folder named directly is the test's own, so only the way through /proc or /dev/fd
    // makes the other paths the machine's.
    EXPECT_FALSE(winhost::IsMachineFolder(wxString::FromUTF8(scratch + "/Apps")));
    close(folder);
    EXPECT_EQ(chdir(here), 0);
    free(here);
}

TEST_F(MachineFolderTest, NamesLongerThanTheirFileSystemTakes) {
    // A last component of 255 bytes is accepted and 256 is one too many; the next call shows that
    // an over-long middle component counts too.
    EXPECT_FALSE(
        winhost::HasTooLongName(wxString::FromUTF8(scratch + "/" + std::string(255, 'n'))));
    EXPECT_TRUE(winhost::HasTooLongName(wxString::FromUTF8(scratch + "/" + std::string(256, 'n'))));
    EXPECT_TRUE(winhost::HasTooLongName(
        wxString::FromUTF8(scratch + "/a/" + std::string(300, 'n') + "/b")));
    // Counted in bytes: 128 two-byte letters are 256 bytes.
    std::string wide;
    for (int i = 0; i < 128; ++i) wide += "\xc3\xa9";
    EXPECT_TRUE(winhost::HasTooLongName(wxString::FromUTF8(scratch + "/" + wide)));
    // Every component here is 200 bytes, within the component limit, and they are added until the
    // whole path passes 4200 bytes, so only the total length can make it too long.
    std::string deep = scratch;
    while (deep.size() < 4200) deep += "/" + std::string(200, 'd');
    EXPECT_TRUE(winhost::HasTooLongName(wxString::FromUTF8(deep)));
}

TEST_F(MachineFolderTest, FolderThatCouldBeMadeIsJudgedWithoutMakingIt) {
    testfiles::WriteWholeFile(scratch + "/file", "x");
    fs::create_symlink(scratch + "/nowhere", scratch + "/dangling");
    fs::create_symlink(scratch + "/loop1", scratch + "/loop2");
    fs::create_symlink(scratch + "/loop2", scratch + "/loop1");
    // Each case gives the expected answer and the errno reported through the out-parameter, which
    // is 0 when the folder could be written to.
    struct Case {
        std::string path;
        bool could;
        int error;
    } cases[] = {
        {scratch, true, 0},
        {scratch + "/new/deeper", true, 0},
        {scratch + "/file/below", false, ENOTDIR},
        {scratch + "/file", false, EEXIST},
        {scratch + "/dangling", false, EEXIST},
        {scratch + "/dangling/below", false, ENOENT},
        {scratch + "/loop1/below", false, ELOOP},
    };
    // A dangling link is taken as an existing name (EEXIST) and not followed, and the two links
    // pointing at each other give ELOOP.
    for (const Case& c : cases) {
        int error = 0;
        EXPECT_EQ(hostfile::CouldWriteToFolder(c.path, &error), c.could) << c.path;
        EXPECT_EQ(error, c.error) << c.path;
    }
    // Judging must create nothing, neither the missing folders nor the dangling link's target.
    EXPECT_FALSE(fs::exists(scratch + "/new"));
    EXPECT_FALSE(fs::exists(scratch + "/nowhere"));
}

TEST_F(MachineFolderTest, HostThatOnlyLooksMakesNoFolderAndWritesNoHive) {
    winhost::SetLookOnly(true);
    // In look-only mode folder paths are still computed; the later snapshot shows that none of
    // them is created on disk.
    EXPECT_EQ(winhost::ToFs(winhost::FolderPath(winhost::Folder::ProgramFiles)),
              root + "/Program Files");
    EXPECT_EQ(winhost::ToFs(winhost::FolderPath(winhost::Folder::Temp)),
              root + "/Users/tester/AppData/Local/Temp");
    {
        // The registry config reads nothing and refuses to write in this mode.
        RegConfig config("Tessaline Amber 8", "Corvanel");
        wxString value;
        EXPECT_FALSE(config.Read("Language", &value));
        EXPECT_FALSE(config.Write("Language", "de"));
    }
    EXPECT_FALSE(RegKey("HKCU\\Software\\Corvanel\\Tessaline Amber 8").Create(false));
    EXPECT_TRUE(testfiles::SnapshotTree(root).empty());

    // With look-only mode off, the same key creation succeeds and writes under root, so the
    // earlier refusals came from the mode.
    winhost::SetLookOnly(false);
    EXPECT_TRUE(RegKey("HKCU\\Software\\Corvanel\\Tessaline Amber 8").Create(false));
    EXPECT_FALSE(testfiles::SnapshotTree(root).empty());
}

}  // namespace
