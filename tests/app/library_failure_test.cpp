// The encoder's library failing in a call: what the operator reads, and the lock system started
// again by itself, no more often than the schedule allows.

#include "app/integration_core.h"
#include "app/restart_schedule.h"
#include "core_rig.h"
#include "fake_operator.h"
#include "recording_lock_library.h"
#include "rooms/room_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace zorva;
using namespace std::chrono_literals;
using Kind = lock::LibraryFailure::Kind;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

const std::vector<std::string> startCalls{
    "FreeSystem", "InitializeSystem 5", "SetAuthCode ABCDEFGHIJKLMNOP 1 2 3 4 5 6 7 0 0 0 0 0 0 0",
    "BeepOk"};
const char* const checkin = "CIN=29.07.2025 14:00^COUT=31.07.2025 12:00^ODA=101";

class LibraryFailureTest : public test::CoreTest {
protected:
    void SetUp() override {
        rig.addRoom(0, 0, 0, 12, "101");
        rig.startSystem();
    }

    // Lets time pass, running the timers that fall due, in order.
    void pass(std::chrono::milliseconds time) { rig.advance(time); }

    // Throws the failure from the named call, the next `times` times it is made.
    void failIn(const std::string& call, Kind kind, std::string detail = {}, int times = 1) {
        lock.onCall = [=, left = times](const std::string& c) mutable {
            if (c == call && left-- > 0)
                throw lock::LibraryFailure(kind, detail);
        };
    }

    test::CoreRig::SteadyClock::time_point& now = rig.steadyNow;
};

} // namespace

TEST_F(LibraryFailureTest, ACardWithoutAnAnswerIsToldAndTheLockSystemStartsAgainAtOnce) {
    struct Case {
        Kind kind;
        std::string detail;
        std::string line;
    } cases[] = {
        {Kind::NoAnswer, "", "Kilit Kütüphanesi Yanıt Vermedi"},
        {Kind::Stopped, "signal 11 (Segmentation fault)",
         "Kilit Kütüphanesi Durdu - signal 11 (Segmentation fault)"},
        {Kind::Stopped, "exit code 0xC0000005", "Kilit Kütüphanesi Durdu - exit code 0xC0000005"},
    };
    for (const Case& c : cases) {
        failIn("IssueGuestCard", c.kind, c.detail);
        // The second arrives while the first fails: it waits for the restart, not refused.
        rig.send(checkin);
        rig.send(checkin);
        rig.settle();
        std::vector<std::string> expected{"IssueGuestCard"}; // no beep from a dead library
        expected.insert(expected.end(), startCalls.begin(), startCalls.end());
        expected.insert(expected.end(), {"IssueGuestCard", "BeepOk"});
        EXPECT_EQ(lock.calls, expected);
        EXPECT_TRUE(core.FSystemStarted());
        EXPECT_THAT(messages(), ElementsAre(c.line, "Kilit Kütüphanesi Yeniden Başlatılıyor",
                                            "Sistem Başlatıldı."));
        lock.calls.clear();
        log.clear();
        pass(1min); // a card served; the next failure may restart at once again
    }
}

TEST_F(LibraryFailureTest, ALibraryThatDiesAtEveryStartIsStartedLessAndLessOften) {
    std::vector<app::RestartSchedule::Clock::time_point> starts;
    lock.onCall = [&](const std::string& call) {
        if (call == "FreeSystem")
            starts.push_back(now);
        if (call == "InitializeSystem")
            throw lock::LibraryFailure(Kind::Stopped, "exit code 3");
    };
    rig.apply();
    pass(30min);
    // The first restart comes at once; then every gap doubles from ten seconds to five minutes.
    std::vector<std::chrono::seconds> gaps;
    for (std::size_t i = 1; i < starts.size() && gaps.size() < 9; ++i)
        gaps.push_back(std::chrono::duration_cast<std::chrono::seconds>(starts[i] - starts[i - 1]));
    EXPECT_THAT(gaps, ElementsAre(0s, 10s, 20s, 40s, 80s, 160s, 300s, 300s, 300s));
    const auto m = messages();
    ASSERT_GE(m.size(), 4u);
    EXPECT_EQ(m[0], "Kilit Kütüphanesi Durdu - exit code 3");
    EXPECT_EQ(m[1], "Kilit Kütüphanesi Yeniden Başlatılıyor");
    EXPECT_EQ(m[2], "Kilit Kütüphanesi Durdu - exit code 3");
    EXPECT_EQ(m[3], "Kilit Kütüphanesi Yeniden Başlatılacak - Bekleme: 10 sn");
}

TEST_F(LibraryFailureTest, AStartThatCannotMakeTheLibraryReadyIsToldAsItStandsAndWaits) {
    failIn("FreeSystem", Kind::NotStarted,
           "Kilit Kütüphanesi Yüklenemedi - /x/libLevelLock.so: cannot open shared object file", 2);
    log.clear();
    rig.apply();
    pass(10s);
    EXPECT_THAT(messages(),
                ElementsAre("Kilit Kütüphanesi Yüklenemedi - /x/libLevelLock.so: cannot open "
                            "shared object file",
                            "Kilit Kütüphanesi Yeniden Başlatılıyor",
                            "Kilit Kütüphanesi Yüklenemedi - /x/libLevelLock.so: cannot open "
                            "shared object file",
                            "Kilit Kütüphanesi Yeniden Başlatılacak - Bekleme: 10 sn",
                            "Kilit Kütüphanesi Yeniden Başlatılıyor", "Sistem Başlatıldı."));
    EXPECT_TRUE(core.FSystemStarted());
}

