// Files and folders below one folder: symbolic links are never followed out of it, whether
// openat2 resolves the names or the O_NOFOLLOW walk does.
#include "platform/hostbeneath.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/hostfile.h"
#include "tests/common/testhost.h"

namespace {

using hostfile::Beneath;

struct Resolution {
    const char* label;
    bool walk;
};

class BeneathTest : public testhost::TempHost, public ::testing::WithParamInterface<Resolution> {
protected:
    void SetUp() override {
        TempHost::SetUp();
        Beneath::SetWalkOnly(GetParam().walk);
        inside = root + "/Product";
        outside = scratch + "/user";
        mkdir(inside.c_str(), 0777);
        mkdir(outside.c_str(), 0777);
        testfiles::WriteWholeFile(outside + "/mine.txt", "mine");
    }
    void TearDown() override {
        Beneath::SetWalkOnly(false);
        TempHost::TearDown();
    }
    static bool IsLink(const std::string& path) {
        struct stat st;
        return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    }
    // Writes text into a file created below the root; false when it can't be created.
    static bool Create(Beneath& below, const std::string& relative, const std::string& text) {
        const int fd = below.Open(relative, true, hostfile::kCreateAlways);
        if (fd < 0) return false;
        const bool ok =
            hostfile::Write(fd, text.data(), static_cast<uint32_t>(text.size())) == text.size();
        hostfile::Close(fd);
        return ok;
    }

    std::string inside, outside;
};

TEST_P(BeneathTest, LinksPlantedBeforeAreNeverWrittenThrough) {
    // At a file's place: the link goes, the file takes its place, the user's file is untouched.
    ASSERT_EQ(symlink((outside + "/mine.txt").c_str(), (inside + "/Read me.txt").c_str()), 0);
    // At a folder's place: nothing is made through it.
    ASSERT_EQ(symlink(outside.c_str(), (inside + "/Help").c_str()), 0);
    Beneath below(inside, false);

    bool existed = true;
    const int fd = below.Open("Read me.txt", true, hostfile::kCreateAlways, &existed);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(existed);
    hostfile::Write(fd, "ours", 4);
    hostfile::Close(fd);
    EXPECT_FALSE(IsLink(inside + "/Read me.txt"));
    EXPECT_EQ(testfiles::ReadWholeFile(inside + "/Read me.txt"), "ours");
    EXPECT_EQ(testfiles::ReadWholeFile(outside + "/mine.txt"), "mine");

    EXPECT_FALSE(Create(below, "Help/index.html", "ours"));
    EXPECT_FALSE(below.MakeFolders("Help/de"));
    EXPECT_FALSE(testfiles::PathExists(outside + "/index.html"));
    EXPECT_FALSE(testfiles::PathExists(outside + "/de"));
    // An existing file is never opened through a link either.
    EXPECT_LT(below.Open("Help/../Help", false, hostfile::kOpenExisting), 0);
    ASSERT_EQ(symlink((outside + "/mine.txt").c_str(), (inside + "/link").c_str()), 0);
    EXPECT_LT(below.Open("link", false, hostfile::kOpenExisting), 0);
}

TEST_P(BeneathTest, FolderSwappedForALinkAfterwardsIsNeverFollowed) {
    Beneath below(inside, false);
    ASSERT_TRUE(below.MakeFolders("Help/de"));
    ASSERT_TRUE(Create(below, "Help/index.html", "ours"));
    // The folder moves away and a link to the user's folder takes its name.
    ASSERT_EQ(rename((inside + "/Help").c_str(), (scratch + "/moved").c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), (inside + "/Help").c_str()), 0);

    // Whatever the folder kept open says, nothing reaches the user's folder.
    Create(below, "Help/second.html", "ours");
    EXPECT_FALSE(testfiles::PathExists(outside + "/second.html"));
    Beneath fresh(inside, false);
    EXPECT_FALSE(Create(fresh, "Help/third.html", "ours"));
    EXPECT_EQ(fresh.RemoveFile("Help/mine.txt"), Beneath::kRefused);
    EXPECT_EQ(fresh.RemoveFolder("Help/de"), Beneath::kRefused);
    EXPECT_EQ(testfiles::ReadWholeFile(outside + "/mine.txt"), "mine");
    // The link at the folder's place goes as a link.
    EXPECT_EQ(fresh.RemoveFolder("Help"), Beneath::kRemoved);
    EXPECT_FALSE(testfiles::PathExists(inside + "/Help"));
    EXPECT_EQ(testfiles::ReadWholeFile(outside + "/mine.txt"), "mine");
}

