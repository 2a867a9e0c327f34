// The adapter's way to the disk for the engine: its one removal and its one reader.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "installer/enginehost.h"
#include "tests/common/testfiles.h"
#include "tests/common/testlog.h"

namespace {

namespace fs = std::filesystem;

// A link at the place goes as a link, its target stays; nothing there, or a file someone holds,
// is not removed, and the reason is logged and left in errno.
TEST(EngineHostDisk, RemoveFileTakesTheEntryByItsOwnName) {
    const testfiles::TempDir dir;
    const std::string target = dir / "target.txt";
    ASSERT_TRUE(testfiles::WriteWholeFile(target, "kept"));
    struct Case {
        const char* name;
        bool link, held, absent;
        bool removed;
        int error;
    } cases[] = {
        {"file", false, false, false, true, 0},
        {"link", true, false, false, true, 0},
        {"absent", false, false, true, false, ENOENT},
        {"held", false, true, false, false, EBUSY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        int holder = -1;
        if (c.link) {
            fs::create_symlink(target, path);
        } else if (!c.absent) {
            ASSERT_TRUE(testfiles::WriteWholeFile(path, "x"));
            if (c.held) {
                holder = open(path.c_str(), O_RDONLY);
                ASSERT_EQ(flock(holder, LOCK_EX), 0);
            }
        }
        testlog::LogCapture log;
        errno = 0;
        EXPECT_EQ(enginehost::RemoveFile(wxString::FromUTF8(path)), c.removed);
        EXPECT_EQ(errno, c.error);
        EXPECT_EQ(log.errors.size(), c.removed ? 0u : 1u);
        EXPECT_EQ(fs::exists(fs::symlink_status(path)), c.held);
        EXPECT_TRUE(fs::exists(target));
        if (holder >= 0) close(holder);
    }
}

// The one reader of a record's bytes: the whole file into the buffer its caller places, nothing
// placed for one over the limit or none at all.
TEST(EngineHostDisk, ReadWholeFileReadsWithinItsLimit) {
    const testfiles::TempDir dir;
    const std::string path = dir / "Uninstall.log";
    ASSERT_TRUE(testfiles::WriteWholeFile(path, "[Steps]\nCount=1\n"));
    std::string bytes;
    int placed = 0;
    auto place = [&](size_t length) {
        ++placed;
        bytes.assign(length, '\0');
        return &bytes[0];
    };
    size_t size = 0;
    EXPECT_TRUE(enginehost::ReadWholeFile(wxString::FromUTF8(path), 16, place, &size));
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(bytes, "[Steps]\nCount=1\n");
    EXPECT_FALSE(enginehost::ReadWholeFile(wxString::FromUTF8(path), 15, place, &size));
    EXPECT_FALSE(enginehost::ReadWholeFile(wxString::FromUTF8(dir / "none"), 16, place, &size));
    EXPECT_FALSE(
        enginehost::ReadWholeFile(wxString::FromUTF8(dir.path().string()), 16, place, &size));
    EXPECT_EQ(placed, 1);
    ASSERT_TRUE(testfiles::WriteWholeFile(path, ""));
    EXPECT_TRUE(enginehost::ReadWholeFile(wxString::FromUTF8(path), 16, place, &size));
    EXPECT_EQ(size, 0u);
}

}  // namespace
