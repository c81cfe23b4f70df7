/*
 * Tests how the integration core starts the lock system and its listener, using a recording
 * library, a fake listener and a fake operator log. A start through rig.apply or MvBitBtn1Click
 * sets and activates the listener port, then calls FreeSystem, InitializeSystem and SetAuthCode,
 * and ends with a beep. Each test reads back the recorded library calls, the operator messages and
 * the core's lock state. The cases cover code and card-type checks, automatic restarts with
 * growing waits, port retries, Apply queued behind a running start or a card in hand, the deferred
 * start at launch, closing with pending check-ins, and saving the room file.
 */
#include "app/integration_core.h"
#include "app/messages.h"
#include "core_rig.h"
#include "fake_operator.h"
#include "platform/error.h"
#include "recording_lock_library.h"
#include "rooms/room_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

using namespace zorva;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::AnyOf;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using StartSystemTest = test::CoreTest;

// The SetAuthCode line the recording library logs for the fixture's default code, shared by the
// tests that expect a full start.
const char* const authCall = "SetAuthCode ABCDEFGHIJKLMNOP 1 2 3 4 5 6 7 0 0 0 0 0 0 0";

} // namespace

TEST_F(StartSystemTest, SuccessfulStartInOrder) {
    rig.apply();
    // The port is set and activated before the library is freed and initialized. The default card
    // type gives code 5.
    EXPECT_THAT(lock.calls, ElementsAre("DefaultPort 4040", "Activate", "FreeSystem",
                                        "InitializeSystem 5", authCall, "BeepOk"));
    EXPECT_TRUE(core.FSystemStarted());
    EXPECT_THAT(messages(), ElementsAre("Sistem Başlatıldı."));
}

TEST_F(StartSystemTest, CardTypeCodeIsIndexPlusFour) {
    for (int index = -1; index <= 5; ++index) {
        lock.calls.clear();
        // Marking the listener inactive makes each Apply open the port anew without a Deactivate
        // first. That keeps InitializeSystem at index 3, after DefaultPort, Activate and
        // FreeSystem.
        listener.isActive = false;
        settings.cardType = index;
        rig.apply();
        // Index -1 maps to 3, and every other index to index + 4. For example, index 1 gives 5,
        // which is the default.
        EXPECT_EQ(lock.calls[3], "InitializeSystem " + std::to_string(index < 0 ? 3 : index + 4));
    }
}

// Only the total length of the four parts counts, and blanks are characters. Sixteen spaces pass,
// while 15 or 17 characters fail after InitializeSystem with a failure beep and no SetAuthCode.
TEST_F(StartSystemTest, AuthCodeMustBeSixteenCharactersInAll) {
    struct Case {
        std::array<std::string, 4> parts;
        bool ok;
    } cases[] = {
        {{"ABCDEFGH", "", "IJKLMNOP", ""}, true}, {{"                ", "", "", ""}, true},
        {{"ABCD", "EFGH", "IJKL", "MNO"}, false}, {{"ABCD", "EFGH", "IJKL", "MNOPQ"}, false},
        {{" ABC", "EFGH", "IJKL", "MNOP"}, true}, {{"", "", "", ""}, false},
    };
    for (const auto& c : cases) {
        lock.calls.clear();
        listener.isActive = false;
        log.clear();
        settings.code = c.parts;
        rig.apply();
        EXPECT_EQ(core.FSystemStarted(), c.ok);
        if (c.ok) {
            EXPECT_EQ(lock.calls.back(), "BeepOk");
        } else {
            EXPECT_THAT(messages(), ElementsAre("Hatalı Kayıt Kodu"));
            EXPECT_THAT(lock.calls, ElementsAre("DefaultPort 4040", "Activate", "FreeSystem",
                                                "InitializeSystem 5", "BeepFailure"));
        }
    }
}

