#include "platform/laterclose.h"

#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace hostfile {

namespace {

// Enough to keep a disk's queue busy; more threads add nothing but their start.
constexpr size_t kThreads = 4;
// Far below any limit of open descriptors.
constexpr size_t kMaxPending = 64;

class Closer {
public:
    ~Closer() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        work.notify_all();
        for (std::thread& thread : threads) thread.join();
    }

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
            work.wait(lock, [&] { return stopping || !pending.empty(); });
            if (pending.empty()) return;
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
    bool stopping = false;
    std::vector<std::thread> threads;
};

Closer& TheCloser() {
    static Closer closer;
    return closer;
}

}  // namespace

void CloseLater(int fd) {
    if (fd >= 0) TheCloser().Add(fd);
}

void WaitForLaterCloses() { TheCloser().Wait(); }

}  // namespace hostfile
