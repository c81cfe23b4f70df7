// What the record gets from check-ins: a line for each one that reaches its room name, with what
// was sent and what came of it, and a record that cannot be written told of without holding up
// a card.

#include "app/integration_core.h"
#include "core_rig.h"
#include "recording_lock_library.h"
#include "rooms/room_table.h"
#include "tests/app/card_record_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

using namespace zorva;
using Kind = lock::LibraryFailure::Kind;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

namespace fs = std::filesystem;

class RecordedCheckinTest : public app::test::CardRecordTest {
protected:
    void SetUp() override {
        addRoom(1, 1, 2, 12, "101");
        addRoom(1, 2, 3, 300,
                "Kat 3; \"Kral\" Dairesi, \xC7"
                "at\xFD");
        // Returns the data set's cursor to its first row before the system starts.
        rooms->first();
        rig.startSystem();
    }

    void addRoom(int alan, int bina, int kat, int oda, const std::string& name) {
        rig.addRoom(alan, bina, kat, oda, name);
    }

    void receive(const std::string& datagram, const std::string& from = "192.168.1.20",
                 int port = 52000) {
        rig.receive(datagram, from, port);
    }

    // The record's lines after the header, field by field.
    std::vector<std::vector<std::string>> lines() const {
        // No file means no lines, because the record makes its file only with its first line.
        if (!fs::exists(july()))
            return {};
        const std::string bytes = contents(july());
        // Each read checks that the file starts with the byte order mark and the header, then
        // parses from just after them, so the header is never among the lines.
        EXPECT_TRUE(bytes.starts_with(app::CardRecord::fileStart()));
        std::vector<std::vector<std::string>> out;
        for (auto& line : app::test::readCsv(bytes, app::CardRecord::fileStart().size()))
            out.push_back(std::move(line.fields));
        return out;
    }

    std::vector<std::string> messages() const { return rig.messages(); }

    // It is declared before rig so that it is built first and outlives the rig, which is given its
    // address.
    app::CardRecord record{folder()};
    test::CoreRig rig{&record};
    // These are references into the rig. Assigning a fresh RecordingLockLibrary to lock replaces
    // the rig's library in place for each case.
    RecordingLockLibrary& lock = rig.library;
    std::unique_ptr<rooms::MemoryDataSet>& rooms = rig.rooms;
    app::IntegrationCore& core = rig.core;
};

} // namespace

