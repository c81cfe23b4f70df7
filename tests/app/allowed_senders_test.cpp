// Whom the bridge takes check-ins from.

#include "app/integration_core.h"
#include "core_rig.h"
#include "fake_operator.h"
#include "recording_lock_library.h"
#include "rooms/room_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace zorva;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

const char* const checkin = "CIN=29.07.2025 14:00^COUT=31.07.2025 12:00^ODA=101";

class AllowedSendersTest : public test::CoreTest {
protected:
    void SetUp() override { rig.addRoom(0, 0, 0, 12, "101"); }

    // The list is set before the start because, as the second test shows, a changed edit counts
    // only from the next start or apply.
    void start(const std::string& allowed) {
        settings.allowed = allowed;
        rig.startSystem();
    }

    void receive(const std::string& data, const std::string& sender, int port) {
        rig.receive(data, sender, port);
    }

    // This is a reference to the rig's steady clock, so moving it here moves the time the core
    // uses to space its messages.
    test::CoreRig::SteadyClock::time_point& now = rig.steadyNow;
};

} // namespace

TEST_F(AllowedSendersTest, OnlyAllowedSendersGetCardsAndOthersAreToldOnceAMinute) {
    start("192.168.1.20, 10.1.0.0/16");
    receive(checkin, "192.168.1.20", 5000);
    receive(checkin, "10.1.200.3", 5001);
    EXPECT_THAT(lock.calls, ElementsAre("IssueGuestCard", "BeepOk", "IssueGuestCard", "BeepOk"));
    lock.calls.clear();

    // Three rounds ten seconds apart make 30 s, within the minute. Each refused address is told
    // only on its first datagram, whether that is a check-in or garbage.
    for (int i = 0; i < 3; ++i) {
        receive(checkin, "192.168.1.21", 5000);
        receive("garbage", "10.2.0.1", 5000);
        now += 10s;
    }
    EXPECT_THAT(lock.calls, IsEmpty()) << "no card and no beep";
    EXPECT_THAT(messages(),
                ElementsAre("İzinsiz Gönderen - 192.168.1.21", "İzinsiz Gönderen - 10.2.0.1"));
    now += 31s;
    receive(checkin, "192.168.1.21", 5000);
    EXPECT_EQ(messages().size(), 3u) << "a minute on, told again";

    // Not decoded at all: not even the lock system's state is told.
    settings.code[0] = "short";
    EXPECT_EQ(core.MvBitBtn1Click(), std::nullopt);
    rig.settle();
    ASSERT_FALSE(core.FSystemStarted());
    // The log is cleared so that the only message afterwards is the refusal, not anything left
    // from the earlier sends or the stop.
    log.clear();
    receive(checkin, "10.9.9.9", 5000);
    EXPECT_THAT(messages(), ElementsAre("İzinsiz Gönderen - 10.9.9.9"));
}

TEST_F(AllowedSendersTest, EmptyTakesEverySenderAndTheListTakesEffectOnApply) {
    start("");
    receive(checkin, "203.0.113.9", 5000);
    EXPECT_THAT(lock.calls, ElementsAre("IssueGuestCard", "BeepOk"));

    settings.allowed = "127.0.0.2";
    receive(checkin, "203.0.113.9", 5000);
    // The count is still 4 because the second check-in got a card under the list in force, which
    // was empty.
    EXPECT_EQ(lock.calls.size(), 4u) << "a changed edit counts only from the next start";
    rig.apply();
    lock.calls.clear();
    receive(checkin, "203.0.113.9", 5000);
    receive(checkin, "127.0.0.2", 5000);
    EXPECT_THAT(lock.calls, ElementsAre("IssueGuestCard", "BeepOk"));
}

TEST_F(AllowedSendersTest, AListThatDoesNotReadLetsNobodyInAndSaysWhy) {
    // The /24 range reads, but 300 is no octet, so the whole list is refused.
    settings.allowed = "192.168.1.0/24, 192.168.1.300";
    // Apply refuses it, and nothing is stopped or started.
    EXPECT_EQ(core.MvBitBtn1Click(), "'192.168.1.300' is not an IPv4 address or range");
    rig.settle();
    EXPECT_THAT(lock.calls, IsEmpty());
    EXPECT_THAT(log.lines(), IsEmpty());
    // A stored list that does not read, at the automatic start.
    core.WMDeferredStart();
    rig.settle();
    EXPECT_EQ(messages().front(), "İzinli Gönderenler Okunamadı, Hiçbir Gönderen Alınmıyor - "
                                  "'192.168.1.300' is not an IPv4 address or range");
    EXPECT_TRUE(core.FSystemStarted());
    lock.calls.clear();
    receive(checkin, "192.168.1.5", 5000);
    EXPECT_THAT(lock.calls, IsEmpty());
}

TEST_F(AllowedSendersTest, AFloodFromManyAddressesKeepsItsMemoryBounded) {
    start("10.0.0.1");
    for (int i = 0; i < 5000; ++i)
        receive("x", "172.16." + std::to_string(i / 256) + "." + std::to_string(i % 256), 1);
    EXPECT_EQ(log.lines().size(), 5000u) << "each new address is told once";
    log.clear();
    // The most recent addresses are still known, whatever was let go to keep the bound.
    receive("x", "172.16.19.135", 1);
    EXPECT_THAT(log.lines(), IsEmpty());
}
