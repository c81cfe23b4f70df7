// The library's own thread: calls run there one at a time and answer on the main thread, and a
// library that fails between calls is noticed without a call.

#include "app/lock_thread.h"
#include "recording_lock_library.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace zorva;
using namespace std::chrono_literals;

namespace {

// Fails once while idle, after the test allows it.
class DyingLibrary : public RecordingLockLibrary {
public:
    // Reports one Stopped failure each time the test sets `dies`. The exchange reads and clears
    // the flag in one atomic step, so one setting gives exactly one report however often the lock
    // thread polls.
    std::optional<lock::LibraryFailure> failedWhileIdle() override {
        if (!dies.exchange(false))
            return std::nullopt;
        return lock::LibraryFailure(lock::LibraryFailure::Kind::Stopped, "signal 9 (Killed)");
    }
    std::atomic<bool> dies{false};
};

// Runs queued main-thread work in 20 ms waits until `done` holds or 10 s of real time pass. It
// returns the condition's final value, so a lost answer fails the test instead of hanging it.
bool drainUntil(transport::MainThreadQueue& queue, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done() && std::chrono::steady_clock::now() < deadline)
        queue.waitAndDrain(20ms);
    return done();
}

} // namespace

TEST(LockThread, AnswersOnTheMainThreadInTheOrderAsked) {
    transport::MainThreadQueue queue;
    RecordingLockLibrary library;
    library.issueResult = 7;
    app::LockThread thread(library, queue);
    std::vector<std::string> answers;
    // The thread running the test is the one draining the queue, so every answer must arrive on
    // it.
    const auto mainThread = std::this_thread::get_id();
    thread.submit([](lock::LockLibrary& l) { return l.initializeSystem(5); },
                  [&](const app::CallOutcome& o) {
                      EXPECT_EQ(std::this_thread::get_id(), mainThread);
                      answers.push_back("init " + std::to_string(o.result));
                      thread.submit(
                          [](lock::LockLibrary& l) {
                              lock::GuestCardRequest r;
                              return l.issueGuestCard(r);
                          },
                          [&](const app::CallOutcome& card) {
                              answers.push_back("card " + std::to_string(card.result));
                          });
                  });
    ASSERT_TRUE(drainUntil(queue, [&] { return answers.size() == 2; }));
    EXPECT_THAT(answers, ::testing::ElementsAre("init 0", "card 7"));
}

TEST(LockThread, ALibraryThatFailsWhileIdleIsToldWithoutACall) {
    transport::MainThreadQueue queue;
    DyingLibrary library;
    app::LockThread thread(library, queue);
    std::vector<std::string> told;
    // The handler is set before `dies` is raised, so the idle check cannot report to an empty
    // handler.
    thread.onFailedWhileIdle = [&](const lock::LibraryFailure& f) { told.push_back(f.detail()); };
    library.dies = true;
    ASSERT_TRUE(drainUntil(queue, [&] { return !told.empty(); }));
    EXPECT_THAT(told, ::testing::ElementsAre("signal 9 (Killed)"));
    // The failure came from the idle check alone: no library call was recorded.
    EXPECT_TRUE(library.calls.empty());
}

TEST(LockThread, AnInterruptEndsTheCallInHandAndEveryLaterOne) {
    transport::MainThreadQueue queue;
    RecordingLockLibrary library;
    app::LockThread thread(library, queue);
    // Interrupting before the submit means the call never reaches the library. It is answered with
    // an Interrupted failure instead.
    thread.interrupt();
    std::optional<app::CallOutcome> outcome;
    thread.submit([](lock::LockLibrary& l) { return l.initializeSystem(5); },
                  [&](const app::CallOutcome& o) { outcome = o; });
    EXPECT_TRUE(thread.finish());
    ASSERT_TRUE(outcome && outcome->failure);
    EXPECT_EQ(outcome->failure->kind(), lock::LibraryFailure::Kind::Interrupted);
    EXPECT_TRUE(library.calls.empty());
    EXPECT_FALSE(thread.finish()) << "nothing in hand";
}