TEST_F(StartSystemTest, ARefusedStartIsTriedAgainByItselfWithOneBeepForTheStreak) {
    // An encoder that is not ready yet at boot refuses the start, then comes ready.
    struct Case {
        const char* step;
        // A pointer to a result member selects which step the library refuses, so one loop covers
        // both steps.
        std::int16_t RecordingLockLibrary::*result;
    } cases[] = {{"InitializeSystem", &RecordingLockLibrary::initializeResult},
                 {"SetAuthCode", &RecordingLockLibrary::authCodeResult}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        // A fresh rig per case starts each case with a clean restart schedule.
        test::CoreRig fresh;
        fresh.library.*c.result = -2;
        fresh.apply();
        EXPECT_FALSE(fresh.core.FSystemStarted());
        EXPECT_EQ(fresh.core.lockState(), app::LockState::WaitingToStart);
        // Refusals come at 0 s, again at once, at 10 s and at 30 s. The next wait is 40 s, landing
        // at 70 s, so exactly four refusals have been seen by 35 s.
        fresh.advance(std::chrono::seconds(35));
        const auto lines = fresh.messages();
        const auto refused = std::count(lines.begin(), lines.end(),
                                        "Zorvat Kilit Sistemi Aktif Edilemedi - Hata Kodu: -2");
        EXPECT_EQ(refused, 4) << "the first, again at once, then after 10 s and 20 s more";
        EXPECT_THAT(fresh.messages(),
                    ::testing::Contains("Kilit Kütüphanesi Yeniden Başlatılacak - Bekleme: 10 sn"));
        EXPECT_EQ(std::count(fresh.library.calls.begin(), fresh.library.calls.end(), "BeepFailure"),
                  1)
            << "one failure beep for the streak";
        EXPECT_TRUE(fresh.listener.isActive) << "the port stays open when the lock steps fail";

        fresh.library.*c.result = 0;
        // The step now succeeds. By 75 s in all, the restart due at 70 s has run and started the
        // system.
        fresh.advance(std::chrono::seconds(40));
        EXPECT_TRUE(fresh.core.FSystemStarted());
        EXPECT_EQ(fresh.messages().back(), "Sistem Başlatıldı.");
    }
}

TEST_F(StartSystemTest, ACodeThatIsNotSixteenCharactersIsNotTriedAgain) {
    settings.code[3] = "MNO";
    // A code of the wrong length is not retried. The state stays NotStarted, not WaitingToStart as
    // with a refused step.
    rig.apply();
    rig.advance(std::chrono::minutes(10));
    EXPECT_THAT(messages(), ElementsAre("Hatalı Kayıt Kodu"));
    EXPECT_EQ(core.lockState(), app::LockState::NotStarted);
}

TEST_F(StartSystemTest, APortHeldByAnotherProgramIsTriedAgainAndTheLockStepsGoOn) {
    listener.failure = "Could not bind socket. Address and port are already in use.";
    // The bind failure does not stop the lock steps, so the system still starts. Only the port is
    // retried, after 10 s and then after 20 s.
    rig.apply();
    EXPECT_THAT(messages(), ElementsAre("Haberleşme Portu Açılırken Bir Hata Meydana Geldi - "
                                        "Could not bind socket. Address and port are already in "
                                        "use. (Port: 4040)",
                                        "Haberleşme Portu Yeniden Denenecek - Port: 4040, "
                                        "Bekleme: 10 sn",
                                        "Sistem Başlatıldı."));
    EXPECT_TRUE(core.FSystemStarted());
    EXPECT_FALSE(listener.isActive);
    rig.advance(std::chrono::seconds(10));
    EXPECT_EQ(messages().back(), "Haberleşme Portu Yeniden Denenecek - Port: 4040, Bekleme: 20 sn");
    listener.failure.clear(); // the other program lets it go
    rig.advance(std::chrono::seconds(20));
    EXPECT_EQ(messages().back(), "Haberleşme Portu Açıldı - Port: 4040");
    EXPECT_TRUE(listener.isActive);
    rig.advance(std::chrono::minutes(10));
    // Once the port is open, no further retry or message follows.
    EXPECT_EQ(messages().back(), "Haberleşme Portu Açıldı - Port: 4040") << "nothing more";
}

