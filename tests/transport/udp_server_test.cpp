/*
 * Tests `UdpServer` through the `UdpServerTest` fixture. `activate` binds a port and `sender`
 * sends datagrams to it; the main thread's loop delivers them to `onRead`, and each delivery is
 * recorded in `deliveries`. The tests cover whole, in-order delivery on the main thread, port
 * choice and range, the broadcast option, and handlers that pump or throw. They also cover
 * datagrams over 8192 bytes, the sender check, queue limits with the loss counts they cause, and
 * what deactivation does with datagrams already received. The parameterised suites run one test
 * body over tables of sizes, exceptions, ports and limits.
 */
#include "transport/udp_server.h"

#include "platform/socket_error.h"
#include "tests/transport/udp_server_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace zorva::transport {
namespace {

using namespace std::chrono_literals;
using test::Delivery;
using test::FixedPortUdpServerTest;
using test::rethrowsAs;
using test::TestSocket;
using test::UdpServerTest;
using zorva::testing::broadcastOption;

TEST_F(UdpServerTest, DeliversEachDatagramWholeAndInOrderOnTheMainThread) {
    const int port = activate();
    // The payloads include an embedded NUL and high bytes, so delivery must keep each datagram's
    // exact length and bytes rather than treat it as a C string.
    const std::vector<std::string> sent{
        "CIN=29.07.2025 14:00^COUT=31.07.2025 12:00^ODA=101",
        std::string("\0\xFF\r\n^\0", 6),
        "ODA=\xDD\xFE\xE7\xF0\xFD", // Windows-1254 bytes, passed on unconverted
        "x",
    };
    for (const std::string& data : sent)
        sender.sendTo(port, data);

    ASSERT_TRUE(awaitDeliveries(sent.size()));
    // `payloads()` lists the data of each delivery in arrival order, so equality with `sent`
    // checks both completeness and order.
    EXPECT_EQ(payloads(), sent);
    for (const Delivery& d : deliveries) {
        EXPECT_EQ(d.thread, std::this_thread::get_id());
        EXPECT_EQ(d.peerIp, "127.0.0.1");
        EXPECT_EQ(d.peerPort, sender.port());
        EXPECT_EQ(d.localPort, port);
    }
    // Checks the sender's own socket for anything sent back to it.
    EXPECT_FALSE(sender.hasIncoming()) << "the listener never answers";
}

TEST_F(UdpServerTest, PortZeroBindsAPortTheSystemChooses) {
    // `activate(0)` asks the system to choose the port and returns the one actually bound.
    const int port = activate(0);

    EXPECT_TRUE(server.Active());
    EXPECT_GT(port, 0);
    EXPECT_LE(port, 65535);
    // The binding made for port zero reports its address as 0.0.0.0.
    EXPECT_EQ(server.Bindings().front().IP(), "0.0.0.0");
    sender.sendTo(port, "hello");
    ASSERT_TRUE(awaitDeliveries(1));
    EXPECT_EQ(payloads(), std::vector<std::string>{"hello"});
}

TEST_F(UdpServerTest, TheBroadcastOptionFollowsBroadcastEnabled) {
    EXPECT_TRUE(server.BroadcastEnabled());
    activate();
    // Reads the broadcast option from the bound socket; `BroadcastEnabled` is on by default, so it
    // reads 1.
    EXPECT_EQ(broadcastOption(server.Bindings().front().Handle()), 1);

    // The setting changes only while the server is inactive, and the next activation must apply it
    // to the new socket.
    server.setActive(false);
    server.setBroadcastEnabled(false);
    activate();
    EXPECT_EQ(broadcastOption(server.Bindings().front().Handle()), 0);
}

TEST_F(UdpServerTest, HandlersNeverOverlapEvenWhenAHandlerPumps) {
    const int port = activate();
    int running = 0;
    int mostRunning = 0;
    // `running` counts handlers in progress and `mostRunning` keeps its peak, which stays 1 only
    // if no delivery starts inside another.
    onRead = [&](const std::string& data) {
        mostRunning = std::max(mostRunning, ++running);
        if (data == "1") {
            for (const char* next : {"2", "3", "4"})
                sender.sendTo(port, next);
            // The receive thread waits for this handler, so the pumps must not start another.
            for (int i = 0; i < 5; ++i) {
                // Processing events and waiting on the queue would run a nested delivery if the
                // server allowed one; five rounds of 20 ms give datagrams 2 to 4 time to arrive.
                loop.processEvents();
                loop.queue.waitAndDrain(20ms);
            }
        }
        loop.processEvents();
        --running;
    };
    sender.sendTo(port, "1");

    ASSERT_TRUE(awaitDeliveries(4));
    EXPECT_EQ(payloads(), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(mostRunning, 1);
}

// One datagram size and whether a datagram of that size is expected to arrive.
struct SizeCase {
    const char* name;
    std::size_t size;
    bool delivered;
};
// Lets gtest print a case by its name in failure messages.
void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.name;
}

class UdpServerSizeTest : public UdpServerTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(UdpServerSizeTest, DeliversUpToTheBufferSizeAndDropsLongerDatagramsWhole) {
    // `recordFailures` collects the server's exception events into `failures`, so the test can
    // show that none came.
    recordFailures();
    const int port = activate();
    // Byte i holds i*7 cut to a char, so a shifted or cut payload differs from the one sent; size
    // 0 gives an empty datagram.
    std::string payload(GetParam().size, '\0');
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>(i * 7);

