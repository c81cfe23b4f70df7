// Signals, descriptors, zombies and the reasons POSIX gives.

#include "platform/child_process.h"
#include "platform/error.h"
#include "platform/termination_signals.h"
#include "tests/platform/child_process_fixture.h"
#include "tests/support/temp_directory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zorva::platform {
namespace {

using Outcome = ChildProcess::ReadOutcome;
using Clock = std::chrono::steady_clock;
using ::testing::HasSubstr;

// Limit for waits that should end long before it; the interrupt test also requires its wait to
// finish in under a third of it, that is under 10 seconds.
constexpr auto hang = 30s;
// The byte count that each ending mode is told to write first, passed as the text "10".
const std::string written = std::to_string(endingBytes);

// Each case gives the program's arguments, the ExitStatus expected after it ends, and that
// status's text: a plain exit code, or a signal number with its description.
INSTANTIATE_TEST_SUITE_P(
    Posix, ChildEndingTest,
    ::testing::Values(EndingCase{{"write", written, "3"}, {false, 3}, "exit code 3"},
                      EndingCase{
                          {"crash", written}, {true, SIGSEGV}, "signal 11 (Segmentation fault)"},
                      EndingCase{{"abort", written}, {true, SIGABRT}, "signal 6 (Aborted)"}));

// Signal numbers are shown with their description, and a number with no known signal, such as
// 1000, still gets text instead of failing.
TEST(ExitStatus, TextNamesTheCodeOrTheSignalAndWhatItMeans) {
    EXPECT_EQ((ExitStatus{false, 0}).text(), "exit code 0");
    EXPECT_EQ((ExitStatus{false, 255}).text(), "exit code 255");
    EXPECT_EQ((ExitStatus{true, SIGKILL}).text(), "signal 9 (Killed)");
    EXPECT_EQ((ExitStatus{true, SIGTERM}).text(), "signal 15 (Terminated)");
    EXPECT_EQ((ExitStatus{true, 1000}).text(), "signal 1000 (Unknown signal)");
}

// A wait after kill with no time allowed returns the same status, so the status is kept after the
// kill reaps the child.
TEST(ChildProcess, KillEndsARunningChildWithSigkill) {
    ChildProcess child = startChild({"sleep"});
    EXPECT_EQ(child.kill(), (ExitStatus{true, SIGKILL}));
    EXPECT_EQ(child.wait(0ms), (ExitStatus{true, SIGKILL}));
}

// The missing path should fail with ENOENT. The other file holds only an interpreter line and is
// expected to fail with EACCES, so the reason comes from the system's own error text.
TEST(ChildProcess, AProgramThatCannotBeStartedThrowsTheSystemsReason) {
    testing::TempDirectory directory;
    const std::string missing = directory.file("no-such-program");
    const std::string notExecutable = directory.file("not-executable");
    testing::writeBytes(notExecutable, "#!/bin/sh\n");
    for (const auto& [program, reason] : {std::pair{missing, std::strerror(ENOENT)},
                                          std::pair{notExecutable, std::strerror(EACCES)}}) {
        try {
            ChildProcess::start(program, {"x"});
            ADD_FAILURE() << program << " started";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot start " + program + ": " + reason);
        }
    }
}

// Every descriptor of this process, with what it leads to.
std::set<std::string> openDescriptors() {
    // Each entry is "number target", so comparing two sets also catches a number that now leads
    // somewhere else.
    std::set<std::string> fds;
    DIR* directory = ::opendir("/proc/self/fd");
    while (const dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        // The directory stream's own descriptor is open only during this walk, so it is left out.
        if (name == "." || name == ".." || std::stoi(name) == ::dirfd(directory))
            continue;
        // readlink writes no terminating zero, so the buffer starts zeroed and one byte is kept
        // free.
        char target[256] = {};
        [[maybe_unused]] const auto length =
            ::readlink(("/proc/self/fd/" + name).c_str(), target, sizeof target - 1);
        fds.insert(name + " " + target);
    }
    ::closedir(directory);
    return fds;
}

// open, pipe and socket are called without close-on-exec flags, yet the child must report only 0,
// 1 and 2.
TEST(ChildProcess, TheChildHasOnlyItsStandardDescriptorsEvenWhereOursLackCloseOnExec) {
    const int file = ::open("/dev/null", O_RDONLY);
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(file, 0);
    ASSERT_GE(socket, 0);

    ChildProcess child = startChild({"handles"});
    EXPECT_EQ(readUntilClosed(child), "0 1 2");

    for (const int fd : {file, pipe[0], pipe[1], socket})
        ::close(fd);
}

TEST(ChildProcess, PipesThatGetTheNumbersOfClosedStandardDescriptorsStillReachTheChild) {
    // With our standard input closed, the next pipe takes descriptor 0 for one of its ends.
    const int ours = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 10);
    // The saved copy sits at 10 or above with close-on-exec set, so it neither takes a low number
    // nor reaches the child.
    ASSERT_GE(ours, 0);
    ::close(STDIN_FILENO);
    ChildProcess child = startChild({"echo"});
    // Results are only recorded here and checked after standard input is restored, so no failed
    // check can leave descriptor 0 closed.
    const bool written = writeText(child, "through");
    const std::optional<std::string> answer = readText(child, 7);
    ::dup2(ours, STDIN_FILENO);
    ::close(ours);
    EXPECT_TRUE(written);
    EXPECT_EQ(answer, "through");
}

