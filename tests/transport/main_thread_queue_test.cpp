/*
 * Tests `MainThreadQueue`: worker threads post calls, and the main thread runs them through
 * `drain`, `waitAndDrain` or `TestEventLoop`'s `runUntil`. The tests check that `post` returns
 * without waiting, and that calls run on the draining thread in each poster's order. They also
 * check that a nested pump runs what was posted meanwhile, and that an exception from a call
 * reaches the drain's caller while the calls behind it stay queued. A failing wake-up callback
 * must only delay a call.
 */
#include "transport/main_thread_queue.h"

#include "platform/error.h"
#include "tests/transport/test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zorva::transport {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

TEST(MainThreadQueue, PostReturnsAtOnceAndTheCallRunsOnTheDrainingThread) {
    test::TestEventLoop loop;
    const auto mainThread = std::this_thread::get_id();
    std::thread::id ranOn;
    bool ran = false;

    std::thread worker([&] {
        loop.queue.post([&] {
            ranOn = std::this_thread::get_id();
            ran = true;
        });
    });
    worker.join(); // post did not wait for the main thread
    EXPECT_FALSE(ran);
    // `runUntil` pumps the queue on this thread until `ran` turns true, so the call runs here and
    // `ranOn` can be compared with the main thread.
    EXPECT_TRUE(loop.runUntil([&] { return ran; }));
    EXPECT_EQ(ranOn, mainThread);
}

TEST(MainThreadQueue, CallsFromSeveralWorkersRunOnTheMainThreadAndEachWorkerInOrder) {
    constexpr int workers = 4;
    constexpr int callsEach = 200;
    test::TestEventLoop loop;
    const auto mainThread = std::this_thread::get_id();
    std::vector<std::vector<int>> seen(workers);
    int ran = 0;
    int ranElsewhere = 0;

    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w) {
        threads.emplace_back([&, w] {
            for (int i = 0; i < callsEach; ++i) {
                // Each call carries its worker index and sequence number, so `seen[w]` must read 0
                // to 199 for each of the 4 workers if order is kept per poster.
                loop.queue.post([&, w, i] {
                    if (std::this_thread::get_id() != mainThread)
                        ++ranElsewhere;
                    seen[w].push_back(i);
                    ++ran;
                });
            }
        });
    }
    // The main thread drains while the workers may still be posting; all 800 calls must run before
    // the threads are joined.
    EXPECT_TRUE(loop.runUntil([&] { return ran == workers * callsEach; }));
    for (auto& t : threads)
        t.join();

    // `ranElsewhere` is only touched by the calls themselves, so any nonzero count means some call
    // ran off the main thread.
    EXPECT_EQ(ranElsewhere, 0);
    for (const auto& calls : seen) {
        ASSERT_EQ(calls.size(), static_cast<std::size_t>(callsEach));
        for (int i = 0; i < callsEach; ++i)
            EXPECT_EQ(calls[i], i);
    }
}

// A pump inside a running call drains the queue again, so what was posted meanwhile runs
// inside it rather than after it.
TEST(MainThreadQueue, ACallThatDrainsRunsWhatWasPostedMeanwhile) {
    test::TestEventLoop loop;
    std::atomic<bool> firstRunning{false};
    std::vector<std::string> order;

    loop.queue.post([&] {
        order.push_back("first begins");
        firstRunning = true;
        // This nested `runUntil` drains again while the first call is still running, and returns
        // once the second call has added its entry.
        loop.runUntil([&] { return order.size() == 2; });
        order.push_back("first ends");
    });
    std::thread second([&] {
        const auto giveUp = std::chrono::steady_clock::now() + 5s;
        // Waits, for at most 5 seconds, until the first call has begun, so the second post lands
        // during it rather than before it.
        while (!firstRunning && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        loop.queue.post([&] { order.push_back("second"); });
    });
    // Three entries means the first call resumed and finished after the nested drain ran the
    // second.
    EXPECT_TRUE(loop.runUntil([&] { return order.size() == 3; }));
    second.join();

    EXPECT_THAT(order, ElementsAre("first begins", "second", "first ends"));
}

// What a call throws is an unexpected failure: it goes to the drain's caller, the main thread's
// guard, and the calls behind it still run, in their order, in a drain of their own.
TEST(MainThreadQueue, ACallThatThrowsGoesToTheDrainAndTheCallsAfterItStillRun) {
    std::atomic<int> wakeUps{0};
    // The callback counts wake-ups: each of the four posts below wakes once, and a drain that
    // stops on a throw with calls left wakes once more.
    MainThreadQueue queue([&] { ++wakeUps; });
    std::vector<std::string> order;
    std::thread worker([&] {
        queue.post([&] { order.push_back("before"); });
        queue.post([&] {
            order.push_back("throws");
            throw platform::Error("Unable to write to Odalar.ini");
        });
        queue.post([&] { order.push_back("after"); });
        queue.post([&] { order.push_back("last"); });
    });
    worker.join();
    ASSERT_EQ(wakeUps, 4);

    try {
        queue.drain();
        ADD_FAILURE() << "the exception did not reach the drain's caller";
    } catch (const platform::Error& e) {
        EXPECT_STREQ(e.what(), "Unable to write to Odalar.ini");
    }
    // The throw ended this drain after the second call; "after" and "last" are still queued.
    EXPECT_THAT(order, ElementsAre("before", "throws"));
    EXPECT_EQ(wakeUps, 5) << "the main thread must be woken for the calls left";
    // A second drain runs the two calls left and returns how many it ran.
    EXPECT_EQ(queue.drain(), 2u);
    EXPECT_THAT(order, ElementsAre("before", "throws", "after", "last"));
}

TEST(MainThreadQueue, AWakeUpThatFailsOnlyDelaysTheCall) {
    // The wake-up always throws; `post` must keep the throw from leaving the worker thread, where
    // it would end the process, and still queue the call.
    MainThreadQueue queue([] { throw std::runtime_error("event queue full"); });
    bool ran = false;
    std::thread worker([&] { queue.post([&] { ran = true; }); });
    worker.join();
    EXPECT_EQ(queue.drain(), 1u);
    EXPECT_TRUE(ran);
}

TEST(MainThreadQueue, WaitAndDrainWakesOnAPost) {
    MainThreadQueue queue;
    bool ran = false;
    std::thread worker([&] {
        std::this_thread::sleep_for(50ms);
        queue.post([&] { ran = true; });
    });
    // Far longer than the worker takes: returning before it means the post woke the wait.
    const auto began = std::chrono::steady_clock::now();
    // `waitAndDrain` blocks up to 60 s for a post, then runs what is queued and returns the count,
    // 1 here.
    EXPECT_EQ(queue.waitAndDrain(60s), 1u);
    EXPECT_LT(std::chrono::steady_clock::now() - began, 30s);
    worker.join();
    EXPECT_TRUE(ran);
}

TEST(MainThreadQueue, DrainingAnEmptyQueueRunsNothing) {
    MainThreadQueue queue;
    EXPECT_EQ(queue.drain(), 0u);
    // With nothing posted, both calls run nothing and return 0, the second after waiting its 10
    // ms.
    EXPECT_EQ(queue.waitAndDrain(10ms), 0u);
}

} // namespace
} // namespace zorva::transport
