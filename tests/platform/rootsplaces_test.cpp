// Root for all users with a user's home: no place the user's settings name outside her own tree,
// and no folder another user may write, whatever its mode bits show.
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/hostpaths.h"
#include "tests/common/testhost.h"
#include "tests/common/testproc.h"

namespace {

using testhost::TempHost;

constexpr uid_t kOwner = 4242;
constexpr uid_t kOther = 4343;  // a third user, beside root and her

class RootsPlacesTest : public TempHost {
protected:
    void SetUp() override {
        TempHost::SetUp();
        if (geteuid() != 0) GTEST_SKIP() << "acting for another user needs root";
        ASSERT_EQ(chmod(scratch.c_str(), 0755), 0);
        home = Folder(scratch + "/home", kOwner, 0700);
        env.Unset("WINHOST_ROOT");
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "TMPDIR"})
            env.Unset(name);
        env.Set("HOME", home);
    }

    static std::string Folder(const std::string& path, uid_t owner, mode_t mode) {
        EXPECT_EQ(mkdir(path.c_str(), mode), 0) << path;
        EXPECT_EQ(chown(path.c_str(), owner, owner), 0) << path;
        EXPECT_EQ(chmod(path.c_str(), mode), 0) << path;
        return path;
    }

    std::string home;
};

