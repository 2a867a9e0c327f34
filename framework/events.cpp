#include "framework/events.h"

#include <wx/thread.h>
#include <wx/time.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <deque>
#include <memory>

#include "base/threadlock.h"

wxDEFINE_EVENT(qvEVT_RUN_FUNC, qvRunFuncEvent);
wxDEFINE_EVENT(qvEVT_RAW_MESSAGE, qvRawMessageEvent);

wxIMPLEMENT_DYNAMIC_CLASS(qvRunFuncEvent, wxCommandEvent);
wxIMPLEMENT_DYNAMIC_CLASS(qvRawMessageEvent, wxEvent);

typedef void (wxEvtHandler::*qvRunFuncEventFunction)(qvRunFuncEvent&);
#define qvRunFuncEventHandler(func) wxEVENT_HANDLER_CAST(qvRunFuncEventFunction, func)

wxBEGIN_EVENT_TABLE(qvApp, wxApp)
    wx__DECLARE_EVT1(qvEVT_RUN_FUNC, wxID_ANY, qvRunFuncEventHandler(qvApp::OnRunFunction))
wxEND_EVENT_TABLE()

namespace {

EventBlocker* commandBlocker = nullptr;

struct QueuedMessage {
    qvMSG msg;
    wxWeakRef<wxWindow> target;
};

wxMutex& RawQueueMutex() {
    static wxMutex mutex;
    return mutex;
}

std::deque<QueuedMessage>& RawQueue() {
    static std::deque<QueuedMessage> queue;
    return queue;
}

void DispatchOnActiveLoop() {
    auto* loop = dynamic_cast<qvApp::CustomizedMainLoop*>(wxEventLoopBase::GetActive());
    // A loop of its own (a modal dialog's) may run inside the customised main loop: the main
    // loop serves the messages all the same, or they would wait for a wake-up that never comes.
    if (!loop && wxTheApp) loop = dynamic_cast<qvApp::CustomizedMainLoop*>(wxTheApp->GetMainLoop());
    if (loop) loop->DispatchRawMessages();
}

}  // namespace

// --- Input eaters -------------------------------------------------------------------------

int qvApp::FilterEvent(wxEvent& event) {
    if (blockCount == 0 && (pauseCount == 0 || !event.IsCommandEvent())) return Event_Skip;
    // A request of another thread is not input: dropped, it would leave its poster waiting for
    // ever, and its lock and result with nobody to free them.
    if (event.GetEventType() == qvEVT_RUN_FUNC) return Event_Skip;
    if (recordMode == 1) {
        // The handler is tracked: it may be destroyed before the replay.
        wxEvtHandler* handler = wxDynamicCast(event.GetEventObject(), wxEvtHandler);
        KeptEvent kept = {event.Clone(), handler, handler != nullptr};
        lock.Enter();
        keptEvents.push_back(kept);
        lock.Leave();
    }
    return Event_Ignore;
}

EventEaterHelper::EventEaterHelper(bool commandsOnly) : commandsOnly(commandsOnly) {
    qvApp* app = qvGetApp();
    if (!app) return;
    app->lock.Enter();
    app->recordMode = 0;
    if (commandsOnly)
        ++app->pauseCount;
    else
        ++app->blockCount;
    app->lock.Leave();
}

EventEaterHelper::~EventEaterHelper() {
    qvApp* app = qvGetApp();
    if (!app) return;
    wxVector<qvApp::KeptEvent> replay;
    app->lock.Enter();
    if (commandsOnly)
        --app->pauseCount;
    else
        --app->blockCount;
    // Kept events wait for the last eater: dropping them when an inner one ends would lose them.
    if (app->blockCount == 0 && app->pauseCount == 0) replay.swap(app->keptEvents);
    app->recordMode = -1;
    app->lock.Leave();
    // Replayed outside the lock, so that a handler may make eaters of its own.
    // An event whose handler has been destroyed meanwhile is dropped.
    for (qvApp::KeptEvent& kept : replay) {
        wxEvtHandler* handler = kept.hasTarget ? kept.target.get() : app;
        if (handler) handler->ProcessEvent(*kept.event);
        delete kept.event;
    }
}

void EventEaterHelper::KeepEatenEvents() {
    qvApp* app = qvGetApp();
    if (!app) return;
    app->lock.Enter();
    app->recordMode = 1;
    app->lock.Leave();
}

EventEatingState EventEaterHelper::GetState() {
    qvApp* app = qvGetApp();
    if (!app) return {0, 0, -1, 0};
    return {app->blockCount, app->pauseCount, app->recordMode, app->keptEvents.size()};
}

EventEatingState GetEventEatingState() { return EventEaterHelper::GetState(); }

bool BlockCommandEvents(bool on) {
    if (on) {
        // A second blocker would stay alive for ever once the pointer forgot it.
        if (!commandBlocker) commandBlocker = new EventBlocker(true);
    } else {
        delete commandBlocker;
        commandBlocker = nullptr;
    }
    return true;
}

// --- Run on the main thread ---------------------------------------------------------------

