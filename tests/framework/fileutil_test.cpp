#include "framework/fileutil.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/log.h>

#include <string>
#include <vector>

#include "platform/restart.h"
#include "tests/common/testhost.h"
#include "tests/common/testproc.h"

namespace {

using testfiles::IsFolder;
using testfiles::PathExists;
using testfiles::ReadWholeFile;
using testfiles::WriteWholeFile;
using testhost::ElevatedHost;

wxFileName Dir(const std::string& path) {
    return wxFileName::DirName(wxString::FromUTF8(path.c_str()));
}

class FileUtilTest : public ElevatedHost {
protected:
    wxLogNull quiet;  // the errors wxWidgets logs for refused folders are expected here
};

TEST_F(FileUtilTest, FolderPathAsksForNothing) {
    EXPECT_TRUE(ScheduleDeleteAtReboot(Dir(scratch + "/some/folder")));
    EXPECT_TRUE(winhost::PendingRestartRequests().empty());
}

TEST_F(FileUtilTest, NtRequestIsPerformedAtRestart) {
    std::string copy = scratch + "/UninstallTemp.exe";
    ASSERT_TRUE(WriteWholeFile(copy, "program"));
    ASSERT_TRUE(ScheduleDeleteAtReboot(wxFileName(copy)));
    auto pending = winhost::PendingRestartRequests();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].source, copy);
    EXPECT_EQ(pending[0].target, "");
    EXPECT_TRUE(PathExists(copy));
    EXPECT_EQ(winhost::PerformRestartRequests(), 1);
    EXPECT_FALSE(PathExists(copy));
    EXPECT_TRUE(winhost::PendingRestartRequests().empty());
}

TEST_F(FileUtilTest, NtRequestNeedsElevation) {
    env.Set("WINHOST_ELEVATED", "0");
    EXPECT_FALSE(ScheduleDeleteAtReboot(wxFileName(scratch + "/x.exe")));
}

TEST_F(FileUtilTest, NineXRequestGoesToWininit) {
    env.Set("WINHOST_OS_FAMILY", "9x");
    env.Set("WINHOST_OS_64BIT", "0");
    std::string ini = root + "/Windows/WININIT.INI";
    std::string target = scratch + "/UninstallTemp.exe";
    ASSERT_TRUE(WriteWholeFile(target, "program"));
    struct Case {
        const char* before;  // nullptr: no file
        std::string after;
    } cases[] = {
        {nullptr, "[Rename]\nNUL=" + target + "\n"},
        {"", "[Rename]\nNUL=" + target + "\n"},
        {"[boot]\r\nx=1\r\n", "[boot]\r\nx=1\r\n\n[Rename]\nNUL=" + target + "\n"},
        {"[RENAME]\r\nNUL=/old\r\n[other]\r\n",
         "[RENAME]\r\nNUL=" + target + "\nNUL=/old\r\n[other]\r\n"},
    };
    for (const Case& c : cases) {
        unlink(ini.c_str());
        if (c.before) {
            ASSERT_TRUE(WriteWholeFile(ini, c.before));
        }
        ASSERT_TRUE(ScheduleDeleteAtReboot(wxFileName(target))) << (c.before ? c.before : "none");
        EXPECT_EQ(ReadWholeFile(ini), c.after) << (c.before ? c.before : "none");
    }
    EXPECT_TRUE(winhost::PendingRestartRequests().empty());
    // A file that isn't there has no short name: nothing is written.
    std::string before = ReadWholeFile(ini);
    EXPECT_FALSE(ScheduleDeleteAtReboot(wxFileName(scratch + "/missing.exe")));
    EXPECT_EQ(ReadWholeFile(ini), before);

    EXPECT_EQ(winhost::PerformRestartRequests(), 1);  // "/old" is gone already
    EXPECT_FALSE(PathExists(target));
    EXPECT_FALSE(PathExists(ini));
    EXPECT_TRUE(PathExists(root + "/Windows/WININIT.BAK"));
}

