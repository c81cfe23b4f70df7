#include "platform/ansi_text.h"
#include "platform/error.h"
#include "rooms/data_set_ini.h"
#include "rooms/room_table.h"
#include "tests/rooms/data_set_ini_fixture.h"
#include "tests/support/temp_directory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zorva::rooms {
namespace {

using platform::DateTime;
using ::testing::ElementsAre;
using testing::readBytes;
using ::testing::StartsWith;
using testing::TempDirectory;
using testing::writeBytes;

const std::filesystem::path fixtures = ZORVA_ROOMS_FIXTURES;

using test::DataSetIniTest;
using test::Room;

TEST_F(DataSetIniTest, TwoRoomsSaveAsTwelveLinesAndTheCursorStays) {
    add({1, 1, 2, 12, "201"});
    add({1, 1, 2, 13, ""});
    table->first();
    SaveDataSetToIni(*table, path());
    EXPECT_EQ(readBytes(path()), readBytes(fixtures / "two_rooms.ini"));
    EXPECT_EQ(table->recNo(), 1);
    EXPECT_FALSE(table->controlsDisabled());
    EXPECT_EQ(testing::entryCount(m_dir.path()), 1u);
}

TEST_F(DataSetIniTest, SectionsFollowTheTableOrderWithoutStaleOnes) {
    add({1, 1, 1, 1, "101"});
    add({1, 1, 1, 2, "102"});
    add({1, 1, 1, 3, "103"});
    SaveDataSetToIni(*table, path());
    table->moveToRecNo(2);
    table->deleteRecord();
    SaveDataSetToIni(*table, path());
    EXPECT_EQ(readBytes(path()),
              "[RecNo1]\r\nALAN=1\r\nBINA=1\r\nKAT=1\r\nODA=1\r\nODA_STR=101\r\n"
              "[RecNo2]\r\nALAN=1\r\nBINA=1\r\nKAT=1\r\nODA=3\r\nODA_STR=103\r\n");
    EXPECT_EQ(table->field("ODA_STR").asString(), "103");
}

TEST_F(DataSetIniTest, EmptyTableLeavesNoFile) {
    writeBytes(path(), readBytes(fixtures / "two_rooms.ini"));
    SaveDataSetToIni(*table, path());
    EXPECT_FALSE(std::filesystem::exists(path()));
    SaveDataSetToIni(*table, path());
    EXPECT_FALSE(std::filesystem::exists(path()));
}

TEST_F(DataSetIniTest, HandEditedFileLoadsSectionBySectionAndSavesRenumbered) {
    writeBytes(path(), readBytes(fixtures / "hand_edited_rooms.ini"));
    add({9, 9, 9, 9, "old"});
    table->append(); // a pending change is finished before the table is emptied
    posts = 0;
    LoadDataSetFromIni(*table, path());
    EXPECT_THAT(rows(), ElementsAre("- - - 7 101", "<abc> 31 - - A", "- - - - -", "- - - - -",
                                    "- - - 8 \xfe\xfd\xf0 \xc7"));
    EXPECT_EQ(posts, 5);
    EXPECT_EQ(table->recNo(), 1);
    EXPECT_EQ(table->state(), DataSetState::Browse);
    EXPECT_FALSE(table->controlsDisabled());

    SaveDataSetToIni(*table, path());
    EXPECT_EQ(readBytes(path()), readBytes(fixtures / "hand_edited_saved.ini"));
}

// A room file that a text editor saved as "Unicode" loads whole, and the next save writes it as
// ANSI text, as the profile functions write a new file.
TEST_F(DataSetIniTest, UnicodeRoomFileLoadsWholeAndSavesAsAnsiText) {
    writeBytes(path(), readBytes(fixtures / "two_rooms_unicode.ini"));
    LoadDataSetFromIni(*table, path());
    const std::string first = platform::utf8ToAnsi("Güneş Süit");
    const std::string second = platform::utf8ToAnsi("Kış Bahçesi İç");
    EXPECT_THAT(rows(), ElementsAre("1 1 2 12 " + first, "1 1 2 13 " + second));
    SaveDataSetToIni(*table, path());
    EXPECT_EQ(readBytes(path()),
              "[RecNo1]\r\nALAN=1\r\nBINA=1\r\nKAT=2\r\nODA=12\r\nODA_STR=" + first +
                  "\r\n[RecNo2]\r\nALAN=1\r\nBINA=1\r\nKAT=2\r\nODA=13\r\nODA_STR=" + second +
                  "\r\n");
}

// A room file as a text editor saves it when told "Unicode": UTF-16, little-endian, after its
// byte-order mark.
std::string unicodeFile(std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// A door's number that a room file edited by hand gave as a text that is no 32-bit integer
// answers no number, where a null one answers 0, as a room without area, building or floor
// always had. The text stays as the file had it, shows as such and is saved back, so that no
// save turns it into an empty value that would read as 0, the number of another door.
TEST_F(DataSetIniTest, ADoorNumberThatDoesNotConvertKeepsItsTextAndAnswersNoNumber) {
    const struct {
        std::string text; // ODA's value in the file
        std::optional<std::int32_t> number;
        std::string shown; // the field's text
        std::string saved; // ODA's value in the file saved after loading
    } cases[] = {
        {"12", 12, "12", "12"},
        {"0", 0, "0", "0"},
        {"-1", -1, "-1", "-1"}, // a number, though no byte holds it: the caller's to refuse
        {"  7", 7, "7", "7"},
        {"$1A", 26, "26", "26"},
        {"2147483647", 2147483647, "2147483647", "2147483647"},
        {"", 0, "", ""},
        {"12abc", std::nullopt, "12abc", "12abc"},
        {"1e1", std::nullopt, "1e1", "1e1"},
        {"1.5", std::nullopt, "1.5", "1.5"},
        {"2147483648", std::nullopt, "2147483648", "2147483648"},
        {"-2147483649", std::nullopt, "-2147483649", "-2147483649"},
        {"abc", std::nullopt, "abc", "abc"},
        // Full-width digits, from an editor that saved the file as UTF-8.
        {"\xEF\xBC\x91\xEF\xBC\x92", std::nullopt, "\xEF\xBC\x91\xEF\xBC\x92",
         "\xEF\xBC\x91\xEF\xBC\x92"},
        // The INI rules take the blanks and one pair of quotes from around a value; a text that
        // they would take more from on the next load is saved in quotes, or "'5'" would become
        // door 5.
        {"'12abc'", std::nullopt, "12abc", "12abc"},
        {"\"'5'\"", std::nullopt, "'5'", "\"'5'\""},
        {"\"5 \"", std::nullopt, "5 ", "\"5 \""},
    };
    std::string file, saved;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string rest = "]\r\nALAN=1\r\nBINA=1\r\nKAT=1\r\nODA=";
        file += "[RecNo" + rest + cases[i].text + "\r\nODA_STR=x\r\n";
        saved += "[RecNo" + std::to_string(i + 1) + rest + cases[i].saved + "\r\nODA_STR=x\r\n";
    }
    const auto answers = [&](MemoryDataSet& loaded, const char* when) {
        ASSERT_EQ(loaded.recordCount(), static_cast<int>(std::size(cases))) << when;
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(std::string(when) + ": " + cases[i].text);
            loaded.moveToRecNo(static_cast<int>(i) + 1);
            EXPECT_EQ(loaded.field("ODA").doorNumber(), cases[i].number);
            EXPECT_EQ(loaded.field("ODA").asString(), cases[i].shown);
            EXPECT_EQ(loaded.field("ALAN").doorNumber(), 1);
        }
    };
    // Saved, both come back as ANSI text, as the profile functions write a new file.
    for (const auto& [encoding, bytes] :
         {std::pair{"ANSI", file},
          std::pair{"Unicode", unicodeFile(platform::ansiToUtf16(file))}}) {
        SCOPED_TRACE(encoding);
        writeBytes(path(), bytes);
        LoadDataSetFromIni(*table, path());
        answers(*table, "loaded");
        SaveDataSetToIni(*table, path());
        EXPECT_EQ(readBytes(path()), saved);
        auto reloaded = makeRoomTable();
        LoadDataSetFromIni(*reloaded, path());
        answers(*reloaded, "saved and loaded again");
    }
}