TEST_F(StartSystemTest, PortValueIsRoundedAndHeldInRange) {
    const std::pair<double, std::int32_t> cases[] = {
        {4040.4, 4040}, {4040.5, 4040},     {4041.5, 4042},           {0, 0},    {-3, -3},
        {70000, 70000}, {1e12, 2147483647}, {-1e12, -2147483647 - 1}, {NAN, -1},
    };
    for (const auto& [value, port] : cases)
        EXPECT_EQ(app::portFromValue(value), port) << value;
    settings.portValue = 0;
    rig.apply();
    EXPECT_EQ(listener.port, 0) << "Apply with port 0 lets the system choose";
}

TEST_F(StartSystemTest, ApplyTwiceFreesBeforeEachInitialize) {
    rig.apply();
    lock.calls.clear();
    settings.portValue = 5050;
    rig.apply();
    // A second Apply deactivates the old listener before setting the new port, and again frees the
    // library before initializing.
    EXPECT_THAT(lock.calls, ElementsAre("Deactivate", "DefaultPort 5050", "Activate", "FreeSystem",
                                        "InitializeSystem 5", authCall, "BeepOk"));
}

TEST_F(StartSystemTest, ApplyWithTheSamePortKeepsTheSocketAndWhatWaitsInIt) {
    rig.apply();
    rig.addRoom(0, 0, 0, 12, "101");
    lock.calls.clear();
    log.clear();
    // Check-ins that arrive during the start wait for it, and get their cards after it.
    EXPECT_EQ(core.MvBitBtn1Click(), std::nullopt);
    rig.send("CIN=29.07.2025^COUT=30.07.2025^ODA=101");
    rig.send("CIN=29.07.2025^COUT=30.07.2025^ODA=101");
    rig.settle();
    // The same port sends no Deactivate, DefaultPort or Activate, so check-ins already received
    // stay queued. They get their cards after the start's beep.
    EXPECT_THAT(lock.calls, ElementsAre("FreeSystem", "InitializeSystem 5", authCall, "BeepOk",
                                        "IssueGuestCard", "BeepOk", "IssueGuestCard", "BeepOk"));
    EXPECT_THAT(messages(), ElementsAre("Sistem Başlatıldı."));
}

TEST_F(StartSystemTest, CheckinsDuringAStartThatFailsAreRefusedWhenItEnds) {
    rig.apply();
    rig.addRoom(0, 0, 0, 12, "101");
    // The shortened code makes the next start fail, and the check-in queued behind it is then
    // refused.
    settings.code[3] = "MNO";
    log.clear();
    EXPECT_EQ(core.MvBitBtn1Click(), std::nullopt);
    rig.send("CIN=29.07.2025^COUT=30.07.2025^ODA=101");
    rig.settle();
    EXPECT_THAT(messages(), ElementsAre("Hatalı Kayıt Kodu", "Sistem Başlatılmamış."));
    EXPECT_FALSE(core.FSystemStarted());
}

TEST_F(StartSystemTest, ApplyDuringAStartBeginsAnotherOnceItHasEnded) {
    EXPECT_EQ(core.MvBitBtn1Click(), std::nullopt);
    rig.settle();
    EXPECT_THAT(lock.calls, ElementsAre("DefaultPort 4040", "Activate", "FreeSystem",
                                        "InitializeSystem 5", authCall, "BeepOk"));
    lock.calls.clear();
    EXPECT_EQ(core.MvBitBtn1Click(), std::nullopt);
    EXPECT_EQ(core.MvBitBtn1Click(), std::nullopt);
    rig.settle();
    // Each of the two clicks gives a start of its own, run in turn after the previous one ends.
    EXPECT_THAT(lock.calls, ElementsAre("FreeSystem", "InitializeSystem 5", authCall, "BeepOk",
                                        "FreeSystem", "InitializeSystem 5", authCall, "BeepOk"))
        << "the second runs after the first, never inside it";
}

