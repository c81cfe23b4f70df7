// The installed program in folders named with the letters that a hotel's machine gives them, as
// C:\Otel Yazılımları\Zorva Kilit or a zip unpacked in the folder of a user named Ayşe: it finds
// its rooms there, writes its cards' record and saves its settings there, and makes no folder
// anywhere else.

#include "program_process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

TEST(FolderNames, TheProgramFindsItsRoomsAndSavesItsSettingsInAFolderNamedWithAnyLetter) {
    for (const char* under : {"Otel Yazılımları/Zorva Kilit", "Ayşe/Masaüstü/ĞİŞ ğış"}) {
        auto copy = e2e::InstalledCopy::under(under);
        const int port = e2e::freeUdpPort();
        copy.writeIni("AnaF_JvFormStorage1.ini", e2e::autoStartSettings(port));
        copy.writeIni("Odalar.ini",
                      "[RecNo1]\r\nALAN=1\r\nBINA=1\r\nKAT=2\r\nODA=12\r\nODA_STR=101\r\n");
        e2e::Program program(copy);
        ASSERT_TRUE(e2e::waitForJournal(copy, "LV4_BeepOk", 20s))
            << under << ": " << copy.readFile(copy.output());
        e2e::sendDatagram(port, "CIN=29.07.2025 14:00^COUT=31.07.2025 12:00^ODA=101");
        EXPECT_TRUE(e2e::waitForJournal(copy,
                                        "LV4_IssueGuestCard 0101020c 0000000000000000 0000 000000 "
                                        "323032353037323931343030 323032353037333131323030 "
                                        "0100000000001000000000 00000000000000 0 -> 0",
                                        10s))
            << under << ": the room was not found: " << copy.readFile(copy.output());
        ASSERT_TRUE(e2e::waitForJournal(copy, "LV4_BeepOk", 10s, 2)) << under;

        program.signal(SIGTERM);
        EXPECT_EQ(program.wait(10s), 0) << under;
        EXPECT_THAT(copy.readFile(copy.iniDir() / "AnaF_JvFormStorage1.ini"),
                    HasSubstr("FormVersion=0\r\n"))
            << under << ": the settings were saved at the close";
        EXPECT_EQ(e2e::entriesOf(copy.dir() / "Data" / "Log").size(), 1u)
            << under << ": the record";
        // One folder at each step down to the program, each spelled as given.
        fs::path folder = copy.root();
        for (const auto& name : fs::path(under)) {
            EXPECT_THAT(e2e::entriesOf(folder), ElementsAre(name.string())) << under;
            folder /= name;
        }
    }
}

} // namespace