// The signals of a mask line in /proc/<pid>/status ("SigBlk:\t0000000000010000"), of those a
// program may use: glibc reserves the two below SIGRTMIN for itself, and what posix_spawn starts
// has them ignored.
std::vector<int> signalsIn(const std::string& line) {
    // Bit n-1 of the hex mask stands for signal n. For example, "0000000000010000" has bit 16 set,
    // which gives signal 17. With SIGRTMIN at 34, signals 32 and 33 are dropped.
    const unsigned long long mask = std::stoull(line.substr(line.find('\t') + 1), nullptr, 16);
    std::vector<int> signals;
    for (int signal = 1; signal <= 64; ++signal)
        if ((mask >> (signal - 1) & 1) && (signal < 32 || signal >= SIGRTMIN))
            signals.push_back(signal);
    return signals;
}

TEST(ChildProcess, TheChildStartsWithNoSignalBlockedOrIgnored) {
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    sigset_t before;
    // SIGUSR1 is blocked and SIGPIPE ignored here first, so the child's empty masks show that
    // start cleared them rather than passed them on.
    pthread_sigmask(SIG_BLOCK, &usr1, &before);
    const auto previous = std::signal(SIGPIPE, SIG_IGN);

    ChildProcess child = startChild({"sleep"});
    std::ifstream status("/proc/" + std::to_string(child.pid()) + "/status");
    std::map<std::string, std::vector<int>> masks;
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("SigBlk:") || line.starts_with("SigIgn:"))
            masks[line.substr(0, 6)] = signalsIn(line);

    // Both dispositions are restored before any check, so a failure cannot leave them changed.
    std::signal(SIGPIPE, previous);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    using Masks = std::map<std::string, std::vector<int>>;
    EXPECT_EQ(masks, (Masks{{"SigBlk", {}}, {"SigIgn", {}}}));
}

TEST(ChildProcess, ItsStandardErrorIsOurs) {
    testing::TempDirectory directory;
    const std::string captured = directory.file("stderr");
    const int file = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    const int ours = ::dup(STDERR_FILENO);
    ::dup2(file, STDERR_FILENO);
    ::close(file);

    std::string answer;
    {
        ChildProcess child = startChild({"stderr", "from the child"});
        answer = readUntilClosed(child);
        // The child is waited for and destroyed inside the block, so its writes to the file are
        // done before standard error is restored and the file is read.
        child.wait(hang);
    }
    ::dup2(ours, STDERR_FILENO);
    ::close(ours);
    EXPECT_EQ(answer, "written");
    EXPECT_EQ(testing::readBytes(captured), "from the child");
}