    sender.sendTo(port, payload);
    // "next" marks the end: once it arrives, the first datagram has been either delivered or
    // dropped.
    sender.sendTo(port, "next");
    ASSERT_TRUE(
        loop.runUntil([&] { return !deliveries.empty() && deliveries.back().data == "next"; }));

    const std::vector<std::string> expected = GetParam().delivered
                                                  ? std::vector<std::string>{payload, "next"}
                                                  : std::vector<std::string>{"next"};
    EXPECT_TRUE(payloads() == expected) << deliveries.size() << " datagrams delivered";
    EXPECT_TRUE(failures.empty()) << "a datagram too long is no failure of the socket";
    // Told once the burst has passed, as losses are.
    std::vector<std::uint64_t> tooLong;
    // Set only after "next" arrived, so any count recorded here was told after the delivery that
    // followed the long datagram.
    server.OnDatagramsTooLong = [&](UdpServer&, std::uint64_t count) { tooLong.push_back(count); };
    if (!GetParam().delivered) {
        EXPECT_TRUE(loop.runUntil([&] { return !tooLong.empty(); }));
    }
    // One datagram over the limit gives a single count of 1; a delivered size gives no call at
    // all.
    EXPECT_EQ(tooLong,
              GetParam().delivered ? std::vector<std::uint64_t>{} : std::vector<std::uint64_t>{1});
}

TEST_F(UdpServerTest, ASenderThatIsNotAllowedIsDroppedBeforeItTakesAPlaceInTheQueue) {
    std::vector<std::string> refused;
    server.OnSenderRefused = [&](UdpServer&, const std::string& address) {
        refused.push_back(address);
    };
    server.setSenderCheck([](const std::string& address) { return address == "127.0.0.2"; });
    // Holding delivery leaves accepted datagrams waiting in the queue, where `waitingDatagrams`
    // would show any refused one that got in.
    server.setDeliveryHeld(true);
    const int port = activate();
    for (int i = 0; i < 50; ++i)
        sender.sendTo(port, "flood " + std::to_string(i));
    ASSERT_TRUE(loop.runUntil([&] { return !refused.empty(); }));
    // A predicate that never holds just pumps for 100 ms, giving the other 49 datagrams time to
    // arrive and be refused.
    loop.runUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(server.waitingDatagrams(), 0u) << "nothing of theirs waits";
    EXPECT_EQ(refused, std::vector<std::string>{"127.0.0.1"}) << "told once, not fifty times";
    EXPECT_TRUE(deliveries.empty());

    // A new check, for what comes from now on.
    server.setSenderCheck({});
    server.setDeliveryHeld(false);
    sender.sendTo(port, "now allowed");
    ASSERT_TRUE(awaitDeliveries(1));
    EXPECT_EQ(payloads(), std::vector<std::string>{"now allowed"});
}

// 8192 is the buffer size: it and the smaller sizes arrive, while 8193 and 65507, the largest UDP
// payload over IPv4, are dropped. Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(Sizes, UdpServerSizeTest,
                         ::testing::Values(SizeCase{"Empty", 0, true}, SizeCase{"OneByte", 1, true},
                                           SizeCase{"BufferSize", 8192, true},
                                           SizeCase{"OneOverBufferSize", 8193, false},
                                           SizeCase{"LargestUdp", 65507, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// `raise` throws a value of some type, `message` is the text the failure event must carry, and
// `isTheRaisedOne` checks that the captured `exception_ptr` rethrows as the type thrown.
struct ThrowCase {
    const char* name;
    void (*raise)();
    const char* message;
    bool (*isTheRaisedOne)(const std::exception_ptr&);
};
void PrintTo(const ThrowCase& c, std::ostream* os) {
    *os << c.name;
}

class UdpServerThrowTest : public UdpServerTest, public ::testing::WithParamInterface<ThrowCase> {};

TEST_P(UdpServerThrowTest, AThrowingHandlerDropsThatDatagramAndTheListenerGoesOn) {
    recordFailures();
    const int port = activate();
    // The lambda captures nothing and reads its case through `GetParam` when it runs.
    onRead = [](const std::string& data) {
        if (data == "bad")
            GetParam().raise();
    };
    sender.sendTo(port, "bad");
    sender.sendTo(port, "good");

    ASSERT_TRUE(awaitDeliveries(2));
    EXPECT_EQ(payloads(), (std::vector<std::string>{"bad", "good"}));
    EXPECT_TRUE(server.Active());
    // Exactly one failure, for "bad", while "good" still arrived and the server stayed active.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].message, GetParam().message);
    EXPECT_TRUE(GetParam().isTheRaisedOne(failures[0].error));
}

// Three kinds of throw: a program error, a standard exception and an int, which carries no text,
// so its expected message is empty.
INSTANTIATE_TEST_SUITE_P(
    Exceptions, UdpServerThrowTest,
    ::testing::Values(
        ThrowCase{"ProgramError",
                  [] { throw platform::Error("'32.07.2025 14:00' is not a valid date and time"); },
                  "'32.07.2025 14:00' is not a valid date and time", rethrowsAs<platform::Error>},
        ThrowCase{"StandardException", [] { throw std::out_of_range("index"); }, "index",
                  rethrowsAs<std::out_of_range>},
        ThrowCase{"NotAnException", [] { throw 42; }, "", rethrowsAs<int>}),
    [](const auto& info) { return std::string(info.param.name); });

// No `recordFailures` here, so the server has no exception event; neither the throw nor the
// too-long datagram may stop the listener.
TEST_F(UdpServerTest, AThrowingHandlerWithoutAnExceptionEventLeavesTheListenerRunning) {
    const int port = activate();
    onRead = [](const std::string& data) {
        if (data == "bad")
            throw platform::Error("bad date");
    };
    sender.sendTo(port, "bad");
    // 8193 bytes is one over the buffer size, so this datagram is dropped and only "bad" and
    // "good" are delivered.
    sender.sendTo(port, std::string(8193, 'x'));
    sender.sendTo(port, "good");

    ASSERT_TRUE(awaitDeliveries(2));
    EXPECT_EQ(payloads(), (std::vector<std::string>{"bad", "good"}));
    EXPECT_TRUE(server.Active());
}

TEST_F(UdpServerTest, APortHeldByAnotherSocketCannotBeBoundAndAFreeOneThenCan) {
    // `holder` keeps a port bound on any address, which `expectBindFailure` then shows the server
    // cannot take.
    TestSocket holder(TestSocket::Address::Any);
    expectBindFailure(holder.port());

    // After the failed bind, the same server still activates on a port the system chooses.
    const int port = activate(0);
    EXPECT_TRUE(server.Active());
    sender.sendTo(port, "after");
    ASSERT_TRUE(awaitDeliveries(1));
}

class UdpServerPortRangeTest : public UdpServerTest,
                               public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(UdpServerPortRangeTest, APortOutsideTheRangeFailsLikeAPortInUse) {
    expectBindFailure(GetParam());
    EXPECT_NO_THROW(activate(0));
    EXPECT_TRUE(server.Active());
}

// Just outside 0 to 65535 at both ends, and the extremes of int32_t.
INSTANTIATE_TEST_SUITE_P(Ports, UdpServerPortRangeTest,
                         ::testing::Values(-1, 65536, INT32_MIN, INT32_MAX));

TEST_F(UdpServerTest, ActivatingWhenActiveOrDeactivatingWhenInactiveDoesNothing) {
    server.setActive(false);
    EXPECT_FALSE(server.Active());
    EXPECT_TRUE(server.Bindings().empty());

    const int port = activate();
    // Kept to show that the second `setActive(true)` reuses the same socket.
    const platform::SocketHandle handle = server.Bindings().front().Handle();
    server.setActive(true);
    EXPECT_EQ(server.Bindings().size(), 1u);
    EXPECT_EQ(server.Bindings().front().Handle(), handle);
    EXPECT_EQ(server.Bindings().front().Port(), port);
    sender.sendTo(port, "still here");
    ASSERT_TRUE(awaitDeliveries(1));
}

TEST_F(UdpServerTest, DeactivationWithoutTrafficReturnsPromptly) {
    const int port = activate();
    sender.sendTo(port, "ping");
    ASSERT_TRUE(awaitDeliveries(1)); // the receive thread is running and back to waiting

    const auto start = std::chrono::steady_clock::now();
    server.setActive(false);
    // Returning in under 2 s shows that closing does not wait for a receive timeout or another
    // datagram.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_FALSE(server.Active());
    ASSERT_EQ(server.Bindings().size(), 1u);
    // The binding stays listed after deactivation, with its handle reset to the invalid value.
    EXPECT_EQ(server.Bindings().front().Handle(), platform::invalidSocketHandle);
}

TEST_F(UdpServerTest, ADatagramAlreadyQueuedIsHandledBeforeDeactivationReturns) {
    const int port = activate();
    sender.sendTo(port, "late");
    // `waitForWakeUp` returns once the server has posted to the main queue, before any pump runs
    // the delivery.
    ASSERT_TRUE(loop.waitForWakeUp()); // queued for the main thread, not yet run
    EXPECT_TRUE(deliveries.empty());

    // `setActive(false)` itself runs the pending delivery on this thread before it returns.
    server.setActive(false);
    EXPECT_EQ(payloads(), std::vector<std::string>{"late"});
    EXPECT_EQ(deliveries.front().thread, std::this_thread::get_id());
}

TEST_F(UdpServerTest, ABurstWaitsForTheBusyMainThreadAndNothingIsLost) {
    std::vector<std::uint64_t> losses;
    server.OnDatagramsLost = [&](UdpServer&, std::uint64_t lost) { losses.push_back(lost); };
    const int port = activate();
    // The main thread sends them all before it handles any, as a long handler would keep it.
    std::vector<std::string> sent;
    // All 3000 are sent with no pumping in between, so the server must hold every one in its queue
    // without reporting a loss.
    for (int i = 0; i < 3000; ++i) {
        sent.push_back("CIN=29.07.2025^COUT=31.07.2025^ODA=" + std::to_string(i));
        sender.sendTo(port, sent.back());
    }
    ASSERT_TRUE(awaitDeliveries(sent.size()));
    EXPECT_EQ(payloads(), sent);
    server.setActive(false);
    EXPECT_TRUE(losses.empty());
}

// Queue limits by count and by bytes, the payload size, and how many datagrams of a burst fit.
struct QueueLimitCase {
    const char* name;
    std::size_t datagrams;
    std::size_t bytes;
    std::size_t payloadSize;
    std::size_t kept;
};
void PrintTo(const QueueLimitCase& c, std::ostream* os) {
    *os << c.name;
}

class UdpServerQueueLimitTest : public UdpServerTest,
                                public ::testing::WithParamInterface<QueueLimitCase> {};

TEST_P(UdpServerQueueLimitTest, WhatTheQueueCannotHoldIsCountedAndToldOncePerBurst) {
    const QueueLimitCase& c = GetParam();
    // ByCount fits 5 datagrams of 10 bytes by count. ByBytes fits 2 of 4000 bytes in 10000, since
    // a third would make 12000.
    server.setQueueLimits(c.datagrams, c.bytes);
    std::vector<std::uint64_t> losses;
    server.OnDatagramsLost = [&](UdpServer&, std::uint64_t lost) { losses.push_back(lost); };
    const int port = activate();
    // Each burst arrives while the main thread handles nothing; the loss is told once nothing
    // has arrived for a while, after what was kept.
    const auto burst = [&](char first, int count) {
        for (int i = 0; i < count; ++i)
            sender.sendTo(port, std::string(c.payloadSize, static_cast<char>(first + i)));
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        // Waits until `c.kept` datagrams are queued, then 1.5 s of quiet, so that the burst counts
        // as over.
        while (server.waitingDatagrams() < c.kept && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(1500ms);
        const std::size_t before = losses.size();
        // `runUntil` pumps: the kept datagrams are delivered first, then this burst's loss count
        // arrives.
        return loop.runUntil([&] { return losses.size() > before; });
    };
    // The first character of each payload delivered.
    const auto firsts = [&] {
        std::string out;
        for (const std::string& data : payloads())
            out += data.front();
        return out;
    };

    ASSERT_TRUE(burst('a', 20));
    // The first burst keeps the first `c.kept` datagrams of 20; ByCount gives "abcde" and 15 lost.
    EXPECT_EQ(firsts(), std::string("abcdefghij").substr(0, c.kept));
    EXPECT_EQ(losses, std::vector<std::uint64_t>{20 - c.kept});

    ASSERT_TRUE(burst('A', 12));
    EXPECT_EQ(firsts(), std::string("abcdefghij").substr(0, c.kept) +
                            std::string("ABCDEFGHIJ").substr(0, c.kept));
    // The second burst is counted on its own, so ByCount tells 12-5 = 7 rather than a running
    // total.
    EXPECT_EQ(losses, (std::vector<std::uint64_t>{20 - c.kept, 12 - c.kept}));
}

INSTANTIATE_TEST_SUITE_P(Limits, UdpServerQueueLimitTest,
                         ::testing::Values(QueueLimitCase{"ByCount", 5, 1 << 20, 10, 5},
                                           QueueLimitCase{"ByBytes", 1000, 10'000, 4000, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UdpServerTest, DeactivationHandlesEveryDatagramAlreadyReceivedInOrder) {
    const int port = activate();
    std::vector<std::string> sent;
    for (int i = 0; i < 100; ++i) {
        sent.push_back(std::to_string(i));
        sender.sendTo(port, sent.back());
    }
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // Waits until all 100 are queued; nothing is delivered yet because the main thread does not
    // pump.
    while (server.waitingDatagrams() < sent.size() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(server.waitingDatagrams(), sent.size());
    EXPECT_TRUE(deliveries.empty());

    server.setActive(false);
    EXPECT_EQ(payloads(), sent);
    EXPECT_EQ(server.waitingDatagrams(), 0u);
    loop.processEvents(); // the delivery that was posted finds nothing left to do
    EXPECT_EQ(deliveries.size(), sent.size());
}

TEST_F(UdpServerTest, DeactivationFromInsideAnEventDropsWhatWaitsAndTellsHowMany) {
    std::vector<std::uint64_t> losses;
    server.OnDatagramsLost = [&](UdpServer&, std::uint64_t lost) { losses.push_back(lost); };
    const int port = activate();
    // Inside the first delivery, waits until the other five are queued, then deactivates; those
    // five are dropped and told as one loss of 5.
    onRead = [&](const std::string&) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (server.waitingDatagrams() < 5 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        server.setActive(false);
    };
    for (const char* data : {"first", "2", "3", "4", "5", "6"})
        sender.sendTo(port, data);
    ASSERT_TRUE(loop.runUntil([&] { return !server.Active(); }));
    loop.processEvents();
    EXPECT_EQ(payloads(), std::vector<std::string>{"first"});
    EXPECT_EQ(losses, std::vector<std::uint64_t>{5});
}

TEST_F(FixedPortUdpServerTest, ANewPortTakesEffectAtTheNextActivation) {
    const int oldPort = activate(0);
    // `freePort` gives a port not in use, which must differ from the one bound.
    const int newPort = test::freePort();
    ASSERT_NE(newPort, oldPort);

    // Changing the default port while active leaves the bound port as it is.
    server.setDefaultPort(newPort);
    EXPECT_EQ(server.Bindings().front().Port(), oldPort);
    sender.sendTo(oldPort, "while active");
    ASSERT_TRUE(awaitDeliveries(1));

    server.setActive(false);
    server.setActive(true);
    EXPECT_EQ(server.Bindings().front().Port(), newPort);
    // The old port was closed on deactivation, so this datagram is not delivered.
    sender.sendTo(oldPort, "to the old port");
    sender.sendTo(newPort, "to the new port");
    ASSERT_TRUE(awaitDeliveries(2));
    EXPECT_EQ(payloads(), (std::vector<std::string>{"while active", "to the new port"}));
    // Binding a test socket to the old port succeeds only if the server let it go.
    EXPECT_NO_THROW(TestSocket(TestSocket::Address::Any, oldPort)) << "the old port is released";
}

TEST_F(FixedPortUdpServerTest, DestroyingAnActiveListenerReleasesItsPort) {
    int port = 0;
    {
        // A second server on the same queue, destroyed while still active at the end of the block.
        UdpServer other(loop.queue);
        other.setDefaultPort(0);
        other.setActive(true);
        port = other.Bindings().front().Port();
    }
    EXPECT_NO_THROW(TestSocket(TestSocket::Address::Any, port));
}

} // namespace
} // namespace zorva::transport
