#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "platform/hostenv.h"
#include "platform/hostpaths.h"
#include "platform/shellfolders.h"
#include "tests/common/testhost.h"
#include "tests/common/testproc.h"

namespace {

using testfiles::IsFolder;
using testhost::TempHost;
using winhost::Folder;

std::string S(const wxString& s) { return winhost::ToFs(s); }

class HostPathsTest : public TempHost {};

TEST_F(HostPathsTest, EveryFolderLivesUnderTheRootAndExists) {
    struct Case {
        Folder folder;
        const char* relative;
    } cases[] = {
        {Folder::Windows, "/Windows"},
        {Folder::ProgramFiles, "/Program Files"},
        {Folder::ProgramFilesX86, "/Program Files (x86)"},
        {Folder::Temp, "/Users/tester/AppData/Local/Temp"},
        {Folder::Profile, "/Users/tester"},
        {Folder::Desktop, "/Users/tester/Desktop"},
        {Folder::Documents, "/Users/tester/Documents"},
        {Folder::Programs, "/Users/tester/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"},
        {Folder::CommonDesktop, "/Users/Public/Desktop"},
        {Folder::CommonPrograms, "/ProgramData/Microsoft/Windows/Start Menu/Programs"},
    };
    EXPECT_TRUE(winhost::IsEmulated());
    EXPECT_EQ(S(winhost::Root()), root);
    for (const Case& c : cases) {
        std::string path = S(winhost::FolderPath(c.folder));
        EXPECT_EQ(path, root + c.relative);
        EXPECT_TRUE(IsFolder(path)) << path;
    }
}

TEST_F(HostPathsTest, TempIsPrivateToTheUser) {
    std::string temp = S(winhost::FolderPath(Folder::Temp));
    struct stat st;
    ASSERT_EQ(stat(temp.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
    // Opened up by someone: made private again.
    chmod(temp.c_str(), 0777);
    winhost::FolderPath(Folder::Temp);
    ASSERT_EQ(stat(temp.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(S(winhost::GetTempPath()), temp + "/");
}

TEST_F(HostPathsTest, TempThatIsALinkIsRefused) {
    std::string temp = root + "/Users/tester/AppData/Local/Temp";
    ASSERT_TRUE(winhost::EnsureFolder(root + "/Users/tester/AppData/Local"));
    ASSERT_EQ(symlink(scratch.c_str(), temp.c_str()), 0);
    EXPECT_EQ(winhost::FolderPath(Folder::Temp), "");
    EXPECT_EQ(winhost::GetTempPath(), "");
}

TEST_F(HostPathsTest, ThirtyTwoBitHostHasOneProgramFiles) {
    env.Set("WINHOST_OS_64BIT", "0");
    EXPECT_EQ(winhost::FolderPath(Folder::ProgramFilesX86),
              winhost::FolderPath(Folder::ProgramFiles));
}

TEST_F(HostPathsTest, ProfileFolderNameIsSafe) {
    env.Set("WINHOST_USER_NAME", "../evil/name");
    EXPECT_EQ(S(winhost::FolderPath(Folder::Profile)), root + "/Users/.._evil_name");
    env.Set("WINHOST_USER_NAME", "");
    EXPECT_EQ(S(winhost::FolderPath(Folder::Profile)), root + "/Users/User");
}

// A machine that moved with the current folder would be another machine for every program
// started from elsewhere: a relative WINHOST_ROOT is no machine folder at all.
TEST_F(HostPathsTest, RelativeRootIsTakenAsUnset) {
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    ASSERT_EQ(chdir(scratch.c_str()), 0);
    for (const char* value : {"machine/", ".", "/x/../machine"}) {
        env.Set("WINHOST_ROOT", value);
        EXPECT_EQ(winhost::Root(), "") << value;
        EXPECT_FALSE(winhost::IsEmulated()) << value;
        EXPECT_EQ(std::string(getenv("WINHOST_ROOT")), value);
    }
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_FALSE(testfiles::PathExists(scratch + "/machine"));
}

TEST_F(HostPathsTest, ShellFolderNumbers) {
    struct Case {
        int id;
        Folder folder;
    } cases[] = {
        {0x00, Folder::Desktop},        {0x02, Folder::Programs},
        {0x05, Folder::Documents},      {0x10, Folder::Desktop},
        {0x17, Folder::CommonPrograms}, {0x19, Folder::CommonDesktop},
        {0x24, Folder::Windows},        {0x26, Folder::ProgramFiles},
        {0x28, Folder::Profile},        {0x2a, Folder::ProgramFilesX86},
    };
    for (const Case& c : cases)
        EXPECT_EQ(winhost::GetShellFolderPath(c.id), winhost::FolderPath(c.folder)) << c.id;
    EXPECT_EQ(winhost::GetShellFolderPath(0x07), "");
    EXPECT_EQ(winhost::GetShellFolderPath(-1), "");
    EXPECT_EQ(winhost::GetWindowsDirectory(), winhost::FolderPath(Folder::Windows));
    EXPECT_EQ(winhost::GetHomeDir(), winhost::FolderPath(Folder::Profile));
    EXPECT_EQ(winhost::GetDocumentsFolderPath(), winhost::FolderPath(Folder::Documents));
}

TEST_F(HostPathsTest, ModuleAndShortPaths) {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    exe[n] = 0;
    EXPECT_EQ(S(winhost::GetModuleFileName(nullptr)), exe);
    EXPECT_EQ(S(winhost::GetModuleFileName(winhost::GetInstance())), exe);
    EXPECT_NE(winhost::GetInstance(), nullptr);
    EXPECT_EQ(winhost::GetShortPathName(root), winhost::Root());
    EXPECT_EQ(winhost::GetShortPathName(root + "/missing.txt"), "");
}

class NativePathsTest : public TempHost {
protected:
    void SetUp() override {
        TempHost::SetUp();
        env.Unset("WINHOST_ROOT");
        env.Set("HOME", scratch + "/home");
        env.Unset("XDG_CONFIG_HOME");
        env.Unset("XDG_DATA_HOME");
        env.Unset("XDG_CACHE_HOME");
        env.Set("TMPDIR", scratch);
        winhost::EnsureFolder(winhost::FromFs((scratch + "/home/.config").c_str()));
    }
};

TEST_F(NativePathsTest, MappingForARealUser) {
    std::string home = scratch + "/home";
    EXPECT_FALSE(winhost::IsEmulated());
    EXPECT_EQ(winhost::Root(), "");
    EXPECT_EQ(S(winhost::FolderPath(Folder::Programs)), home + "/.local/share/applications");
    EXPECT_EQ(S(winhost::FolderPath(Folder::CommonPrograms)), "/usr/local/share/applications");
    EXPECT_EQ(S(winhost::FolderPath(Folder::Desktop)), home + "/Desktop");
    EXPECT_EQ(winhost::FolderPath(Folder::Documents), "");
    EXPECT_EQ(S(winhost::FolderPath(Folder::Profile)), home);
    std::string programFiles = geteuid() == 0 ? "/opt" : home + "/.local/opt";
    EXPECT_EQ(S(winhost::FolderPath(Folder::ProgramFiles)), programFiles);
    // The 32-bit programs of a 64-bit system have a folder of their own, so that the two
    // builds of a product never meet in one default folder; a 32-bit system has one folder.
    EXPECT_EQ(S(winhost::FolderPath(Folder::ProgramFilesX86)), programFiles + "/x86");
    env.Set("WINHOST_OS_64BIT", "0");
    EXPECT_EQ(S(winhost::FolderPath(Folder::ProgramFilesX86)), programFiles);
    EXPECT_EQ(S(winhost::FolderPath(Folder::ProgramFiles)), programFiles);
    env.Set("WINHOST_OS_64BIT", "1");
    // Nothing but the temporary folder is created in a real user's home.
    EXPECT_FALSE(testfiles::PathExists(home + "/Desktop"));

    env.Set("XDG_DATA_HOME", scratch + "/data");
    EXPECT_EQ(S(winhost::FolderPath(Folder::Programs)), scratch + "/data/applications");
}

// Folders read from the environment must be absolute: a relative or empty one is taken as
// unset and the default applies, never a folder below the current one.
TEST_F(NativePathsTest, RelativeFoldersFromTheEnvironmentAreTakenAsUnset) {
    const std::string home = scratch + "/home";
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    ASSERT_EQ(chdir(scratch.c_str()), 0);
    for (const char* value : {"rel", "", "./x", "/tmp/../x"}) {
        env.Set("XDG_DATA_HOME", value);
        env.Set("XDG_CONFIG_HOME", value);
        env.Set("XDG_CACHE_HOME", value);
        EXPECT_EQ(S(winhost::FolderPath(Folder::Programs)), home + "/.local/share/applications")
            << value;
        EXPECT_EQ(S(winhost::XdgBaseFolder("XDG_CONFIG_HOME", ".config")), home + "/.config")
            << value;
        env.Set("TMPDIR", value);
        EXPECT_EQ(S(winhost::FolderPath(Folder::Temp)), "/tmp/winhost-" + std::to_string(geteuid()))
            << value;
    }
    env.Unset("XDG_DATA_HOME");
    // A relative HOME is no home: the account's own folder is the home, as without HOME.
    env.Set("HOME", "home");
    const std::string profile = S(winhost::FolderPath(Folder::Profile));
    EXPECT_FALSE(profile.empty());
    EXPECT_EQ(profile[0], '/');
    EXPECT_NE(S(winhost::FolderPath(Folder::Programs)), "home/.local/share/applications");
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(winhost::StoredFolder(wxT("/a/b//"), "X"), wxT("/a/b"));
    EXPECT_EQ(winhost::StoredFolder(wxT("/"), "X"), wxT("/"));
    EXPECT_EQ(winhost::StoredFolder(wxT("a/b"), "X"), wxT(""));
    EXPECT_EQ(winhost::StoredFolder(wxT("/a/../b"), "X"), wxT(""));
}

TEST_F(NativePathsTest, XdgUserFolders) {
    std::string home = scratch + "/home";
    ASSERT_TRUE(testfiles::WriteWholeFile(home + "/.config/user-dirs.dirs",
                                          "# comment\n"
                                          "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                                          "XDG_DOCUMENTS_DIR=\"/srv/docs/my \\\"papers\\\"\"\n"));
    EXPECT_EQ(S(winhost::FolderPath(Folder::Desktop)), home + "/Schreibtisch");
    EXPECT_EQ(S(winhost::FolderPath(Folder::CommonDesktop)), home + "/Schreibtisch");
    EXPECT_EQ(S(winhost::FolderPath(Folder::Documents)), "/srv/docs/my \"papers\"");
}

// A user-dirs.dirs that is no file holds nothing: the default desktop, at once. A named pipe
// would hold the run until someone writes to it, and an endless device would fill the memory.
TEST_F(NativePathsTest, UserDirsThatIsNoFileNamesNoFolder) {
    const std::string home = scratch + "/home", dirs = home + "/.config/user-dirs.dirs";
    const std::function<bool()> makes[] = {
        [&] { return mkfifo(dirs.c_str(), 0600) == 0; },
        [&] { return symlink("/dev/zero", dirs.c_str()) == 0; },
        [&] { return mkdir(dirs.c_str(), 0700) == 0; },
    };
    for (const auto& make : makes) {
        testfiles::RemoveTree(dirs);
        ASSERT_TRUE(make());
        // A gigabyte more than the child has (a sanitizer's build reserves far more address
        // space than it uses: a fixed cap would stop it before the test begins).
        EXPECT_TRUE(testproc::EndsInChild(
            [&] { return S(winhost::FolderPath(Folder::Desktop)) == home + "/Desktop"; },
            std::chrono::seconds(10), size_t(1) << 30))
            << dirs;
    }
}

TEST_F(NativePathsTest, PrivateTempAndItsFallBack) {
    std::string expected = scratch + "/winhost-" + std::to_string(geteuid());
    EXPECT_EQ(S(winhost::FolderPath(Folder::Temp)), expected);
    struct stat st;
    ASSERT_EQ(stat(expected.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Somebody planted a link there: the cache folder is used instead.
    testfiles::RemoveTree(expected);
    ASSERT_EQ(symlink("/", expected.c_str()), 0);
    EXPECT_EQ(S(winhost::FolderPath(Folder::Temp)), scratch + "/home/.cache/winhost/Temp");
}

// Root takes a temporary folder only where no one else could change the way to it: a TMPDIR of
// another user's, or one anyone may write, leaves root's own cache folder.
TEST_F(NativePathsTest, RootsTemporaryFolderIsOnRootsOwnWay) {
    if (geteuid() != 0) GTEST_SKIP() << "a folder of another user's needs root to make";
    const std::string users = scratch + "/users", open = scratch + "/open";
    ASSERT_EQ(mkdir(users.c_str(), 0755), 0);
    ASSERT_EQ(chown(users.c_str(), 4242, 4242), 0);
    ASSERT_EQ(mkdir(open.c_str(), 0777), 0);
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    for (const std::string& temp : {users, open, users + "/deeper"}) {
        env.Set("TMPDIR", temp);
        EXPECT_EQ(S(winhost::FolderPath(Folder::Temp)), scratch + "/home/.cache/winhost/Temp")
            << temp;
    }
    env.Set("TMPDIR", scratch + "/mine");
    EXPECT_EQ(S(winhost::FolderPath(Folder::Temp)), scratch + "/mine/winhost-0");
}

// A home and a temporary folder whose names are no UTF-8 are kept byte for byte: the folders
// made and named are the variables' own, never a twin spelt in another encoding.
TEST_F(NativePathsTest, FoldersThatAreNoUtf8KeepTheirBytes) {
    const std::string home = scratch + "/h\xf6me \xff", temp = scratch + "/t\xe9mp";
    env.Set("HOME", home);
    env.Set("TMPDIR", temp);
    EXPECT_EQ(S(winhost::FolderPath(Folder::Programs)), home + "/.local/share/applications");
    EXPECT_EQ(S(winhost::FolderPath(Folder::Profile)), home);
    const std::string expected = temp + "/winhost-" + std::to_string(geteuid());
    EXPECT_EQ(S(winhost::FolderPath(Folder::Temp)), expected);
    EXPECT_TRUE(IsFolder(expected));
}

// Names between the disk's bytes and text: UTF-8 as UTF-8, other bytes as the private-use code
// points U+100080 to U+1000FF and back; the code points standing for ASCII bytes are characters
// and never become "." or "/".
TEST(NativeNames, EveryNameComesBackAsItsBytesAndNoTextClimbs) {
    struct Case {
        std::string bytes;
        std::u32string text;
    };
    const Case cases[] = {
        {"plain/Ordner \xc3\xa4", U"plain/Ordner \u00e4"},
        {"a\xff\xfe", U"a\U001000ff\U001000fe"},
        {"\xc3", U"\U001000c3"},
        {"\xed\xa0\x80", U"\U001000ed\U001000a0\U00100080"},  // a surrogate's form
        {"\xf4\x80\x80\xae\xf4\x80\x80\xaf", U"\U0010002e\U0010002f"},
        // The UTF-8 form of a code point that stands for a byte is bytes too.
        {"\xf4\x80\x83\xbf", U"\U001000f4\U00100080\U00100083\U001000bf"},
    };
    for (const Case& c : cases) {
        const wxString text = winhost::FromFs(c.bytes.c_str());
        const std::wstring wide = text.ToStdWstring();
        EXPECT_EQ(std::u32string(wide.begin(), wide.end()), c.text) << c.bytes;
        EXPECT_EQ(winhost::ToFs(text), c.bytes);
        // wxWidgets' own file functions take names the same way once the program has started.
        winhost::UseNativeNamesForFiles();
        EXPECT_EQ(std::string(text.fn_str()), c.bytes);
        EXPECT_EQ(wxString(c.bytes.c_str(), *wxConvFileName), text);
    }
    wxString dots;
    for (int i = 0; i < 2; ++i) dots += wxUniChar(0x10002E);
    dots += wxUniChar(0x10002F);
    EXPECT_EQ(winhost::ToFs(dots).find_first_of("./"), std::string::npos);
}

}  // namespace

// Only the language variables whose values are no UTF-8 are set aside; the others, and every
// other variable, stay as they are.
TEST_F(HostPathsTest, LanguageVariablesNotInUtf8AreUnset) {
    env.Set("LANG", "de\xff");
    env.Set("LANGUAGE", "fr:\xc3");
    env.Set("LC_PAPER", "\xfe");
    env.Set("LC_MESSAGES", "de_DE.UTF-8");
    env.Set("LC_TIME", "fr_FR@\xc3\xa9");
    env.Set("OTHER_LANG", "\xff");
    winhost::DropLanguageVariablesNotUtf8();
    for (const char* name : {"LANG", "LANGUAGE", "LC_PAPER"})
        EXPECT_EQ(std::getenv(name), nullptr) << name;
    EXPECT_STREQ(std::getenv("LC_MESSAGES"), "de_DE.UTF-8");
    EXPECT_STREQ(std::getenv("LC_TIME"), "fr_FR@\xc3\xa9");
    EXPECT_STREQ(std::getenv("OTHER_LANG"), "\xff");
}
