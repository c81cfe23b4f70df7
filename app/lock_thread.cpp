#include "app/lock_thread.h"

#include <utility>

namespace zorva::app {

struct LockThread::Job {
    Call call;
    Done done;
    CallOutcome outcome;
    bool ended = false;   // under the mutex
    bool handled = false; // main thread: its done has run
};

LockThread::LockThread(lock::LockLibrary& lock, transport::MainThreadQueue& mainThread)
    : m_lock(lock), m_mainThread(mainThread), m_thread([this] { run(); }) {}

LockThread::~LockThread() {
    interrupt();
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void LockThread::submit(Call call, Done done) {
    auto job = std::make_shared<Job>();
    job->call = std::move(call);
    job->done = std::move(done);
    m_inHand = job;
    {
        std::lock_guard lock(m_mutex);
        m_next = std::move(job);
    }
    m_changed.notify_all();
}

bool LockThread::finish() {
    const std::shared_ptr<Job> job = std::exchange(m_inHand, nullptr);
    if (!job || job->handled)
        return false;
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return job->ended; });
    }
    // Run here rather than from the queue, where other calls may wait before it.
    job->handled = true;
    job->done(job->outcome);
    return true;
}

void LockThread::interrupt() {
    {
        std::lock_guard lock(m_mutex);
        m_interrupted = true;
    }
    m_interrupt.wake();
}

void LockThread::lookWhileIdle() {
    std::optional<lock::LibraryFailure> failure;
    try {
        failure = m_lock.failedWhileIdle();
    } catch (const std::exception&) {
        return;
    }
    if (!failure)
        return;
    m_mainThread.post([this, failure = std::move(*failure)] {
        if (onFailedWhileIdle)
            onFailedWhileIdle(failure);
    });
}

void LockThread::run() {
    for (;;) {
        std::shared_ptr<Job> job;
        bool interrupted = false;
        {
            std::unique_lock lock(m_mutex);
            // A host that dies while nobody calls is seen within this, not at the next card.
            if (!m_changed.wait_for(lock, idleLook, [&] { return m_next || m_ending; })) {
                const bool idle = !m_interrupted;
                lock.unlock();
                if (idle)
                    lookWhileIdle();
                continue;
            }
            if (!m_next)
                return;
            job = std::move(m_next);
            interrupted = m_interrupted;
        }
        CallOutcome outcome;
        if (interrupted) {
            outcome.failure.emplace(lock::LibraryFailure::Kind::Interrupted, std::string());
        } else {
            try {
                outcome.result = job->call(m_lock);
            } catch (const lock::LibraryFailure& failure) {
                outcome.failure = failure;
            } catch (const std::exception& e) {
                // Nothing but a library failure is expected here; whatever else comes is taken
                // as a library that stopped, so that the check-in still gets its outcome.
                outcome.failure.emplace(lock::LibraryFailure::Kind::Stopped, e.what());
            }
        }
        {
            std::lock_guard lock(m_mutex);
            job->outcome = std::move(outcome);
            job->ended = true;
        }
        m_changed.notify_all();
        // The job alone, not this thread: the queue may run it after the thread is gone.
        m_mainThread.post([job] {
            // finish() may have run it already.
            if (job->handled)
                return;
            job->handled = true;
            job->done(job->outcome);
        });
    }
}

} // namespace zorva::app
