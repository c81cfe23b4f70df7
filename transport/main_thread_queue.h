#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace zorva::transport {

// Lets worker threads hand calls to the main thread. The main thread runs them from its event
// loop (woken through the callback) and inside every pump, one at a time, in the order they
// were posted.
class MainThreadQueue {
public:
    // wakeMainThread is called after each call is posted, on the posting thread; it must make
    // the main thread call drain() soon (a toolkit posts an event to itself). It may be empty
    // when the main thread drains by other means.
    explicit MainThreadQueue(std::function<void()> wakeMainThread = {});
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

    // Any thread. Has the main thread run fn in its turn, without waiting for it.
    void post(std::function<void()> fn);

    // Main thread. Runs the calls posted before it began, oldest first, and returns how many
    // ran. A call may itself drain; that runs calls posted after it. A call that throws ends the
    // drain there and its exception goes on to the caller, the main thread's guard for
    // unexpected failures; the calls after it stay queued, and the main thread is woken again
    // for them, so that one failure neither hides another nor strands the calls behind it.
    std::size_t drain();

    // Main thread. Waits up to timeout for a call to be posted, then drains.
    std::size_t waitAndDrain(std::chrono::milliseconds timeout);

private:
    void wakeMainThread() const;

    std::function<void()> m_wakeMainThread;
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_calls;
};

} // namespace zorva::transport
