// Temporary files held while in use, and the removal of those that killed runs left.
#include "platform/ownedtemp.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "platform/hostfile.h"
#include "tests/common/testhost.h"

namespace {

using testfiles::PathExists;
using testhost::TempHost;

class OwnedTempTest : public TempHost {};

TEST_F(OwnedTempTest, HeldWhileInUseAndRenamedIntoPlace) {
    hostfile::OwnedTemp temp;
    ASSERT_TRUE(temp.Create(scratch + "/entry.", 0640));
    EXPECT_EQ(temp.Path().size(), scratch.size() + 7 + 6);
    // Another run making one of the same kind leaves this one alone.
    hostfile::OwnedTemp other;
    ASSERT_TRUE(other.Create(scratch + "/entry.", 0600));
    EXPECT_TRUE(PathExists(temp.Path()));
    struct stat st;
    ASSERT_EQ(stat(temp.Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_TRUE(temp.CommitTo(scratch + "/entry"));
    EXPECT_TRUE(PathExists(scratch + "/entry"));
    const std::string otherPath = other.Path();
    other.Remove();
    EXPECT_FALSE(PathExists(otherPath));
}

// A file written whole removes what killed writes of it left, and nothing else: not a file beside
// it whose name merely begins with the same stem.
TEST_F(OwnedTempTest, AWholeWriteRemovesOnlyItsOwnLeftovers) {
    testfiles::WriteWholeFile(scratch + "/UninstallHelper", "a product's file");
    testfiles::WriteWholeFile(scratch + "/Uninstall.log.Ab12Cd", "left");
    int error = 0;
    ASSERT_TRUE(hostfile::ReplaceWhole(scratch + "/Uninstall.log", "record", &error)) << error;
    EXPECT_EQ(testfiles::ReadWholeFile(scratch + "/UninstallHelper"), "a product's file");
    EXPECT_FALSE(PathExists(scratch + "/Uninstall.log.Ab12Cd"));
    EXPECT_EQ(testfiles::ReadWholeFile(scratch + "/Uninstall.log"), "record");
}

// What stands beside the file to be written when the next write of its kind starts.
struct Leftover {
    const char* label;
    const char* name;
    std::function<void(const std::string& path)> make;
    bool removed;
};

class Leftovers : public OwnedTempTest, public ::testing::WithParamInterface<Leftover> {};

void PrintTo(const Leftover& c, std::ostream* os) { *os << c.label; }

TEST_P(Leftovers, OnlyAKilledRunsAreRemoved) {
    const Leftover& c = GetParam();
    const std::string path = scratch + "/" + c.name;
    testfiles::WriteWholeFile(scratch + "/target", "mine");
    c.make(path);
    // A process that holds its file, as a live run does.
    int held = -1;
    if (std::string(c.label) == "HeldByALiveRun") {
        held = open(path.c_str(), O_RDONLY);
        ASSERT_EQ(flock(held, LOCK_EX), 0);
    }
    hostfile::OwnedTemp next;
    ASSERT_TRUE(next.Create(scratch + "/entry.", 0600));
    struct stat st;
    EXPECT_EQ(lstat(path.c_str(), &st) != 0, c.removed);
    if (held >= 0) close(held);
    EXPECT_EQ(testfiles::ReadWholeFile(scratch + "/target"), "mine");
}

void File(const std::string& path) { testfiles::WriteWholeFile(path, "left"); }

INSTANTIATE_TEST_SUITE_P(
    Names, Leftovers,
    ::testing::Values(Leftover{"KilledRunsFile", "entry.Ab12Cd", File, true},
                      Leftover{"KilledRunsTemporaryOfATemporary", "entry.Ab12CdEf34Gh", File, true},
                      Leftover{"HeldByALiveRun", "entry.Zz99Yy", File, false},
                      Leftover{"OtherName", "entry.Ab12C", File, false},
                      Leftover{"OtherCharacters", "entry.Ab-2Cd", File, false},
                      Leftover{"TheFileItself", "entry", File, false},
                      Leftover{"LinkToAFile", "entry.Lk12Lk",
                               [](const std::string& path) {
                                   symlink((path.substr(0, path.rfind('/')) + "/target").c_str(),
                                           path.c_str());
                               },
                               false},
                      Leftover{"Folder", "entry.Fo12Fo",
                               [](const std::string& path) { mkdir(path.c_str(), 0700); }, false}),
    [](const ::testing::TestParamInfo<Leftover>& info) { return info.param.label; });

}  // namespace
