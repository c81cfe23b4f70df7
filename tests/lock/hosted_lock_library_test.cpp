// The bridge's side of the lock host: against hosts that fail in every way a host can, and
// against the real host with the stand-in library misbehaving.

#include "lock/hosted_lock_library.h"
#include "platform/executable_path.h"
#include "platform/file_system.h"
#include "platform/shared_library.h"
#include "tests/support/environment.h"
#include "tests/support/temp_directory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zorva::lock {
namespace {

using namespace std::chrono_literals;
using Kind = LibraryFailure::Kind;
using zorva::testing::setEnvironment;
using zorva::testing::unsetEnvironment;

// A program built beside the tests, with the platform's executable suffix added to its name.
std::string beside(const char* program) {
    return platform::executableDirectory() + platform::executableFileName(program);
}

// What a call raised, or nothing.
template <typename Call> std::optional<LibraryFailure> failureOf(Call&& call) {
    // Returns the LibraryFailure that the call throws, or nullopt when the call returns normally.
    // Other exceptions pass through.
    try {
        call();
    } catch (const LibraryFailure& f) {
        return f;
    }
    return std::nullopt;
}

class FakeHostTest : public ::testing::Test {
protected:
    // FAKE_LOCK_HOST_STARTS names the file that startCount reads. It is set before any start, so
    // every host that a test starts is counted.
    void SetUp() override { setEnvironment("FAKE_LOCK_HOST_STARTS", starts); }
    void TearDown() override {
        // Both variables are cleared, so a mode left by one test does not reach the next.
        unsetEnvironment("FAKE_LOCK_HOST");
        unsetEnvironment("FAKE_LOCK_HOST_STARTS");
    }
    // Counts the lines in the starts file, read fresh each time. A file that does not exist yet
    // counts as zero, because the first getline fails.
    int startCount() const {
        std::ifstream in(starts);
        int n = 0;
        for (std::string line; std::getline(in, line);)
            ++n;
        return n;
    }

