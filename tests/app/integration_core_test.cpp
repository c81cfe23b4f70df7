/*
 * Tests the integration core through CoreRig, where every check-in runs to its end inside one
 * `receive` call and nothing is left in flight. The tests cover how datagram fields become a
 * guest-card request, how dates and room rows are read and checked, and which log line, beep and
 * outcome each check-in ends in. They also cover the status the core reports and the bounds and
 * mirror of its log. CheckinTest starts each test with two rooms and a started lock system, and an
 * empty call list and log.
 */
#include "app/integration_core.h"
#include "core_rig.h"
#include "platform/error.h"
#include "recording_lock_library.h"
#include "rooms/room_table.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace zorva;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace std::string_literals;

namespace {

// Builds a time from its fields and fails the test if they name no real time. Unlike CoreRig::at,
// it also takes milliseconds, for the stamp test.
platform::DateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    platform::DateTime v;
    EXPECT_TRUE(platform::DateTime::tryFromFields({y, mo, d, h, mi, s, ms}, v));
    return v;
}

// Turns a fixed byte array into a string, so the date buffers compare as readable digits.
std::string bytes(const auto& buffer) {
    return std::string(buffer.begin(), buffer.end());
}

class CheckinTest : public test::CoreTest {
protected:
    void SetUp() override {
        rig.addRoom(1, 1, 2, 12, "101");
        rig.addRoom(3, 4, 5, 6, "102");
        rooms->first();
        rig.startSystem();
    }

    void addRoom(std::optional<int> alan, std::optional<int> bina, std::optional<int> kat,
                 std::optional<int> oda, const std::string& name) {
        rig.addRoom(alan, bina, kat, oda, name);
    }

    void receive(const std::string& datagram) { rig.receive(datagram); }

    // Newest first, without the outcome lines, which outcomes() gives oldest first.
    std::vector<std::string> messages() const {
        // rig.messages() gives the oldest first, so reversing it puts the newest first and lets
        // messages().front() name the latest line.
        auto out = rig.messages();
        std::reverse(out.begin(), out.end());
        return out;
    }
    std::vector<std::string> outcomes() const { return rig.outcomes(); }

    // A reference into the rig, so a test that sets it changes the stamp on the next line written.
    platform::DateTime& now = rig.now;
    std::unique_ptr<rooms::MemoryDataSet>& rooms = rig.rooms;
};

} // namespace

// Before the system starts, every datagram gets the same single line and no library call, even one
// that names no field.
TEST(CheckinBeforeStartTest, RefusedWithOneLineWhileNotStarted) {
    test::CoreRig fresh;
    fresh.addRoom(1, 1, 2, 12, "101");
    fresh.receive("CIN=29.07.2025 14:00^COUT=31.07.2025 12:00^ODA=101");
    fresh.receive("garbage that would not convert");
    EXPECT_THAT(fresh.messages(), ElementsAre("Sistem Başlatılmamış.", "Sistem Başlatılmamış."));
    EXPECT_THAT(fresh.library.calls, IsEmpty());
}

// Both dates go to the library as twelve ASCII digits, year, month, day, hour and minute:
// 29.07.2025 14:00 becomes 202507291400. A card that is written leaves no message line, only its
// outcome line.
TEST_F(CheckinTest, CheckinBecomesOneRequestWithExactBytes) {
    receive("CIN=29.07.2025 14:00^COUT=31.07.2025 12:00^ODA=101");
    ASSERT_EQ(lock.requests.size(), 1u);
    const auto& r = lock.requests[0];
    EXPECT_EQ(r.lockAddress, (std::array<std::uint8_t, 4>{1, 1, 2, 12}));
    EXPECT_EQ(bytes(r.checkIn), "202507291400");
    EXPECT_EQ(bytes(r.checkOut), "202507311200");
    EXPECT_EQ(r.buffer2, (std::array<std::uint8_t, 8>{}));
    EXPECT_EQ(r.buffer3[0], 0);
    EXPECT_EQ(r.buffer4, (std::array<std::uint8_t, 3>{}));
    EXPECT_EQ(r.buffer7, (std::array<std::uint8_t, 11>{1, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0}));
    EXPECT_EQ(r.buffer8, (std::array<std::uint8_t, 7>{}));
    EXPECT_EQ(r.flags, 0);
    EXPECT_THAT(lock.calls, ElementsAre("IssueGuestCard", "BeepOk"));
    EXPECT_THAT(messages(), IsEmpty()) << "a written card leaves only its outcome";
    EXPECT_THAT(outcomes(), ElementsAre("Sonuç: kart - Oda Adı: 101, Kilit Adresi: 1.1.2.12, "
                                        "Giriş: 29.07.2025 14:00:00, Çıkış: 31.07.2025 12:00:00"));
}

