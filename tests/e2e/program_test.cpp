/*
 * Runs a fresh copy of the installed program as its own process and checks it from outside. The
 * test writes the settings and room files into Data/Ini, sends check-in datagrams over UDP
 * loopback, and then reads the library's journal, the program's output and the files left after a
 * signal. The journal holds one line per library call in the order the calls were made, so exact
 * line counts and indices show both what was called and what was not. Each test ends the process
 * with a signal and checks the exit status that Program::wait reports.
 */
#include "program_process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>

using namespace std::chrono_literals;
using ::testing::ElementsAre;

namespace {

// The two eight-letter texts R1 and R3 reach LV4_SetAuthCode joined as sixteen bytes in hex. The
// seven sector values 1 to 7 follow in the order written here, then seven zeros.
const char* const settings = "[TAnaF]\r\n"
                             "ComboBoxEMD_KartTipi_ItemIndex=1\r\n"
                             "EditZorvakilt_EMD_R1_Text=ABCDEFGH\r\n"
                             "EditZorvakilt_EMD_R3_Text=IJKLMNOP\r\n"
                             "SpinEdit_EMD_CalismaSektoru_Value=1\r\n"
                             "SpinEdit_EMD_KNKSektor1_Value=2\r\n"
                             "SpinEdit_EMD_KNKSektor2_Value=3\r\n"
                             "SpinEdit_EMD_GenelSektor1_Value=4\r\n"
                             "SpinEdit_EMD_GKKSektor_Value=5\r\n"
                             "SpinEdit_EMD_KulSektor1_Value=6\r\n"
                             "SpinEdit_EMD_GenelSektor2_Value=7\r\n";

// Two rooms, 101 with ODA=12 and 102 with ODA=13. A card's first four bytes are ALAN, BINA, KAT
// and ODA, so 102 gives 0101020d and 101 gives 0101020c.
const char* const rooms = "[RecNo1]\r\nALAN=1\r\nBINA=1\r\nKAT=2\r\nODA=12\r\nODA_STR=101\r\n"
                          "[RecNo2]\r\nALAN=1\r\nBINA=1\r\nKAT=2\r\nODA=13\r\nODA_STR=102\r\n";

} // namespace

TEST(InstalledProgram, StartsByItselfTurnsCheckinsIntoCardsAndEndsOnSigterm) {
    e2e::InstalledCopy copy;
    copy.writeIni("AnaF_JvFormStorage1.ini", settings);
    copy.writeIni("Odalar.ini", rooms);
    e2e::Program program(copy);
    // The start by itself logs four calls and ends with LV4_BeepOk, so waiting for that one line
    // means the whole start is in the journal.
    ASSERT_TRUE(e2e::waitForJournal(copy, "LV4_BeepOk", 20s)) << "the automatic start";
    EXPECT_THAT(copy.journalLines(),
                ElementsAre("LV4_FreeSystem", "LV4_InitializeSystem 5 -> 0",
                            "LV4_SetAuthCode 4142434445464748494a4b4c4d4e4f50 1 2 3 4 5 6 7 0 0 "
                            "0 0 0 0 0 -> 0",
                            "LV4_BeepOk"));

    // The listener is bound before the lock steps, so the port is open by now.
    e2e::sendDatagram(4040, "CIN=29.07.2025 14:00^COUT=31.07.2025 12:00^ODA=102");
    // This room name is missing from Odalar.ini. The journal gets LV4_BeepFailure and no card for
    // it, between the two cards.
    e2e::sendDatagram(4040, "CIN=29.07.2025^COUT=30.07.2025^ODA=nowhere");
    e2e::sendDatagram(4040, "CIN=30.07.2025 09:30^COUT=01.08.2025 11:00^ODA=101");
    // Three LV4_BeepOk lines are expected: the start's and one for each card. The failure adds
    // none.
    ASSERT_TRUE(e2e::waitForJournal(copy, "LV4_BeepOk", 10s, 3));
    const auto lines = copy.journalLines();
    // Nine lines: four from the start, the card and BeepOk for 102 at 4 and 5, BeepFailure at 6,
    // and the card and BeepOk for 101 at 7 and 8, in the order the datagrams were sent.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[4], "LV4_IssueGuestCard 0101020d 0000000000000000 0000 000000 "
                        "323032353037323931343030 323032353037333131323030 "
                        "0100000000001000000000 00000000000000 0 -> 0");
    EXPECT_EQ(lines[6], "LV4_BeepFailure") << "the undefined room gets no card";
    // The 28 characters cover the call name, the four room bytes and the space after them, so only
    // the room of this card is checked.
    EXPECT_EQ(lines[7].substr(0, 28), "LV4_IssueGuestCard 0101020c ");

    program.signal(SIGTERM);
    // SIGTERM closes the program the same way as a normal close, with exit status 0.
    EXPECT_EQ(program.wait(10s), 0);
    const std::string saved = copy.readFile(copy.iniDir() / "AnaF_JvFormStorage1.ini");
    // The saved file begins with the section and the first key exactly as they were written, in
    // CRLF lines.
    EXPECT_EQ(saved.find("[TAnaF]\r\nComboBoxEMD_KartTipi_ItemIndex=1\r\n"), 0u);
    // R2 was never in the settings written above, yet the close writes it with an empty value,
    // along with FormVersion.
    EXPECT_NE(saved.find("EditZorvakilt_EMD_R2_Text=\r\n"), std::string::npos)
        << "the close saved every stored value";
    EXPECT_NE(saved.find("FormVersion=0\r\n"), std::string::npos);
    EXPECT_EQ(copy.readFile(copy.iniDir() / "Odalar.ini"), rooms) << "rooms were not rewritten";
    // Still nine lines, so ending the program added no LV4_FreeSystem or any other call.
    EXPECT_EQ(copy.journalLines().size(), 9u) << "closing makes no library call";
}

