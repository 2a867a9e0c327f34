/*
 * Exercises OruThread, OruAtomic and Service. Threads start once under a name cut to 15 bytes and
 * skip their body when a stop was requested before it began. They sit in a global list while they
 * exist. Atomic operations return the value before each change. A small single-queue service runs
 * posted jobs in order and frees the jobs it refuses or leaves behind. RecordingThread and
 * SpinningThread request a stop and join in their own destructors, so Main never runs on an object
 * whose derived part is already gone, and the fixture brackets the suite with wxInitialize and
 * wxUninitialize.
 */
#include "base/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <wx/init.h>

#include <atomic>
#include <string>
#include <vector>

#include "base/atomic.h"
#include "base/service.h"

namespace {

class ThreadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(wxInitialize()); }
    static void TearDownTestSuite() { wxUninitialize(); }
};

// Counts how often its body runs and, when given a string, stores the name the system reports for
// the running thread; both targets belong to the test and must outlive the thread.
class RecordingThread : public OruThread {
public:
    explicit RecordingThread(const char* name, std::atomic<int>* runs,
                             std::string* seenName = nullptr)
        : OruThread(name), runs(runs), seenName(seenName) {}
    // The body must not begin once this object is half destroyed.
    ~RecordingThread() override {
        // The stop request comes before the join, so a body that has not begun is skipped instead
        // of awaited, while one already running ends and is waited for.
        RequestStop();
        Join();
    }

protected:
    void Main() override {
        if (seenName) {
            // The system keeps at most 16 bytes of a name with its NUL, so 32 zeroed bytes always
            // hold the result with its terminator.
            char buf[32] = {};
            pthread_getname_np(pthread_self(), buf, sizeof buf);
            *seenName = buf;
        }
        runs->fetch_add(1);
    }

private:
    std::atomic<int>* runs;
    std::string* seenName;
};

// Runs until it is asked to stop.
class SpinningThread : public OruThread {
public:
    // Its body sets running once it has begun, then polls StopRequested every millisecond, so only
    // a stop request ends it.
    SpinningThread() : OruThread("spinner") {}
    ~SpinningThread() override {
        RequestStop();
        Join();
    }
    std::atomic<bool> running{false};

protected:
    void Main() override {
        running = true;
        while (!StopRequested()) wxThread::Sleep(1);
    }
};

// Checks one whole life: no system thread before Start, a second Start refused, no thread after
// Join, and no stop request counted before the destructor makes its own.
TEST_F(ThreadTest, RunsItsBodyOnceUnderItsName) {
    std::atomic<int> runs{0};
    std::string seen;
    {
        RecordingThread t("worker-1", &runs, &seen);
        EXPECT_FALSE(t.HasThread());
        ASSERT_TRUE(t.Start());
        EXPECT_FALSE(t.Start());
        EXPECT_EQ(t.GetAliveCount(), 1);
        t.Join();
        EXPECT_FALSE(t.HasThread());
        EXPECT_EQ(t.GetStopRequestCount(), 0);
    }
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(seen, "worker-1");

    // The system keeps 15 bytes of a name; a cut never splits a character.
    const std::pair<const char*, const char*> names[] = {
        {"a-rather-long-thread-name", "a-rather-long-t"},
        {"fourteen-bytes\xC3\xA9-more", "fourteen-bytes"},
    };
    // The first name is cut to its first 15 bytes; in the second, 14 ASCII bytes are followed by a
    // two-byte character that a 15-byte cut would split, so the name stops at 14.
    for (auto [name, expected] : names) {
        RecordingThread t(name, &runs, &seen);
        ASSERT_TRUE(t.Start());
        t.Join();
        EXPECT_EQ(seen, expected);
    }
}

// A stop requested before Start does not prevent the launch: Start succeeds and the thread starts
// once, but the body never runs; the loop waits for the start so the delete meets a started
// thread.
TEST_F(ThreadTest, StopRequestedBeforeTheStartSkipsTheBody) {
    std::atomic<int> runs{0};
    RecordingThread* t = new RecordingThread("stopped", &runs);
    t->RequestStop();
    ASSERT_TRUE(t->Start());
    while (!t->HasStarted()) wxThread::Yield();
    EXPECT_EQ(t->GetStartCount(), 1);
    delete t;
    EXPECT_EQ(runs.load(), 0);
}

TEST_F(ThreadTest, NeverStartedThreadIsDestroyedWithoutWaiting) {
    std::atomic<int> runs{0};
    // A null name reads back as the empty string.
    RecordingThread* t = new RecordingThread(nullptr, &runs);
    EXPECT_STREQ(t->GetName(), "");
    EXPECT_FALSE(t->HasStarted());
    delete t;  // would hang if it waited for a start that never comes
    EXPECT_EQ(runs.load(), 0);
}

