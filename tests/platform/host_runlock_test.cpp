// The lock one run holds and hands over to the program it starts.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "platform/runlock.h"
#include "tests/common/testhost.h"
#include "tests/common/testproc.h"

namespace {

using testfiles::PathExists;
using testhost::TempHost;

class RunLockTest : public TempHost {
protected:
    wxString Path() const { return wxString::FromUTF8((scratch + "/run.lock").c_str()); }

    // Stands for the started program's inherited descriptor: the handed-over lock's descriptor
    // has the same number in the started program's own process; here a duplicate of it, named in
    // the variable as the started program finds it.
    void ImitateInheritedLock() {
        const std::string handed = getenv("WINHOST_RUN_LOCK");
        const int inherited = dup(std::stoi(handed.substr(0, handed.find(':'))));
        env.Set("WINHOST_RUN_LOCK", std::to_string(inherited) + handed.substr(handed.find(':')));
    }
};

TEST_F(RunLockTest, OneHolderAtATime) {
    winhost::RunLock first, second, looker;
    // Asking makes nothing.
    EXPECT_TRUE(looker.IsFree(Path()));
    EXPECT_FALSE(PathExists(scratch + "/run.lock"));
    ASSERT_TRUE(first.TryAcquire(Path()));
    EXPECT_TRUE(PathExists(scratch + "/run.lock"));
    EXPECT_FALSE(looker.IsFree(Path()));
    EXPECT_FALSE(second.TryAcquire(Path()));
    EXPECT_FALSE(second.AdoptOrAcquire(Path()));
    first.Release();
    EXPECT_FALSE(PathExists(scratch + "/run.lock"));
    EXPECT_TRUE(second.TryAcquire(Path()));
    second.Release();
    // A lock file left by a run that ended without letting go is free.
    ASSERT_TRUE(testfiles::WriteWholeFile(scratch + "/run.lock", ""));
    EXPECT_TRUE(looker.IsFree(Path()));
    EXPECT_TRUE(first.TryAcquire(Path()));
}

// A run kept out learns what holds the lock, as the holder wrote it; a run that only looks (a test
// run) learns the same without making the file or keeping anything.
TEST_F(RunLockTest, TheHoldersRoleIsReadByWhoeverIsKeptOut) {
    const std::string file = scratch + "/run.lock";
    winhost::RunLock looker;
    EXPECT_TRUE(looker.IsFree(Path()));
    EXPECT_FALSE(PathExists(file));
    for (const std::string role : {"uninstall", "setup", ""}) {
        SCOPED_TRACE(role);
        winhost::RunLock holder, kept;
        holder.SetRole(role);
        ASSERT_TRUE(holder.TryAcquire(Path()));
        EXPECT_FALSE(kept.TryAcquire(Path()));
        EXPECT_EQ(kept.HolderRole(), role);
        EXPECT_EQ(kept.FailureReason(), wxString());
        EXPECT_FALSE(looker.IsFree(Path()));
        EXPECT_EQ(looker.HolderRole(), role);
        holder.Release();
        // Let go: free again, and the one that looked kept nothing.
        EXPECT_TRUE(looker.IsFree(Path()));
        EXPECT_FALSE(PathExists(file));
    }
    // Something that is no lock file at the place: not free, with the reason the lock would meet.
    ASSERT_TRUE(std::filesystem::create_directory(file));
    EXPECT_FALSE(looker.IsFree(Path()));
    EXPECT_EQ(looker.HolderRole(), "");
    EXPECT_EQ(looker.FailureReason(), "Is a directory");
}

// The started program holds the lock from its start: there is no moment in which a second run
// could take it, and the run that started it can end.
TEST_F(RunLockTest, AStartedProgramInheritsTheLock) {
    winhost::RunLock starter, other;
    ASSERT_TRUE(starter.TryAcquire(Path()));
    starter.HandOver();
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    // The program started: it waits (holding the inherited lock) until the gate closes.
    testproc::Options options;
    options.beforeExec = [&] {
        close(gate[1]);
        return dup2(gate[0], 0) == 0;
    };
    const pid_t child = testproc::Start({"/bin/sh", "-c", "read line"}, options);
    ASSERT_GT(child, 0);
    close(gate[0]);
    starter.HandedOver(true);
    EXPECT_FALSE(starter.IsHeld());
    EXPECT_FALSE(other.TryAcquire(Path()));
    close(gate[1]);
    testproc::Wait(child);
    EXPECT_TRUE(other.TryAcquire(Path()));
}

TEST_F(RunLockTest, TheStartedProgramTakesOverOnlyTheLockItWasHanded) {
    winhost::RunLock starter, started, other;
    ASSERT_TRUE(starter.TryAcquire(Path()));
    starter.HandOver();
    ImitateInheritedLock();
    EXPECT_TRUE(started.AdoptOrAcquire(Path()));
    EXPECT_EQ(getenv("WINHOST_RUN_LOCK"), nullptr);
    starter.HandedOver(true);
    EXPECT_FALSE(other.TryAcquire(Path()));
    started.Release();
    EXPECT_TRUE(other.TryAcquire(Path()));

    // A variable naming a descriptor of another file is not taken for the lock.
    const int unrelated = open((scratch + "/other.txt").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(unrelated, 0);
    env.Set("WINHOST_RUN_LOCK", std::to_string(unrelated) + ":" + scratch + "/run.lock");
    winhost::RunLock forged;
    EXPECT_FALSE(forged.AdoptOrAcquire(Path()));
    other.Release();
    close(unrelated);
}

// A run that waits for the program it starts lends it the lock: the program shares it while it
// runs, and the lender holds it again afterwards, whether the program only let go of its share
// or (a version that takes the lock for its own) deleted the file at its end.
TEST_F(RunLockTest, ALentLockComesBackToTheLender) {
    for (const bool borrowerDeletesTheFile : {false, true}) {
        SCOPED_TRACE(borrowerDeletesTheFile ? "deleted at the end" : "share let go");
        winhost::RunLock lender, borrower, other;
        ASSERT_TRUE(lender.TryAcquire(Path()));
        lender.HandOver();
        ImitateInheritedLock();
        ASSERT_TRUE(borrower.AdoptOrAcquire(Path()));
        EXPECT_TRUE(borrower.IsAdopted());
        EXPECT_FALSE(other.TryAcquire(Path()));
        if (borrowerDeletesTheFile)
            borrower.Release();
        else
            borrower.LetGo();

        EXPECT_TRUE(lender.TakeBack());
        EXPECT_TRUE(lender.IsHeld());
        EXPECT_EQ(getenv("WINHOST_RUN_LOCK"), nullptr);
        EXPECT_TRUE(PathExists(scratch + "/run.lock"));
        EXPECT_FALSE(other.TryAcquire(Path()));
        lender.Release();
        EXPECT_FALSE(PathExists(scratch + "/run.lock"));
        EXPECT_TRUE(other.TryAcquire(Path()));
        other.Release();
    }
}

// The file deleted under its holder (by a program it lent the lock to) and made anew by another
// run is that run's lock: the first holder neither takes it back nor deletes it when letting go.
TEST_F(RunLockTest, AFileMadeAnewByAnotherRunStaysItsLock) {
    for (const bool takeBack : {true, false}) {
        SCOPED_TRACE(takeBack ? "taken back" : "let go");
        winhost::RunLock first, other, third;
        ASSERT_TRUE(first.TryAcquire(Path()));
        ASSERT_EQ(unlink((scratch + "/run.lock").c_str()), 0);
        ASSERT_TRUE(other.TryAcquire(Path()));
        if (takeBack) {
            EXPECT_FALSE(first.TakeBack());
            EXPECT_FALSE(first.IsHeld());
        } else {
            first.Release();
        }
        EXPECT_TRUE(PathExists(scratch + "/run.lock"));
        EXPECT_FALSE(third.TryAcquire(Path()));
        other.Release();
        EXPECT_TRUE(third.TryAcquire(Path()));
        third.Release();
    }
}

}  // namespace
