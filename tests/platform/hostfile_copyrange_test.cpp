// Copying a range of one open file into another.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "host_fixture.h"
#include "platform/hostfile.h"

namespace {

std::string Pattern(size_t n) {
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return bytes;
}

void ExpectRangeCopied(const std::string& fromFolder, const std::string& toFolder) {
    const std::string bytes = Pattern(300000);
    ASSERT_TRUE(hosttest::WriteFileText(fromFolder + "/src.bin", bytes));
    const int from = hostfile::Open(fromFolder + "/src.bin", false, hostfile::kOpenExisting);
    const int to = hostfile::Open(toFolder + "/dst.bin", true, hostfile::kCreateAlways);
    ASSERT_GE(from, 0);
    ASSERT_GE(to, 0);
    ASSERT_EQ(hostfile::Write(to, "head", 4), 4u);
    EXPECT_EQ(hostfile::CopyRange(from, 1000, to, 150000), 150000);
    // The source's position stays; the target's moves past the copy.
    EXPECT_EQ(hostfile::Seek(from, 0, 1), 0);
    EXPECT_EQ(hostfile::Seek(to, 0, 1), 150004);
    // Past the end of the source: what there is.
    EXPECT_EQ(hostfile::CopyRange(from, 299990, to, 100), 10);
    hostfile::Close(from);
    hostfile::Close(to);
    EXPECT_EQ(hosttest::ReadFileText(toFolder + "/dst.bin"),
              "head" + bytes.substr(1000, 150000) + bytes.substr(299990));
}

TEST(HostFileCopyRange, WithinOneFileSystem) {
    const std::string folder = hosttest::MakeTempFolder();
    ExpectRangeCopied(folder, folder);
    hosttest::RemoveTree(folder);
}

TEST(HostFileCopyRange, AcrossFileSystems) {
    // Shared memory is another file system than the temporary folder on most machines.
    if (access("/dev/shm", W_OK) != 0) GTEST_SKIP() << "no /dev/shm";
    char pattern[] = "/dev/shm/copyrange-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string other = pattern;
    const std::string folder = hosttest::MakeTempFolder();
    ExpectRangeCopied(folder, other);
    hosttest::RemoveTree(folder);
    hosttest::RemoveTree(other);
}

}  // namespace