TEST_F(CheckinTest, CheckinTextsAsSent) {
    // Seconds and fractions are cut off, not rounded: 23:59:59,999 gives 2359. A two-digit year 25
    // gives 2025. A time with no date gives the date shown, 1899-12-30.
    const std::pair<const char*, const char*> cases[] = {
        {"29.07.2025 14:30", "202507291430"},
        {"29.07.2025", "202507290000"},
        {"29.07.2025 14:30:59", "202507291430"},
        {"29.07.2025 2:30 PM", "202507291430"},
        {"29.07 14:30", "202507291430"},
        {"29.07.25 14:30", "202507291430"},
        {"14:30", "189912301430"},
        {"29.07.2025 23:59:59,999", "202507292359"},
    };
    for (const auto& [text, sent] : cases) {
        lock.requests.clear();
        receive(std::string("CIN=") + text + "^COUT=30.07.2025^ODA=101");
        ASSERT_EQ(lock.requests.size(), 1u) << text;
        EXPECT_EQ(bytes(lock.requests[0].checkIn), sent) << text;
    }
}

TEST_F(CheckinTest, BadOrMissingDatesAreLoggedAndGetNoCard) {
    // Each bad date gives exactly one line and no beep. A date that is absent is told as ''. This
    // holds for "CIN =" with a space, whose name does not match, and for a datagram that names
    // only ODA.
    struct Case {
        std::string datagram;
        std::string line;
    } cases[] = {
        {"CIN=31.02.2025^COUT=31.07.2025^ODA=101",
         "Hatalı Tarih - '31.02.2025' is not a valid date and time"},
        {"CIN=29.07.2025 24:00^COUT=31.07.2025^ODA=101",
         "Hatalı Tarih - '29.07.2025 24:00' is not a valid date and time"},
        {"CIN=29.07.2025^COUT=31.02.2025^ODA=101",
         "Hatalı Tarih - '31.02.2025' is not a valid date and time"},
        // The check-in is read first, so its fault is the one told.
        {"CIN=bad^COUT=worse^ODA=101", "Hatalı Tarih - 'bad' is not a valid date and time"},
        {"CIN =29.07.2025^COUT=31.07.2025^ODA=101",
         "Hatalı Tarih - '' is not a valid date and time"},
        {"COUT=31.07.2025^ODA=101", "Hatalı Tarih - '' is not a valid date and time"},
        {"CIN=29.07.2025^ODA=nowhere", "Hatalı Tarih - '' is not a valid date and time"},
        {"oda=101", "Hatalı Tarih - '' is not a valid date and time"},
        {"CIN=07/29/2025 2:00 PM^COUT=07/31/2025^ODA=101",
         "Hatalı Tarih - '07/29/2025 2:00 PM' is not a valid date and time"},
        {"CIN=29.07.2025 \xDE^COUT=30.07.2025",
         "Hatalı Tarih - '29.07.2025 Ş' is not a valid date and time"},
    };
    // The log is cleared before each case, so the single expected line belongs to that datagram
    // alone.
    for (const auto& c : cases) {
        log.clear();
        receive(c.datagram);
        EXPECT_THAT(messages(), ElementsAre(c.line)) << c.datagram;
    }
    EXPECT_THAT(lock.calls, IsEmpty()) << "no card and no beep";
}

// Unlike the cases above, these name no known field, so they are dropped with no line at all. One
// of them has CIN= only after a NUL byte.
TEST_F(CheckinTest, TrafficThatNamesNoFieldIsDroppedWithoutAWord) {
    for (const std::string& datagram :
         {""s, "garbage"s, "CINEMA=1^ROOM=101"s, "CIN 29.07.2025"s, "\0CIN=bad"s, "=^^=="s}) {
        receive(datagram);
        EXPECT_THAT(log.lines(), IsEmpty()) << datagram;
    }
    EXPECT_THAT(lock.calls, IsEmpty());
}

