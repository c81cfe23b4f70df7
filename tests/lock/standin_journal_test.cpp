/*
 * Checks what the library loaded by the host writes to its journal: one line per call, with the
 * call's name, its arguments in hex or decimal, and its result after the arrow. LEVELLOCK_JOURNAL
 * points the journal at a file of the test's own, and LEVELLOCK_RESULT_ followed by a call's name
 * sets that call's result. Both are set before start(), because the host reads its environment
 * when it starts. A request built by app::makeGuestCardRequest is compared byte for byte with its
 * journal line.
 */
#include "app/integration_core.h"
#include "lock/hosted_lock_library.h"
#include "platform/executable_path.h"
#include "rooms/room_table.h"
#include "tests/support/environment.h"
#include "tests/support/temp_directory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace zorva;
using ::testing::ElementsAre;
using zorva::testing::setEnvironment;
using zorva::testing::unsetEnvironment;

namespace {

// Runs the linked stand-in library with its journal in a file of this test's own.
class StandinJournal : public ::testing::Test {
protected:
    void SetUp() override {
        // The variable is set before library.start(), so the host started here writes to this
        // file.
        path = directory.file("levellock-journal.txt");
        setEnvironment("LEVELLOCK_JOURNAL", path);
        library.start();
    }
    void TearDown() override {
        unsetEnvironment("LEVELLOCK_JOURNAL");
        // Results set by a test are cleared, so the next fixture's host returns 0 again.
        for (const char* f : {"LV4_InitializeSystem", "LV4_SetAuthCode", "LV4_IssueGuestCard"})
            unsetEnvironment(std::string("LEVELLOCK_RESULT_") + f);
    }

    // Reads the whole journal each time. A journal that has not been written yet gives no lines.
    std::vector<std::string> lines() const {
        std::ifstream in(path);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }

    zorva::testing::TempDirectory directory;
    std::string path;
    // The host beside this program, which loads the stand-in library beside it.
    lock::HostedLockLibrary library{platform::executableDirectory() +
                                    platform::executableFileName("zorva-lock-host")};
};

} // namespace

TEST_F(StandinJournal, EveryCallIsOneLineWithExactBytes) {
    library.freeSystem();
    EXPECT_EQ(library.initializeSystem(5), 0);
    lock::AuthCode code;
    const std::string text = "ABCDEFGHIJKLMNOP";
    std::copy(text.begin(), text.end(), code.begin());
    // The fourteen numbers appear in the journal in this order, after the code's sixteen bytes in
    // hex.
    EXPECT_EQ(library.setAuthCode(code, {1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0, 0, 0, 0}), 0);
    library.beepOk();

    platform::DateTime in, out;
    // Five fields, with the rest of the time left at zero. The results of tryFromFields are not
    // checked here.
    platform::DateTime::tryFromFields({2025, 7, 29, 14, 0}, in);
    platform::DateTime::tryFromFields({2025, 7, 31, 12, 0}, out);
    // {1, 1, 2, 12} becomes the card's first four bytes, 0101020c, with 12 written as 0c in hex.
    auto request = app::makeGuestCardRequest({1, 1, 2, 12}, in, out);
    EXPECT_EQ(library.issueGuestCard(request), 0);
    library.beepFailure();

    EXPECT_THAT(
        lines(),
        ElementsAre("LV4_FreeSystem", "LV4_InitializeSystem 5 -> 0",
                    "LV4_SetAuthCode 4142434445464748494a4b4c4d4e4f50 1 2 3 4 5 6 7 0 0 0 0 0 0 0 "
                    "-> 0",
                    "LV4_BeepOk",
                    "LV4_IssueGuestCard 0101020c 0000000000000000 0000 000000 "
                    "323032353037323931343030 323032353037333131323030 0100000000001000000000 "
                    "00000000000000 0 -> 0",
                    "LV4_BeepFailure"));
}

TEST_F(StandinJournal, ResultsComeFromTheEnvironment) {
    struct Case {
        const char* value;
        std::int16_t result;
    } cases[] = {{"-1", -1}, {"42", 42}, {"+3", 3}, {"x", 0}, {"4x", 0}, {" 5", 0}, {"", 0}};
    // The host reads its environment when it starts.
    for (const auto& c : cases) {
        setEnvironment("LEVELLOCK_RESULT_LV4_InitializeSystem", c.value);
        // A new host for each case, since the value is read only when the host starts.
        library.start();
        EXPECT_EQ(library.initializeSystem(4), c.result) << c.value;
    }
    setEnvironment("LEVELLOCK_RESULT_LV4_IssueGuestCard", "-7");
    library.start();
    // A default request, so every field of its journal line is zeros.
    lock::GuestCardRequest request;
    EXPECT_EQ(library.issueGuestCard(request), -7);
    // -7 appears after the arrow, so the result set for this call reaches both the caller and the
    // journal.
    EXPECT_EQ(lines().back(), "LV4_IssueGuestCard 00000000 0000000000000000 0000 000000 "
                              "000000000000000000000000 000000000000000000000000 "
                              "0000000000000000000000 00000000000000 0 -> -7");
}

TEST_F(StandinJournal, ARequestAsTheCoreBuildsItReachesTheLibraryByteForByte) {
    platform::DateTime checkIn, checkOut;
    // Seven fields, the last two zero. The journal line is the same as the one built from five
    // fields in the first test.
    ASSERT_TRUE(platform::DateTime::tryFromFields({2025, 7, 29, 14, 0, 0, 0}, checkIn));
    ASSERT_TRUE(platform::DateTime::tryFromFields({2025, 7, 31, 12, 0, 0, 0}, checkOut));
    auto request = app::makeGuestCardRequest({1, 1, 2, 12}, checkIn, checkOut);
    EXPECT_EQ(library.issueGuestCard(request), 0);
    library.beepOk();
    EXPECT_THAT(lines(), ElementsAre("LV4_IssueGuestCard 0101020c 0000000000000000 0000 000000 "
                                     "323032353037323931343030 323032353037333131323030 "
                                     "0100000000001000000000 00000000000000 0 -> 0",
                                     "LV4_BeepOk"));
}
