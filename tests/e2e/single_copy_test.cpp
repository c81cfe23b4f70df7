// One copy of the program for each data folder: a second start says so and starts nothing, and
// a copy that was killed keeps nobody out.

#include "program_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <thread>

using namespace std::chrono_literals;

namespace {

// This is the start of the message a second copy writes to its output. The data folder's path
// follows it.
const std::string alreadyRunning = "zorva-kilit: Zorva Kilit bu klasörde zaten çalışıyor: ";

// A start logs LV4_FreeSystem first, so the number of these lines is the number of times the
// library was started.
std::size_t startsIn(const e2e::InstalledCopy& copy) {
    const auto lines = copy.journalLines();
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), "LV4_FreeSystem"));
}

class SingleCopy : public ::testing::Test {
protected:
    void SetUp() override {
        // A fresh free port for each test, so the listener in one test does not collide with
        // another.
        copy.writeIni("AnaF_JvFormStorage1.ini", e2e::autoStartSettings(e2e::freeUdpPort()));
    }

    e2e::InstalledCopy copy;
};

TEST_F(SingleCopy, ASecondStartOnTheSameFolderSaysSoAndStartsNoLibrary) {
    e2e::Program first(copy);
    ASSERT_TRUE(e2e::waitForJournal(copy, "LV4_BeepOk", 20s)) << copy.readFile(copy.output());

    e2e::Program second(copy);
    // Appending an empty name gives iniDir() a trailing separator, which is how the message shows
    // it.
    const std::string told = alreadyRunning + (copy.iniDir() / "").string() + "\n";
    ASSERT_TRUE(e2e::waitForOutput(copy, told, 10s)) << copy.readFile(copy.output());
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(second.running()) << "the box waits for the operator";
    second.signal(SIGTERM);
    // Ended by SIGTERM while its message is up, the second copy exits with status 1.
    EXPECT_EQ(second.wait(10s), 1);

    EXPECT_EQ(startsIn(copy), 1u) << "the library was started once, by the first copy";
    EXPECT_TRUE(first.running());
}

TEST_F(SingleCopy, AFirstCopyKilledLetsTheNextStart) {
    {
        e2e::Program first(copy);
        ASSERT_TRUE(e2e::waitForJournal(copy, "LV4_BeepOk", 20s)) << copy.readFile(copy.output());
        first.signal(SIGKILL);
        // SIGKILL gives the first copy no chance to release anything at exit, and the next start
        // must cope with that.
        ASSERT_EQ(first.wait(5s), 128 + SIGKILL);
    }
    e2e::Program next(copy);
    EXPECT_TRUE(e2e::waitForJournal(copy, "LV4_BeepOk", 20s, 2)) << copy.readFile(copy.output());
    // The next copy never took the first one as still running.
    EXPECT_EQ(copy.readFile(copy.output()).find(alreadyRunning), std::string::npos);
    EXPECT_EQ(startsIn(copy), 2u);
}

} // namespace