TEST_F(LibraryFailureTest, ApplyWhileARestartWaitsMakesItNeedless) {
    failIn("InitializeSystem", Kind::NoAnswer, "", 2);
    rig.apply(); // fails; the restart at once fails too and the next waits 10 s
    ASSERT_EQ(core.lockState(), app::LockState::WaitingToStart);
    lock.onCall = nullptr;
    lock.calls.clear();
    rig.apply();
    EXPECT_EQ(lock.calls, startCalls);
    pass(10min);
    EXPECT_EQ(lock.calls, startCalls) << "the waiting restart did nothing";
}

TEST_F(LibraryFailureTest, AFailedBeepOrInterruptedCallStopsTheStartAndAnInterruptTellsNothing) {
    failIn("BeepOk", Kind::NoAnswer);
    rig.apply();
    // The start ends at the beep that did not come back; the restart at once succeeds.
    EXPECT_THAT(messages(),
                ElementsAre("Kilit Kütüphanesi Yanıt Vermedi",
                            "Kilit Kütüphanesi Yeniden Başlatılıyor", "Sistem Başlatıldı."));
    ASSERT_TRUE(core.FSystemStarted());
    failIn("IssueGuestCard", Kind::Interrupted);
    log.clear();
    lock.calls.clear();
    rig.receive(checkin);
    EXPECT_FALSE(core.FSystemStarted());
    EXPECT_THAT(messages(), IsEmpty()) << "the program is ending: nothing more to tell";
    EXPECT_THAT(rig.outcomes(), ElementsAre("Sonuç: program kapanırken kesildi - Oda Adı: 101"));
    pass(10min);
    EXPECT_THAT(lock.calls, ElementsAre("IssueGuestCard")) << "nothing is started again";
}

TEST_F(LibraryFailureTest, CheckinsWaitForARestartAndGetTheirCardsOnceItSucceeds) {
    // The card fails, the restart at once fails too: the next waits ten seconds.
    lock.onCall = [failures = 2](const std::string& call) mutable {
        if ((call == "IssueGuestCard" || call == "InitializeSystem") && failures-- > 0)
            throw lock::LibraryFailure(Kind::Stopped, "exit code 3");
    };
    rig.receive(checkin);
    ASSERT_EQ(core.lockState(), app::LockState::WaitingToStart);
    lock.calls.clear();
    log.clear();
    for (int i = 0; i < 5; ++i) {
        rig.send(checkin);
        pass(1s);
    }
    EXPECT_THAT(lock.calls, IsEmpty()) << "they wait, in order";
    EXPECT_THAT(log.lines(), IsEmpty()) << "none is refused";
    pass(10s);
    std::vector<std::string> expected = startCalls;
    for (int i = 0; i < 5; ++i)
        expected.insert(expected.end(), {"IssueGuestCard", "BeepOk"});
    EXPECT_EQ(lock.calls, expected);
}

TEST_F(LibraryFailureTest, ACheckinThatWaitedAMinuteForAStartIsRefused) {
    // A library that fails at every start: the wait grows past a minute.
    lock.onCall = [](const std::string& call) {
        if (call == "InitializeSystem")
            throw lock::LibraryFailure(Kind::Stopped, "exit code 3");
    };
    rig.apply();
    pass(5s);
    log.clear();
    rig.send(checkin);
    pass(59s);
    EXPECT_THAT(messages(), ::testing::Not(::testing::Contains("Sistem Başlatılmamış.")));
    pass(2s);
    EXPECT_THAT(messages(), ::testing::Contains("Sistem Başlatılmamış."));
    EXPECT_EQ(std::count(lock.calls.begin(), lock.calls.end(), "IssueGuestCard"), 0);
}

TEST(RestartSchedule, AtOnceAfterServiceOtherwiseTenSecondsSinceTheLastStartAndDoubling) {
    using namespace std::chrono;
    app::RestartSchedule s;
    const app::RestartSchedule::Clock::time_point t0{1h};
    s.started(t0);
    EXPECT_EQ(s.afterFailure(t0 + 3s), 0s) << "the first failure";
    s.started(t0 + 3s);
    EXPECT_EQ(s.afterFailure(t0 + 4s), 9s) << "ten seconds after the last start";
    s.started(t0 + 13s);
    EXPECT_EQ(s.afterFailure(t0 + 60s), 0s) << "long enough since the last start";
    s.started(t0 + 60s);
    EXPECT_EQ(s.afterFailure(t0 + 60s), 40s);
    s.served();
    EXPECT_EQ(s.afterFailure(t0 + 61s), 0s) << "a card served since";
}
