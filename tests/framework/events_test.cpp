#include "framework/events.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "base/colour.h"
#include "base/thread.h"
#include "testapp.h"

namespace {

// Counts the events that reach it.
class Counter : public wxEvtHandler {
public:
    Counter() {
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ++clicks; });
        Bind(wxEVT_MOTION, [this](wxMouseEvent&) { ++moves; });
    }
    int clicks = 0;
    int moves = 0;
};

// Sends a click and a mouse move through wxWidgets' event processing (and so the filter).
void SendInput(Counter& target) {
    wxCommandEvent click(wxEVT_BUTTON);
    click.SetEventObject(&target);
    target.ProcessEvent(click);
    wxMouseEvent move(wxEVT_MOTION);
    move.SetEventObject(&target);
    target.ProcessEvent(move);
}

TEST(EventFilter, TableOfEatersAndEvents) {
    struct Case {
        const char* what;
        int allEaters;
        int commandEaters;
        int clickAnswer;
        int moveAnswer;
    };
    const Case cases[] = {
        {"no eater", 0, 0, -1, -1},          {"command eater", 0, 1, 0, -1},
        {"all-events eater", 1, 0, 0, 0},    {"both kinds", 1, 1, 0, 0},
        {"two command eaters", 0, 2, 0, -1},
    };
    wxCommandEvent click(wxEVT_BUTTON);
    wxMouseEvent move(wxEVT_MOTION);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<EventBlocker>> eaters;
        for (int i = 0; i < c.allEaters; ++i) eaters.emplace_back(new EventBlocker(false));
        for (int i = 0; i < c.commandEaters; ++i) eaters.emplace_back(new EventBlocker(true));
        EXPECT_EQ(TestApp().FilterEvent(click), c.clickAnswer);
        EXPECT_EQ(TestApp().FilterEvent(move), c.moveAnswer);
    }
    EventEatingState s = GetEventEatingState();
    EXPECT_EQ(s.blockCount, 0);
    EXPECT_EQ(s.pauseCount, 0);
    EXPECT_EQ(s.recordMode, -1);
}

TEST(EventFilter, NestedEatersAndReplay) {
    Counter target;
    {
        EventBlocker outer;
        outer.KeepEatenEvents();
        SendInput(target);  // kept
        EXPECT_EQ(GetEventEatingState().recordMode, 1);
        {
            EventBlocker inner;  // a new eater stops the keeping
            EXPECT_EQ(GetEventEatingState().recordMode, 0);
            inner.KeepEatenEvents();
            SendInput(target);  // kept too
        }
        // The inner eater's end neither lets input through nor drops what was kept.
        SendInput(target);
        EXPECT_EQ(target.clicks + target.moves, 0);
        EXPECT_EQ(GetEventEatingState().keptEvents, 4u);
    }
    // The last eater replays the kept events, in order, to their objects.
    EXPECT_EQ(target.clicks, 2);
    EXPECT_EQ(target.moves, 2);
    EXPECT_EQ(GetEventEatingState().keptEvents, 0u);
    SendInput(target);
    EXPECT_EQ(target.clicks, 3);

    // A command-events eater lets the mouse through.
    {
        EventPauser pause;
        SendInput(target);
    }
    EXPECT_EQ(target.clicks, 3);
    EXPECT_EQ(target.moves, 4);
}

TEST(EventFilter, KeptEventsOfAHandlerDestroyedMeanwhileAreDropped) {
    auto* gone = new Counter;
    Counter stays;
    {
        EventBlocker blocker;
        blocker.KeepEatenEvents();
        SendInput(*gone);
        SendInput(stays);
        delete gone;  // while input is blocked
    }
    EXPECT_EQ(stays.clicks, 1);
    EXPECT_EQ(stays.moves, 1);
    EXPECT_EQ(GetEventEatingState().keptEvents, 0u);
}

TEST(EventFilter, BlockCommandEventsKeepsOneBlocker) {
    EXPECT_TRUE(BlockCommandEvents(true));
    EXPECT_TRUE(BlockCommandEvents(true));
    EXPECT_EQ(GetEventEatingState().pauseCount, 1);
    EXPECT_TRUE(BlockCommandEvents(false));
    EXPECT_EQ(GetEventEatingState().pauseCount, 0);
    EXPECT_TRUE(BlockCommandEvents(false));
    EXPECT_EQ(GetEventEatingState().pauseCount, 0);
}

struct CallLog {
    std::atomic<int> calls{0};
    std::atomic<bool> onMainThread{true};
    bool answer = true;
    Counter* sendDuringCall = nullptr;
};

bool Record(void* p) {
    auto* log = static_cast<CallLog*>(p);
    ++log->calls;
    if (!wxThread::IsMain()) log->onMainThread = false;
    if (log->sendDuringCall) SendInput(*log->sendDuringCall);
    return log->answer;
}