    zorva::testing::TempDirectory directory;
    const std::string starts = directory.file("starts.txt");
    // A short limit, so that a host that does not answer fails the test run quickly.
    HostedLockLibrary library{beside("fake_lock_host"), 1500ms};
};

TEST_F(FakeHostTest, AnswersAreTakenEvenAByteAtATime) {
    // The same library object is started again for the second mode. The host reads FAKE_LOCK_HOST
    // when it starts. The expected 101 and 103 are the same in both modes, so an answer that
    // arrives in pieces must be put back together.
    for (const char* mode : {"ready", "split"}) {
        setEnvironment("FAKE_LOCK_HOST", mode);
        library.start();
        EXPECT_EQ(library.initializeSystem(5), 101) << mode;
        GuestCardRequest card;
        EXPECT_EQ(library.issueGuestCard(card), 103) << mode;
        EXPECT_NO_THROW(library.beepOk()) << mode;
    }
}

// One way a host can fail during a call: the mode given to the fake host, the failure kind
// expected, and the exact detail text.
struct FailingHost {
    const char* mode;
    Kind kind;
    const char* detail; // what the failure says, after the host's path where it names it
};

// gtest prints a parameter with this in its output, so only the mode is shown instead of the
// struct's bytes.
void PrintTo(const FailingHost& c, std::ostream* os) {
    *os << c.mode;
}

class FailingHostTest : public FakeHostTest, public ::testing::WithParamInterface<FailingHost> {};

TEST_P(FailingHostTest, ACallIsAbandonedTheHostEndedAndTheNextCallStartsANewOne) {
    setEnvironment("FAKE_LOCK_HOST", GetParam().mode);
    library.start();
    // The host fails in its mode on the first call, and the failure must carry the kind and detail
    // given in the table.
    const auto failure = failureOf([&] { library.initializeSystem(5); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), GetParam().kind);
    EXPECT_EQ(failure->detail(), GetParam().detail);
    EXPECT_FALSE(library.running()) << "the host was ended";

    // The next call is made without start(). The library starts a new host for it, a working one
    // this time, and the starts file then holds two lines.
    setEnvironment("FAKE_LOCK_HOST", "ready");
    EXPECT_EQ(library.initializeSystem(5), 101);
    EXPECT_EQ(startCount(), 2);
}

// wrong-call and wrong-sequence show that an answer must match both the call's name and its
// sequence number. silent runs out the 1500 ms limit and carries no detail. ends-mid reports the
// host's exit code.
INSTANTIATE_TEST_SUITE_P(
    Ways, FailingHostTest,
    ::testing::Values(FailingHost{"wrong-call", Kind::Stopped,
                                  "answered LV4_BeepOk #1 to LV4_InitializeSystem #1"},
                      FailingHost{"wrong-sequence", Kind::Stopped,
                                  "answered LV4_InitializeSystem #2 to LV4_InitializeSystem #1"},
                      FailingHost{"garbage", Kind::Stopped,
                                  "an answer that is not of the protocol"},
                      FailingHost{"silent", Kind::NoAnswer, ""},
                      FailingHost{"ends-mid", Kind::Stopped, "exit code 7"}),
    [](const auto& info) {
        std::string name = info.param.mode;
        // gtest accepts only letters, digits and underscores in parameter names, so ends-mid
        // becomes endsmid.
        std::erase(name, '-');
        return name;
    });

// A failure in the first exchange is of kind NotStarted. Its detail is a summary in Turkish, then
// the host's path where the host was at fault, then the reason. For no-library the detail names
// the library's path and the loader's message instead.
TEST_F(FakeHostTest, AFirstExchangeThatGoesWrongSaysWhatFailed) {
    const std::string host = beside("fake_lock_host");
    struct Case {
        const char* mode;
        std::string detail;
    } cases[] = {
        {"no-library", "Kilit Kütüphanesi Yüklenemedi - /x/libLevelLock.so: wrong ELF class: "
                       "ELFCLASS32"},
        {"old-version", "Kilit Kütüphanesi Sunucusu Başlatılamadı - " + host +
                            ": speaks version 2 of the protocol, not 1"},
        {"not-the-protocol", "Kilit Kütüphanesi Sunucusu Başlatılamadı - " + host +
                                 ": an answer that is not of the protocol"},
        {"ends-at-once", "Kilit Kütüphanesi Sunucusu Başlatılamadı - " + host + ": exit code 4"},
    };
    for (const Case& c : cases) {
        setEnvironment("FAKE_LOCK_HOST", c.mode);
        const auto failure = failureOf([&] { library.start(); });
        ASSERT_TRUE(failure) << c.mode;
        EXPECT_EQ(failure->kind(), Kind::NotStarted) << c.mode;
        EXPECT_EQ(failure->detail(), c.detail);
        // After a failed start the library holds no host.
        EXPECT_FALSE(library.running());
    }
    // A path with no program behind it, using the default time limit.
    HostedLockLibrary nowhere(platform::executableDirectory() + "no-such-host");
    const auto failure = failureOf([&] { nowhere.start(); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), Kind::NotStarted);
    // Only the summary and the missing name are checked, which leaves the rest of the reason open.
    EXPECT_THAT(failure->detail(),
                ::testing::StartsWith("Kilit Kütüphanesi Sunucusu Başlatılamadı - "));
    EXPECT_THAT(failure->detail(), ::testing::HasSubstr("no-such-host"));
}

// The real host with the stand-in library, told to misbehave in LV4_IssueGuestCard.
class MisbehavingLibraryTest : public ::testing::Test {
protected:
    // The failure and delay variables are cleared, since the next test's host would read them when
    // it starts.
    void TearDown() override {
        unsetEnvironment("LEVELLOCK_FAIL_LV4_IssueGuestCard");
        unsetEnvironment("LEVELLOCK_DELAY_LV4_IssueGuestCard");
    }
    // The real host, with a limit of 2 s for each call.
    HostedLockLibrary library{beside("zorva-lock-host"), 2s};
};

// hang must run out the limit and carry no detail. crash and abort end the host, and that may be
// reported either as a signal or as an exit code.
TEST_F(MisbehavingLibraryTest, AHangACrashAndAnAbortEachCostOneCall) {
    struct Case {
        const char* how;
        Kind kind;
        bool (*detailFits)(const std::string&);
    } cases[] = {
        {"hang", Kind::NoAnswer, [](const std::string& d) { return d.empty(); }},
        {"crash", Kind::Stopped,
         [](const std::string& d) {
             return d.starts_with("signal ") || d.starts_with("exit code");
         }},
        {"abort", Kind::Stopped,
         [](const std::string& d) {
             return d.starts_with("signal ") || d.starts_with("exit code");
         }},
    };
    for (const Case& c : cases) {
        setEnvironment("LEVELLOCK_FAIL_LV4_IssueGuestCard", c.how);
        library.start();
        // initializeSystem still answers 0, so the failure variable affects only
        // LV4_IssueGuestCard.
        EXPECT_EQ(library.initializeSystem(5), 0) << "the other calls work";
        GuestCardRequest card;
        const auto failure = failureOf([&] { library.issueGuestCard(card); });
        ASSERT_TRUE(failure) << c.how;
        EXPECT_EQ(failure->kind(), c.kind) << c.how;
        EXPECT_TRUE(c.detailFits(failure->detail())) << c.how << ": " << failure->detail();
        // The variable is cleared before start(), because the host reads its environment when it
        // starts. The new host must then issue the card and return 0.
        unsetEnvironment("LEVELLOCK_FAIL_LV4_IssueGuestCard");
        library.start();
        EXPECT_EQ(library.issueGuestCard(card), 0) << "a new host after " << c.how;
    }
}

TEST_F(MisbehavingLibraryTest, ASlowCallWithinTheLimitIsAnsweredInFull) {
    // The test's name puts this delay within the 2 s limit, so the answer must arrive whole and
    // equal 0.
    setEnvironment("LEVELLOCK_DELAY_LV4_IssueGuestCard", "700");
    library.start();
    GuestCardRequest card;
    EXPECT_EQ(library.issueGuestCard(card), 0);
}

TEST(HostChoice, A32BitLibraryGetsThe32BitHost) {
    zorva::testing::TempDirectory dir;
    const std::string folder = dir.path().string() + "/";
    const std::string library = folder + platform::sharedLibraryFileName("LevelLock");
    // With no library in the folder, hostFor names the host of the tests' own kind.
    EXPECT_EQ(HostedLockLibrary::hostFor(folder),
              folder + platform::executableFileName("zorva-lock-host"))
        << "no library: the host of this system's own kind, which will say it is missing";
    // The stand-in beside the tests is built for the tests' own processor.
    std::filesystem::copy_file(
        platform::executableDirectory() + platform::sharedLibraryFileName("LevelLock"), library);
    // The copy is the library built for the tests' processor. On a 32-bit build the 32-bit host is
    // chosen; otherwise the ordinary one is.
    EXPECT_EQ(HostedLockLibrary::hostFor(folder),
              folder + platform::executableFileName(sizeof(void*) == 4 ? "zorva-lock-host32"
                                                                       : "zorva-lock-host"));
    // An i386 ELF header says the same as a 32-bit Windows DLL's would.
    std::string header(64, '\0');
    // The literal is split after \x7f so that the hex escape does not take the E and F of ELF as
    // more hex digits.
    header.replace(0, 6,
                   "\x7f"
                   "ELF\x01\x01");
    header[18] = 3;
    // The header is written over the copied library, so the folder now holds a file that is only a
    // header, and the choice below rests on that header alone.
    zorva::testing::writeBytes(library, header);
    EXPECT_EQ(HostedLockLibrary::hostFor(folder),
              folder + platform::executableFileName("zorva-lock-host32"));
}

// The host and its library installed in folders named with letters whose Windows-1254 codes are
// other letters in Latin-1 (C:\Otel Yazılımları, a user's folder under Ayşe): the program picks
// the host by the library's header, starts it there, and the host finds the library beside
// itself by its own path.
TEST(HostChoice, AHostInAFolderNamedWithAnyLetterLoadsTheLibraryBesideIt) {
    zorva::testing::TempDirectory dir;
    const char sep = platform::pathSeparator;
    // The folder names hold Turkish letters. pathText and fileSystemPath convert the paths between
    // text and std::filesystem on each side of the copy.
    const std::string folder =
        platform::pathText(dir.path()) + sep + "Otel Yazılımları" + sep + "Ayşe İĞ" + sep;
    ASSERT_TRUE(platform::makeFolders(folder));
    const std::string own = platform::executableDirectory();
    const std::string library = platform::sharedLibraryFileName("LevelLock");
    std::filesystem::copy_file(platform::fileSystemPath(own + library),
                               platform::fileSystemPath(folder + library));
    // The build names the host of its own processor zorva-lock-host; it goes in under the name
    // the program picks for this library.
    const std::string host = HostedLockLibrary::hostFor(folder);
    // The host of the tests' own processor is copied under whatever name hostFor picked for this
    // library.
    std::filesystem::copy_file(
        platform::fileSystemPath(own + platform::executableFileName("zorva-lock-host")),
        platform::fileSystemPath(host));

    // With ten seconds for each call, the start, initializeSystem and the card must all succeed
    // from inside these folders.
    HostedLockLibrary lock(host, 10s);
    ASSERT_NO_THROW(lock.start());
    EXPECT_EQ(lock.initializeSystem(5), 0);
    GuestCardRequest card;
    EXPECT_EQ(lock.issueGuestCard(card), 0);
}

} // namespace
} // namespace zorva::lock
