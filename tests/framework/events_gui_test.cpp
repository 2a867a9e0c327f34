// The customised main loop run for real; needs a display (CTest's framework_gui_tests).
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <atomic>
#include <vector>

#include "base/thread.h"
#include "framework/events.h"
#include "testapp.h"

namespace {

// Each test runs the real application main loop, so the tests are skipped when there is no
// display.
class WindowTestMainLoop : public ::testing::Test {
protected:
    void SetUp() override {
        if (qvApp::IsHeadless()) GTEST_SKIP() << "needs a display";
    }
};

// Records what it sees; ends the main loop on message 99.
class Recorder : public qvApp::CustomMsgPreProcessor {
public:
    explicit Recorder(std::vector<unsigned>* seen) : seen(seen) {}
    bool Process(qvMSG* msg, bool* result) override {
        seen->push_back(msg->message);
        // Shows that raw messages are pre-processed from inside the customised loop rather than
        // from some other loop.
        inCustomLoop =
            dynamic_cast<qvApp::CustomizedMainLoop*>(wxEventLoopBase::GetActive()) != nullptr;
        // Only message 99 is consumed. It returns true with a true result so no window receives
        // it, and every other message returns false and goes on to dispatch.
        if (msg->message != 99) return false;
        wxTheApp->ExitMainLoop();
        *result = true;
        return true;
    }
    // Static, so the test can read it after the recorder has been handed to the pre-processor
    // list.
    static bool inCustomLoop;

private:
    std::vector<unsigned>* seen;
};
bool Recorder::inCustomLoop = false;

// Runs on the interface thread through RunOnMainThread and counts its calls, so the test can check
// it ran exactly once.
bool PostQuit(void* calls) {
    ++*static_cast<std::atomic<int>*>(calls);
    qvMSG quit;
    quit.message = 99;
    PostRawMessage(quit);
    return true;
}

class Poster : public OruThread {
public:
    explicit Poster(std::atomic<int>* calls) : OruThread("poster"), calls(calls) {}
    std::atomic<bool> answer{false};

protected:
    // The third argument asks to wait, so answer holds the function's own true result.
    void Main() override { answer = RunOnMainThread(PostQuit, calls, true); }

private:
    std::atomic<int>* calls;
};

TEST_F(WindowTestMainLoop, RawMessagesReachPreProcessorsAndWindows) {
    std::vector<unsigned> seen, received;
    TestApp().GetPreProcessors().Add(new Recorder(&seen));
    auto* frame = new wxFrame(nullptr, wxID_ANY, "loop");
    frame->Bind(qvEVT_RAW_MESSAGE,
                [&](qvRawMessageEvent& e) { received.push_back(e.GetMessage().message); });
    auto* gone = new wxFrame(nullptr, wxID_ANY, "gone");

    qvMSG toFrame;
    toFrame.hwnd = frame;
    toFrame.message = 5;
    PostRawMessage(toFrame);
    qvMSG toGone;
    toGone.hwnd = gone;
    toGone.message = 6;
    PostRawMessage(toGone);
    // The window is deleted after its message was posted, so message 6 must be dropped before any
    // pre-processor sees it.
    delete gone;

    // A worker asks the interface thread, and waits, to post the message that ends the loop.
    std::atomic<int> calls{0};
    Poster poster(&calls);
    ASSERT_TRUE(poster.Start());

    // The guard ends the loop after ten seconds, so a lost quit message fails the test instead of
    // hanging it.
    wxTimer guard;
    guard.Bind(wxEVT_TIMER, [](wxTimerEvent&) { wxTheApp->ExitMainLoop(); });
    guard.StartOnce(10000);
    int rc = TestApp().MainLoop();
    guard.Stop();
    // Joined only after the loop ends, because the poster waits for the interface thread to run
    // PostQuit.
    poster.Join();

    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(poster.answer);
    EXPECT_EQ(calls.load(), 1);
    EXPECT_TRUE(Recorder::inCustomLoop);
    // Message 99 is consumed by the recorder, so only 5 reaches the frame.
    EXPECT_EQ(seen, (std::vector<unsigned>{5, 99}));
    EXPECT_EQ(received, (std::vector<unsigned>{5}));
    TestApp().GetPreProcessors().DeleteAll();
    frame->Destroy();
}

// Ends the innermost running loop when it sees its message.
class NestedLoopEnder : public qvApp::CustomMsgPreProcessor {
public:
    explicit NestedLoopEnder(bool* seen) : seen(seen) {}
    bool Process(qvMSG* msg, bool* result) override {
        if (msg->message != 42) return false;
        *seen = true;
        // Exits whichever loop is active, which here is the nested one, so the main loop keeps
        // running.
        if (wxEventLoopBase* active = wxEventLoopBase::GetActive()) active->Exit();
        *result = true;
        return true;
    }

private:
    bool* seen;
};

TEST_F(WindowTestMainLoop, RawMessagesPostedDuringANestedLoopAreNotStuck) {
    // A modal dialog runs a loop of its own inside the main loop; messages posted meanwhile must
    // still be dispatched, and later ones too.
    bool seen = false;
    bool seenInNestedLoop = false;
    TestApp().GetPreProcessors().Add(new NestedLoopEnder(&seen));
    wxTimer guard;
    wxEventLoopBase* nestedLoop = nullptr;
    // Ends only the nested loop after three seconds, so a message stuck in the queue leaves
    // seenInNestedLoop false instead of hanging.
    guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (nestedLoop) nestedLoop->Exit();
    });
    // Run from inside the main loop, so the dialog-like loop is truly nested within it.
    TestApp().CallAfter([&] {
        wxGUIEventLoop nested;
        nestedLoop = &nested;
        qvMSG msg;
        msg.message = 42;
        PostRawMessage(msg);
        guard.StartOnce(3000);
        nested.Run();
        guard.Stop();
        nestedLoop = nullptr;
        // Read before the main loop is asked to end, since seen is set only when message 42 was
        // pre-processed inside the nested loop.
        seenInNestedLoop = seen;
        wxTheApp->ExitMainLoop();
    });
    TestApp().MainLoop();
    EXPECT_TRUE(seenInNestedLoop);
    // The queue is empty once the nested loop has handled its message.
    EXPECT_EQ(GetPendingRawMessageCount(), 0u);
    TestApp().GetPreProcessors().DeleteAll();
}

}  // namespace
