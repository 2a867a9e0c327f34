#include "base/thread.h"

#include <cstdlib>
#include <cstring>

#include "platform/threadname.h"

namespace {
ThreadImpl* threadListHead = nullptr;
}  // namespace

wxMutex& GetBaseMutex() {
    // Made on first use so that threads made by other globals' constructors find it.
    static wxMutex mutex(wxMUTEX_DEFAULT);
    return mutex;
}

ThreadImpl* GetFirstThread() {
    wxMutexLocker guard(GetBaseMutex());
    return threadListHead;
}

ThreadImpl::ThreadImpl(OruThread* owner) : wxThread(wxTHREAD_JOINABLE), owner(owner) {
    wxMutexLocker guard(GetBaseMutex());
    next = threadListHead;
    if (threadListHead) threadListHead->prev = this;
    threadListHead = this;
}

ThreadImpl::~ThreadImpl() {
    wxMutexLocker guard(GetBaseMutex());
    if (threadListHead == this) {
        threadListHead = next;
        if (next) next->prev = nullptr;
    } else {
        if (prev) prev->next = next;
        if (next) next->prev = prev;
    }
    next = prev = nullptr;
}

wxThread::ExitCode ThreadImpl::Entry() {
    if (owner->alive.Read() == 0) {
        // Still count the start, so that nobody waits for it in vain.
        owner->started.Increment();
        return nullptr;
    }
    // Debuggers and system tools show the thread under its name.
    winhost::SetCurrentThreadName(owner->name);
    owner->started.Increment();
    if (owner->stopRequests.Read() == 0) owner->Main();
    return nullptr;
}

OruThread::OruThread(const char* text) : name(strdup(text ? text : "")) {}

OruThread::~OruThread() {
    stopRequests.Increment();
    if (thread) {
        stopRequests.Increment();
        Join();
    }
    free(name);
    name = nullptr;
    alive.Decrement();
}

void OruThread::Join() {
    if (!thread) return;
    // A worker that has already ended, or ended without entering its routine, counts no start;
    // its end is what matters then.
    while (started.Read() == 0 && thread->IsAlive()) wxThread::Yield();
    thread->Wait();
    delete thread;
    thread = nullptr;
}

bool OruThread::Start() {
    if (thread) return false;
    ThreadImpl* impl = new ThreadImpl(this);
    if (impl->Create() != wxTHREAD_NO_ERROR) {
        delete impl;
        return false;
    }
    if (impl->Run() != wxTHREAD_NO_ERROR) {
        // A joinable thread that was created but never run would be waited for in vain: Delete
        // wakes it so that it ends without entering its routine, and joins it.
        impl->Delete();
        delete impl;
        return false;
    }
    thread = impl;
    return true;
}