// Fifty rounds give the race between Start and destruction many chances; runs is 0 when the stop
// request came first and 1 when the body ran, never more.
TEST_F(ThreadTest, DestroyingRightAfterTheStartWaitsForTheBody) {
    // The worker may not have entered its routine yet; destruction must neither hang nor free
    // the object under it.
    for (int i = 0; i < 50; ++i) {
        std::atomic<int> runs{0};
        {
            RecordingThread t("quick", &runs);
            ASSERT_TRUE(t.Start());
        }
        EXPECT_LE(runs.load(), 1);
    }
}

// The body loops until it sees a stop, so the delete returns only because the destructor requests
// one before joining; without it the test would hang.
TEST_F(ThreadTest, DestructionStopsARunningBody) {
    SpinningThread* t = new SpinningThread;
    ASSERT_TRUE(t->Start());
    while (!t->running) wxThread::Sleep(1);
    EXPECT_FALSE(t->StopRequested());
    delete t;
}

// b, made and started after a, heads the list, with a next and linked back to it; deleting a at
// the end restores whatever head stood before, which may be null or a thread left by another test.
TEST_F(ThreadTest, ThreadsAreListedWhileTheyExist) {
    ThreadImpl* before = GetFirstThread();
    SpinningThread* a = new SpinningThread;
    SpinningThread* b = new SpinningThread;
    ASSERT_TRUE(a->Start());
    ASSERT_TRUE(b->Start());
    ThreadImpl* head = GetFirstThread();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->GetOwner(), b);
    ASSERT_NE(head->GetNext(), nullptr);
    EXPECT_EQ(head->GetNext()->GetOwner(), a);
    EXPECT_EQ(head->GetNext()->GetPrev(), head);
    delete b;  // the head leaves: a moves up
    EXPECT_EQ(GetFirstThread()->GetOwner(), a);
    EXPECT_EQ(GetFirstThread()->GetPrev(), nullptr);
    delete a;
    EXPECT_EQ(GetFirstThread(), before);
}

// Each change returns the value before it: Increment on 5 returns 5, Decrement returns 6, Add(10)
// returns 5, Add(-14) returns 15, leaving 1. DecrementAndTest gives false for 1 to 0 and true for
// 0 to -1 and for 2 to 1.
TEST(AtomicCounter, OperationsReturnTheValueBefore) {
    OruAtomic c(5);
    EXPECT_EQ(c.Increment(), 5);
    EXPECT_EQ(c.Read(), 6);
    EXPECT_EQ(c.Decrement(), 6);
    EXPECT_EQ(c.Add(10), 5);
    EXPECT_EQ(c.Add(-14), 15);
    EXPECT_EQ(c.Read(), 1);
    EXPECT_FALSE(c.DecrementAndTest());  // 1 -> 0
    EXPECT_TRUE(c.DecrementAndTest());   // 0 -> -1
    OruAtomic two(2);
    EXPECT_TRUE(two.DecrementAndTest());
    EXPECT_FALSE(two.DecrementAndTest());
}

// Each loop turn changes the counter by +1, +2 and -1, a net 2, in three separate atomic steps,
// then marks the thread finished.
class CountingThread : public OruThread {
public:
    CountingThread(OruAtomic* counter, OruAtomic* finished, int times)
        : OruThread("counter"), counter(counter), finished(finished), times(times) {}

protected:
    void Main() override {
        for (int i = 0; i < times; ++i) {
            counter->Increment();
            counter->Add(2);
            counter->Decrement();
        }
        finished->Increment();
    }

private:
    OruAtomic* counter;
    OruAtomic* finished;
    int times;
};

TEST_F(ThreadTest, CountersLoseNothingAcrossThreads) {
    OruAtomic counter;
    OruAtomic finished;
    {
        // The unique_ptrs delete the threads when this block ends, and destruction stops a body
        // not yet begun, so the wait for four finished marks must come first.
        std::vector<std::unique_ptr<CountingThread>> threads;
        for (int i = 0; i < 4; ++i) {
            threads.emplace_back(new CountingThread(&counter, &finished, 20000));
            ASSERT_TRUE(threads.back()->Start());
        }
        // Destruction is a stop request: a body that has not begun by then never runs.
        while (finished.Read() < 4) wxThread::Sleep(1);
    }
    // Four threads of 20000 turns at a net 2 each give 160000; a lost update from the interleaved
    // steps would show as a different total.
    EXPECT_EQ(counter.Read(), 4 * 20000 * 2);
}

