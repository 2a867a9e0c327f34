// Root working for the owner of a home: whose home it is, a look with the user's rights that
// gives root's back, and the identity taken for good. Each case runs in a child process, since
// the identity can't be given back once taken.
#include "platform/homeowner.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/hostpaths.h"
#include "platform/process.h"
#include "platform/regkey.h"
#include "platform/shortcut.h"
#include "tests/common/testhost.h"
#include "tests/common/testproc.h"

namespace {

using testhost::TempHost;

constexpr uid_t kOwner = 4242;

class HomeOwnerTest : public TempHost {
protected:
    void SetUp() override {
        TempHost::SetUp();
        if (geteuid() != 0) GTEST_SKIP() << "acting for another user needs root";
        // The home below the scratch folder, which the user can reach.
        ASSERT_EQ(chmod(scratch.c_str(), 0755), 0);
        home = scratch + "/home";
        ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
        ASSERT_EQ(chown(home.c_str(), kOwner, kOwner), 0);
        env.Unset("WINHOST_ROOT");
        env.Set("HOME", home);
    }

    std::string home;
};

// Only natively, and only for a home that isn't root's.
TEST_F(HomeOwnerTest, IsTheHomesOwnerNativelyOnly) {
    uid_t uid = 0;
    gid_t gid = 0;
    ASSERT_TRUE(winhost::ForeignHomeOwner(&uid, &gid));
    EXPECT_EQ(uid, kOwner);
    env.Set("WINHOST_ROOT", root);
    EXPECT_FALSE(winhost::ForeignHomeOwner(&uid, &gid));
    env.Unset("WINHOST_ROOT");
    env.Set("HOME", scratch);
    EXPECT_FALSE(winhost::ForeignHomeOwner(&uid, &gid));
}

// Root's own home with the user's XDG folders (sudo keeping them): the user's settings, menus and
// temporary files are the user's, whether the folders exist yet or not; root's own XDG folders
// leave root root.
TEST_F(HomeOwnerTest, IsTheOwnerOfTheUsersXdgFoldersToo) {
    env.Set("HOME", scratch);
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        env.Unset("XDG_CONFIG_HOME");
        env.Unset("XDG_DATA_HOME");
        env.Unset("XDG_CACHE_HOME");
        uid_t uid = 0;
        gid_t gid = 0;
        EXPECT_FALSE(winhost::ForeignHomeOwner(&uid, &gid)) << variable;
        env.Set(variable, scratch + "/roots-own");
        EXPECT_FALSE(winhost::ForeignHomeOwner(&uid, &gid)) << variable;
        for (const std::string& place : {home, home + "/not/made/yet"}) {
            env.Set(variable, place);
            wxString found;
            ASSERT_TRUE(winhost::ForeignHomeOwner(&uid, &gid, &found)) << variable << place;
            EXPECT_EQ(uid, kOwner) << variable;
            EXPECT_EQ(found, wxString::FromUTF8(place)) << variable;
        }
    }
}