// Root's own home as the password database gives it.
std::string RootsHome() {
    const struct passwd* entry = getpwuid(0);
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

// The user's desktop entry of user-dirs.dirs names a folder of root's own home (where root's
// session starts what it finds): root takes it for her desktop only if it were hers, and goes
// to the desktop it would have without the entry: hers, or root's own where her home is refused.
TEST_F(RootsPlacesTest, UsersDesktopEntryLeadsNotIntoRootsHome) {
    const std::string own = RootsHome();
    if (own.empty() || winhost::WayOf(wxString::FromUTF8(own)).kind != winhost::Way::kRoots)
        GTEST_SKIP() << "root's home is not on root's way here";
    const std::string shared = Folder(scratch + "/shared", 0, 01777);
    struct Case {
        std::string home;     // HOME as sudo kept it
        std::string entry;    // XDG_DESKTOP_DIR as she wrote it
        std::string desktop;  // the desktop root takes
    } cases[] = {
        {home, own + "/.config/autostart", home + "/Desktop"},
        // A shared home falls back to root's own, and "$HOME" with it.
        {shared, "$HOME/.config/autostart", (own == "/" ? "" : own) + "/Desktop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home);
        env.Set("HOME", c.home);
        const std::string config = Folder(c.home + "/.config", kOwner, 0755);
        testfiles::WriteWholeFile(config + "/user-dirs.dirs",
                                  "XDG_DESKTOP_DIR=\"" + c.entry + "\"\n");
        ASSERT_EQ(chown((config + "/user-dirs.dirs").c_str(), kOwner, kOwner), 0);
        EXPECT_EQ(winhost::FolderPath(winhost::Folder::Desktop).ToStdString(), c.desktop);
        ASSERT_EQ(unlink((config + "/user-dirs.dirs").c_str()), 0);
        ASSERT_EQ(rmdir(config.c_str()), 0);
    }
}

// Root's own user-dirs.dirs, read where root works for her but her settings folder isn't hers
// alone to give (sudo's HOME=/root with her XDG_DATA_HOME): what it names is root's own choice.
TEST_F(RootsPlacesTest, RootsOwnDesktopEntryStandsWhileWorkingForHer) {
    const std::string own = RootsHome();
    if (own.empty() || own == "/") GTEST_SKIP() << "root has no home of its own here";
    const std::string data =
        Folder(Folder(home + "/.local", kOwner, 0755) + "/share", kOwner, 0755);
    env.Set("HOME", own);
    env.Set("XDG_DATA_HOME", data);
    const testproc::Ending ran = testproc::RunInChild([&] {
        if (!testproc::EnterPrivateMounts() ||
            mount("tmpfs", own.c_str(), "tmpfs", 0, "mode=0700") != 0)
            return 125;
        if (mkdir((own + "/.config").c_str(), 0700) != 0 ||
            !testfiles::WriteWholeFile(own + "/.config/user-dirs.dirs",
                                       "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"))
            return 124;
        uid_t user = 0;
        if (!winhost::RootWorksFor(&user) || user != kOwner) return 123;
        return winhost::FolderPath(winhost::Folder::Desktop).ToStdString() == own + "/Bureau" ? 0
                                                                                              : 1;
    });
    if (ran.exitCode == 125) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(ran.exitCode, 0);
}

// Sets an access list on `path` that lets `user` do `perm` (rwx bits) beside its mode: the mode's
// group bits then show the list's mask, the folder's group stays root's.
bool GrantUser(const std::string& path, uid_t user, uint16_t perm) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    const uint32_t any = 0xffffffff;
    const struct {
        uint16_t tag, perm;
        uint32_t id;
    } entries[] = {{0x01, static_cast<uint16_t>((st.st_mode >> 6) & 7), any},
                   {0x02, perm, user},
                   {0x04, static_cast<uint16_t>((st.st_mode >> 3) & 7), any},
                   {0x10, 7, any},
                   {0x20, static_cast<uint16_t>(st.st_mode & 7), any}};
    std::vector<char> data(4);
    const uint32_t version = 2;
    memcpy(data.data(), &version, 4);
    for (const auto& e : entries) {
        char bytes[8];
        memcpy(bytes, &e.tag, 2);
        memcpy(bytes + 2, &e.perm, 2);
        memcpy(bytes + 4, &e.id, 4);
        data.insert(data.end(), bytes, bytes + 8);
    }
    return setxattr(path.c_str(), "system.posix_acl_access", data.data(), data.size(), 0) == 0;
}

// A folder and a file of root's, group root, that an access list lets the user write: she can
// swap what the folder holds and rewrite the file.
TEST_F(RootsPlacesTest, AnAccessListOfTheUsersIsNoWayOfRoots) {
    const std::string folder = Folder(scratch + "/listed", 0, 0755);
    const std::string file = Folder(scratch + "/roots", 0, 0755) + "/Uninstall.exe";
    testfiles::WriteWholeFile(file, "#!/bin/true\n");
    ASSERT_EQ(chmod(file.c_str(), 0755), 0);
    if (!GrantUser(folder, kOwner, 7) || !GrantUser(file, kOwner, 6))
        GTEST_SKIP() << "no access lists on this file system";
    EXPECT_NE(winhost::WayOf(wxString::FromUTF8(folder)).kind, winhost::Way::kRoots);
    EXPECT_FALSE(winhost::RootMayUse(wxString::FromUTF8(folder + "/winhost-0")));
    EXPECT_FALSE(winhost::RootMayInstallIn(wxString::FromUTF8(folder + "/App")));
    EXPECT_FALSE(winhost::RootMayRunFrom(wxString::FromUTF8(file)));
}

// A link of root's whose target passes a folder of the user's and climbs out of it again: she can
// turn that folder into a link of hers, and the climb then ends wherever she chose.
TEST_F(RootsPlacesTest, ALinkThroughHerFolderIsNoWayOfRoots) {
    const std::string roots = Folder(scratch + "/roots", 0, 0755);
    Folder(roots + "/inner", 0, 0755);
    Folder(home + "/sub", kOwner, 0755);
    const std::string link = roots + "/climbs";
    ASSERT_EQ(symlink((home + "/sub/../../roots/inner").c_str(), link.c_str()), 0);
    EXPECT_NE(winhost::WayOf(wxString::FromUTF8(link)).kind, winhost::Way::kRoots);
    EXPECT_FALSE(winhost::RootMayUse(wxString::FromUTF8(link + "/winhost-0")));
}

// A folder of hers that a third user may write is no more hers alone than one anyone may write:
// whatever he puts there first root's entry meets. Both are refused alike.
TEST_F(RootsPlacesTest, HerFolderAnotherMayWriteIsNoPlaceOfHers) {
    struct Case {
        const char* name;
        mode_t mode;
        bool listed;  // an access list lets kOther write
    } cases[] = {
        {"anyone", 0777, false},
        {"listed", 0700, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = Folder(home + "/" + c.name, kOwner, c.mode);
        if (c.listed && !GrantUser(folder, kOther, 7)) GTEST_SKIP() << "no access lists";
        EXPECT_NE(winhost::WayOf(wxString::FromUTF8(folder)).kind, winhost::Way::kUsers);
        EXPECT_EQ(winhost::PlaceForRoot(wxString::FromUTF8(folder)), wxString());
    }
}

// A ".." after a name not made yet: once root makes the name, the system climbs from it into
// wherever the rest leads, here her home, which the walk never looked at.
TEST_F(RootsPlacesTest, AClimbPastAMissingNameIsNoWayOfRoots) {
    const std::string roots = Folder(scratch + "/roots", 0, 0755);
    Folder(home + "/sub", kOwner, 0755);
    const std::string path = roots + "/missing/../../home/sub";
    EXPECT_NE(winhost::WayOf(wxString::FromUTF8(path)).kind, winhost::Way::kRoots);
    EXPECT_FALSE(winhost::RootMayInstallIn(wxString::FromUTF8(path + "/App")));
}

// Her home shared with her own group (0770) and readable by a service through an access list:
// the list's mask shows write (her group's), but no one the list names may write.
TEST_F(RootsPlacesTest, AListThatLetsNoOneNamedWriteKeepsHerHome) {
    ASSERT_EQ(chmod(home.c_str(), 0770), 0);
    const std::string desktop = Folder(home + "/Desktop", kOwner, 0755);
    if (!GrantUser(home, kOther, 5)) GTEST_SKIP() << "no access lists";
    EXPECT_EQ(winhost::WayOf(wxString::FromUTF8(desktop)).kind, winhost::Way::kUsers);
}

}  // namespace