// A service with one queue and one worker that runs the queued jobs in order.
class QueueService : public Service {
public:
    // One queue, index 0, and one worker; Start launches only that worker.
    QueueService() {
        MakeQueues(1);
        MakeWorkers(1);
        MakeBuffer(16);
    }
    // Stopping in the derived destructor joins the worker while mutex and ready, which Serve uses,
    // still exist.
    ~QueueService() override { Stop(); }

    bool Start() override { return GetWorker(0)->Start(); }
    // The flag is set and broadcast under the mutex so a worker blocked in Wait on an empty queue
    // wakes and returns; without the broadcast JoinWorkers would wait for it forever.
    void Stop() override {
        RequestWorkersStop();
        {
            wxMutexLocker guard(mutex);
            stopping = true;
            ready.Broadcast();
        }
        JoinWorkers();
    }
    // The service owns the job whatever the outcome: an unknown queue index (GetQueue gives null,
    // as for queue 5) or a stopping service means Abandon, delete and false; otherwise the job is
    // queued, told so, and one waiting worker signalled.
    bool Post(ServiceJob* job, uint32_t queue) override {
        wxMutexLocker guard(mutex);
        DynList<ServiceJob>* q = GetQueue(queue);
        if (!q || stopping) {
            job->Abandon();
            delete job;
            return false;
        }
        q->Add(job);
        job->OnQueued();
        ready.Signal();
        return true;
    }
    // Jobs leave from the front of queue 0 in order and run and are deleted outside the lock, so
    // Post is not held up by a running job; once stopping, the worker returns and leaves the rest
    // queued.
    void Serve(ServiceWorker* worker) override {
        for (;;) {
            ServiceJob* job = nullptr;
            {
                wxMutexLocker guard(mutex);
                while (!stopping && GetQueue(0)->count == 0) ready.Wait();
                if (stopping || worker->StopRequested()) return;
                job = GetQueue(0)->At(0);
                GetQueue(0)->RemoveAt(0);
            }
            job->Run();
            delete job;
        }
    }
    void Process(ServiceJob* job) override { job->Execute(); }
    // The mutex is mutable so this const reader can lock it.
    uint32_t GetPendingCount() const override {
        wxMutexLocker guard(mutex);
        return GetQueue(0)->count;
    }

    mutable wxMutex mutex;
    // Declared after mutex, and members are built in declaration order, so the condition is built
    // on a mutex that already exists.
    wxCondition ready{mutex};
    bool stopping = false;
};

// Counts written from the worker thread and read by the test, hence atomic.
struct JobLog {
    std::atomic<int> executed{0};
    std::atomic<int> abandoned{0};
    std::atomic<int> destroyed{0};
};

class LoggingJob : public ServiceJob {
public:
    LoggingJob(Service* s, JobLog* log, wxSemaphore* done = nullptr)
        : ServiceJob(s), log(log), done(done) {}
    ~LoggingJob() override { log->destroyed++; }
    // executed is counted before done is posted, so once the test has taken three posts it sees
    // executed at 3.
    void Execute() override {
        log->executed++;
        if (done) done->Post();
    }
    void Abandon() override { log->abandoned++; }

private:
    JobLog* log;
    wxSemaphore* done;
};

// Three jobs run; the post to queue 5, which does not exist, is refused and abandoned; the three
// run jobs and the refused one make 4 destroyed.
TEST_F(ThreadTest, ServiceRunsJobsAndFreesWhatIsLeft) {
    JobLog log;
    wxSemaphore done;
    {
        QueueService service;
        EXPECT_EQ(service.GetWorkerCount(), 1u);
        EXPECT_EQ(service.GetQueueCount(), 1u);
        EXPECT_EQ(service.GetQueue(1), nullptr);
        ASSERT_TRUE(service.Start());
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(service.Post(new LoggingJob(&service, &log, &done), 0));
        for (int i = 0; i < 3; ++i) done.Wait();
        EXPECT_EQ(log.executed.load(), 3);
        EXPECT_FALSE(service.Post(new LoggingJob(&service, &log), 5));
        service.Stop();
    }
    EXPECT_EQ(log.abandoned.load(), 1);
    EXPECT_EQ(log.destroyed.load(), 4);
}

// The worker is never started, so nothing executes; the test expects the service's destruction to
// delete all four jobs still queued.
TEST_F(ThreadTest, ServiceDestructionDeletesQueuedJobs) {
    JobLog log;
    {
        QueueService service;  // never started: the jobs stay queued
        for (int i = 0; i < 4; ++i) service.Post(new LoggingJob(&service, &log), 0);
        EXPECT_EQ(service.GetPendingCount(), 4u);
    }
    EXPECT_EQ(log.executed.load(), 0);
    EXPECT_EQ(log.destroyed.load(), 4);
}

}  // namespace