// A home that is root's but stands in the user's tree, or a shared home where the user planted
// her settings folder: the user may change where they lead, so root works for her there.
TEST_F(HomeOwnerTest, IsTheFirstUserOnTheWayToTheHome) {
    const std::string roots = home + "/roots", shared = scratch + "/shared";
    ASSERT_EQ(mkdir(roots.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(shared.c_str(), 01777), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const std::string planted = shared + "/.config";
    ASSERT_EQ(mkdir(planted.c_str(), 0755), 0);
    ASSERT_EQ(chown(planted.c_str(), kOwner, kOwner), 0);
    for (const std::string& place : {roots, shared}) {
        env.Set("HOME", place);
        uid_t uid = 0;
        gid_t gid = 0;
        wxString found;
        ASSERT_TRUE(winhost::ForeignHomeOwner(&uid, &gid, &found)) << place;
        EXPECT_EQ(uid, kOwner) << place;
        // Nothing where she could lead root: a folder of root's in her tree, a name anyone may
        // take first.
        for (const std::string& refused : {roots + "/.config", shared + "/Desktop"})
            EXPECT_EQ(winhost::PlaceForRoot(wxString::FromUTF8(refused)), wxString()) << refused;
        // Her own folder is hers.
        EXPECT_EQ(winhost::PlaceForRoot(wxString::FromUTF8(planted)), wxString::FromUTF8(planted));
    }
}

// A look with the user's rights: the user's private folder is readable, root's is not; root's
// identity and groups come back afterwards.
TEST_F(HomeOwnerTest, LookAsUserGivesRootsIdentityBack) {
    const std::string roots = scratch + "/roots";
    ASSERT_EQ(mkdir(roots.c_str(), 0700), 0);
    const testproc::Ending child = testproc::RunInChild([&] {
        const int groups = getgroups(0, nullptr);
        bool userReads = false, rootsReadable = true;
        uid_t during = 0;
        if (!winhost::LookAsUser(kOwner, kOwner, [&] {
                during = geteuid();
                userReads = faccessat(AT_FDCWD, home.c_str(), R_OK | X_OK, AT_EACCESS) == 0;
                rootsReadable = faccessat(AT_FDCWD, roots.c_str(), R_OK, AT_EACCESS) == 0;
            }))
            return 1;
        if (during != kOwner || !userReads || rootsReadable) return 2;
        uid_t r, e, s;
        if (getresuid(&r, &e, &s) != 0 || r != 0 || e != 0 || s != 0) return 3;
        return getegid() == 0 && getgroups(0, nullptr) == groups ? 0 : 4;
    });
    EXPECT_EQ(child.exitCode, 0);
}

// For good: every id is the user's, root can't be had back, and root's session folder goes
// from the environment.
TEST_F(HomeOwnerTest, BecomeUserForGood) {
    const std::string runtime = scratch + "/run-root";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    env.Set("XDG_RUNTIME_DIR", runtime);
    const testproc::Ending child = testproc::RunInChild([&] {
        if (!winhost::BecomeUser(kOwner, kOwner)) return 1;
        uid_t r, e, s;
        gid_t rg, eg, sg;
        if (getresuid(&r, &e, &s) != 0 || r != kOwner || e != kOwner || s != kOwner) return 2;
        if (getresgid(&rg, &eg, &sg) != 0 || rg != kOwner || eg != kOwner || sg != kOwner) return 3;
        if (setuid(0) == 0 || seteuid(0) == 0) return 4;
        if (getenv("XDG_RUNTIME_DIR")) return 5;
        return access(home.c_str(), W_OK) == 0 ? 0 : 6;
    });
    EXPECT_EQ(child.exitCode, 0);
}

// WINHOST_ROOT: a machine folder, or nothing yet (made on first use), is usable; a relative or
// climbing value, a file, a path below a file, the root or a system folder (a link to it too),
// and for root a place in another user's tree (root's own folder there too) are not. Empty is
// unset.
TEST_F(HomeOwnerTest, UnusableRootsAreNamed) {
    const std::string file = scratch + "/file";
    testfiles::WriteWholeFile(file, "");
    for (const std::string& usable : {root, scratch + "/not-yet", std::string()}) {
        env.Set("WINHOST_ROOT", usable);
        EXPECT_EQ(winhost::UnusableRoot(), wxString()) << usable;
    }
    const std::string toRoot = scratch + "/to-root";
    ASSERT_EQ(symlink("/", toRoot.c_str()), 0);
    // Root's own folder in the user's home, and a link of root's to it: the user may swap it.
    const std::string rootsInHome = home + "/roots";
    ASSERT_EQ(mkdir(rootsInHome.c_str(), 0755), 0);
    const std::string toRootsInHome = scratch + "/to-roots";
    ASSERT_EQ(symlink(rootsInHome.c_str(), toRootsInHome.c_str()), 0);
    // A link of the user's to root's own folder: the user may turn it elsewhere at any time.
    const std::string usersLink = scratch + "/users-link";
    ASSERT_EQ(symlink(root.c_str(), usersLink.c_str()), 0);
    ASSERT_EQ(lchown(usersLink.c_str(), kOwner, kOwner), 0);
    // The process file system names another folder in every process.
    const int machine = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(machine, 0);
    // The current folder, a usable machine folder, as /proc/self/cwd names it here.
    const std::string before = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(root.c_str()), 0);
    for (const std::string& value : {std::string("rel"),
                                     std::string("."),
                                     std::string("a/../b"),
                                     root + "/../x",
                                     file,
                                     file + "/machine",
                                     std::string("/"),
                                     std::string("//"),
                                     std::string("/usr/"),
                                     std::string("/etc"),
                                     std::string("/tmp"),
                                     toRoot,
                                     home,
                                     home + "/machine",
                                     rootsInHome,
                                     rootsInHome + "/machine",
                                     toRootsInHome,
                                     usersLink,
                                     usersLink + "/machine",
                                     std::string("/proc/self/cwd"),
                                     "/proc/" + std::to_string(getpid()) + "/cwd",
                                     "/dev/fd/" + std::to_string(machine)}) {
        env.Set("WINHOST_ROOT", value);
        EXPECT_EQ(winhost::UnusableRoot(), wxString::FromUTF8(value)) << value;
    }
    close(machine);
    ASSERT_EQ(chdir(before.c_str()), 0);
}

// Who may change where a path leads, walked from "/": root alone, the user in the user's own
// tree, or anyone else.
TEST_F(HomeOwnerTest, WayOfAPathTellsWhoMayChangeIt) {
    using winhost::Way;
    const auto folder = [](const std::string& path, uid_t owner, mode_t mode) {
        EXPECT_EQ(mkdir(path.c_str(), mode), 0) << path;
        EXPECT_EQ(chown(path.c_str(), owner, owner), 0) << path;
        EXPECT_EQ(chmod(path.c_str(), mode), 0) << path;
        return path;
    };
    const auto link = [](const std::string& to, const std::string& path, uid_t owner) {
        EXPECT_EQ(symlink(to.c_str(), path.c_str()), 0) << path;
        EXPECT_EQ(lchown(path.c_str(), owner, owner), 0) << path;
        return path;
    };
    const std::string roots = folder(scratch + "/roots", 0, 0755);
    const std::string shared = folder(scratch + "/shared", 0, 01777);
    const std::string open = folder(scratch + "/open", 0, 0777);
    const std::string group = folder(scratch + "/group", 0, 0775);
    ASSERT_EQ(chown(group.c_str(), 0, kOwner), 0);
    const std::string users = folder(home + "/sub", kOwner, 0755);
    const std::string rootsInUsers = folder(home + "/roots", 0, 0755);
    const std::string usersInShared = folder(shared + "/hers", kOwner, 0700);
    const std::string rootsInShared = folder(shared + "/roots", 0, 0755);
    struct Case {
        std::string path;
        Way::Kind kind;
    };
    const Case cases[] = {
        {roots, Way::kRoots},
        {roots + "/not-yet/deeper", Way::kRoots},
        {link(roots, scratch + "/roots-link", 0) + "/x", Way::kRoots},
        {rootsInShared, Way::kRoots},
        {shared, Way::kOpen},
        {shared + "/not-yet", Way::kOpen},
        {open + "/x", Way::kOpen},
        {group, Way::kOpen},
        {link(roots, scratch + "/users-link", kOwner), Way::kOpen},
        {link(home, scratch + "/to-home", 0), Way::kUsers},
        {users + "/not-yet", Way::kUsers},
        {usersInShared, Way::kUsers},
        {rootsInUsers, Way::kOpen},
        {link(users, home + "/link", kOwner), Way::kOpen},
        {link(roots, home + "/link-to-roots", kOwner), Way::kOpen},
        {"/proc/self/cwd", Way::kOpen},
        {"/dev/fd", Way::kOpen},
        {"relative", Way::kOpen},
    };
    // Opened along the way, root never passes a link a user could change.
    struct Opening {
        std::string path;
        int error;
    };
    const Opening openings[] = {
        {roots, 0},
        {scratch + "/roots-link", 0},
        {users, 0},
        {rootsInShared, 0},
        {scratch + "/users-link", ELOOP},
        {home + "/link", ELOOP},
        {home + "/link-to-roots/x", ELOOP},
        {roots + "/not-yet", ENOENT},
    };
    for (const Opening& o : openings) {
        errno = 0;
        const int fd = winhost::OpenAlongWay(o.path, O_PATH);
        EXPECT_EQ(fd < 0 ? errno : 0, o.error) << o.path;
        struct stat reached, there;
        if (fd >= 0) {
            EXPECT_TRUE(fstat(fd, &reached) == 0 && stat(o.path.c_str(), &there) == 0 &&
                        reached.st_ino == there.st_ino)
                << o.path;
            close(fd);
        }
    }
    for (const Case& c : cases) {
        const Way way = winhost::WayOf(wxString::FromUTF8(c.path));
        EXPECT_EQ(way.kind, c.kind) << c.path;
        if (c.kind == Way::kUsers) {
            EXPECT_EQ(way.user, kOwner) << c.path;
        }
        EXPECT_EQ(winhost::RootMayUse(wxString::FromUTF8(c.path)), c.kind == Way::kRoots) << c.path;
    }
}

// Root installs only in a folder on its own way, and the uninstaller it copies and runs is a file
// no one else could have put there or changed: a regular file of root's, no one else may write,
// in such a folder.
TEST_F(HomeOwnerTest, RootInstallsAndRunsUninstallersOnlyOnItsOwnWay) {
    const std::string roots = scratch + "/roots", users = home + "/apps";
    ASSERT_EQ(mkdir(roots.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(users.c_str(), 0755), 0);
    ASSERT_EQ(chown(users.c_str(), kOwner, kOwner), 0);
    const auto file = [](const std::string& path, uid_t owner, gid_t group, mode_t mode) {
        testfiles::WriteWholeFile(path, "#!/bin/true\n");
        EXPECT_EQ(chown(path.c_str(), owner, group), 0) << path;
        EXPECT_EQ(chmod(path.c_str(), mode), 0) << path;
        return path;
    };
    ASSERT_EQ(symlink((roots + "/a").c_str(), (roots + "/link").c_str()), 0);
    const struct {
        std::string path;
        bool runs;
    } cases[] = {
        {file(roots + "/a", 0, 0, 0755), true},
        {file(roots + "/group-root", 0, 0, 0775), true},
        {file(roots + "/group-writable", 0, kOwner, 0775), false},
        {file(roots + "/open", 0, 0, 0757), false},
        {file(roots + "/hers", kOwner, kOwner, 0755), false},
        {roots + "/link", false},
        {roots, false},
        {roots + "/missing", false},
        {file(users + "/a", 0, 0, 0755), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(winhost::RootMayRunFrom(wxString::FromUTF8(c.path)), c.runs) << c.path;
    // The folders root installs in: on its own way, where a file that stands in the way leaves
    // the folder's own check to say so.
    const std::string open = scratch + "/open";
    ASSERT_EQ(mkdir(open.c_str(), 0777), 0);
    ASSERT_EQ(chmod(open.c_str(), 01777), 0);
    const struct {
        std::string path;
        bool installs;
    } folders[] = {
        {roots + "/X", true},
        {roots + "/a/X", true},
        {open + "/X", false},
        {users + "/X", false},
        {home + "/roots-in-hers/X", false},
    };
    ASSERT_EQ(mkdir((home + "/roots-in-hers").c_str(), 0755), 0);
    for (const auto& c : folders)
        EXPECT_EQ(winhost::RootMayInstallIn(wxString::FromUTF8(c.path)), c.installs) << c.path;
}

// Root making a program group's menu in a user's tree makes the missing folders on the way to
// the menu's places as the user's, and none through a link: the settings folder XDG_CONFIG_HOME
// names lies below a folder the user turns into a link to a folder of root's, over and over.
TEST_F(HomeOwnerTest, MenuFoldersAreMadeAlongRootsWayAsTheUsers) {
    const std::string group = home + "/.local/share/applications/Tools";
    const std::string config = home + "/config", link = home + "/config-link";
    const std::string roots = scratch + "/roots";
    for (const std::string& folder : {home + "/.local", home + "/.local/share",
                                      home + "/.local/share/applications", group, config}) {
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        ASSERT_EQ(chown(folder.c_str(), kOwner, kOwner), 0);
    }
    ASSERT_TRUE(testfiles::WriteWholeFile(group + "/Tool.desktop",
                                          "[Desktop Entry]\nType=Application\nName=Tool\n"));
    ASSERT_EQ(mkdir(roots.c_str(), 0755), 0);
    ASSERT_EQ(symlink(roots.c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), kOwner, kOwner), 0);
    env.Set("XDG_CONFIG_HOME", config + "/sub");
    const wxString folder = wxString::FromUTF8(group);
    const testproc::Ending ran = testproc::RunInChild([&] {
        // Where root may not follow her, root's own settings folder takes the menu.
        if (!testproc::EnterPrivateMounts() || mount("tmpfs", "/root", "tmpfs", 0, "mode=0700"))
            return 125;
        winhost::UpdateProgramGroupMenu(folder);
        struct stat made;
        const bool hers = lstat((config + "/sub").c_str(), &made) == 0 && made.st_uid == kOwner;
        const int real = open(config.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        const pid_t swapper = testproc::StartInChild([&] {
            if (setgroups(0, nullptr) != 0 || setgid(kOwner) != 0 || setuid(kOwner) != 0) return 1;
            for (;;)
                syscall(SYS_renameat2, AT_FDCWD, config.c_str(), AT_FDCWD, link.c_str(),
                        2u /* RENAME_EXCHANGE */);
        });
        // Each time afresh: the settings folder goes from her own folder, wherever she moved it.
        const std::string own = "/proc/self/fd/" + std::to_string(real) + "/sub";
        bool led = false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!led && std::chrono::steady_clock::now() < end) {
            std::filesystem::remove_all(own);
            winhost::UpdateProgramGroupMenu(folder);
            led = !std::filesystem::is_empty(roots);
        }
        kill(swapper, SIGKILL);
        testproc::Wait(swapper);
        return (hers ? 0 : 1) | (led ? 2 : 0);
    });
    // 1: the folder made is root's; 2: something was made where her link led.
    EXPECT_EQ(ran.exitCode, 0);
}

// The program that opens a document follows the user's own settings (xdg-open reads her
// mimeapps.list and desktop entries): it runs as the user root works for, never as root.
TEST_F(HomeOwnerTest, DocumentsOpenAsTheUserRootWorksFor) {
    const std::string out = home + "/opened-by", opener = scratch + "/opener";
    ASSERT_TRUE(testfiles::WriteWholeFile(
        opener, "#!/bin/sh\nid -u > '" + out + ".part'\nmv '" + out + ".part' '" + out + "'\n"));
    ASSERT_EQ(chmod(opener.c_str(), 0755), 0);
    env.Set("WINHOST_OPEN_COMMAND", opener);
    ASSERT_TRUE(winhost::OpenDocument("https://example.com/"));
    for (int i = 0; i < 500 && !testfiles::PathExists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(testfiles::ReadWholeFile(out), "4242\n");
}

// Root reads and writes the user's hive only as a file in her settings folder: a link she puts
// in its place (here to a hive of root's) is no hive of hers, and root reads nothing through it.
TEST_F(HomeOwnerTest, RootTakesNoHiveThroughTheUsersLink) {
    const std::string config = home + "/.config", folder = config + "/winhost";
    for (const std::string& made : {config, folder}) {
        ASSERT_EQ(mkdir(made.c_str(), 0700), 0);
        ASSERT_EQ(chown(made.c_str(), kOwner, kOwner), 0);
    }
    const std::string roots = scratch + "/roots.reg", link = folder + "/HKCU.reg";
    ASSERT_TRUE(testfiles::WriteWholeFile(roots, "[Software\\Roots]\n\"Secret\"=\"root's\"\n"));
    ASSERT_EQ(symlink(roots.c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), kOwner, kOwner), 0);
    wxString value;
    EXPECT_FALSE(RegKey(RegKey::HKCU, "Software\\Roots").QueryValue("Secret", value));
    EXPECT_EQ(value, "");
    EXPECT_FALSE(RegKey(RegKey::HKCU, "Software\\Roots").SetValue("Secret", "hers"));
    EXPECT_EQ(testfiles::ReadWholeFile(roots), "[Software\\Roots]\n\"Secret\"=\"root's\"\n");
}

// Root's temporary folder is taken only on root's own way: where TMPDIR and the cache folder are
// the user's, root takes its machine's folder, and leaves nothing of its own in her tree.
TEST_F(HomeOwnerTest, RootLeavesNoTemporaryFolderInTheUsersTree) {
    const std::string temp = home + "/tmp", cache = home + "/.cache/winhost";
    for (const std::string& folder : {temp, home + "/.cache", cache}) {
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(chown(folder.c_str(), kOwner, kOwner), 0);
    }
    env.Set("TMPDIR", temp);
    const testproc::Ending ran = testproc::RunInChild([&] {
        if (!testproc::EnterPrivateMounts() || mount("tmpfs", "/var/lib", "tmpfs", 0, "mode=0755"))
            return 125;
        if (winhost::FolderPath(winhost::Folder::Temp) != "/var/lib/winhost/Temp") return 1;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
            struct stat st;
            if (lstat(entry.path().c_str(), &st) == 0 && st.st_uid != kOwner) return 2;
        }
        return 0;
    });
    // 1: another temporary folder; 2: a folder of root's left in her tree.
    EXPECT_EQ(ran.exitCode, 0);
}

}  // namespace