TEST_F(StartSystemTest, ApplyDuringACardWaitsForTheCheckinInHand) {
    rig.apply();
    rig.addRoom(0, 0, 0, 12, "101");
    lock.calls.clear();
    // The hanging library holds the card call open, so the Apply arriving meanwhile must wait
    // behind it.
    rig.libraryHangs = true;
    rig.receive("CIN=29.07.2025^COUT=30.07.2025^ODA=101");
    EXPECT_TRUE(core.busy());
    EXPECT_EQ(core.MvBitBtn1Click(), std::nullopt);
    rig.libraryHangs = false;
    rig.settle();
    EXPECT_THAT(lock.calls, ElementsAre("IssueGuestCard", "BeepOk", "FreeSystem",
                                        "InitializeSystem 5", authCall, "BeepOk"));
}

// Without a code nothing starts, and the log's newest line says what to set and where; a code
// with a port that cannot work says that instead.
TEST_F(StartSystemTest, DeferredStartNeedsACodeAndAPositivePort) {
    enum class Told { Nothing, WhatToSet, PortUnusable };
    struct Case {
        std::array<std::string, 4> code;
        double port;
        bool starts;
        Told told;
    } cases[] = {
        {{"ABCD", "EFGH", "IJKL", "MNOP"}, 4040, true, Told::Nothing},
        {{"", "", "", ""}, 4040, false, Told::WhatToSet},
        {{"  ", "\t", "\x01", " "}, 4040, false, Told::WhatToSet},
        {{"", "", "", ""}, -1, false, Told::WhatToSet},
        {{"", " X", "", ""}, 4040, true, Told::Nothing},
        {{"ABCD", "EFGH", "IJKL", "MNOP"}, 0, false, Told::PortUnusable},
        {{"ABCD", "EFGH", "IJKL", "MNOP"}, -1, false, Told::PortUnusable},
        {{"ABCD", "EFGH", "IJKL", "MNOP"}, 0.4, true, Told::Nothing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        lock.calls.clear();
        log.clear();
        settings.code = c.code;
        settings.portValue = c.port;
        rig.order.clear();
        // The deferred start runs the pending events first, which shows as one "events" entry in
        // rig.order.
        core.WMDeferredStart();
        rig.settle();
        // The code is checked before the port, so no code with port -1 still tells what to set.
        // The port is checked on the raw value, before rounding: 0.4 is positive and starts, while
        // 0 is refused.
        EXPECT_EQ(!lock.calls.empty(), c.starts);
        EXPECT_THAT(rig.order, ElementsAre("events"));
        const auto lines = messages();
        switch (c.told) {
        case Told::Nothing:
            for (const auto& line : lines)
                EXPECT_THAT(line, Not(AnyOf(HasSubstr("Kayıt Kodu Girilmemiş"),
                                            HasSubstr("Kendiliğinden"))));
            break;
        case Told::WhatToSet:
            EXPECT_THAT(lines, ElementsAre(std::string(app::messages::firstStart)));
            break;
        case Told::PortUnusable:
            EXPECT_THAT(lines, ElementsAre(HasSubstr("Port Kullanılamaz")));
            break;
        }
    }
}

TEST_F(StartSystemTest, DeferredStartHidesTheWindowWhenAsked) {
    settings.code = {"", "", "", ""};
    // Without a code the window is hidden right after the events, and only when hide is set.
    core.WMDeferredStart();
    settings.hide = true;
    core.WMDeferredStart();
    EXPECT_THAT(rig.order, ElementsAre("events", "events", "hide"));
    // With a start, hidden once it has ended: its outcome is the newest line when shown.
    rig.order.clear();
    settings.code = {"ABCD", "EFGH", "IJKL", "MNOP"};
    core.WMDeferredStart();
    // With a start under way nothing is recorded yet. The events and the hide come only once the
    // start has ended.
    EXPECT_THAT(rig.order, IsEmpty());
    rig.settle();
    EXPECT_THAT(rig.order, ElementsAre("events", "hide"));
    EXPECT_TRUE(core.FSystemStarted());
}

TEST_F(StartSystemTest, CloseOnlyDeactivatesTheListener) {
    rig.apply();
    lock.calls.clear();
    core.FormClose();
    // Closing stops only the listener: the library is not freed.
    EXPECT_THAT(lock.calls, ElementsAre("Deactivate"));
}

TEST_F(StartSystemTest, CloseHandsWhatWasReceivedToTheLibraryFirst) {
    rig.apply();
    rig.addRoom(0, 0, 0, 12, "101");
    lock.calls.clear();
    rig.libraryHangs = true;
    rig.send("CIN=29.07.2025^COUT=30.07.2025^ODA=101");
    rig.send("CIN=29.07.2025^COUT=30.07.2025^ODA=101");
    rig.settle();
    ASSERT_TRUE(core.busy());
    core.FormClose();
    // The card in hand is answered only now that nothing else can come.
    EXPECT_THAT(lock.calls,
                ElementsAre("Deactivate", "IssueGuestCard", "BeepOk", "IssueGuestCard", "BeepOk"));
}

TEST_F(StartSystemTest, AnInterruptedCloseEndsTheCallInHandAndTellsEachCheckin) {
    rig.apply();
    rig.addRoom(0, 0, 0, 12, "101");
    lock.calls.clear();
    log.clear();
    rig.libraryHangs = true;
    rig.send("CIN=29.07.2025^COUT=30.07.2025^ODA=101");
    rig.send("CIN=29.07.2025^COUT=30.07.2025^ODA=101");
    rig.settle();
    // The interrupt comes before the close, so the queued card calls end without reaching the
    // library and the operator is told the system is not started.
    core.interruptLibrary();
    core.FormClose();
    EXPECT_THAT(lock.calls, ElementsAre("Deactivate")) << "no call reached the library";
    EXPECT_THAT(messages(), ElementsAre("Sistem Başlatılmamış."));
}

TEST_F(StartSystemTest, RoomFileIsSavedOnlyOnceLoaded) {
    int saves = 0;
    // Changes made before the rooms are loaded do not save the file. Only the two after
    // roomsLoaded count.
    core.OdaTanim_RxAfterPost();
    core.OdaTanim_RxAfterDelete();
    EXPECT_FALSE(core.FRoomsLoaded());
    core.roomsLoaded([&] { ++saves; });
    EXPECT_TRUE(core.FRoomsLoaded());
    core.OdaTanim_RxAfterPost();
    core.OdaTanim_RxAfterDelete();
    EXPECT_EQ(saves, 2);
}

TEST_F(StartSystemTest, APortThatCannotWorkIsToldAtTheStartAndRefusedByApply) {
    settings.portValue = -1;
    // At launch an unusable port is reported and nothing is started.
    core.WMDeferredStart();
    rig.settle();
    EXPECT_THAT(messages(),
                ElementsAre("Sistem Kendiliğinden Başlatılmadı, Port Kullanılamaz - Port: -1"));
    EXPECT_THAT(lock.calls, IsEmpty());
    for (double port : {-1.0, 65536.0}) {
        settings.portValue = port;
        EXPECT_EQ(core.MvBitBtn1Click(),
                  "Port 0 ile 65535 arasında olmalı: " + std::to_string(app::portFromValue(port)));
    }
    rig.settle();
    EXPECT_THAT(lock.calls, IsEmpty()) << "nothing stopped, nothing started";
    settings.portValue = 0; // the system's choice
    EXPECT_EQ(core.MvBitBtn1Click(), std::nullopt);
}

TEST_F(StartSystemTest, AHostThatDiesWhileIdleIsStartedAgainBeforeTheNextCheckin) {
    rig.apply();
    lock.calls.clear();
    log.clear();
    ASSERT_TRUE(rig.calls.onFailedWhileIdle);
    // Calling the handler the core installed stands for the library stopping between calls. The
    // restart runs at once, with no listener calls, because the port is not touched.
    rig.calls.onFailedWhileIdle(
        lock::LibraryFailure(lock::LibraryFailure::Kind::Stopped, "signal 9 (Killed)"));
    rig.settle();
    EXPECT_THAT(messages(),
                ElementsAre("Kilit Kütüphanesi Durdu - signal 9 (Killed)",
                            "Kilit Kütüphanesi Yeniden Başlatılıyor", "Sistem Başlatıldı."));
    EXPECT_THAT(lock.calls, ElementsAre("FreeSystem", "InitializeSystem 5", authCall, "BeepOk"));
}