TEST_P(BeneathTest, RemovalTakesEachEntryByItsOwnName) {
    Beneath below(inside, false);
    ASSERT_TRUE(below.MakeFolders("a/b"));
    ASSERT_TRUE(Create(below, "a/file", "x"));
    ASSERT_EQ(symlink((outside + "/mine.txt").c_str(), (inside + "/a/link").c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), (inside + "/a/b/dirlink").c_str()), 0);

    EXPECT_EQ(below.RemoveFile("a/link"), Beneath::kRemoved);
    EXPECT_EQ(below.RemoveFile("a/link"), Beneath::kAbsent);
    EXPECT_EQ(below.RemoveFile("a/b"), Beneath::kAbsent);  // a folder is no file: it stays
    EXPECT_EQ(below.RemoveFolder("a/b"), Beneath::kNotEmpty);
    EXPECT_EQ(below.RemoveFolder("a/b/dirlink"), Beneath::kRemoved);
    EXPECT_EQ(below.RemoveFolder("a/b"), Beneath::kRemoved);
    EXPECT_EQ(below.RemoveFolder("a/b"), Beneath::kAbsent);

    // A file held open is in use and stays.
    const int held = below.Open("a/file", false, hostfile::kOpenExisting);
    ASSERT_GE(held, 0);
    EXPECT_EQ(below.RemoveFile("a/file"), Beneath::kFailed);
    hostfile::Close(held);
    EXPECT_EQ(below.RemoveFile("a/file"), Beneath::kRemoved);
    EXPECT_EQ(below.RemoveFolder("a"), Beneath::kRemoved);
    EXPECT_EQ(below.RemoveFolder(""), Beneath::kRemoved);
    EXPECT_FALSE(testfiles::PathExists(inside));
    EXPECT_EQ(testfiles::ReadWholeFile(outside + "/mine.txt"), "mine");
}

// What can't exist is absent, not a failure: an entry below a file (the system says "not a
// directory"), a name too long for the file system, a folder whose place a file of the user's
// holds (left as it is), a root that is a file or can't exist.
TEST_P(BeneathTest, WhatCannotExistIsAbsent) {
    Beneath below(inside, false);
    ASSERT_TRUE(Create(below, "file", "mine"));
    const std::string tooLong(300, 'n');
    EXPECT_EQ(below.RemoveFile("file/x"), Beneath::kAbsent);
    EXPECT_EQ(below.RemoveFile("file/sub/x"), Beneath::kAbsent);
    EXPECT_EQ(below.RemoveFolder("file/sub"), Beneath::kAbsent);
    EXPECT_EQ(below.RemoveFolder("file"), Beneath::kAbsent);
    EXPECT_EQ(below.RemoveFile(tooLong), Beneath::kAbsent);
    EXPECT_EQ(below.RemoveFolder(tooLong + "/sub"), Beneath::kAbsent);
    EXPECT_EQ(testfiles::ReadWholeFile(inside + "/file"), "mine");
    Beneath fileRoot(inside + "/file", false);
    EXPECT_EQ(fileRoot.RemoveFile("x"), Beneath::kAbsent);
    EXPECT_EQ(fileRoot.RemoveFolder("sub"), Beneath::kAbsent);
    Beneath longRoot(inside + "/" + tooLong, false);
    EXPECT_EQ(longRoot.RemoveFolder(""), Beneath::kAbsent);
    EXPECT_EQ(testfiles::ReadWholeFile(inside + "/file"), "mine");
}

TEST_P(BeneathTest, LinkedRootIsRefusedUnlessFollowed) {
    const std::string linked = root + "/Linked";
    ASSERT_EQ(symlink(outside.c_str(), linked.c_str()), 0);
    Beneath refused(linked, false);
    EXPECT_FALSE(Create(refused, "new.txt", "x"));
    EXPECT_FALSE(refused.MakeFolders("sub"));
    EXPECT_EQ(refused.RemoveFile("mine.txt"), Beneath::kRefused);
    EXPECT_EQ(refused.RemoveFolder(""), Beneath::kRefused);
    EXPECT_EQ(testfiles::ReadWholeFile(outside + "/mine.txt"), "mine");
    EXPECT_FALSE(testfiles::PathExists(outside + "/new.txt"));

    // A shell folder may be a link of the user's: it is followed, what lies below it is not.
    Beneath followed(linked, true);
    EXPECT_TRUE(Create(followed, "new.txt", "x"));
    EXPECT_TRUE(testfiles::PathExists(outside + "/new.txt"));
}

INSTANTIATE_TEST_SUITE_P(Resolutions, BeneathTest,
                         ::testing::Values(Resolution{"Openat2", false}, Resolution{"Walk", true}),
                         [](const ::testing::TestParamInfo<Resolution>& info) {
                             return info.param.label;
                         });

TEST(BeneathNames, RelativeOnlyBelowTheRootAndWithoutDots) {
    Beneath below("/opt/Product/", false);
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/Product/a", "a"},         {"/opt/Product/a/b/", "a/b"},
        {"/opt/Product", nullptr},       {"/opt/Product/", nullptr},
        {"/opt/Products/a", nullptr},    {"/opt/Product/../x", nullptr},
        {"/opt/Product/a/./b", nullptr}, {"/opt/Product/a//b", nullptr},
        {"opt/Product/a", nullptr},
    };
    for (const auto& [path, expected] : cases) {
        std::string relative;
        EXPECT_EQ(below.Relative(path, &relative), expected != nullptr) << path;
        if (expected) {
            EXPECT_EQ(relative, expected) << path;
        }
    }
}

}  // namespace
