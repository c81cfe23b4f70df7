// The record of cards asked for: the file's bytes, its quoting, a file a month, files that
// exist already, and lines that cannot be written.

#include "tests/app/card_record_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>

namespace zorva::app {
namespace {

namespace fs = std::filesystem;
using test::CardRecordTest;
using test::issuedCard;
using test::localTime;
using test::readCsv;
using ::testing::ElementsAre;
using testing::writeBytes;

const std::string header = "\xEF\xBB\xBF"
                           "Zaman;Gönderen;Port;Oda Adı;Kilit Adresi;Giriş;Çıkış;Sonuç Kodu;Sonuç"
                           "\r\n";
const std::string issuedLine =
    "2025-07-14 09:05:03;192.168.1.20;52000;Oda 101;1.1.2.12;202507141400;202507161200;0;kart\r\n";

// A room name as the sender sent it, and its field in the record.
struct RoomNameCase {
    std::string ansi;
    std::string field;
};

// The issued card's line, with each case's room name and the library's result given.
void expectRoomFields(std::span<const RoomNameCase> cases, std::int16_t result = 0) {
    for (const auto& c : cases) {
        CardRecordEntry entry = issuedCard();
        entry.roomName = c.ansi;
        entry.result = result;
        EXPECT_EQ(CardRecord::lineFor(entry), "2025-07-14 09:05:03;192.168.1.20;52000;" + c.field +
                                                  ";1.1.2.12;202507141400;202507161200;" +
                                                  std::to_string(result) + ";kart\r\n")
            << c.ansi;
    }
}

TEST_F(CardRecordTest, ANewFileHoldsTheMarkTheHeaderAndEachLineByteForByte) {
    CardRecord record(folder());
    ASSERT_TRUE(record.append(issuedCard())) << record.failure();

    CardRecordEntry refused = issuedCard();
    refused.localTime = localTime(2025, 7, 31, 23, 59, 59);
    refused.senderAddress = "10.0.0.7";
    refused.senderPort = 1024;
    refused.result = -3;
    refused.outcome = "reddedildi";
    ASSERT_TRUE(record.append(refused));

    // No request went out: no address, no dates, no result.
    CardRecordEntry undefined;
    undefined.localTime = localTime(2025, 7, 1, 0, 0, 0);
    undefined.senderAddress = "192.168.1.20";
    undefined.senderPort = 65535;
    undefined.roomName = "Kral Dairesi";
    undefined.outcome = "tanımsız oda";
    ASSERT_TRUE(record.append(undefined));

    EXPECT_EQ(contents(july()),
              header + issuedLine +
                  "2025-07-31 23:59:59;10.0.0.7;1024;Oda 101;1.1.2.12;202507141400;202507161200;"
                  "-3;reddedildi\r\n"
                  "2025-07-01 00:00:00;192.168.1.20;65535;Kral Dairesi;;;;;tanımsız oda\r\n");
    EXPECT_EQ(CardRecord::fileStart(), header);
    EXPECT_EQ(CardRecord::lineFor(issuedCard()), issuedLine);
    EXPECT_TRUE(record.failure().empty());
    EXPECT_EQ(record.waiting(), 0u);
}

TEST(CardRecordFileName, IsTheEntrysLocalMonth) {
    EXPECT_EQ(CardRecord::fileNameFor(localTime(2025, 7, 1, 0, 0, 0)), "Kartlar-2025-07.csv");
    EXPECT_EQ(CardRecord::fileNameFor(localTime(2025, 12, 31, 23, 59, 59)), "Kartlar-2025-12.csv");
    EXPECT_EQ(CardRecord::fileNameFor(localTime(2026, 1, 1, 0, 0, 0)), "Kartlar-2026-01.csv");
}

// The room name comes from the sender as Windows-1254 bytes, and goes in as UTF-8, quoted where
// a reader would otherwise split it or lose its blanks, and cut as the log cuts it.
TEST(CardRecordRoomName, IsConvertedQuotedAndCut) {
    const std::string hundred(100, 'x');
    const RoomNameCase cases[] = {
        {"\xDE\xFD\xF0 Odas\xFD", "Şığ Odası"},
        {"\xC7\xD0\xDD\xD6\xDE\xDC \xE7\xF0\xFD\xF6\xFE\xFC", "ÇĞİÖŞÜ çğıöşü"},
        {"Oda, 101", "\"Oda, 101\""},
        {"Oda;101", "\"Oda;101\""},
        {"Oda \"K\xFDrm\xFDz\xFD\"", "\"Oda \"\"Kırmızı\"\"\""},
        {"\"", "\"\"\"\""},
        {" Oda 101", "\" Oda 101\""},
        {"Oda 101 ", "\"Oda 101 \""},
        {"Oda\t", "Oda\\x09"},
        {"Oda\r\n101", "Oda\\x0D\\x0A101"},
        {"Oda; \r\n101", "\"Oda; \\x0D\\x0A101\""},
        {"Kat 1 - Oda 2", "Kat 1 - Oda 2"},
        {"", ""},
        {hundred, hundred},
        {hundred + "y", hundred + "..."},
        {std::string(150, '\xFE'),
         [] {
             std::string s;
             for (int i = 0; i < 100; ++i)
                 s += "ş";
             return s + "...";
         }()},
        // Cut first, so that a quote beyond the hundredth character does not count.
        {hundred + "\"", hundred + "..."},
        {std::string(99, 'x') + ";;", "\"" + std::string(99, 'x') + ";...\""},
    };
    expectRoomFields(cases);
}

// Control characters would be invisible in a cell, and a line break would look like the next
// card's line: each is "\x" and the byte's two hexadecimal digits, a backslash is two, and so
// every name reads back as it was sent.
TEST(CardRecordRoomName, ShowsControlCharactersAsEscapesAndKeepsABackslashApart) {
    const RoomNameCase cases[] = {
        {"Oda\x01-1", "Oda\\x01-1"},
        {"\x07\x08\x0B\x0C\x1B\x1F", "\\x07\\x08\\x0B\\x0C\\x1B\\x1F"},
        {"Oda\x7F", "Oda\\x7F"},
        {"Oda" + std::string(1, '\0') + "101", "Oda\\x00101"},
        // Bytes that Windows-1254 leaves unassigned; its letters stay letters.
        {"\x81\x8D\x8E\x8F\x90\x9D\x9E", "\\x81\\x8D\\x8E\\x8F\\x90\\x9D\\x9E"},
        {"\x80\x8A\x9F\xA0", "€Š\xC5\xB8\xC2\xA0"},
        {"C:\\Oda", "C:\\\\Oda"},
        {"Oda\\x07", "Oda\\\\x07"},
        {"\\", "\\\\"},
        // Cut to its first hundred characters first, as the log cuts it.
        {std::string(101, '\x1F'),
         [] {
             std::string s;
             for (int i = 0; i < 100; ++i)
                 s += "\\x1F";
             return s + "...";
         }()},
    };
    expectRoomFields(cases);
}

// A spreadsheet takes a cell that begins with =, +, - or @ for a formula, and any sender chooses
// the room name; an apostrophe keeps it text. A negative result stays a number.
TEST(CardRecordRoomName, ThatASpreadsheetWouldTakeForAFormulaStaysText) {
    const RoomNameCase cases[] = {
        {"=1+2", "'=1+2"},
        {"=HYPERLINK(\"http://x\";\"Oda\")", "\"'=HYPERLINK(\"\"http://x\"\";\"\"Oda\"\")\""},
        {"+90 Oda", "'+90 Oda"},
        {"-1. kat", "'-1. kat"},
        {"@SUM(A1)", "'@SUM(A1)"},
        // A tab or a line break first is its escape, which no spreadsheet reads as a formula.
        {"\tOda", "\\x09Oda"},
        {"\r\n=1", "\\x0D\\x0A=1"},
        {"=\r\n", "'=\\x0D\\x0A"},
        {"Oda =1", "Oda =1"},
    };
    expectRoomFields(cases, -32768);
}

// Whatever a name holds, a reader finds the nine fields of each line and the name as it was.
TEST_F(CardRecordTest, AReaderGetsEveryNameBackWhole) {
    const std::string names[] = {"Oda; 1, \"2\"\r\n3", " \xDE\xFD\xF0 ", "\"\"", ";", "\r\n"};
    CardRecord record(folder());
    for (const std::string& name : names) {
        CardRecordEntry entry = issuedCard();
        entry.roomName = name;
        ASSERT_TRUE(record.append(entry));
    }
    const auto records = readCsv(contents(july()), 3);
    ASSERT_EQ(records.size(), 6u);
    EXPECT_THAT(records[0].fields,
                ElementsAre("Zaman", "Gönderen", "Port", "Oda Adı", "Kilit Adresi", "Giriş",
                            "Çıkış", "Sonuç Kodu", "Sonuç"));
    const std::string read[] = {"Oda; 1, \"2\"\\x0D\\x0A3", " Şığ ", "\"\"", ";", "\\x0D\\x0A"};
    for (std::size_t i = 0; i < std::size(read); ++i) {
        ASSERT_EQ(records[i + 1].fields.size(), 9u);
        EXPECT_EQ(records[i + 1].fields[3], read[i]);
        EXPECT_EQ(records[i + 1].fields[8], "kart");
    }
}

TEST_F(CardRecordTest, EachMonthHasItsOwnFileWithItsOwnHeader) {
    CardRecord record(folder());
    CardRecordEntry august = issuedCard();
    august.localTime = localTime(2025, 8, 1, 0, 0, 0);
    CardRecordEntry lastOfJuly = issuedCard();
    lastOfJuly.localTime = localTime(2025, 7, 31, 23, 59, 59);
    ASSERT_TRUE(record.append(issuedCard()));
    ASSERT_TRUE(record.append(august));
    // Late, but of July: it goes with July's cards.
    ASSERT_TRUE(record.append(lastOfJuly));

    EXPECT_EQ(contents(july()), header + issuedLine + CardRecord::lineFor(lastOfJuly));
    EXPECT_EQ(contents(file("Kartlar-2025-08.csv")), header + CardRecord::lineFor(august));
    EXPECT_EQ(testing::entryCount(folder()), 2u);
}

TEST_F(CardRecordTest, ItsFolderIsMadeWithTheFoldersLeadingToIt) {
    const std::string deep = m_dir.file("a") + platform::pathSeparator + "b" +
                             platform::pathSeparator + "Kartlar" + platform::pathSeparator;
    CardRecord record(deep);
    ASSERT_TRUE(record.append(issuedCard())) << record.failure();
    EXPECT_EQ(contents(deep + "Kartlar-2025-07.csv"), header + issuedLine);
}

// A file that is there already keeps every byte and gets the new line after them, without a
// second header or byte order mark; so does a file that is there but empty get its header.
TEST_F(CardRecordTest, AFileThatIsThereIsAppendedToAndNeverRewritten) {
    fs::create_directories(folder());
    const std::string old = header + "an older line, not even of ours\r\n";
    writeBytes(july(), old);
    writeBytes(file("Kartlar-2025-08.csv"), "");
    CardRecordEntry august = issuedCard();
    august.localTime = localTime(2025, 8, 2, 10, 0, 0);

    CardRecord record(folder());
    ASSERT_TRUE(record.append(issuedCard()));
    ASSERT_TRUE(record.append(august));
    EXPECT_EQ(contents(july()), old + issuedLine);
    EXPECT_EQ(contents(file("Kartlar-2025-08.csv")), header + CardRecord::lineFor(august));
}

// A file whose last line someone else's crash cut off: the new line still goes on a line of its
// own, and a reader does not take it into the cut line, even when that was cut inside quotes.
TEST_F(CardRecordTest, ALineCutOffBeforeGetsTheNextLineOnALineOfItsOwn) {
    const struct {
        std::string cut;
        std::string after; // what goes between the cut line and the new one
    } cases[] = {
        {"2025-07-14 09:00:00;192.168.1.20;52000;Oda", "\r\n"},
        {"2025-07-14 09:00:00;192.168.1.20;52000;\"Oda; 1", "\"\r\n"},
        {"2025-07-14 09:00:00;192.168.1.20;52000;\"Oda \"\"", "\"\r\n"},
        {"2025-07-14 09:00:00;192.168.1.20;52000;\"Oda \"\"1\"\";2\"", "\r\n"},
        {"2025-07-14 09:00:00;192.168.1.20;52000;\"Oda\r", "\"\r\n"},
        {"2025-07-14 09:00:00;192.168.1.20;52000;Oda 101;1.1.2.12;;;;kart\r", "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cut);
        fs::remove_all(folder());
        fs::create_directories(folder());
        writeBytes(july(), header + issuedLine + c.cut);
        CardRecord record(folder());
        ASSERT_TRUE(record.append(issuedCard()));
        const std::string now = contents(july());
        EXPECT_EQ(now, header + issuedLine + c.cut + c.after + issuedLine);
        const auto records = readCsv(now, 3);
        ASSERT_EQ(records.size(), 4u);
        EXPECT_EQ(records[3].begin, now.size() - issuedLine.size());
        EXPECT_EQ(records[3].fields.size(), 9u);
    }
}

// A folder in the file's place: the line cannot be written, and waits for the next append,
// which writes it, in order, once the cause is gone.
TEST_F(CardRecordTest, ALineThatCannotBeWrittenWaitsForTheNextAppend) {
    fs::create_directories(july());
    CardRecord record(folder());
    ASSERT_FALSE(record.append(issuedCard()));
    EXPECT_FALSE(record.failure().empty());
    EXPECT_EQ(record.failedPath(), july());
    EXPECT_EQ(record.waiting(), 1u);

    CardRecordEntry second = issuedCard();
    second.roomName = "Oda 102";
    CardRecordEntry august = issuedCard();
    august.localTime = localTime(2025, 8, 1, 0, 0, 0);
    EXPECT_FALSE(record.append(second));
    // Another month's file takes its line whatever July's does.
    EXPECT_FALSE(record.append(august));
    EXPECT_EQ(record.waiting(), 2u);
    EXPECT_EQ(contents(file("Kartlar-2025-08.csv")), header + CardRecord::lineFor(august));
    EXPECT_TRUE(fs::is_directory(july()));

    fs::remove(july());
    CardRecordEntry third = issuedCard();
    third.roomName = "Oda 103";
    ASSERT_TRUE(record.append(third)) << record.failure();
    EXPECT_TRUE(record.failure().empty());
    EXPECT_EQ(record.waiting(), 0u);
    EXPECT_EQ(contents(july()),
              header + issuedLine + CardRecord::lineFor(second) + CardRecord::lineFor(third));
}

TEST_F(CardRecordTest, AFileInTheFoldersPlaceFailsEveryLineUntilItGoes) {
    writeBytes(m_dir.file("Kartlar"), "not a folder");
    CardRecord record(folder());
    EXPECT_FALSE(record.append(issuedCard()));
    EXPECT_FALSE(record.failure().empty());
    EXPECT_EQ(contents(m_dir.file("Kartlar")), "not a folder");
    fs::remove(m_dir.file("Kartlar"));
    EXPECT_TRUE(record.append(issuedCard()));
    EXPECT_EQ(contents(july()), header + issuedLine + issuedLine);
}

// However long the disk refuses, the lines held for it stay bounded: the oldest go.
TEST_F(CardRecordTest, TheLinesThatWaitAreBounded) {
    fs::create_directories(july());
    CardRecord record(folder());
    CardRecordEntry entry = issuedCard();
    for (std::size_t i = 0; i <= CardRecord::maxWaiting; ++i) {
        entry.senderPort = static_cast<int>(i);
        EXPECT_FALSE(record.append(entry));
    }
    EXPECT_EQ(record.waiting(), CardRecord::maxWaiting);
    fs::remove(july());
    entry.senderPort = 99999;
    ASSERT_TRUE(record.append(entry));
    const auto records = readCsv(contents(july()), 3);
    ASSERT_EQ(records.size(), CardRecord::maxWaiting + 1);
    EXPECT_EQ(records[1].fields[2], "2");
    EXPECT_EQ(records.back().fields[2], "99999");
}

TEST_F(CardRecordTest, ACardInHandWhenTheProgramDiedIsRecordedAtTheNextStart) {
    {
        CardRecord record(folder());
        CardRecordEntry inHand = issuedCard();
        inHand.result.reset();
        ASSERT_TRUE(record.holdPending(inHand));
        // The program dies here: its outcome never reaches the record.
    }
    EXPECT_FALSE(fs::exists(july()));
    CardRecord next(folder());
    EXPECT_TRUE(next.recoverPending());
    EXPECT_EQ(contents(july()), header +
                                    "2025-07-14 09:05:03;192.168.1.20;52000;Oda 101;1.1.2.12;"
                                    "202507141400;202507161200;;program kapanırken kesildi\r\n");
    EXPECT_FALSE(fs::exists(file(CardRecord::pendingFileName)));
    EXPECT_FALSE(next.recoverPending()) << "once only";

    // A card whose outcome was recorded leaves nothing to recover.
    ASSERT_TRUE(next.holdPending(issuedCard()));
    ASSERT_TRUE(next.append(issuedCard()));
    next.releasePending();
    EXPECT_FALSE(CardRecord(folder()).recoverPending());
}

// Killed after a card's own line and before the held one was let go: the card is in the record
// once. A card asked again in the same second, or one whose line is not where it was held to go,
// is recorded.
TEST_F(CardRecordTest, ACardAlreadyRecordedIsNotRecordedAgainAtTheNextStart) {
    CardRecordEntry quoted = issuedCard();
    quoted.roomName = "Kral \"S\xFCit\"; 3";
    CardRecordEntry refused = issuedCard();
    refused.result = -5;
    refused.outcome = "reddedildi";
    CardRecordEntry otherDoor = issuedCard();
    otherDoor.lockAddress = {{1, 1, 2, 13}};
    struct Case {
        const char* what;
        std::optional<CardRecordEntry> before; // recorded before the card was held
        CardRecordEntry held;
        std::optional<CardRecordEntry> after; // recorded once it was
        bool recovered;
    };
    const Case cases[] = {
        {"its line written", std::nullopt, issuedCard(), issuedCard(), false},
        {"its line written after another", issuedCard(), issuedCard(), refused, false},
        {"refused", std::nullopt, issuedCard(), refused, false},
        {"a room name with quotes and a separator", std::nullopt, quoted, quoted, false},
        {"the same card asked again in the same second", issuedCard(), issuedCard(),
         std::nullopt, true},
        {"another card's line where its own was to go", std::nullopt, issuedCard(), otherDoor,
         true},
        {"nothing written after it", std::nullopt, issuedCard(), std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder());
        std::size_t lines = 1;
        {
            CardRecord record(folder());
            if (c.before) {
                ASSERT_TRUE(record.append(*c.before));
                ++lines;
            }
            // Held before the library was asked: no result yet.
            CardRecordEntry held = c.held;
            held.result.reset();
            ASSERT_TRUE(record.holdPending(held));
            if (c.after) {
                ASSERT_TRUE(record.append(*c.after));
                ++lines;
            }
        }
        const std::string before = fs::exists(july()) ? contents(july()) : "";
        CardRecord next(folder());
        EXPECT_EQ(next.recoverPending(), c.recovered);
        EXPECT_FALSE(fs::exists(file(CardRecord::pendingFileName)));
        const std::string now = contents(july());
        EXPECT_EQ(readCsv(now, 3).size(), lines + c.recovered) << now;
        EXPECT_TRUE(now.starts_with(before) && (c.recovered || now == before)) << now;
    }
}

// A held line left by an earlier version, without the place its card's line was to take, is
// recorded as it always was.
TEST_F(CardRecordTest, AHeldLineWithoutItsPlaceIsRecorded) {
    {
        CardRecord record(folder());
        ASSERT_TRUE(record.append(issuedCard()));
    }
    CardRecordEntry held = issuedCard();
    held.result.reset();
    held.outcome = "program kapanırken kesildi";
    std::ofstream(file(CardRecord::pendingFileName), std::ios::binary)
        << "Kartlar-2025-07.csv\n" << CardRecord::lineFor(held);
    EXPECT_TRUE(CardRecord(folder()).recoverPending());
    EXPECT_EQ(readCsv(contents(july()), 3).size(), 3u);
}

} // namespace
} // namespace zorva::app