TEST_F(FileUtilTest, MakeDirPathCreatesEveryMissingFolder) {
    ASSERT_EQ(mkdir((scratch + "/A").c_str(), 0755), 0);
    EXPECT_TRUE(MakeDirPath(Dir(scratch + "/A/B/C")));
    EXPECT_TRUE(IsFolder(scratch + "/A/B/C"));
    EXPECT_TRUE(MakeDirPath(Dir(scratch + "/A/B/C")));
    // With a name nothing is made.
    EXPECT_TRUE(MakeDirPath(wxFileName(scratch + "/N/file.txt")));
    EXPECT_FALSE(PathExists(scratch + "/N"));
    // A file in the way: the failure stops the walk.
    ASSERT_TRUE(WriteWholeFile(scratch + "/A/F", ""));
    EXPECT_FALSE(MakeDirPath(Dir(scratch + "/A/F/G")));
    EXPECT_FALSE(IsFolder(scratch + "/A/F/G"));
    // Dots and relative paths are made absolute first.
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    ASSERT_EQ(chdir(scratch.c_str()), 0);
    EXPECT_TRUE(MakeDirPath(Dir("A/./D/../E")));
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_TRUE(IsFolder(scratch + "/A/E"));
    EXPECT_FALSE(PathExists(scratch + "/A/D"));
}

// Two setups at once make the same folders: a folder that another process made between the test
// and the creation is there, which is all that was asked. Several processes released together
// make one deep path, round after round; every one of them must succeed every time.
TEST_F(FileUtilTest, MakeDirPathTakesAFolderMadeMeanwhileAsMade) {
    const int kProcesses = 4, kRounds = 8, kDepth = 40;
    for (int round = 0; round < kRounds; ++round) {
        std::string path = scratch + "/race" + std::to_string(round);
        for (int level = 0; level < kDepth; ++level) path += "/d" + std::to_string(level);
        int gate[2];
        ASSERT_EQ(pipe(gate), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < kProcesses; ++i) {
            children.push_back(testproc::StartInChild([&] {
                close(gate[1]);
                char go;
                const bool released = read(gate[0], &go, 1) == 0;  // the gate closes at once
                return released && MakeDirPath(Dir(path)) ? 0 : 1;
            }));
        }
        close(gate[0]);
        close(gate[1]);
        int failed = 0;
        for (const pid_t pid : children) failed += testproc::Wait(pid).exitCode != 0;
        EXPECT_EQ(failed, 0) << "round " << round;
        EXPECT_TRUE(IsFolder(path));
    }
}

TEST_F(FileUtilTest, ExistingAncestorFolder) {
    ASSERT_EQ(mkdir((scratch + "/A").c_str(), 0755), 0);
    EXPECT_EQ(ExistingAncestorFolder(Dir(scratch + "/A/B/C")), scratch + "/A/");
    EXPECT_EQ(ExistingAncestorFolder(Dir(scratch + "/A")), scratch + "/A/");
    EXPECT_EQ(ExistingAncestorFolder(wxFileName(scratch + "/Z/f.txt")), scratch + "/Z/f.txt");
}

TEST_F(FileUtilTest, WriteTestLeavesTheDiskAsItWas) {
    ASSERT_EQ(mkdir((scratch + "/E").c_str(), 0755), 0);
    EXPECT_TRUE(CanWriteToFolder(Dir(scratch + "/E/one/two/three")));
    EXPECT_FALSE(PathExists(scratch + "/E/one"));
    EXPECT_TRUE(CanWriteToFolder(Dir(scratch + "/E")));
    EXPECT_TRUE(IsFolder(scratch + "/E"));
    EXPECT_EQ(rmdir((scratch + "/E").c_str()), 0);  // nothing left inside
}

TEST_F(FileUtilTest, WriteTestFailureRemovesWhatItMade) {
    ASSERT_EQ(mkdir((scratch + "/E").c_str(), 0755), 0);
    std::string tooLong(300, 'x');
    EXPECT_FALSE(CanWriteToFolder(Dir(scratch + "/E/one/" + tooLong + "/three")));
    EXPECT_FALSE(PathExists(scratch + "/E/one"));
    EXPECT_TRUE(IsFolder(scratch + "/E"));
}

TEST_F(FileUtilTest, WriteTestNeverTouchesFilesThatWereThere) {
    // Every name the test file could take is in use but one.
    std::string folder = scratch + "/F";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    for (int i = 0; i < 1024; ++i) {
        if (i == 700) continue;
        std::string name =
            folder + "/.~winhost~" + std::to_string(i) + "-" + std::to_string(getpid()) + ".tmp";
        ASSERT_TRUE(WriteWholeFile(name, "keep " + std::to_string(i)));
    }
    EXPECT_TRUE(CanWriteToFolder(Dir(folder)));
    for (int i = 0; i < 1024; ++i) {
        std::string name =
            folder + "/.~winhost~" + std::to_string(i) + "-" + std::to_string(getpid()) + ".tmp";
        if (i == 700) {
            EXPECT_FALSE(PathExists(name));
        } else {
            ASSERT_EQ(ReadWholeFile(name), "keep " + std::to_string(i));
        }
    }
}

