// Temporary files held while in use, and the removal of those that killed runs left.
#include "platform/ownedtemp.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <vector>

#include "platform/hostfile.h"
#include "tests/common/testhost.h"

namespace {

using testfiles::PathExists;
using testhost::TempHost;

class OwnedTempTest : public TempHost {};

TEST_F(OwnedTempTest, HeldWhileInUseAndRenamedIntoPlace) {
    hostfile::OwnedTemp temp;
    ASSERT_TRUE(temp.Create(scratch + "/entry.", 0640));
    // Hidden, tagged, and twelve random letters and digits.
    const std::string name = temp.Path().substr(scratch.size() + 1);
    EXPECT_EQ(name.substr(0, 16), ".entry.~winhost~") << name;
    EXPECT_EQ(name.size(), 16u + 12u) << name;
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

// A file whose name is near the longest the folder takes is written through a temporary file
// too: its temporary name is cut short before the tag, and a killed write's leftover of that
// form goes at the next write.
TEST_F(OwnedTempTest, ANameNearTheLimitStillHasATemporary) {
    const std::string name(NAME_MAX - 4, 'n');
    const std::string cut = "." + name.substr(0, NAME_MAX - 9 - 12 - 1) + "~winhost~";
    testfiles::WriteWholeFile(scratch + "/" + cut + "Ab12Cd34Ef56", "left");
    int error = 0;
    ASSERT_TRUE(hostfile::ReplaceWhole(scratch + "/" + name, "whole", &error)) << error;
    EXPECT_EQ(testfiles::ReadWholeFile(scratch + "/" + name), "whole");
    EXPECT_FALSE(PathExists(scratch + "/" + cut + "Ab12Cd34Ef56"));
    hostfile::OwnedTemp temp;
    ASSERT_TRUE(temp.Create(scratch + "/" + name + ".", 0600));
    EXPECT_EQ(temp.Path(), scratch + "/" + cut + temp.Path().substr(temp.Path().size() - 12));
}

// A file written whole removes what killed writes of it left, and nothing else: not a file beside
// it whose name merely begins with the same stem, nor the user's own copies named after it.
TEST_F(OwnedTempTest, AWholeWriteRemovesOnlyItsOwnLeftovers) {
    const std::vector<std::string> users{"UninstallHelper", "Uninstall.log.backup",
                                         "Uninstall.log.old2024", "Uninstall.log.Ab12Cd"};
    for (const std::string& name : users) testfiles::WriteWholeFile(scratch + "/" + name, name);
    testfiles::WriteWholeFile(scratch + "/.Uninstall.log.~winhost~Ab12Cd34Ef56", "left");
    int error = 0;
    ASSERT_TRUE(hostfile::ReplaceWhole(scratch + "/Uninstall.log", "record", &error)) << error;
    for (const std::string& name : users)
        EXPECT_EQ(testfiles::ReadWholeFile(scratch + "/" + name), name);
    EXPECT_FALSE(PathExists(scratch + "/.Uninstall.log.~winhost~Ab12Cd34Ef56"));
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
    if (std::string(c.label) == "OwnedByAnotherUser" && geteuid() != 0)
        GTEST_SKIP() << "a file of another user needs root to make";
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
    ::testing::Values(Leftover{"KilledRunsFile", ".entry.~winhost~Ab12Cd34Ef56", File, true},
                      Leftover{"HeldByALiveRun", ".entry.~winhost~Zz99Yy88Xx77", File, false},
                      // Of the same user, unheld, and of that form but for another user's rights:
                      // the file of a run of someone else (root's, in a user's folder) stays.
                      Leftover{"OwnedByAnotherUser", ".entry.~winhost~Ot12Ot34Ot56",
                               [](const std::string& path) {
                                   File(path);
                                   (void)!chown(path.c_str(), 4242, 4242);
                               },
                               false},
                      // The user's own files named after the file: never of the form.
                      Leftover{"UsersBackup", "entry.backup", File, false},
                      Leftover{"UsersDatedCopy", "entry.old2024", File, false},
                      Leftover{"SixCharactersUnhidden", "entry.Ab12Cd", File, false},
                      Leftover{"TaggedUnhidden", "entry.~winhost~Ab12Cd34Ef56", File, false},
                      Leftover{"ShorterRandomPart", ".entry.~winhost~Ab12Cd34Ef5", File, false},
                      Leftover{"LongerRandomPart", ".entry.~winhost~Ab12Cd34Ef56G", File, false},
                      Leftover{"OtherCharacters", ".entry.~winhost~Ab-2Cd34Ef56", File, false},
                      Leftover{"TheFileItself", "entry", File, false},
                      Leftover{"LinkToAFile", ".entry.~winhost~Lk12Lk34Lk56",
                               [](const std::string& path) {
                                   symlink((path.substr(0, path.rfind('/')) + "/target").c_str(),
                                           path.c_str());
                               },
                               false},
                      Leftover{"Fifo", ".entry.~winhost~Fi12Fi34Fi56",
                               [](const std::string& path) { mkfifo(path.c_str(), 0600); }, false},
                      Leftover{"Folder", ".entry.~winhost~Fo12Fo34Fo56",
                               [](const std::string& path) { mkdir(path.c_str(), 0700); }, false}),
    [](const ::testing::TestParamInfo<Leftover>& info) { return info.param.label; });

// What the foresight of an undo counts as going is what the sweep then takes, for many files of
// one folder at once: the leftovers of each, not one a live run holds, not a user's look-alike.
TEST_F(OwnedTempTest, StaleTempsAreWhatTheSweepTakes) {
    const std::string a = scratch + "/.a.lnk.~winhost~Ab12Cd34Ef56";
    const std::string b = scratch + "/.b.lnk.~winhost~Zz12Cd34Ef56";
    const std::string held = scratch + "/.a.lnk.~winhost~Hh12Cd34Ef56";
    const std::string other = scratch + "/.c.lnk.~winhost~Ab12Cd34Ef56";  // no file asked about
    const std::string users = scratch + "/.a.lnk.~winhost~short";
    for (const std::string& path : {a, b, held, other, users}) testfiles::WriteWholeFile(path, "");
    const int holder = open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    std::vector<std::string> found =
        hostfile::StaleTemps(std::vector<std::string>{scratch + "/.a.lnk.", scratch + "/.b.lnk."});
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{a, b}));
    for (const char* start : {"/.a.lnk.", "/.b.lnk."}) hostfile::RemoveStaleTemps(scratch + start);
    for (const std::string& path : found) EXPECT_FALSE(PathExists(path)) << path;
    for (const std::string& path : {held, other, users}) EXPECT_TRUE(PathExists(path)) << path;
    close(holder);
}

}  // namespace
