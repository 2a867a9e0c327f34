// Root for all users with a user's home: no place the user's settings name outside her own tree,
// and no folder another user may write, whatever its mode bits show.
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/hostpaths.h"
#include "tests/common/testhost.h"

namespace {

using testhost::TempHost;

constexpr uid_t kOwner = 4242;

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
        testfiles::WriteWholeFile(config + "/user-dirs.dirs", "XDG_DESKTOP_DIR=\"" + c.entry + "\"\n");
        ASSERT_EQ(chown((config + "/user-dirs.dirs").c_str(), kOwner, kOwner), 0);
        EXPECT_EQ(winhost::FolderPath(winhost::Folder::Desktop).ToStdString(), c.desktop);
        ASSERT_EQ(unlink((config + "/user-dirs.dirs").c_str()), 0);
        ASSERT_EQ(rmdir(config.c_str()), 0);
    }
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

}  // namespace

