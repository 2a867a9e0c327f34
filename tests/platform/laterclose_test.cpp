// Descriptors handed over to be closed on other threads are all closed once the wait returns,
// however many are handed over and from however many threads.
#include "platform/laterclose.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "tests/common/testproc.h"

namespace {

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

TEST(LaterCloseTest, EveryDescriptorIsClosedWhenTheWaitReturns) {
    // More than may be pending at once, from four threads at a time: the hand-over waits for
    // room rather than failing or holding without bound.
    std::vector<std::vector<int>> handed(4);
    std::vector<std::thread> threads;
    for (std::vector<int>& fds : handed) {
        threads.emplace_back([&fds] {
            for (int i = 0; i < 100; ++i) {
                const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
                ASSERT_GE(fd, 0);
                fds.push_back(fd);
                hostfile::CloseLater(fd);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    hostfile::WaitForLaterCloses();
    // Checked once all are closed: a number reused by a later open would look open again.
    for (const std::vector<int>& fds : handed)
        for (const int fd : fds) EXPECT_FALSE(IsOpen(fd)) << fd;
    hostfile::CloseLater(-1);  // nothing to close
    hostfile::WaitForLaterCloses();
}

// A child made by fork (a test's, or one about to start a program) has none of the threads: what
// it hands over is still closed, and its wait returns.
TEST(LaterCloseTest, AForkedChildClosesWithThreadsOfItsOwn) {
    for (int i = 0; i < 20; ++i) hostfile::CloseLater(open("/dev/null", O_RDONLY | O_CLOEXEC));
    EXPECT_TRUE(testproc::EndsInChild(
        [] {
            const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
            hostfile::CloseLater(fd);
            hostfile::WaitForLaterCloses();
            return !IsOpen(fd);
        },
        std::chrono::seconds(20)));
    hostfile::WaitForLaterCloses();
}

}  // namespace