TEST_F(CheckinTest, ReceivedTextInALogLineIsCutToAHundredCharacters) {
    // The cut is made at a hundred characters, not bytes. A hundred two-byte characters stay
    // whole, and the hundred-and-first is replaced by "...".
    const std::string hundred(100, 'x');
    std::string hundredShin; // the same length in characters, twice that in UTF-8
    for (int i = 0; i < 100; ++i)
        hundredShin += "Ş";
    // 108 characters: cut to a hundred with "...". The next receive sends exactly a hundred, which
    // get no "...".
    receive("CIN=29.07.2025^COUT=30.07.2025^ODA=" + hundred + "and more");
    receive("CIN=29.07.2025^COUT=30.07.2025^ODA=" + hundred);
    receive("CIN=29.07.2025^COUT=" + std::string(100, '\xDE') + "1^ODA=101");
    EXPECT_THAT(messages(),
                ElementsAre("Hatalı Tarih - '" + hundredShin + "...' is not a valid date and time",
                            "Tanımsız Oda - Oda Adı: " + hundred,
                            "Tanımsız Oda - Oda Adı: " + hundred + "..."));
}

TEST_F(CheckinTest, FieldsInAnyOrderAndCase) {
    // Fields may be split by ^, CRLF or LF, and their names match in any case. ODA appears twice
    // here, and the card goes to 102, the first one given.
    receive("oda=102\r\nCout=31.07.2025 12:00\nCIN=29.07.2025 14:00^ODA=101");
    ASSERT_EQ(lock.requests.size(), 1u);
    EXPECT_EQ(lock.requests[0].lockAddress, (std::array<std::uint8_t, 4>{3, 4, 5, 6}));
    // A room that is found becomes the grid's current row, unlike an undefined one, which leaves
    // the grid where it was.
    EXPECT_EQ(rooms->field("ODA_STR").asString(), "102") << "the room found is current";
}

TEST_F(CheckinTest, ACheckOutThatIsNotLaterThanTheCheckInGetsNoCard) {
    // Such a card would never open the door.
    for (const char* datagram : {"CIN=31.07.2025 12:00^COUT=29.07.2025 14:00^ODA=101",
                                 "CIN=31.07.2025 12:00^COUT=31.07.2025 12:00^ODA=101"}) {
        receive(datagram);
        EXPECT_THAT(messages().front(), ::testing::StartsWith("Hatalı Tarih - Çıkış, girişten "
                                                              "sonra değil: '31.07.2025 12:00' - "))
            << datagram;
        EXPECT_EQ(outcomes().back(), "Sonuç: hatalı tarih - Oda Adı: 101");
    }
    EXPECT_THAT(lock.calls, IsEmpty()) << "no card and no beep";
    // One minute after the check-in is enough for a card.
    receive("CIN=31.07.2025 12:00^COUT=31.07.2025 12:01^ODA=101");
    EXPECT_EQ(lock.requests.size(), 1u) << "a minute later is later";
}

TEST_F(CheckinTest, EachCheckinThatNamesItsRoomEndsInOneLineThatNamesItAndTheOutcome) {
    // Room 300 has an ALAN outside 0..255, for the faulty-row case.
    rig.addRoom(300, 1, 1, 1, "300");
    struct Case {
        std::string datagram;
        std::int16_t result;
        std::string line;
    } cases[] = {
        {"CIN=29.07.2025 14:00^COUT=31.07.2025 12:00^ODA=102", 0,
         "Sonuç: kart - Oda Adı: 102, Kilit Adresi: 3.4.5.6, Giriş: 29.07.2025 14:00:00, Çıkış: "
         "31.07.2025 12:00:00"},
        {"CIN=29.07.2025^COUT=30.07.2025^ODA=101", -5,
         "Sonuç: reddedildi - Oda Adı: 101, Hata Kodu: -5"},
        {"CIN=29.07.2025^COUT=30.07.2025^ODA=nowhere", 0, "Sonuç: tanımsız oda - Oda Adı: nowhere"},
        {"CIN=29.07.2025^COUT=30.07.2025^ODA=300", 0, "Sonuç: hatalı oda tanımı - Oda Adı: 300"},
        {"CIN=29.02.2025^COUT=30.07.2025^ODA=101", 0, "Sonuç: hatalı tarih - Oda Adı: 101"},
    };
    for (const Case& c : cases) {
        // The library's answer code for the next IssueGuestCard; 0 lets the card through and -5 is
        // refused.
        lock.issueResult = c.result;
        receive(c.datagram);
        EXPECT_EQ(log.lines().front().substr(log.lines().front().find(": ") + 2), c.line)
            << "the newest line names the newest room";
        // Measured rather than counted by hand, because ç takes two bytes in UTF-8. lastOutcome is
        // the text between "Sonuç: " and the first " - ", for example "kart".
        const std::size_t begin = std::string("Sonuç: ").size();
        EXPECT_EQ(core.status().lastOutcome, c.line.substr(begin, c.line.find(" - ") - begin));
    }
    EXPECT_EQ(outcomes().size(), std::size(cases));
}