// The test file of a run killed between making and deleting it goes at the next test of the
// folder; one of a live process, or one with something in it, stays, and so does a user's file
// named like the test file but without its hidden, tagged form.
TEST_F(FileUtilTest, WriteTestRemovesTheTestFilesOfKilledRuns) {
    const std::string folder = scratch + "/K";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const pid_t gone = testproc::StartInChild([] { return 0; });
    ASSERT_GT(gone, 0);
    testproc::Wait(gone);
    const std::string killed = folder + "/.~winhost~12-" + std::to_string(gone) + ".tmp";
    const std::string live = folder + "/.~winhost~13-" + std::to_string(getppid()) + ".tmp";
    const std::string mine = folder + "/.~winhost~14-" + std::to_string(gone) + ".tmp";
    const std::string users = folder + "/15-" + std::to_string(gone) + ".tmp";
    // Killed before, or after, its test block was written.
    const std::string killedAfterWriting =
        folder + "/.~winhost~16-" + std::to_string(gone) + ".tmp";
    ASSERT_TRUE(WriteWholeFile(killed, ""));
    ASSERT_TRUE(WriteWholeFile(killedAfterWriting, std::string(4096, '\0')));
    ASSERT_TRUE(WriteWholeFile(live, ""));
    ASSERT_TRUE(WriteWholeFile(mine, "notes"));
    ASSERT_TRUE(WriteWholeFile(users, ""));
    EXPECT_TRUE(CanWriteToFolder(Dir(folder)));
    EXPECT_FALSE(PathExists(killed));
    EXPECT_FALSE(PathExists(killedAfterWriting));
    EXPECT_TRUE(PathExists(live));
    EXPECT_EQ(ReadWholeFile(mine), "notes");
    EXPECT_TRUE(PathExists(users));
}

TEST_F(FileUtilTest, RemoveCreatedFoldersStopsAtFilesAndAtTheAncestor) {
    ASSERT_TRUE(MakeDirPath(Dir(scratch + "/A/B/C/D")));
    ASSERT_TRUE(WriteWholeFile(scratch + "/A/B/keep.txt", "x"));
    EXPECT_FALSE(RemoveCreatedFolders(Dir(scratch + "/A/B/C/D"), Dir(scratch + "/A")));
    EXPECT_FALSE(PathExists(scratch + "/A/B/C"));
    EXPECT_TRUE(PathExists(scratch + "/A/B/keep.txt"));

    ASSERT_TRUE(MakeDirPath(Dir(scratch + "/A/X/Y")));
    EXPECT_TRUE(RemoveCreatedFolders(Dir(scratch + "/A/X/Y"), Dir(scratch + "/A")));
    EXPECT_FALSE(PathExists(scratch + "/A/X"));
    EXPECT_TRUE(IsFolder(scratch + "/A"));

    ASSERT_TRUE(MakeDirPath(Dir(scratch + "/A/X/Y")));
    EXPECT_FALSE(RemoveCreatedFolders(Dir(scratch + "/A/X/Y"), Dir(scratch + "/Other")));
    EXPECT_FALSE(RemoveCreatedFolders(Dir(scratch + "/A/X/Y"), Dir(scratch + "/a")));
    EXPECT_FALSE(RemoveCreatedFolders(Dir(scratch + "/AB/X"), Dir(scratch + "/A")));
    EXPECT_FALSE(RemoveCreatedFolders(Dir(scratch + "/A/X/Y"), wxFileName(scratch + "/A/f.txt")));
    EXPECT_TRUE(IsFolder(scratch + "/A/X/Y"));
}

// Root asked about a folder in a user's tree goes through none of her links: the test file is
// not made where her link leads (root could not install there either), and no folder of root's
// there is taken for one the check made.
TEST_F(FileUtilTest, RootChecksAndCleansUpThroughNoLinkOfAUsers) {
    if (geteuid() != 0) GTEST_SKIP() << "a link of another user's needs root to make";
    ASSERT_EQ(chmod(scratch.c_str(), 0755), 0);
    const std::string home = scratch + "/home", roots = scratch + "/roots", link = home + "/link";
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    ASSERT_EQ(chown(home.c_str(), 4242, 4242), 0);
    ASSERT_EQ(mkdir(roots.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((roots + "/empty").c_str(), 0755), 0);
    ASSERT_EQ(symlink(roots.c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), 4242, 4242), 0);
    EXPECT_FALSE(CanWriteToFolder(Dir(link)));
    RemoveCreatedFolders(Dir(link + "/empty"), Dir(home));
    EXPECT_TRUE(IsFolder(roots + "/empty"));
}

}  // namespace
