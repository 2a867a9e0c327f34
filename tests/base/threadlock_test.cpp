/*
 * Checks OruThreadLock under its process-wide threading switch. While the switch is off, a
 * default-made lock has no section, counts as waiting and joins the tail of a global list of
 * waiting locks reached through GetFirstWaiting and GetLastWaiting; its Enter and Leave lock
 * nothing. A lock made with the switch on, or made with ActiveNow, gets its section at once and
 * never joins the list. Each test compares the list's ends with what stood there before it began.
 */
#include "base/threadlock.h"

#include <gtest/gtest.h>
#include <wx/thread.h>

#include <new>

namespace {

// Locks made by earlier tests or globals (listProtection) may already wait; these tests look only
// at the links of the locks they make.
class ThreadLockTest : public ::testing::Test {
protected:
    // Turns the switch off after each test, a failed one too, so the next test's locks are made
    // waiting.
    void TearDown() override { OruThreadLock::SetThreadingEnabled(false); }
};

// The new lock is listed at the tail, and nested guards on it finish without blocking.
TEST_F(ThreadLockTest, InertWhileTheSwitchIsOff) {
    OruThreadLock lock;
    EXPECT_TRUE(lock.IsWaiting());
    EXPECT_EQ(lock.GetSection(), nullptr);
    // Entering twice and leaving once never blocks: nothing is entered.
    EXPECT_TRUE(lock.Enter());
    EXPECT_TRUE(lock.Enter());
    lock.Leave();
    {
        OruThreadLocker guard(&lock);
        OruThreadLocker again(&lock);
    }
    EXPECT_EQ(OruThreadLock::GetLastWaiting(), &lock);
}

// Locks are appended at the tail in creation order; removing b joins a and c, removing the tail
// moves it back to a, and removing a leaves the list as it was, with before's next link null
// again.
TEST_F(ThreadLockTest, WaitingListUnlinksMiddleHeadAndTail) {
    OruThreadLock* before = OruThreadLock::GetLastWaiting();
    auto* a = new OruThreadLock;
    auto* b = new OruThreadLock;
    auto* c = new OruThreadLock;
    EXPECT_EQ(a->GetPrev(), before);
    EXPECT_EQ(a->GetNext(), b);
    EXPECT_EQ(c->GetPrev(), b);
    EXPECT_EQ(OruThreadLock::GetLastWaiting(), c);

    delete b;
    EXPECT_EQ(a->GetNext(), c);
    EXPECT_EQ(c->GetPrev(), a);

    delete c;  // the tail moves back
    EXPECT_EQ(OruThreadLock::GetLastWaiting(), a);
    EXPECT_EQ(a->GetNext(), nullptr);

    delete a;
    EXPECT_EQ(OruThreadLock::GetLastWaiting(), before);
    if (before) {
        EXPECT_EQ(before->GetNext(), nullptr);
    }
}

TEST_F(ThreadLockTest, HeadMovesWhenTheFirstLeaves) {
    // listProtection waits from start-up, ahead of every lock a test makes.
    ASSERT_EQ(OruThreadLock::GetFirstWaiting(), &OruThreadLock::listProtection);
    auto* a = new OruThreadLock;
    // The explicit destructor call unlinks the head in place; placement new must rebuild it before
    // the test ends, since the static object is destroyed again at exit, and with the switch off
    // the rebuilt lock joins the tail.
    OruThreadLock::listProtection.~OruThreadLock();
    EXPECT_EQ(OruThreadLock::GetFirstWaiting(), a);
    EXPECT_EQ(a->GetPrev(), nullptr);
    new (&OruThreadLock::listProtection) OruThreadLock;  // back, now at the tail
    EXPECT_EQ(a->GetNext(), &OruThreadLock::listProtection);
    delete a;
    EXPECT_EQ(OruThreadLock::GetFirstWaiting(), &OruThreadLock::listProtection);
    EXPECT_EQ(OruThreadLock::listProtection.GetPrev(), nullptr);
}

// TryEnter succeeds while the guard already holds the section, so one thread may enter it again;
// the Leave balances that extra entry and the guard balances its own.
TEST_F(ThreadLockTest, LockMadeWithTheSwitchOnHasASectionAndSkipsTheList) {
    OruThreadLock* last = OruThreadLock::GetLastWaiting();
    OruThreadLock::SetThreadingEnabled(true);
    {
        OruThreadLock lock;
        EXPECT_FALSE(lock.IsWaiting());
        EXPECT_NE(lock.GetSection(), nullptr);
        EXPECT_EQ(OruThreadLock::GetLastWaiting(), last);
        OruThreadLocker guard(&lock);
        EXPECT_TRUE(lock.GetSection()->TryEnter());  // recursive by default kind
        lock.Leave();
    }
    EXPECT_EQ(OruThreadLock::GetLastWaiting(), last);
    if (last) {
        EXPECT_EQ(last->GetNext(), nullptr);
    }
}

// ActiveNow makes the lock active whatever the switch says, here off, so it has a section and the
// list's tail is unchanged.
TEST_F(ThreadLockTest, LockMadeActiveNeverWaitsWhateverTheSwitch) {
    OruThreadLock* last = OruThreadLock::GetLastWaiting();
    {
        OruThreadLock lock{OruThreadLock::ActiveNow()};
        EXPECT_FALSE(lock.IsWaiting());
        EXPECT_NE(lock.GetSection(), nullptr);
        EXPECT_EQ(OruThreadLock::GetLastWaiting(), last);
        OruThreadLocker guard(&lock);
    }
    EXPECT_EQ(OruThreadLock::GetLastWaiting(), last);
}

// A waiting lock can be given a section by hand; Leave comes before DeleteSection so the section
// is not deleted while entered.
TEST_F(ThreadLockTest, WaitingLockCanBeGivenASection) {
    OruThreadLock lock;
    lock.CreateSection();
    ASSERT_NE(lock.GetSection(), nullptr);
    EXPECT_TRUE(lock.Enter());
    lock.Leave();
    lock.DeleteSection();
    EXPECT_EQ(lock.GetSection(), nullptr);
}

}  // namespace
