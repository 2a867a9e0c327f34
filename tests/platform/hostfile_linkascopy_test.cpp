// Another name for a file in place of a copy: only for a file that no one but the owner of the
// folder it is linked into can change.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/hostfile.h"
#include "tests/common/testfiles.h"

namespace {

TEST(HostFileLinkAsCopy, OnlyTheFolderOwnersFileThatOnlyItsOwnerMayWrite) {
    const testfiles::TempDir temp;
    const std::string folder = temp.path();
    struct stat tmp;
    ASSERT_EQ(stat("/tmp", &tmp), 0);
    // Another's file in the folder: as root, a file given to another user; else a file of ours
    // linked into /tmp, which is root's (the scratch folder lies in it, on its file system).
    const bool root = geteuid() == 0;
    ASSERT_TRUE(root || tmp.st_uid != geteuid());
    struct Case {
        const char* name;
        mode_t mode;
        bool another;  // another's file, or one in another's folder
        bool linked;
    } cases[] = {
        {"own", 0755, false, true},
        {"group-writable", 0775, false, false},
        {"others-writable", 0757, false, false},
        {"another's", 0755, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string from = folder + "/" + c.name;
        ASSERT_TRUE(testfiles::WriteWholeFile(from, "program"));
        ASSERT_EQ(chmod(from.c_str(), c.mode), 0);
        std::string to = folder + "/" + c.name + ".linked";
        if (c.another && root) {
            ASSERT_EQ(chown(from.c_str(), 65534, 65534), 0);
        } else if (c.another) {
            to = folder + "-" + c.name + ".linked";
        }
        errno = 0;
        EXPECT_EQ(hostfile::LinkAsCopy(from, to), c.linked);
        struct stat made, source;
        ASSERT_EQ(stat(from.c_str(), &source), 0);
        if (c.linked) {
            ASSERT_EQ(lstat(to.c_str(), &made), 0);
            EXPECT_EQ(made.st_ino, source.st_ino);
        } else {
            EXPECT_EQ(errno, EPERM);
            EXPECT_NE(lstat(to.c_str(), &made), 0);
            EXPECT_EQ(source.st_nlink, 1u);
        }
        unlink(to.c_str());
    }
}

}  // namespace
