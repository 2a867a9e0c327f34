// Named worker threads on top of wxThread, and the global list of running thread objects.
//
// An OruThread is made, optionally asked to stop, started, and destroyed; destruction asks the
// body to stop and waits for the worker to end. The body checks StopRequested() to end early.
// That wait happens in OruThread's own destructor, after a derived class's members are gone: a
// derived class whose body uses its own members, or which may be destroyed while the body can
// still begin, calls RequestStop() and Join() in its own destructor.
#pragma once

#include <wx/string.h>
#include <wx/thread.h>

#include "base/atomic.h"

class OruThread;

// The wxThread that runs an OruThread's body. Linked into the global list of threads while it
// exists.
class ThreadImpl : public wxThread {
public:
    explicit ThreadImpl(OruThread* owner);
    ~ThreadImpl() override;

    ThreadImpl* GetNext() const { return next; }
    ThreadImpl* GetPrev() const { return prev; }
    OruThread* GetOwner() const { return owner; }

protected:
    ExitCode Entry() override;
    void OnDelete() override {}
    void OnKill() override {}
    void OnExit() override {}

private:
    OruThread* owner;
    ThreadImpl* next = nullptr;
    ThreadImpl* prev = nullptr;
};

class OruThread {
public:
    explicit OruThread(const char* name);
    virtual ~OruThread();
    OruThread(const OruThread&) = delete;
    OruThread& operator=(const OruThread&) = delete;

    // Makes and runs the worker; false when the system could not start a thread (no worker then
    // exists) or one was started before.
    bool Start();
    // Asks the body not to start, or to end soon when it runs.
    void RequestStop() { stopRequests.Increment(); }
    // Waits for the worker to end and lets it go; nothing when none runs. Not from the worker.
    void Join();
    bool StopRequested() const { return stopRequests.Read() != 0; }
    // Whether the worker has entered its routine (it counts the start even when it does not run
    // the body).
    bool HasStarted() const { return started.Read() != 0; }
    bool HasThread() const { return thread != nullptr; }
    const char* GetName() const { return name; }

    int32_t GetAliveCount() const { return alive.Read(); }
    int32_t GetStopRequestCount() const { return stopRequests.Read(); }
    int32_t GetStartCount() const { return started.Read(); }

protected:
    // The work, run on the worker thread unless a stop was requested before it began.
    virtual void Main() = 0;

private:
    friend class ThreadImpl;

    OruAtomic alive{1};
    OruAtomic stopRequests;
    OruAtomic started;
    char* name;
    ThreadImpl* thread = nullptr;
};

// The base library's global mutex: guards the list of threads.
wxMutex& GetBaseMutex();
// The first entry of the list of thread objects (null when none exists).
ThreadImpl* GetFirstThread();