// Full-width digits themselves, which only a "Unicode" file holds, are kept as their ANSI
// text; a room the grid left without a number answers 0, and a text field no door number.
TEST_F(DataSetIniTest, FullWidthDigitsFromAUnicodeRoomFileKeepTheirText) {
    writeBytes(path(), unicodeFile(u"[R]\r\nODA=\uFF11\uFF12\r\nODA_STR=x\r\n"));
    LoadDataSetFromIni(*table, path());
    ASSERT_EQ(table->recordCount(), 1);
    const std::string asAnsi = platform::utf16ToAnsi(u"\uFF11\uFF12");
    EXPECT_EQ(table->field("ODA").doorNumber(), std::nullopt);
    EXPECT_EQ(table->field("ODA").asString(), asAnsi);
    EXPECT_EQ(table->field("KAT").doorNumber(), 0);
    EXPECT_EQ(table->field("ODA_STR").doorNumber(), std::nullopt) << "a text field";
    SaveDataSetToIni(*table, path());
    EXPECT_EQ(readBytes(path()),
              "[RecNo1]\r\nALAN=\r\nBINA=\r\nKAT=\r\nODA=" + asAnsi + "\r\nODA_STR=x\r\n");

    table->append();
    table->field("ODA").setAsInteger(12);
    table->post();
    EXPECT_EQ(table->field("ODA").doorNumber(), 12);
    EXPECT_EQ(table->field("KAT").doorNumber(), 0);
}