TEST(ChildProcess, AWriteToAnEndedChildRaisesNoSigpipeAndLeavesTheMaskAsItWas) {
    // With SIGPIPE at its default, a raised SIGPIPE would end the test process. The write must
    // instead just return false.
    const auto previous = std::signal(SIGPIPE, SIG_DFL);
    ChildProcess child = startChild({"write", "0", "0"});
    ASSERT_TRUE(child.wait(hang).has_value());
    EXPECT_FALSE(writeText(child, "x"));

    sigset_t pending;
    sigset_t blocked;
    sigpending(&pending);
    pthread_sigmask(SIG_SETMASK, nullptr, &blocked);
    std::signal(SIGPIPE, previous);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
    EXPECT_FALSE(sigismember(&blocked, SIGPIPE));
}

TEST(ChildProcess, TheTerminationSignalDescriptorInterruptsAWait) {
    // Static, so the watch is set up only once per process even if the test repeats.
    static const int notices = watchTerminationSignals();
    ASSERT_GE(notices, 0);
    ChildProcess child = startChild({"sleep"});
    std::uint8_t byte = 0;
    std::thread raiser([] {
        std::this_thread::sleep_for(100ms);
        std::raise(SIGTERM);
    });
    const auto before = Clock::now();
    const Outcome outcome = child.read(std::span(&byte, 1), hang, notices);
    const auto waited = Clock::now() - before;
    raiser.join();
    // The read takes the notices descriptor as an extra thing to watch and returns Interrupted
    // when it becomes ready.
    EXPECT_EQ(outcome, Outcome::Interrupted);
    EXPECT_LT(waited, hang / 3);
    EXPECT_EQ(takeTerminationSignal(notices), SIGTERM) << "the notice is left to its reader";
}

// The bridge killed while the vendor's library hangs in its host: the host must not go on holding
// the library, re-parented to init. This process takes in the orphans for the time of the test,
// so that the one left can be waited for.
TEST(ChildProcess, AChildIsKilledWithTheProcessThatStartedIt) {
    // As subreaper, this process receives the grandchild when its parent dies, so waitpid can reap
    // it.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    ChildProcess parent = startService({"parent", "sleep"});
    // The service's first line is the grandchild's pid. An empty or non-numeric line gives 0 and
    // fails the check below.
    const std::string line = readLine(parent);
    const pid_t child = static_cast<pid_t>(std::atol(line.c_str()));
    ASSERT_GT(child, 0) << line;
    EXPECT_EQ(parent.kill(), (ExitStatus{true, SIGKILL}));

    int status = 0;
    pid_t reaped = 0;
    // Polls every 10ms with WNOHANG until the grandchild is reaped or the time runs out.
    for (const auto deadline = Clock::now() + hang; reaped == 0 && Clock::now() < deadline;) {
        std::this_thread::sleep_for(10ms);
        reaped = ::waitpid(child, &status, WNOHANG);
    }
    // A grandchild still alive is killed and reaped so it does not outlive the test. The subreaper
    // flag is cleared before the assertions can return early.
    if (reaped == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    ASSERT_EQ(reaped, child) << "the child outlived its parent";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

// The children of this process that have ended and wait to be reaped.
std::vector<std::string> zombieChildren() {
    std::vector<std::string> zombies;
    DIR* proc = ::opendir("/proc");
    while (const dirent* entry = ::readdir(proc)) {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        // Entries of /proc that are not processes have no stat file and are skipped here.
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
            continue;
        // "pid (name) state ppid ...", where the name may hold spaces and parentheses.
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        char state = 0;
        long parent = 0;
        fields >> state >> parent;
        if (state == 'Z' && parent == ::getpid())
            zombies.push_back(line);
    }
    ::closedir(proc);
    return zombies;
}

TEST(ChildProcess, FiftyStartsAndKillsLeaveNoZombieAndNoDescriptorOpen) {
    const std::set<std::string> before = openDescriptors();
    for (int i = 0; i < 50; ++i) {
        // Alternating between modes ends children in both a sleeping and an echoing state.
        ChildProcess child = startChild({i % 2 ? "sleep" : "echo"});
        EXPECT_EQ(child.kill(), (ExitStatus{true, SIGKILL}));
    }
    // Any child left unreaped, or any descriptor left open or repointed, across the fifty runs
    // shows up here.
    EXPECT_THAT(zombieChildren(), ::testing::IsEmpty());
    EXPECT_EQ(openDescriptors(), before);
}

} // namespace
} // namespace zorva::platform
