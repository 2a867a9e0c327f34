#include "platform/laterclose.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace hostfile {

namespace {

// Enough to keep a disk's queue busy; more threads add nothing but their start.
constexpr size_t kThreads = 8;
// Far below any limit of open descriptors.
constexpr size_t kMaxPending = 64;

// Never destroyed: at the end of the process the system closes what is still pending, and the
// threads need no joining.
class Closer {
public:
    void Add(int fd) {
        std::unique_lock<std::mutex> lock(mutex);
        if (threads.size() < kThreads && pending.size() >= threads.size()) Start();
        if (threads.empty()) {
            lock.unlock();
            close(fd);
            return;
        }
        room.wait(lock, [&] { return pending.size() < kMaxPending; });
        pending.push_back(fd);
        work.notify_one();
    }

    void Wait() {
        std::unique_lock<std::mutex> lock(mutex);
        idle.wait(lock, [&] { return pending.empty() && closing == 0; });
    }

private:
    // Called with the mutex held.
    void Start() {
        try {
            threads.emplace_back([this] { Run(); });
        } catch (const std::system_error&) {
            // No thread: the caller closes its descriptors itself.
        }
    }

    void Run() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            work.wait(lock, [&] { return !pending.empty(); });
            const int fd = pending.front();
            pending.pop_front();
            ++closing;
            room.notify_one();
            lock.unlock();
            close(fd);
            lock.lock();
            --closing;
            if (pending.empty() && closing == 0) idle.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable work, room, idle;
    std::deque<int> pending;
    size_t closing = 0;
    std::vector<std::thread> threads;
};

// A child made by fork has none of the parent's threads, and may have been made while one of them
// held the mutex: it starts with a closer of its own (what the parent had pending is closed in
// the parent; the child's copies close when it ends).
std::atomic<Closer*> g_closer{nullptr};

void ForgetInChild() { g_closer.store(nullptr); }

Closer& TheCloser() {
    static const bool forgotten = pthread_atfork(nullptr, nullptr, ForgetInChild) == 0;
    (void)forgotten;
    Closer* closer = g_closer.load();
    if (!closer) {
        Closer* made = new Closer;
        if (g_closer.compare_exchange_strong(closer, made))
            closer = made;
        else
            delete made;  // another thread made one first; this one has started no thread
    }
    return *closer;
}

}  // namespace

void CloseLater(int fd) {
    if (fd >= 0) TheCloser().Add(fd);
}

void WaitForLaterCloses() { TheCloser().Wait(); }

}  // namespace hostfile