// The operator's edit of the cell replaces the kept text as any edit does; a text that does not
// convert is refused and leaves it, and so does an edit given up.
TEST_F(DataSetIniTest, AnEditReplacesAKeptText) {
    const struct {
        const char* typed;
        std::optional<std::int32_t> number;
        const char* saved;
    } cases[] = {
        {"14", 14, "14"},
        {"$0F", 15, "15"},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        writeBytes(path(), "[RecNo1]\r\nODA=12abc\r\nODA_STR=101\r\n");
        LoadDataSetFromIni(*table, path());
        table->edit();
        EXPECT_THROW(table->field("ODA").setAsString("12abd"), platform::Error);
        EXPECT_EQ(table->field("ODA").asString(), "12abc");
        table->field("ODA").setAsString(c.typed);
        table->post();
        EXPECT_EQ(table->field("ODA").doorNumber(), c.number);
        SaveDataSetToIni(*table, path());
        EXPECT_EQ(readBytes(path()), std::string("[RecNo1]\r\nALAN=\r\nBINA=\r\nKAT=\r\nODA=") +
                                         c.saved + "\r\nODA_STR=101\r\n");
    }

    writeBytes(path(), "[RecNo1]\r\nODA=12abc\r\nODA_STR=101\r\n");
    LoadDataSetFromIni(*table, path());
    table->edit();
    table->field("ODA").setAsInteger(14);
    table->cancel();
    EXPECT_EQ(table->field("ODA").doorNumber(), std::nullopt);
    EXPECT_EQ(table->field("ODA").asString(), "12abc");
}

TEST_F(DataSetIniTest, NameLoadsCutToTheFieldSize) {
    writeBytes(path(), "[RecNo1]\r\nODA_STR=" + std::string(101, 'n') + "\r\n");
    LoadDataSetFromIni(*table, path());
    EXPECT_EQ(table->field("ODA_STR").asString(), std::string(100, 'n'));
}

TEST_F(DataSetIniTest, MissingFileGivesAnEmptyTable) {
    add({1, 1, 1, 1, "101"});
    LoadDataSetFromIni(*table, m_dir.file("none.ini"));
    EXPECT_TRUE(table->isEmpty());
    EXPECT_EQ(table->recNo(), 0);
}

TEST_F(DataSetIniTest, UnreadableFileRaisesAndKeepsTheTable) {
    add({1, 1, 1, 1, "101"});
    std::filesystem::create_directory(path());
    try {
        LoadDataSetFromIni(*table, path());
        ADD_FAILURE() << "the load went through";
    } catch (const platform::Error& e) {
        EXPECT_THAT(e.what(), StartsWith("Cannot open file \"" + path() + "\". "));
    }
    EXPECT_THAT(rows(), ElementsAre("1 1 1 1 101"));
}

TEST_F(DataSetIniTest, FiveThousandRoomsSaveAndLoadWhole) {
    constexpr int count = 5000;
    for (int i = 1; i <= count; ++i)
        add({i % 4, i % 7, i % 256, i, "Oda " + std::to_string(i)});
    table->moveToRecNo(1234);
    SaveDataSetToIni(*table, path());
    EXPECT_EQ(table->recNo(), 1234);
    const std::string text = readBytes(path());
    EXPECT_NE(text.find("\r\n[RecNo5000]\r\nALAN=0\r\nBINA=2\r\nKAT=136\r\nODA=5000\r\n"
                        "ODA_STR=Oda 5000\r\n"),
              std::string::npos);

    auto loaded = makeRoomTable();
    LoadDataSetFromIni(*loaded, path());
    ASSERT_EQ(loaded->recordCount(), count);
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(loaded->recordAt(i), table->recordAt(i)) << "record " << i + 1;
    SaveDataSetToIni(*loaded, m_dir.file("again.ini"));
    EXPECT_EQ(readBytes(m_dir.file("again.ini")), text);
}

class TypedTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        table.setFormatSettings(platform::FormatSettings::turkish()); // decimal comma
        table.open();
    }

    MemoryDataSet table{"Typed",
                        {{"I", FieldType::Integer},
                         {"S", FieldType::String, 20},
                         {"B", FieldType::Boolean},
                         {"F", FieldType::Float},
                         {"C", FieldType::Currency},
                         {"D", FieldType::Date},
                         {"T", FieldType::Time},
                         {"DT", FieldType::DateTime}}};
    TempDirectory m_dir;
};

DateTime at(int year, int month, int day, int hour, int minute, int second = 0, int ms = 0) {
    DateTime value;
    EXPECT_TRUE(DateTime::tryFromFields({year, month, day, hour, minute, second, ms}, value));
    return value;
}

TEST_F(TypedTableTest, EveryTypeRoundTripsUnderADecimalComma) {
    table.append();
    table.field("I").setAsInteger(-42);
    table.field("S").setAsString("Kat \xDE");
    table.field("B").setAsBoolean(true);
    table.field("F").setAsFloat(1.5);
    table.field("C").setAsFloat(-1234.5678);
    table.field("D").setAsDateTime(at(2025, 7, 29, 0, 0));
    table.field("T").setAsDateTime(at(1899, 12, 30, 18, 0));
    table.field("DT").setAsDateTime(at(1899, 12, 29, 6, 0));
    table.post();
    table.append();
    table.field("B").setAsBoolean(false);
    table.field("F").setAsFloat(1.0 / 3);
    table.field("DT").setAsDateTime(at(2025, 7, 31, 12, 0, 30, 125));
    table.post();

    const std::string file = m_dir.file("typed.ini");
    SaveDataSetToIni(table, file);
    EXPECT_EQ(readBytes(file),
              "[RecNo1]\r\nI=-42\r\nS=Kat \xDE\r\nB=-1\r\nF=1.5\r\nC=-1234.5678\r\n"
              "D=45867\r\nT=0.75\r\nDT=-1.25\r\n"
              "[RecNo2]\r\nI=\r\nS=\r\nB=0\r\nF=0.333333333333333\r\nC=\r\n"
              "D=\r\nT=\r\nDT=45869.500348669\r\n");

    MemoryDataSet loaded("Typed", table.fieldDefs());
    loaded.setFormatSettings(platform::FormatSettings::turkish());
    LoadDataSetFromIni(loaded, file);
    ASSERT_EQ(loaded.recordCount(), 2);
    EXPECT_EQ(loaded.recordAt(0), table.recordAt(0));
    loaded.next();
    EXPECT_FALSE(loaded.field("B").asBoolean());
    EXPECT_FALSE(loaded.field("B").isNull());
    EXPECT_DOUBLE_EQ(loaded.field("F").asFloat(), 0.333333333333333);
    EXPECT_EQ(loaded.field("DT").asDateTime(), at(2025, 7, 31, 12, 0, 30, 125));
}

// A value that does not convert leaves the field null, but for an integer's, which keeps its
// text: integers are door numbers, and a null one would read as 0.
TEST_F(TypedTableTest, ValuesThatDoNotConvertStayNullOrKeepTheirText) {
    const struct {
        const char* line;
        const char* field;
        const char* expected; // the field's text after loading; "-" for null
    } cases[] = {
        {"B=5", "B", "True"},    {"B=TRUE", "B", "True"}, {"B=false", "B", "False"},
        {"B=yes", "B", "False"}, {"B=-1", "B", "True"},   {"F=2.25", "F", "2,25"},
        {"F=2,25", "F", "2,25"}, {"F=abc", "F", "-"},     {"C=1e3", "C", "1000"},
        {"I=0x10", "I", "16"},   {"I=1.5", "I", "1.5"},   {"I=99999999999", "I", "99999999999"},
        {"D=abc", "D", "-"},     {"D=1e300", "D", "-"},   {"DT=nan", "DT", "-"},
        {"D=-693594", "D", "-"}, {"D=2958466", "D", "-"}, {"T=0.5", "T", "12:00:00"},
    };
    const std::string file = m_dir.file("typed.ini");
    for (const auto& c : cases) {
        writeBytes(file, std::string("[R]\r\nS=kept\r\n") + c.line + "\r\n");
        LoadDataSetFromIni(table, file);
        ASSERT_EQ(table.recordCount(), 1) << c.line;
        const Field field = table.field(c.field);
        EXPECT_EQ(field.isNull() ? "-" : field.asString(), c.expected) << c.line;
        EXPECT_EQ(table.field("S").asString(), "kept") << c.line;
    }
}

} // namespace
} // namespace zorva::rooms
