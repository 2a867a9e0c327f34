// Copying a range of one open file into another.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/hostfile.h"
#include "tests/common/testfiles.h"

namespace {

std::string Pattern(size_t n) {
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return bytes;
}

void ExpectRangeCopied(const std::string& fromFolder, const std::string& toFolder) {
    const std::string bytes = Pattern(300000);
    ASSERT_TRUE(testfiles::WriteWholeFile(fromFolder + "/src.bin", bytes));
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
    EXPECT_EQ(testfiles::ReadWholeFile(toFolder + "/dst.bin"),
              "head" + bytes.substr(1000, 150000) + bytes.substr(299990));
}

TEST(HostFileCopyRange, WithinOneFileSystem) {
    const testfiles::TempDir folder;
    ExpectRangeCopied(folder.path(), folder.path());
}

TEST(HostFileCopyRange, AcrossFileSystems) {
    // Shared memory is another file system than the temporary folder on most machines.
    if (access("/dev/shm", W_OK) != 0) GTEST_SKIP() << "no /dev/shm";
    const testfiles::TempDir other("/dev/shm");
    ASSERT_FALSE(other.path().empty());
    const testfiles::TempDir folder;
    ExpectRangeCopied(folder.path(), other.path());
}

// A whole file into an empty one, as the uninstaller is copied: cloned where the file system
// can, copied elsewhere; either way the same bytes, and the target's position after them. A
// test folder on a cloning file system runs the first way (WINHOST_TEST_CLONE_FOLDER).
TEST(HostFileCopyRange, WholeFileIntoAnEmptyOne) {
    const testfiles::TempDir temp;
    std::vector<std::string> folders = {temp.path()};
    if (const char* clone = getenv("WINHOST_TEST_CLONE_FOLDER")) folders.push_back(clone);
    const std::string bytes = Pattern(3 * 65536 + 123);
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        ASSERT_TRUE(testfiles::WriteWholeFile(folder + "/whole.bin", bytes));
        const int from = hostfile::Open(folder + "/whole.bin", false, hostfile::kOpenExisting);
        const int to = hostfile::Open(folder + "/copy.bin", true, hostfile::kCreateAlways);
        ASSERT_GE(from, 0);
        ASSERT_GE(to, 0);
        const int64_t size = static_cast<int64_t>(bytes.size());
        EXPECT_EQ(hostfile::CopyRange(from, 0, to, size), size);
        EXPECT_EQ(hostfile::Seek(from, 0, 1), 0);
        EXPECT_EQ(hostfile::Seek(to, 0, 1), size);
        ASSERT_EQ(hostfile::Write(to, "tail", 4), 4u);
        hostfile::Close(from);
        hostfile::Close(to);
        EXPECT_EQ(testfiles::ReadWholeFile(folder + "/copy.bin"), bytes + "tail");
        EXPECT_EQ(testfiles::ReadWholeFile(folder + "/whole.bin"), bytes);
        unlink((folder + "/whole.bin").c_str());
        unlink((folder + "/copy.bin").c_str());
    }
}

}  // namespace