// Posts from a worker thread and waits for the answer.
class Poster : public OruThread {
public:
    Poster(CallLog* log, bool wait, unsigned long timeout)
        : OruThread("poster"), log(log), wait(wait), timeout(timeout) {}
    std::atomic<bool> done{false};
    std::atomic<bool> answer{false};

protected:
    void Main() override {
        answer = RunOnMainThread(Record, log, wait, false, timeout);
        done = true;
    }

private:
    CallLog* log;
    bool wait;
    unsigned long timeout;
};

void PumpUntil(const std::atomic<bool>& flag) {
    while (!flag) {
        wxTheApp->ProcessPendingEvents();
        wxMilliSleep(1);
    }
}

TEST(RunOnMainThread, WaitingAndNotWaiting) {
    // On the interface thread, without waiting: queued, run by the loop.
    CallLog queued;
    EXPECT_TRUE(RunOnMainThread(Record, &queued, false));
    EXPECT_EQ(queued.calls, 0);
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(queued.calls, 1);

    // On the interface thread, waiting: run at once with its answer.
    CallLog direct;
    direct.answer = false;
    EXPECT_FALSE(RunOnMainThread(Record, &direct, true));
    EXPECT_EQ(direct.calls, 1);

    // From a worker, waiting for the interface thread's answer, both answers.
    for (bool answer : {true, false}) {
        CallLog log;
        log.answer = answer;
        Poster poster(&log, true, 0);
        ASSERT_TRUE(poster.Start());
        PumpUntil(poster.done);
        EXPECT_EQ(poster.answer.load(), answer);
        EXPECT_EQ(log.calls, 1);
        EXPECT_TRUE(log.onMainThread);
    }

    // From a worker, not waiting.
    CallLog later;
    {
        Poster poster(&later, false, 0);
        ASSERT_TRUE(poster.Start());
        while (!poster.done) wxMilliSleep(1);
        EXPECT_TRUE(poster.answer);
        EXPECT_EQ(later.calls, 0);
    }
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(later.calls, 1);
    EXPECT_TRUE(later.onMainThread);
}

TEST(RunOnMainThread, PosterThatStopsWaitingLeavesTheCleanUpToTheHandler) {
    CallLog log;
    {
        Poster poster(&log, true, 30);
        ASSERT_TRUE(poster.Start());
        while (!poster.done) wxMilliSleep(1);  // nobody handles events meanwhile
        EXPECT_FALSE(poster.answer);
    }
    wxTheApp->ProcessPendingEvents();  // the handler frees the result and the lock
    EXPECT_EQ(log.calls, 0);
}

TEST(RunOnMainThread, BlockedInputDoesNotDropTheRequest) {
    // An input blocker keeps the user's input away, not the requests of other threads: a dropped
    // request would leave its poster waiting for ever.
    EventBlocker blocker;
    CallLog log;
    Poster poster(&log, true, 2000);
    ASSERT_TRUE(poster.Start());
    PumpUntil(poster.done);
    EXPECT_TRUE(poster.answer);
    EXPECT_EQ(log.calls, 1);
    // Input itself stays blocked.
    Counter target;
    SendInput(target);
    EXPECT_EQ(target.clicks + target.moves, 0);
}

// What the waiting list of locks looked like while a function ran on the interface thread.
struct WaitingListSeen {
    OruThreadLock* first = nullptr;
    OruThreadLock* last = nullptr;
};

bool SeeWaitingList(void* p) {
    auto* seen = static_cast<WaitingListSeen*>(p);
    seen->first = OruThreadLock::GetFirstWaiting();
    seen->last = OruThreadLock::GetLastWaiting();
    return true;
}

class WaitingListPoster : public OruThread {
public:
    explicit WaitingListPoster(WaitingListSeen* seen) : OruThread("poster"), seen(seen) {}
    std::atomic<bool> done{false};
    std::atomic<bool> answer{false};

protected:
    void Main() override {
        answer = RunOnMainThread(SeeWaitingList, seen, true);
        done = true;
    }

private:
    WaitingListSeen* seen;
};

TEST(RunOnMainThread, PosterLeavesTheListOfWaitingLocksAlone) {
    // The list of locks that wait for threading is unguarded, and only the interface thread may
    // change it: a poster's lock must not join it from another thread.
    OruThreadLock* first = OruThreadLock::GetFirstWaiting();
    OruThreadLock* last = OruThreadLock::GetLastWaiting();
    WaitingListSeen seen;
    WaitingListPoster poster(&seen);
    ASSERT_TRUE(poster.Start());
    PumpUntil(poster.done);
    EXPECT_TRUE(poster.answer);
    EXPECT_EQ(seen.first, first);
    EXPECT_EQ(seen.last, last);
    EXPECT_EQ(OruThreadLock::GetLastWaiting(), last);
}

