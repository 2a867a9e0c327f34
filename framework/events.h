// Event filtering with input eaters, the run-on-main-thread event, raw messages and the
// customised main loop of the application class.
//
// Input eaters: while at least one lives, the application's event filter drops all events (the
// all-events kind) or only command events (the command-events kind), except the run-on-main-thread
// requests of other code, which are not input. An eater may ask for the events it eats to be kept;
// the last eater to end replays them.
//
// Raw messages: this system's counterpart of the window messages that the Windows main loop sees
// before dispatching them. They are posted with PostRawMessage; the customised main loop offers
// each to the application's pre-processors in list order and dispatches the ones they do not
// finish with as a qvRawMessageEvent to the target window (the application when none).
#pragma once

#include <wx/event.h>
#include <wx/evtloop.h>

#include "framework/app.h"

class OruThreadLock;

// --- Input eaters ---

class EventEaterHelper {
public:
    explicit EventEaterHelper(bool commandsOnly);
    virtual ~EventEaterHelper();
    EventEaterHelper(const EventEaterHelper&) = delete;
    EventEaterHelper& operator=(const EventEaterHelper&) = delete;

    // Keeps copies of the events eaten from now on, to be replayed when the last eater ends.
    // Making another eater stops the keeping.
    void KeepEatenEvents();
    static struct EventEatingState GetState();

private:
    bool commandsOnly;
};

// Blocks all events, or only command events.
class EventBlocker : public EventEaterHelper {
public:
    explicit EventBlocker(bool commandsOnly = false) : EventEaterHelper(commandsOnly) {}
};

// Pauses command events.
class EventPauser : public EventEaterHelper {
public:
    EventPauser() : EventEaterHelper(true) {}
};

// With true, makes command events blocked until the call with false; a second true while the
// blocker lives keeps it (there is only ever one). Always true.
bool BlockCommandEvents(bool on);

// The application's input-eating state, for tests and diagnostics.
struct EventEatingState {
    int blockCount;
    int pauseCount;
    int recordMode;
    size_t keptEvents;
};
EventEatingState GetEventEatingState();

// --- Run on the main thread ---

typedef bool (*qvRunFunc)(void* arg);

// Asks the interface thread to call a function. With a lock and a result, the poster can wait for
// the answer: the result holds 1 (true) or 3 (false) once the function ran; a poster that stops
// waiting stores 2, and the handler then deletes the result and the lock itself.
class qvRunFuncEvent : public wxCommandEvent {
public:
    qvRunFuncEvent(qvRunFunc func = nullptr, void* arg = nullptr, OruThreadLock* lock = nullptr,
                   int* result = nullptr, bool blockInput = false);
    qvRunFuncEvent(const qvRunFuncEvent& other) = default;
    wxEvent* Clone() const override { return new qvRunFuncEvent(*this); }

    qvRunFunc func;
    void* arg;
    OruThreadLock* lock;
    int* result;
    bool blockInput;

private:
    wxDECLARE_DYNAMIC_CLASS_NO_ASSIGN(qvRunFuncEvent);
};

wxDECLARE_EVENT(qvEVT_RUN_FUNC, qvRunFuncEvent);

// Calls func(arg) on the interface thread, with all input blocked meanwhile when asked. Without
// waiting the call is queued and the answer is true. With waiting the answer is the function's;
// false too when it did not run within the timeout (in milliseconds; 0: no limit) or the
// application is gone. Waiting on the interface thread itself runs the function at once.
bool RunOnMainThread(qvRunFunc func, void* arg, bool wait, bool blockInput = false,
                     unsigned long timeoutMs = 0);

// --- Raw messages and the customised main loop ---

struct qvMSG {
    wxWindow* hwnd = nullptr;  // the target; null for the application
    unsigned message = 0;
    wxUIntPtr wParam = 0;
    wxIntPtr lParam = 0;
    long time = 0;  // milliseconds, when it was posted
};

class qvRawMessageEvent : public wxEvent {
public:
    explicit qvRawMessageEvent(const qvMSG& msg = qvMSG());
    wxEvent* Clone() const override { return new qvRawMessageEvent(*this); }
    const qvMSG& GetMessage() const { return msg; }

private:
    qvMSG msg;
    wxDECLARE_DYNAMIC_CLASS_NO_ASSIGN(qvRawMessageEvent);
};

wxDECLARE_EVENT(qvEVT_RAW_MESSAGE, qvRawMessageEvent);

// Queues a raw message for the main loop. Any thread may post a message for the application; a
// message for a window is posted on the interface thread (a window destroyed meanwhile does not
// get it).
void PostRawMessage(const qvMSG& msg);
size_t GetPendingRawMessageCount();

class qvApp::CustomizedMainLoop : public wxGUIEventLoop {
public:
    explicit CustomizedMainLoop(qvApp* app) : app(app) {}

    // Offers the message to each pre-processor in order; the first that handles it gives the
    // answer. Otherwise the plain loop's answer: not done with.
    virtual bool PreProcessMessage(qvMSG* msg);
    // Takes every queued raw message in order and dispatches those not done with.
    void DispatchRawMessages();

protected:
    // The plain loop does nothing of its own with a raw message.
    bool DefaultPreProcessMessage(qvMSG*) { return false; }

private:
    qvApp* app;
};
