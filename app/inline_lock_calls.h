#pragma once

#include "app/lock_calls.h"

#include <deque>
#include <utility>

namespace zorva::app {

// The library's calls run on the calling thread, when runOne() is called: for tools that drive
// the core by hand and want no thread between it and the library (benchmarks, fuzz targets).
class InlineLockCalls final : public LockCalls {
public:
    explicit InlineLockCalls(lock::LockLibrary& library) : m_library(library) {}

    void submit(Call call, Done done) override {
        m_pending.emplace_back(std::move(call), std::move(done));
    }
    bool finish() override { return runOne(); }
    void interrupt() override { m_interrupted = true; }

    // Runs the call that waits and gives its answer; false when none waits.
    bool runOne() {
        if (m_pending.empty())
            return false;
        auto [call, done] = std::move(m_pending.front());
        m_pending.pop_front();
        CallOutcome outcome;
        if (m_interrupted) {
            outcome.failure.emplace(lock::LibraryFailure::Kind::Interrupted, std::string());
        } else {
            try {
                outcome.result = call(m_library);
            } catch (const lock::LibraryFailure& failure) {
                outcome.failure = failure;
            }
        }
        done(outcome);
        return true;
    }

private:
    lock::LockLibrary& m_library;
    std::deque<std::pair<Call, Done>> m_pending;
    bool m_interrupted = false;
};

} // namespace zorva::app
