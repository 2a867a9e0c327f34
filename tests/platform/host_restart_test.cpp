/*
 * Checks the requests that are carried out when the machine restarts, under the ElevatedHost
 * fixture. MoveFileDelayUntilReboot queues a removal, or a move when a target is given, and
 * PendingRestartRequests lists the queue. PerformRestartRequests carries the queue out and empties
 * it, so requests must be queued before it runs. DeleteOwnProgramFile and a host marked not
 * elevated are checked as cases that must leave things untouched.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/restart.h"
#include "tests/common/testhost.h"

namespace {

using testfiles::PathExists;
using testfiles::WriteWholeFile;
using testhost::ElevatedHost;

using RestartTest = ElevatedHost;

TEST_F(RestartTest, RequestsArePerformedInOrderAndOnce) {
    std::string a = scratch + "/a file.exe", b = scratch + "/b", moved = scratch + "/moved";
    std::string folder = scratch + "/empty folder";
    ASSERT_TRUE(WriteWholeFile(a, "a"));
    ASSERT_TRUE(WriteWholeFile(b, "b"));
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    EXPECT_TRUE(winhost::MoveFileDelayUntilReboot(a));
    EXPECT_TRUE(winhost::MoveFileDelayUntilReboot(b, moved));
    EXPECT_TRUE(winhost::MoveFileDelayUntilReboot(folder));
    // A source that does not exist is still accepted into the queue; only the empty name is
    // refused.
    EXPECT_TRUE(winhost::MoveFileDelayUntilReboot(scratch + "/never-existed"));
    EXPECT_FALSE(winhost::MoveFileDelayUntilReboot(""));
    auto pending = winhost::PendingRestartRequests();
    ASSERT_EQ(pending.size(), 4u);
    // Index 1 is the second call, so the list keeps the order of the calls and keeps a move's
    // target.
    EXPECT_EQ(pending[1].source, b);
    EXPECT_EQ(pending[1].target, moved);

    // Four requests are queued but the result is 3: the path that never existed is not counted as
    // carried out.
    EXPECT_EQ(winhost::PerformRestartRequests(), 3);
    EXPECT_FALSE(PathExists(a));
    EXPECT_FALSE(PathExists(b));
    EXPECT_EQ(testfiles::ReadWholeFile(moved), "b");
    EXPECT_FALSE(PathExists(folder));
    EXPECT_TRUE(winhost::PendingRestartRequests().empty());
    // The first run emptied the queue, so a second run finds nothing to do.
    EXPECT_EQ(winhost::PerformRestartRequests(), 0);
}

// Five calls name three distinct pairs, (a, none), (a, b) and (b, none); repeats add nothing, and
// each pair keeps the place of its first call.
TEST_F(RestartTest, TheSameRequestIsListedOnce) {
    const std::string a = scratch + "/a", b = scratch + "/b";
    EXPECT_TRUE(winhost::MoveFileDelayUntilReboot(a));
    EXPECT_TRUE(winhost::MoveFileDelayUntilReboot(a, b));
    EXPECT_TRUE(winhost::MoveFileDelayUntilReboot(a));
    EXPECT_TRUE(winhost::MoveFileDelayUntilReboot(a, b));
    EXPECT_TRUE(winhost::MoveFileDelayUntilReboot(b));
    const auto pending = winhost::PendingRestartRequests();
    ASSERT_EQ(pending.size(), 3u);
    EXPECT_EQ(pending[0].source, a);
    EXPECT_EQ(pending[0].target, "");
    EXPECT_EQ(pending[1].target, b);
    EXPECT_EQ(pending[2].source, b);
}

// Only the running program's own file: another file, or nothing, is left alone.
TEST_F(RestartTest, OwnProgramFileOnly) {
    const std::string other = scratch + "/UninstallTemp.exe";
    ASSERT_TRUE(WriteWholeFile(other, "another program"));
    EXPECT_FALSE(winhost::DeleteOwnProgramFile(other));
    EXPECT_TRUE(PathExists(other));
    const std::string link = scratch + "/link.exe";
    // The link resolves to the running program, yet it is not that program's own file, so it is
    // refused and left in place.
    ASSERT_EQ(symlink("/proc/self/exe", link.c_str()), 0);
    EXPECT_FALSE(winhost::DeleteOwnProgramFile(link));
    EXPECT_TRUE(PathExists(link));
    EXPECT_FALSE(winhost::DeleteOwnProgramFile(scratch + "/missing.exe"));
    EXPECT_FALSE(winhost::DeleteOwnProgramFile(""));
}

// With WINHOST_ELEVATED set to "0" the request is refused and nothing is queued.
TEST_F(RestartTest, NotElevatedCannotAsk) {
    env.Set("WINHOST_ELEVATED", "0");
    EXPECT_FALSE(winhost::MoveFileDelayUntilReboot(scratch + "/x"));
    EXPECT_TRUE(winhost::PendingRestartRequests().empty());
}

}  // namespace
