// The program meets files and folders that are not what they should be.

#include "program_process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <thread>

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

// The room name is appended by each test, so one prefix serves room 101, room 102 and a name no
// record has.
const std::string checkin = "CIN=29.07.2025 14:00^COUT=31.07.2025 12:00^ODA=";
// The part of a card's journal line after the four bytes taken from the room record, so a test
// names only those bytes and the rest must match exactly.
const std::string requestTail = " 0000000000000000 0000 000000 323032353037323931343030 "
                                "323032353037333131323030 0100000000001000000000 00000000000000 "
                                "0 -> 0";
// The four lines the journal gets at every start, up to the start beep; a test compares the
// journal's head, or the whole journal when no check-in was sent, with them.
const std::vector<std::string> startLines{
    "LV4_FreeSystem", "LV4_InitializeSystem 5 -> 0",
    "LV4_SetAuthCode 4142434445464748494a4b4c4d4e4f50 1 0 0 0 0 0 0 0 0 0 0 0 0 0 -> 0",
    "LV4_BeepOk"};

// The same seed always gives the same bytes, so a failing run meets the very same garbage again.
std::string garbage(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    // Made full of NUL bytes, then every byte overwritten, so the size is exact and NUL may still
    // appear among the random bytes.
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(byte(random));
    return bytes;
}

// Every path under Data with the bytes of each file, to see that nothing changed at all; but the
// card record, which every card asked for adds to, and the empty file that the running copy
// locks, made at the start.
std::map<std::string, std::string> snapshotOfData(const e2e::InstalledCopy& copy) {
    std::map<std::string, std::string> found;
    const fs::path data = copy.dir() / "Data";
    // When Data is a file instead of a folder, its bytes stand in the map under "Data", so the
    // DataIsAFile case sees that the file was left untouched.
    if (fs::is_regular_file(data))
        found["Data"] = copy.readFile(data);
    if (fs::is_directory(data))
        for (auto entry = fs::recursive_directory_iterator(data);
             entry != fs::recursive_directory_iterator(); ++entry) {
            if (entry->path() == data / "Log") {
                // Stops the iterator from going into the card record's folder at all, not only
                // from listing it.
                entry.disable_recursion_pending();
                continue;
            }
            if (entry->path() == data / "Ini" / "zorva-kilit.lock")
                continue;
            // Keys are relative to the installed copy, so two snapshots of one copy compare equal;
            // a folder counts as "(folder)", so a folder made or removed still changes the map.
            found[fs::relative(entry->path(), copy.dir()).string()] =
                entry->is_regular_file() ? copy.readFile(entry->path()) : "(folder)";
        }
    return found;
}