// onStatusChanged is set before apply, so the first report, Starting, is caught. 4040 is the port
// the fake operator's settings give.
TEST(BridgeStatusTest, TellsTheStateThePortAndTheLastCheckinWheneverOneChanges) {
    test::CoreRig rig;
    rig.addRoom(1, 1, 2, 12, "101");
    std::vector<app::BridgeStatus> told;
    rig.core.onStatusChanged = [&](const app::BridgeStatus& s) { told.push_back(s); };
    EXPECT_FALSE(rig.core.status().working());
    rig.apply();
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.front().lock, app::LockState::Starting);
    EXPECT_TRUE(rig.core.status().working());
    EXPECT_EQ(rig.core.status().port, 4040);

    std::vector<std::string> concluded;
    rig.core.onCheckinConcluded = [&](const app::BridgeStatus& s, const std::string& line) {
        concluded.push_back(s.lastRoom + ": " + line);
    };
    rig.receive("CIN=29.07.2025^COUT=30.07.2025^ODA=nowhere");
    EXPECT_TRUE(rig.core.status().lastCardFailed());
    EXPECT_EQ(rig.core.status().lastRoom, "nowhere");
    rig.receive("CIN=29.07.2025^COUT=30.07.2025^ODA=101");
    EXPECT_FALSE(rig.core.status().lastCardFailed()) << "until the next card is written";
    ASSERT_EQ(concluded.size(), 2u);
    EXPECT_EQ(concluded[0], "nowhere: Sonuç: tanımsız oda - Oda Adı: nowhere");

    // Makes the next IssueGuestCard throw as if the library process had stopped.
    rig.library.onCall = [](const std::string& call) {
        if (call == "IssueGuestCard")
            throw lock::LibraryFailure(lock::LibraryFailure::Kind::Stopped, "exit code 3");
    };
    told.clear();
    rig.send("CIN=29.07.2025^COUT=30.07.2025^ODA=101");
    // Delivers and finishes by hand instead of settling, so the restart timer the failure
    // schedules never runs. The state is seen still waiting to start.
    rig.listener.deliverFront();
    rig.calls.finish(); // the card fails; its restart waits for the loop
    EXPECT_EQ(rig.core.status().lock, app::LockState::WaitingToStart);
    EXPECT_FALSE(rig.core.status().working());
    EXPECT_EQ(rig.core.status().lastOutcome, "kütüphane durdu");
}

// A row named "" exists, yet an empty or missing ODA never matches it. The core does not rely on
// the table's own lookup, which does find that row, as the last line shows.
TEST_F(CheckinTest, AMissingOrEmptyRoomIsUndefinedEvenWhenARowHasNoName) {
    addRoom(9, 9, 9, 9, "");
    rooms->first();
    for (const char* datagram :
         {"CIN=29.07.2025^COUT=30.07.2025^ODA=", "CIN=29.07.2025^COUT=30.07.2025"}) {
        log.clear();
        receive(datagram);
        EXPECT_THAT(messages(), ElementsAre("Tanımsız Oda - Oda Adı: ")) << datagram;
    }
    EXPECT_THAT(lock.calls, ElementsAre("BeepFailure", "BeepFailure"));
    EXPECT_THAT(lock.requests, IsEmpty());
    EXPECT_EQ(rooms->field("ODA_STR").asString(), "101") << "the grid stays where it was";
    EXPECT_TRUE(rooms->locate("ODA_STR", "")) << "the table's own lookup keeps its rule";
}