// Each line of the log is on standard error as it is added: a log collector or a service
// manager reads it while the program runs, and a program that is killed has lost none.
TEST(InstalledProgram, EveryLogLineIsOnStandardErrorAsItIsAdded) {
    e2e::InstalledCopy copy;
    const int port = e2e::freeUdpPort();
    copy.writeIni("AnaF_JvFormStorage1.ini", e2e::autoStartSettings(port));
    copy.writeIni("Odalar.ini", rooms);
    e2e::Program program(copy);
    // The start must be in the output before a datagram is sent. On failure the whole output is
    // printed.
    ASSERT_TRUE(e2e::waitForOutput(copy, ": Sistem Başlatıldı.\n", 20s))
        << copy.readFile(copy.output());
    e2e::sendDatagram(port, "CIN=29.07.2025^COUT=30.07.2025^ODA=nowhere");
    // A room that is not in Odalar.ini yields this log line, with the room's name at its end.
    EXPECT_TRUE(e2e::waitForOutput(copy, ": Tanımsız Oda - Oda Adı: nowhere\n", 10s))
        << copy.readFile(copy.output());
    EXPECT_TRUE(program.running()) << "read while the program runs";
    program.signal(SIGKILL);
    // Program::wait reports a death by signal as 128 plus the signal number. SIGKILL gives the
    // program no chance to write anything at exit, so the earlier line must have been written out
    // when it was added.
    EXPECT_EQ(program.wait(10s), 128 + SIGKILL);
}

TEST(InstalledProgram, WithoutAnyRegionalSettingsReadsTurkishDates) {
    e2e::InstalledCopy copy;
    const int port = e2e::freeUdpPort();
    copy.writeIni("AnaF_JvFormStorage1.ini", e2e::autoStartSettings(port));
    copy.writeIni("Odalar.ini", rooms);
    // What an autostart entry or a service manager gives: no locale at all.
    e2e::Program program(copy, {{"LANG", ""}, {"LC_ALL", ""}, {"LC_TIME", ""}});
    ASSERT_TRUE(e2e::waitForJournal(copy, "LV4_BeepOk", 20s));
    e2e::sendDatagram(port, "CIN=29.07.2025 14:00^COUT=31.07.2025 12:00^ODA=102");
    ASSERT_TRUE(e2e::waitForJournal(copy, "LV4_BeepOk", 10s, 2)) << copy.readFile(copy.output());
    const auto lines = copy.journalLines();
    // Six lines: the start's four, then the card and its LV4_BeepOk.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[4].substr(0, 28), "LV4_IssueGuestCard 0101020d ");
    // These are the card's check-in and check-out fields, the same as in the test that runs with
    // regional settings.
    EXPECT_NE(lines[4].find(" 323032353037323931343030 323032353037333131323030 "),
              std::string::npos)
        << "29.07.2025 14:00 to 31.07.2025 12:00: " << lines[4];
    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(10s), 0);
}

TEST(InstalledProgram, EndsOnSigintAndSighupAsOnClose) {
    // Each signal gets a fresh copy and a fresh process, so a file saved in one run cannot satisfy
    // the check for the other.
    for (int sig : {SIGINT, SIGHUP}) {
        e2e::InstalledCopy copy;
        e2e::Program program(copy);
        // Nothing starts without a code; the window is up once the settings file can be
        // written at the close.
        std::this_thread::sleep_for(500ms);
        // The program is still running after the wait, so the signal reaches a program that is up.
        ASSERT_TRUE(program.running());
        program.signal(sig);
        EXPECT_EQ(program.wait(10s), 0) << sig;
        // Even without settings, the close writes a settings file that has the [TAnaF] section.
        EXPECT_NE(copy.readFile(copy.iniDir() / "AnaF_JvFormStorage1.ini").find("[TAnaF]\r\n"),
                  std::string::npos)
            << sig;
        // There is no code, so no lock call was made and the journal has no lines.
        EXPECT_TRUE(copy.journalLines().empty());
    }
}