TEST(BadFiles, SettingsFullOfGarbageRestoreNothingAndAreWrittenAnewAtTheClose) {
    e2e::InstalledCopy copy;
    // A readable section sits between the garbage with an item index out of range and a port that
    // is no number, so the test sees what the program keeps of them.
    const std::string bytes = garbage(20'000, 1) +
                              "\r\n[TAnaF]\r\nComboBoxEMD_KartTipi_ItemIndex=99\r\n"
                              "CurrencyEditUDP_Value=not a port\r\n" +
                              garbage(3'000, 2);
    copy.writeIni("AnaF_JvFormStorage1.ini", bytes);
    e2e::Program program(copy);
    // A second for the settings to be read; the program must still run after meeting the garbage.
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(program.running());
    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(10s), 0);
    // After the close the settings hold the defaults: item index -1, port 4040, version 0 and an
    // empty lock field.
    const std::string saved = copy.readFile(copy.iniDir() / "AnaF_JvFormStorage1.ini");
    // The port that is no number left the edit at its default.
    for (const char* line : {"\r\n[TAnaF]\r\nComboBoxEMD_KartTipi_ItemIndex=-1\r\n",
                             "\r\nCurrencyEditUDP_Value=4040\r\n", "\r\nFormVersion=0\r\n",
                             "\r\nEditZorvakilt_EMD_R1_Text=\r\n"})
        EXPECT_THAT(saved, HasSubstr(line));
    EXPECT_TRUE(copy.journalLines().empty()) << "no code: nothing starts";
    // Neither the journal nor the error box shows anything, so no start was tried.
    EXPECT_EQ(copy.readFile(copy.output()).find("zorva-kilit:"), std::string::npos);
}

TEST(BadFiles, ARoomFileFullOfGarbageLoadsWhatItCanAndIsLeftAsItWas) {
    e2e::InstalledCopy copy;
    const int port = e2e::freeUdpPort();
    copy.writeIni("AnaF_JvFormStorage1.ini", e2e::autoStartSettings(port));
    // One good record for 101 among garbage, a section with an unreadable name for 102 whose door
    // is no number, an overlong area and an odd floor, then a second RecNo1 with a 5'000-character
    // name.
    const std::string rooms =
        garbage(30'000, 3) +
        "\r\n[RecNo1]\r\nALAN=1\r\nBINA=2\r\nKAT=3\r\nODA=4\r\nODA_STR=101\r\n"
        "[\x01\xff]\r\nODA=abc\r\nODA_STR=102\r\nALAN=99999999999\r\n"
        "KAT=$1F\r\n[RecNo1]\r\nODA_STR=" +
        std::string(5'000, 'u') + "\r\n" + garbage(10'000, 4);
    copy.writeIni("Odalar.ini", rooms);
    e2e::Program program(copy);
    ASSERT_TRUE(e2e::waitForJournal(copy, "LV4_BeepOk", 20s));

    e2e::sendDatagram(port, checkin + "101");
    e2e::sendDatagram(port, checkin + "102");
    e2e::sendDatagram(port, checkin + "nowhere");
    e2e::sendDatagram(port, checkin + "101");
    // Three start beeps in all: the start and the two cards for 101.
    ASSERT_TRUE(e2e::waitForJournal(copy, "LV4_BeepOk", 10s, 3));
    const auto lines = copy.journalLines();
    // Ten lines: the four start lines, card and beep for 101, a failure for 102, a failure for the
    // unknown room, and card and beep for 101 again.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(std::vector(lines.begin(), lines.begin() + 4), startLines);
    // ALAN=1, BINA=2, KAT=3 and ODA=4 of the good record give the bytes 01020304.
    EXPECT_EQ(lines[4], "LV4_IssueGuestCard 01020304" + requestTail);
    EXPECT_EQ(lines[6], "LV4_BeepFailure")
        << "a door number that does not convert gets no card, never one for door 0";
    EXPECT_EQ(lines[7], "LV4_BeepFailure");
    EXPECT_EQ(lines[8], lines[4]);
    EXPECT_NE(copy.readFile(copy.output()).find("Hatalı Oda Tanımı - Oda Adı: 102"),
              std::string::npos);

    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(10s), 0);
    // Compared byte for byte, garbage included.
    EXPECT_EQ(copy.readFile(copy.iniDir() / "Odalar.ini"), rooms)
        << "nothing changed, nothing saved";
}

TEST(BadFiles, WithoutADataFolderTheProgramMakesItAndSavesItsSettingsThere) {
    e2e::InstalledCopy copy;
    ASSERT_FALSE(fs::exists(copy.dir() / "Data"));
    e2e::Program program(copy);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Polls every 20 ms, for up to ten seconds, until the program has made Data/Ini.
    while (!fs::is_directory(copy.iniDir()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(fs::is_directory(copy.iniDir()));
    std::this_thread::sleep_for(500ms);
    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(10s), 0);
    EXPECT_THAT(e2e::entriesOf(copy.iniDir()),
                ElementsAre("AnaF_JvFormStorage1.ini", "zorva-kilit.lock"));
    EXPECT_EQ(copy.readFile(copy.iniDir() / "AnaF_JvFormStorage1.ini").substr(0, 9), "[TAnaF]\r\n");
}

// Settings that cannot be written at the close: the operator is told in the error box, which
// waits for an answer; a second termination request ends the program without one.
struct UnwritableCase {
    const char* name;
    std::function<void(const e2e::InstalledCopy&)> prepare;
    // When false, the test only waits a second instead of sending a check-in, and expects an empty
    // journal.
    bool starts; // whether the stored settings could be read and the lock system started
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const UnwritableCase& c, std::ostream* os) {
    *os << c.name;
}

class UnwritableSettings : public ::testing::TestWithParam<UnwritableCase> {};

TEST_P(UnwritableSettings, AreReportedAndNothingIsLeftHalfDone) {
    e2e::InstalledCopy copy;
    const int port = e2e::freeUdpPort();
    copy.writeIni("AnaF_JvFormStorage1.ini", e2e::autoStartSettings(port));
    copy.writeIni("Odalar.ini",
                  "[RecNo1]\r\nALAN=1\r\nBINA=1\r\nKAT=2\r\nODA=12\r\nODA_STR=101\r\n");
    // Runs after the good files are written, so each case breaks an installation that would
    // otherwise work.
    GetParam().prepare(copy);
    const auto before = snapshotOfData(copy);

    e2e::Program program(copy, {}, e2e::Launch{.honourPermissions = true});
    if (GetParam().starts) {
        ASSERT_TRUE(e2e::waitForJournal(copy, "LV4_BeepOk", 20s));
        e2e::sendDatagram(port, checkin + "101");
        ASSERT_TRUE(e2e::waitForJournal(copy, "LV4_BeepOk", 10s, 2)) << "check-ins still work";
    } else {
        std::this_thread::sleep_for(1s);
    }
    program.signal(SIGTERM);
    const std::string message = "zorva-kilit: Unable to write to " +
                                (copy.iniDir() / "AnaF_JvFormStorage1.ini").string() + ".\n";
    ASSERT_TRUE(e2e::waitForOutput(copy, message, 10s)) << copy.readFile(copy.output());
    // Time enough for the first termination request to have ended the program, had it done so.
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(program.running()) << "the box waits for the operator";
    program.signal(SIGTERM);
    // 128 plus the signal number is the status a process killed by that signal gets here, not a
    // close the program made.
    EXPECT_EQ(program.wait(10s), 128 + SIGTERM);

    EXPECT_EQ(snapshotOfData(copy), before) << "no file changed, none was left behind";
    // Six lines when it starts: the four start lines, then the card and its beep.
    EXPECT_EQ(copy.journalLines().size(), GetParam().starts ? 6u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnwritableSettings,
    ::testing::Values(UnwritableCase{"ReadOnlyIniFolder",
                                     [](const e2e::InstalledCopy& copy) {
                                         // Read and list only, with no write bit, so the folder's
                                         // files can be read but none written or made.
                                         fs::permissions(copy.iniDir(), fs::perms::owner_read |
                                                                            fs::perms::owner_exec |
                                                                            fs::perms::group_read |
                                                                            fs::perms::group_exec);
                                     },
                                     true},
                      UnwritableCase{"DataIsAFile",
                                     [](const e2e::InstalledCopy& copy) {
                                         fs::remove_all(copy.dir() / "Data");
                                         // The stream is a temporary, so the file is closed before
                                         // the program starts.
                                         std::ofstream(copy.dir() / "Data") << "not a folder";
                                     },
                                     false},
                      UnwritableCase{"SettingsFileIsAFolder",
                                     [](const e2e::InstalledCopy& copy) {
                                         fs::remove(copy.iniDir() / "AnaF_JvFormStorage1.ini");
                                         // A folder by the settings file's name: reading it and
                                         // writing it both fail.
                                         fs::create_directory(copy.iniDir() /
                                                              "AnaF_JvFormStorage1.ini");
                                     },
                                     false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BadFiles, ARoomFileThatCannotBeReadIsToldAndHoldsUpNoCard) {
    e2e::InstalledCopy copy;
    const int port = e2e::freeUdpPort();
    copy.writeIni("AnaF_JvFormStorage1.ini", e2e::autoStartSettings(port));
    // A folder in place of the room file, so opening it fails with "Is a directory".
    fs::create_directories(copy.iniDir() / "Odalar.ini");
    e2e::Program program(copy);
    // The lock system starts by itself while the box waits for someone to answer it.
    ASSERT_TRUE(e2e::waitForJournal(copy, "LV4_BeepOk", 20s)) << copy.readFile(copy.output());
    // The journal has only the start lines, so the unreadable room file did not hold up the start.
    EXPECT_EQ(copy.journalLines(), startLines);
    const std::string reason =
        "Cannot open file \"" + (copy.iniDir() / "Odalar.ini").string() + "\". Is a directory";
    EXPECT_TRUE(e2e::waitForOutput(copy, "Oda Dosyası Okunamadı - " + reason + "\n", 10s));
    // The same reason goes both to the log line and to the box, the box's ending with a full stop.
    EXPECT_TRUE(e2e::waitForOutput(copy, "zorva-kilit: " + reason + ".\n", 10s)) << "the box";
    // No room is known, so a check-in is an undefined room, not a card for some other door.
    e2e::sendDatagram(port, checkin + "101");
    EXPECT_TRUE(e2e::waitForJournal(copy, "LV4_BeepFailure", 10s));
    EXPECT_TRUE(program.running()) << "the box waits for the operator";
    program.signal(SIGTERM);
    // The one request is enough here, unlike the unwritable settings case above, where a second
    // one was needed.
    EXPECT_EQ(program.wait(10s), 0) << "closed as the close box does, the box open or not";
    // The program neither removed the folder nor wrote a room file in its place.
    EXPECT_TRUE(fs::is_directory(copy.iniDir() / "Odalar.ini"));
}

} // namespace