// A lock that tells when it is deleted.
class TrackedLock : public OruThreadLock {
public:
    explicit TrackedLock(bool* deleted) : deleted(deleted) {}
    ~TrackedLock() override { *deleted = true; }

private:
    bool* deleted;
};

TEST(RunOnMainThread, HandlerCases) {
    // No lock: called once, no result touched.
    CallLog plain;
    qvRunFuncEvent a(Record, &plain);
    TestApp().ProcessEvent(a);
    EXPECT_EQ(plain.calls, 1);

    // With a lock: the answer is stored as 1 or 3.
    CallLog withLock;
    withLock.answer = false;
    OruThreadLock lock;
    int result = 0;
    qvRunFuncEvent b(Record, &withLock, &lock, &result);
    TestApp().ProcessEvent(b);
    EXPECT_EQ(result, 3);

    // The poster has gone: nothing is called, result and lock are deleted.
    CallLog abandoned;
    bool lockDeleted = false;
    qvRunFuncEvent c(Record, &abandoned, new TrackedLock(&lockDeleted), new int(2));
    TestApp().ProcessEvent(c);
    EXPECT_EQ(abandoned.calls, 0);
    EXPECT_TRUE(lockDeleted);

    // Input is blocked while the function runs, and only then.
    Counter target;
    CallLog blocking;
    blocking.sendDuringCall = &target;
    qvRunFuncEvent d(Record, &blocking, nullptr, nullptr, true);
    TestApp().ProcessEvent(d);
    EXPECT_EQ(blocking.calls, 1);
    EXPECT_EQ(target.clicks + target.moves, 0);
    SendInput(target);
    EXPECT_EQ(target.clicks + target.moves, 2);

    // Copies share the lock and the result.
    std::unique_ptr<wxEvent> copy(b.Clone());
    auto* same = dynamic_cast<qvRunFuncEvent*>(copy.get());
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->lock, &lock);
    EXPECT_EQ(same->result, &result);
    EXPECT_EQ(same->GetEventType(), qvEVT_RUN_FUNC);
}

// Handles the messages it is given, with the result it is given.
class TestPreProcessor : public qvApp::CustomMsgPreProcessor {
public:
    TestPreProcessor(unsigned message, bool result, std::vector<unsigned>* seen)
        : message(message), result(result), seen(seen) {}
    bool Process(qvMSG* msg, bool* answer) override {
        seen->push_back(msg->message);
        if (msg->message != message) return false;
        *answer = result;
        return true;
    }

private:
    unsigned message;
    bool result;
    std::vector<unsigned>* seen;
};

TEST(CustomizedMainLoop, PreProcessorsInOrderThenDispatch) {
    std::vector<unsigned> seenFirst, seenSecond, dispatched;
    auto onRaw = [&](qvRawMessageEvent& e) { dispatched.push_back(e.GetMessage().message); };
    TestApp().Bind(qvEVT_RAW_MESSAGE, onRaw);
    qvApp::CustomizedMainLoop loop(&TestApp());

    // No pre-processor: like the plain loop, nothing is done with a message.
    qvMSG plain;
    plain.message = 7;
    EXPECT_FALSE(loop.PreProcessMessage(&plain));

    DynList<qvApp::CustomMsgPreProcessor>& list = TestApp().GetPreProcessors();
    list.Add(new TestPreProcessor(1, true, &seenFirst));    // done with 1
    list.Add(new TestPreProcessor(2, false, &seenSecond));  // handles 2, lets it be dispatched
    list.Add(new TestPreProcessor(1, false, &seenSecond));  // never reached for 1
    for (unsigned m : {1u, 2u, 3u}) {
        qvMSG msg;
        msg.message = m;
        msg.wParam = m * 10;
        PostRawMessage(msg);
    }
    EXPECT_EQ(GetPendingRawMessageCount(), 3u);
    loop.DispatchRawMessages();
    EXPECT_EQ(GetPendingRawMessageCount(), 0u);
    EXPECT_EQ(seenFirst, (std::vector<unsigned>{1, 2, 3}));
    EXPECT_EQ(seenSecond, (std::vector<unsigned>{2, 3, 3}));
    EXPECT_EQ(dispatched, (std::vector<unsigned>{2, 3}));
    list.DeleteAll();
    TestApp().Unbind(qvEVT_RAW_MESSAGE, onRaw);
    wxTheApp->ProcessPendingEvents();  // the wake-up finds no customised loop running
}

TEST(AppColour, ApplicationMadeTheColourContext) { EXPECT_NE(GetColourContext(), nullptr); }

}  // namespace