TEST_F(CheckinTest, UndefinedRoomIsLoggedAndGetsNoCard) {
    rooms->last();
    // The leading space is kept, so " 101" matches no row and is logged as sent.
    receive("CIN=29.07.2025 14:00^COUT=31.07.2025 12:00^ODA= 101");
    EXPECT_THAT(messages(), ElementsAre("Tanımsız Oda - Oda Adı:  101"));
    EXPECT_THAT(lock.calls, ElementsAre("BeepFailure"));
    EXPECT_EQ(rooms->field("ODA_STR").asString(), "102") << "the grid stays where it was";

    log.clear();
    receive("CIN=29.07.2025 14:00^COUT=31.07.2025 12:00^ODA=Kule \xDE"
            "ah");
    EXPECT_THAT(messages(), ElementsAre("Tanımsız Oda - Oda Adı: Kule Şah"));
}

TEST_F(CheckinTest, LockAddressBytesOutsideTheirRangeGetNoCard) {
    // Each lock address byte must lie in 0..255. 256, 300 and -1 are refused, while 255 passes and
    // a field with no value is sent as 0.
    addRoom(1, 1, 1, 256, "256");
    addRoom(300, 1, 1, 1, "300");
    addRoom(1, -1, 1, 1, "neg");
    addRoom(1, 1, 255, 255, "max");
    addRoom(std::nullopt, std::nullopt, std::nullopt, std::nullopt, "nulls");
    for (const char* name : {"256", "300", "neg"}) {
        receive(std::string("CIN=29.07.2025^COUT=30.07.2025^ODA=") + name);
        EXPECT_EQ(messages().front(), std::string("Hatalı Oda Tanımı - Oda Adı: ") + name);
    }
    EXPECT_THAT(lock.requests, IsEmpty());
    EXPECT_THAT(lock.calls, ElementsAre("BeepFailure", "BeepFailure", "BeepFailure"));

    receive("CIN=29.07.2025^COUT=30.07.2025^ODA=max");
    receive("CIN=29.07.2025^COUT=30.07.2025^ODA=nulls");
    ASSERT_EQ(lock.requests.size(), 2u);
    EXPECT_EQ(lock.requests[0].lockAddress, (std::array<std::uint8_t, 4>{1, 1, 255, 255}));
    EXPECT_EQ(lock.requests[1].lockAddress, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}

TEST_F(CheckinTest, ANumberThatDidNotConvertGetsNoCardWhereAnEmptyOneCountsAsZero) {
    // As a hand-edited room file leaves them: the text is kept, never read as 0.
    for (const auto& [field, text] :
         {std::pair{"ODA", "12abc"}, std::pair{"ALAN", "1e1"}, std::pair{"KAT", "2147483648"}}) {
        SCOPED_TRACE(field);
        const std::string name = std::string("bad ") + field;
        addRoom(1, 1, 1, 1, name);
        rooms->edit();
        // Stores the raw text as a hand-edited file would leave it, skipping the field's own
        // conversion.
        rooms->field(field).setValue(rooms::UnconvertedText{text});
        rooms->post();
        lock.calls.clear();
        receive("CIN=29.07.2025^COUT=30.07.2025^ODA=" + name);
        EXPECT_EQ(messages().front(), "Hatalı Oda Tanımı - Oda Adı: " + name);
        EXPECT_THAT(lock.calls, ElementsAre("BeepFailure"));
    }
    EXPECT_THAT(lock.requests, IsEmpty());
}

TEST_F(CheckinTest, RefusedCardIsLoggedWithItsCode) {
    // Any nonzero answer, negative or positive, is logged with its code and ends in a failure
    // beep. -32768 is the lowest std::int16_t.
    for (std::int16_t code : {-1, 7, -32768}) {
        lock.issueResult = code;
        receive("CIN=29.07.2025^COUT=30.07.2025^ODA=101");
        EXPECT_EQ(messages().front(),
                  "Zorvat Kilit Sistemi Aktif Edilemedi - Hata Kodu: " + std::to_string(code));
        EXPECT_EQ(lock.calls.back(), "BeepFailure");
    }
}

TEST_F(CheckinTest, ALookupThatFailsIsToldAndRecordedAndHoldsUpNothing) {
    // The hook makes every post fail. The row appended below is left pending, so the lookup runs
    // into that failure.
    rooms->afterPost = [](rooms::MemoryDataSet&) {
        throw platform::Error("Unable to write to /x/Odalar.ini");
    };
    rooms->append();
    rooms->field("ODA_STR").setAsString("pending");
    // Even with the lookup failing, the check-in is told in the log, beeped, recorded and ended,
    // and the core is free again.
    receive("CIN=29.07.2025^COUT=30.07.2025^ODA=101");
    // Never lost without a word: told, beeped and recorded.
    EXPECT_THAT(messages(), ElementsAre("Oda Aranamadı - Oda Adı: 101: Unable to write to "
                                        "/x/Odalar.ini"));
    EXPECT_THAT(outcomes(), ElementsAre("Sonuç: oda aranamadı - Oda Adı: 101"));
    EXPECT_THAT(lock.calls, ElementsAre("BeepFailure"));
    EXPECT_THAT(lock.requests, IsEmpty());
    EXPECT_FALSE(core.busy()) << "the next check-in is not held up by it";
    // With the hook removed and the pending row dropped, the same datagram gets its card.
    rooms->afterPost = nullptr;
    rooms->cancel();
    lock.calls.clear();
    receive("CIN=29.07.2025^COUT=30.07.2025^ODA=101");
    EXPECT_THAT(lock.calls, ElementsAre("IssueGuestCard", "BeepOk"));
}

TEST_F(CheckinTest, LogLinesAreStampedAndNewestFirst) {
    core.WriteLog("first");
    // At midnight the stamp shows only the date, even with 500 ms past it.
    now = at(2025, 7, 30, 0, 0, 0, 500);
    core.WriteLog("second");
    EXPECT_THAT(log.lines(), ElementsAre("30.07.2025: second", "29.07.2025 10:15:30: first"));
}

TEST_F(CheckinTest, LogKeepsTheNewestTenThousandLines) {
    std::size_t dropped = 0;
    // Each added line reports how many of the oldest it pushed out; summed over all writes this is
    // 5.
    log.onLineAdded = [&](const std::string&, std::size_t droppedOldest) {
        dropped += droppedOldest;
    };
    // Five lines over the limit: the five oldest, 0 to 4, go and 5 is the oldest kept.
    for (int i = 0; i < 10'005; ++i)
        core.WriteLog(std::to_string(i));
    EXPECT_EQ(log.lines().size(), app::Log::maxLines);
    EXPECT_EQ(dropped, 5u);
    EXPECT_EQ(messages().front(), "10004");
    EXPECT_EQ(messages().back(), "5");
}

TEST_F(CheckinTest, LogKeepsAtMostTwoMegabytesOfText) {
    // The stamp "29.07.2025 10:15:30: " is 21 bytes, so each line is exactly 1024 bytes. 2048 of
    // them fill maxBytes with nothing dropped.
    const std::string kilobyte(1024 - std::string("29.07.2025 10:15:30: ").size(), 'k');
    std::vector<std::size_t> dropped;
    log.onLineAdded = [&](const std::string&, std::size_t n) { dropped.push_back(n); };
    for (int i = 0; i < 2048; ++i)
        core.WriteLog(kilobyte);
    EXPECT_EQ(log.bytes(), app::Log::maxBytes);
    EXPECT_EQ(log.lines().size(), 2048u);
    EXPECT_EQ(std::count(dropped.begin(), dropped.end(), 0u), 2048);

    // One line of 4 kB pushes out the four oldest; a line larger than the whole bound stays.
    core.WriteLog(std::string(4096 - 21, 'b'));
    EXPECT_EQ(dropped.back(), 4u);
    EXPECT_LE(log.bytes(), app::Log::maxBytes);
    // When a line alone exceeds the bound, every other line goes and it is kept by itself.
    core.WriteLog(std::string(app::Log::maxBytes + 1, 'c'));
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.bytes(), log.lines().front().size());
}

TEST_F(CheckinTest, EveryLineIsMirroredTheLinesAlreadyThereFirst) {
    core.WriteLog("earlier");
    core.WriteLog("later");
    std::vector<std::string> mirrored;
    // Setting the mirror first replays the lines already there, oldest first, then passes on each
    // new line, the check-in's message before its outcome.
    log.setMirror([&](const std::string& line) { mirrored.push_back(line); });
    receive("CIN=29.07.2025^COUT=30.07.2025^ODA=nowhere");
    EXPECT_THAT(mirrored,
                ElementsAre("29.07.2025 10:15:30: earlier", "29.07.2025 10:15:30: later",
                            "29.07.2025 10:15:30: Tanımsız Oda - Oda Adı: nowhere",
                            "29.07.2025 10:15:30: Sonuç: tanımsız oda - Oda Adı: nowhere"));
}
