#include "transport/main_thread_queue.h"

#include <utility>

namespace zorva::transport {

MainThreadQueue::MainThreadQueue(std::function<void()> wakeMainThread)
    : m_wakeMainThread(std::move(wakeMainThread)) {}

void MainThreadQueue::post(std::function<void()> fn) {
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(fn));
    }
    m_posted.notify_all();
    wakeMainThread();
}

void MainThreadQueue::wakeMainThread() const {
    if (!m_wakeMainThread)
        return;
    // A failed wake-up only delays the call until the main thread drains next.
    try {
        m_wakeMainThread();
    } catch (...) {
    }
}

std::size_t MainThreadQueue::drain() {
    std::size_t pending = 0;
    {
        std::lock_guard lock(m_mutex);
        pending = m_calls.size();
    }
    // Only the calls that were there at the start, so that a busy sender cannot keep the event
    // loop from its other work.
    std::size_t ran = 0;
    for (; ran < pending; ++ran) {
        std::function<void()> call;
        {
            std::lock_guard lock(m_mutex);
            if (m_calls.empty())
                break; // a nested drain ran them
            call = std::move(m_calls.front());
            m_calls.pop_front();
        }
        try {
            call();
        } catch (...) {
            wakeMainThread();
            throw;
        }
    }
    return ran;
}

std::size_t MainThreadQueue::waitAndDrain(std::chrono::milliseconds timeout) {
    {
        std::unique_lock lock(m_mutex);
        if (!m_posted.wait_for(lock, timeout, [&] { return !m_calls.empty(); }))
            return 0;
    }
    return drain();
}

} // namespace zorva::transport