qvRunFuncEvent::qvRunFuncEvent(qvRunFunc func, void* arg, OruThreadLock* lock, int* result,
                               bool blockInput)
    : wxCommandEvent(qvEVT_RUN_FUNC),
      func(func),
      arg(arg),
      lock(lock),
      result(result),
      blockInput(blockInput) {}

void qvApp::OnRunFunction(qvRunFuncEvent& event) {
    std::unique_ptr<EventBlocker> blocker(event.blockInput ? new EventBlocker(false) : nullptr);
    if (!event.lock) {
        if (event.func) event.func(event.arg);
        return;
    }
    event.lock->Enter();
    if (*event.result == 2) {
        // The poster has stopped waiting and left both to us.
        delete event.result;
        event.lock->Leave();
        delete event.lock;
        return;
    }
    bool answer = event.func ? event.func(event.arg) : false;
    *event.result = answer ? 1 : 3;
    event.lock->Leave();
}

bool RunOnMainThread(qvRunFunc func, void* arg, bool wait, bool blockInput,
                     unsigned long timeoutMs) {
    qvApp* app = qvGetApp();
    if (!app) return false;
    if (!wait) {
        app->QueueEvent(new qvRunFuncEvent(func, arg, nullptr, nullptr, blockInput));
        return true;
    }
    // Made on the poster's thread: a waiting lock would join the unguarded list of waiting locks.
    auto* lock = new OruThreadLock(OruThreadLock::ActiveNow());
    int* result = new int(0);
    if (wxThread::IsMain()) {
        // Waiting for ourselves would never end: handle it now.
        qvRunFuncEvent event(func, arg, lock, result, blockInput);
        app->ProcessEvent(event);
        bool answer = *result == 1;
        delete result;
        delete lock;
        return answer;
    }
    app->QueueEvent(new qvRunFuncEvent(func, arg, lock, result, blockInput));
    wxLongLong start = wxGetLocalTimeMillis();
    for (;;) {
        lock->Enter();
        int state = *result;
        if (state == 1 || state == 3) {
            lock->Leave();
            delete result;
            delete lock;
            return state == 1;
        }
        if (timeoutMs && wxGetLocalTimeMillis() - start >= static_cast<long>(timeoutMs)) {
            *result = 2;
            lock->Leave();
            return false;
        }
        lock->Leave();
        wxMilliSleep(1);
    }
}

// --- Raw messages and the customised main loop ---------------------------------------------

qvRawMessageEvent::qvRawMessageEvent(const qvMSG& msg)
    : wxEvent(wxID_ANY, qvEVT_RAW_MESSAGE), msg(msg) {
    SetEventObject(msg.hwnd);
}

void PostRawMessage(const qvMSG& msg) {
    bool first;
    {
        wxMutexLocker guard(RawQueueMutex());
        QueuedMessage entry{msg, nullptr};
        if (!entry.msg.time) entry.msg.time = static_cast<long>(wxGetLocalTimeMillis().GetLo());
        if (msg.hwnd) entry.target = msg.hwnd;
        first = RawQueue().empty();
        RawQueue().push_back(entry);
    }
    // One wake-up serves every message queued before it is handled.
    if (first && wxTheApp) wxTheApp->CallAfter(&DispatchOnActiveLoop);
}

size_t GetPendingRawMessageCount() {
    wxMutexLocker guard(RawQueueMutex());
    return RawQueue().size();
}

bool qvApp::CustomizedMainLoop::PreProcessMessage(qvMSG* msg) {
    DynList<CustomMsgPreProcessor>& list = app->preProcessors;
    for (uint32_t i = 0; i < list.count; ++i) {
        bool result = false;
        if (list.At(i)->Process(msg, &result)) return result;
    }
    return DefaultPreProcessMessage(msg);
}

void qvApp::CustomizedMainLoop::DispatchRawMessages() {
    for (;;) {
        QueuedMessage entry;
        {
            wxMutexLocker guard(RawQueueMutex());
            if (RawQueue().empty()) return;
            entry = RawQueue().front();
            RawQueue().pop_front();
        }
        if (entry.msg.hwnd && !entry.target) continue;  // its window is gone
        if (PreProcessMessage(&entry.msg)) continue;
        qvRawMessageEvent event(entry.msg);
        wxEvtHandler* handler =
            entry.msg.hwnd ? entry.msg.hwnd->GetEventHandler() : static_cast<wxEvtHandler*>(app);
        handler->ProcessEvent(event);
    }
}

int qvApp::MainLoop() {
    // Without a display there is no GUI loop to run: the console loop of the traits serves.
    if (IsHeadless()) return wxAppConsole::MainLoop();
    wxEventLoopBase* previous = m_mainLoop;
    CustomizedMainLoop* loop = new CustomizedMainLoop(this);
    m_mainLoop = loop;
    // Messages posted before the loop began are dispatched as soon as it runs.
    if (GetPendingRawMessageCount()) CallAfter(&DispatchOnActiveLoop);
    int result = loop->Run();
    delete loop;
    m_mainLoop = previous;
    return result;
}
