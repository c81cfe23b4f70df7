#pragma once

#include "app/lock_calls.h"
#include "platform/child_process.h"
#include "platform/udp_socket.h"
#include "transport/main_thread_queue.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace zorva::app {

// The encoder's library called on a thread of its own. The answer goes back to the main thread
// through its queue, where the core goes on with the check-in it belongs to.
class LockThread final : public LockCalls {
public:
    // Both must outlive this.
    LockThread(lock::LockLibrary& lock, transport::MainThreadQueue& mainThread);
    // Interrupts the call in hand and ends the thread.
    ~LockThread() override;
    LockThread(const LockThread&) = delete;
    LockThread& operator=(const LockThread&) = delete;

    // Readable once interrupt() was called: a library that waits for its host's answer waits on
    // it too (HostedLockLibrary::setInterrupt), so that the call in hand ends at once.
    platform::WaitHandle interruptHandle() const { return m_interrupt.wakeHandle(); }

    void submit(Call call, Done done) override;
    bool finish() override;
    void interrupt() override;

private:
    struct Job;
    void run();
    void lookWhileIdle();

    static constexpr std::chrono::milliseconds idleLook{250};

    lock::LockLibrary& m_lock;
    transport::MainThreadQueue& m_mainThread;
    platform::SocketWaiter m_interrupt;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::shared_ptr<Job> m_next;   // handed over, not yet taken by the thread
    std::shared_ptr<Job> m_inHand; // submitted and its done not yet run; main thread only
    bool m_interrupted = false;
    bool m_ending = false;
    std::thread m_thread;
};

} // namespace zorva::app