TEST_F(RecordedCheckinTest, EachOutcomeIsALineWithWhatWasSentAndWhatCameBack) {
    using Fields = std::vector<std::string>;
    const Fields sent = {"1.1.2.12", "202507291400", "202507311200"};
    const Fields nothingSent = {"", "", ""};
    const struct {
        const char* what;
        std::string room;
        std::int16_t result;
        std::optional<Kind> failure; // thrown from the card's call
        Fields request;
        std::string resultCode, outcome;
    } cases[] = {
        {"a card", "101", 0, {}, sent, "0", "kart"},
        {"refused by the encoder", "101", -3, {}, sent, "-3", "reddedildi"},
        {"an undefined room", "999", 0, {}, nothingSent, "", "tanımsız oda"},
        {"an empty room name", "", 0, {}, nothingSent, "", "tanımsız oda"},
        {"a room whose numbers do not fit a byte",
         "Kat 3; \"Kral\" Dairesi, \xC7"
         "at\xFD",
         0,
         {},
         nothingSent,
         "",
         "hatalı oda tanımı"},
        {"no answer", "101", 0, Kind::NoAnswer, sent, "", "kütüphane yanıt vermedi"},
        {"the library's process ended", "101", 0, Kind::Stopped, sent, "", "kütüphane durdu"},
        {"the program ending during the call", "101", 0, Kind::Interrupted, sent, "",
         "program kapanırken kesildi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty folder, so lines() sees only that case's own line.
        fs::remove_all(folder());
        lock = RecordingLockLibrary{};
        lock.issueResult = c.result;
        if (c.failure)
            lock.onCall = [kind = *c.failure](const std::string& call) {
                if (call == "IssueGuestCard")
                    throw lock::LibraryFailure(kind, "signal 11");
            };
        // Started again after the case before, when that one failed.
        rig.advance(std::chrono::minutes(1));
        if (!core.FSystemStarted())
            rig.apply();
        lock.calls.clear();
        receive("CIN=29.07.2025 14:00^COUT=31.07.2025 12:00^ODA=" + c.room);
        // The time is the rig's local time and the sender and port are receive's defaults. A name
        // sent as Windows-1254 appears in UTF-8.
        Fields expected = {"2025-07-29 10:15:30", "192.168.1.20", "52000",
                           c.room.starts_with("Kat 3") ? "Kat 3; \"Kral\" Dairesi, Çatı" : c.room};
        // Cases that sent nothing get three empty fields, so every line has nine fields: four,
        // three, the result code and the outcome.
        expected.insert(expected.end(), c.request.begin(), c.request.end());
        expected.push_back(c.resultCode);
        expected.push_back(c.outcome);
        EXPECT_THAT(lines(), ElementsAre(expected));
    }
}

TEST_F(RecordedCheckinTest, DatagramsThatNameNoRoomLeaveNoLine) {
    // An impossible date with no ODA field, then a datagram with no fields at all: without a room
    // name, neither reaches the record or the lock.
    receive("CIN=31.02.2025^COUT=31.07.2025");
    receive("stray traffic");
    EXPECT_FALSE(fs::exists(july()));
    EXPECT_THAT(lock.requests, IsEmpty());
}

TEST_F(RecordedCheckinTest, DatesThatGiveNoCardAreRecordedWithTheirRoom) {
    // 31 February does not exist, and the second check-out equals its check-in. Both name a room,
    // so both are recorded with empty request fields.
    receive("CIN=31.02.2025^COUT=31.07.2025^ODA=101");
    receive("CIN=31.07.2025 12:00^COUT=31.07.2025 12:00^ODA=101");
    const auto recorded = lines();
    ASSERT_EQ(recorded.size(), 2u);
    for (const auto& fields : recorded)
        EXPECT_EQ(fields, (std::vector<std::string>{"2025-07-29 10:15:30", "192.168.1.20", "52000",
                                                    "101", "", "", "", "", "hatalı tarih"}));
    EXPECT_THAT(lock.requests, IsEmpty());
}

TEST_F(RecordedCheckinTest, ACheckinRefusedBeforeTheStartIsRecordedWithItsRoom) {
    // This is a second rig that is never started, writing into the same folder as the fixture's
    // record.
    app::CardRecord otherRecord{folder()};
    test::CoreRig fresh{&otherRecord};
    fresh.receive("CIN=29.07.2025 14:00^COUT=31.07.2025 12:00^ODA=101", "192.168.1.20");
    fresh.receive("stray traffic");
    // Both datagrams get the same message, but only the one naming a room leaves a line.
    EXPECT_THAT(fresh.messages(), ElementsAre("Sistem Başlatılmamış.", "Sistem Başlatılmamış."));
    EXPECT_THAT(lines(), ElementsAre(std::vector<std::string>{"2025-07-29 10:15:30", "192.168.1.20",
                                                              "52000", "101", "", "", "", "",
                                                              "sistem başlatılmamış"}));
    EXPECT_THAT(fresh.library.calls, IsEmpty());
}

TEST_F(RecordedCheckinTest, ARecordThatCannotBeWrittenIsToldOnceAndTheCardsGoOn) {
    const char* checkin = "CIN=29.07.2025 14:00^COUT=31.07.2025 12:00^ODA=101";
    // A file named Kartlar in the place of the record's folder makes every write fail.
    zorva::testing::writeBytes(m_dir.file("Kartlar"), "not a folder");
    for (int i = 0; i < 3; ++i)
        receive(checkin, "192.168.1." + std::to_string(20 + i));
    // All three cards go out even though none of their lines was written.
    EXPECT_EQ(lock.requests.size(), 3u);
    // One message covers the whole streak of failures, not one per line.
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_THAT(messages()[0], ::testing::StartsWith("Kart Kaydı Yazılamadı - " + july() + ": "));
    EXPECT_GT(messages()[0].size(), ("Kart Kaydı Yazılamadı - " + july() + ": ").size())
        << "the system's reason";

    // The lines held meanwhile come out first, in their order, and the log says it works again.
    fs::remove(m_dir.file("Kartlar"));
    receive(checkin, "192.168.1.23");
    const auto recorded = lines();
    ASSERT_EQ(recorded.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(recorded[i][1], "192.168.1." + std::to_string(20 + i));
    EXPECT_EQ(messages().back(), "Kart Kaydı Yeniden Yazılıyor");

    // A new streak is told again.
    fs::rename(folder(), m_dir.file("Kartlar-moved"));
    zorva::testing::writeBytes(m_dir.file("Kartlar"), "not a folder");
    receive(checkin);
    receive(checkin);
    EXPECT_EQ(messages().size(), 3u);
    EXPECT_EQ(lock.requests.size(), 6u);
}

TEST_F(RecordedCheckinTest, TheLineOfACardInHandIsOnTheDiskUntilItsOutcomeIs) {
    // With the library hanging, the card's call does not return, so the core stays busy with it.
    rig.libraryHangs = true;
    receive("CIN=29.07.2025 14:00^COUT=31.07.2025 12:00^ODA=101");
    ASSERT_TRUE(core.busy());
    // The pending file holds the card's line while its outcome is unknown. Once the call returns,
    // the file is removed and the real line is written.
    EXPECT_TRUE(fs::exists(folder() + app::CardRecord::pendingFileName));
    EXPECT_THAT(lines(), IsEmpty());
    rig.libraryHangs = false;
    rig.settle();
    EXPECT_FALSE(fs::exists(folder() + app::CardRecord::pendingFileName));
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(lines()[0].back(), "kart");
}
