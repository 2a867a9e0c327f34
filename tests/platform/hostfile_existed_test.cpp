// Creating a file and learning whether one stood at its path before; making a file a program
// never through a link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/hostfile.h"
#include "tests/common/testfiles.h"

namespace {

TEST(HostFileOpen, TellsWhetherAFileStoodThere) {
    const testfiles::TempDir temp;
    const std::string folder = temp.path();
    ASSERT_TRUE(testfiles::WriteWholeFile(folder + "/old.txt", "old content"));
    ASSERT_TRUE(testfiles::WriteWholeFile(folder + "/held.txt", "held"));
    ASSERT_EQ(symlink((folder + "/old.txt").c_str(), (folder + "/link.txt").c_str()), 0);
    ASSERT_EQ(symlink((folder + "/nowhere.txt").c_str(), (folder + "/dangling.txt").c_str()), 0);
    ASSERT_EQ(mkdir((folder + "/dir").c_str(), 0777), 0);
    const int holder = hostfile::Open(folder + "/held.txt", true, hostfile::kOpenExisting);
    ASSERT_GE(holder, 0);

    struct Case {
        const char* name;
        int disposition;
        bool opens;
        bool existed;
    } cases[] = {
        {"new.txt", hostfile::kCreateAlways, true, false},
        {"old.txt", hostfile::kCreateAlways, true, true},
        {"link.txt", hostfile::kCreateAlways, true, true},
        // Nothing to follow the link to: the file is made where it leads.
        {"dangling.txt", hostfile::kCreateAlways, true, false},
        {"dir", hostfile::kCreateAlways, false, false},
        {"missing/new.txt", hostfile::kCreateAlways, false, false},
        // In use: not opened, but it was there.
        {"held.txt", hostfile::kCreateAlways, false, true},
        {"other.txt", hostfile::kOpenAlways, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool existed = !c.existed;
        const int fd = hostfile::Open(folder + "/" + c.name, true, c.disposition, &existed);
        EXPECT_EQ(fd >= 0, c.opens);
        EXPECT_EQ(existed, c.existed);
        if (fd >= 0) {
            // A created file is empty and held alone, as without the question.
            EXPECT_EQ(hostfile::Seek(fd, 0, 2), 0);
            EXPECT_LT(hostfile::Open(folder + "/" + c.name, false, hostfile::kOpenExisting), 0);
            hostfile::Close(fd);
        }
    }
    EXPECT_EQ(testfiles::ReadWholeFile(folder + "/held.txt"), "held");
    EXPECT_EQ(access((folder + "/nowhere.txt").c_str(), F_OK), 0);
    hostfile::Close(holder);
}

// The execute permission goes to the file at the path, never to what a link there leads to.
TEST(HostFileModes, MakeExecutableNeverFollowsALink) {
    const testfiles::TempDir temp;
    const std::string folder = temp.path();
    const std::string victim = folder + "/victim.txt", program = folder + "/program";
    ASSERT_TRUE(testfiles::WriteWholeFile(victim, "mine"));
    ASSERT_TRUE(testfiles::WriteWholeFile(program, "program"));
    ASSERT_EQ(chmod(victim.c_str(), 0644), 0);
    ASSERT_EQ(chmod(program.c_str(), 0644), 0);
    ASSERT_EQ(symlink(victim.c_str(), (folder + "/link").c_str()), 0);
    EXPECT_FALSE(hostfile::MakeExecutable(folder + "/link"));
    EXPECT_TRUE(hostfile::MakeExecutable(program));
    struct stat st;
    ASSERT_EQ(stat(victim.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    ASSERT_EQ(stat(program.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
}

}  // namespace
