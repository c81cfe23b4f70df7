#include "platform/child_process.h"

#include "platform/error.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace zorva::platform {

namespace {

[[noreturn]] void fail(const char* what, int error) {
    throw Error(formatMessage("%s: %s", {what, std::strerror(error)}));
}

struct Pipe {
    int read = -1;
    int write = -1;

    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            fail("Cannot create a pipe", errno);
        read = fds[0];
        write = fds[1];
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    ~Pipe() {
        closeEnd(read);
        closeEnd(write);
    }
    static void closeEnd(int& fd) {
        if (fd >= 0)
            ::close(std::exchange(fd, -1));
    }
};

ExitStatus statusOf(int status) {
    if (WIFSIGNALED(status))
        return {true, WTERMSIG(status)};
    return {false, WEXITSTATUS(status)};
}

int pollTimeout(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, INT_MAX));
}

// SIGPIPE is blocked on this thread only while it writes, and one that the write raised is
// taken off again, so that a child that ended is a false write instead of the end of the bridge,
// without changing for the rest of the program what SIGPIPE does.
class SigpipeBlocked {
public:
    SigpipeBlocked() {
        sigemptyset(&m_sigpipe);
        sigaddset(&m_sigpipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_sigpipe, &m_before);
    }
    SigpipeBlocked(const SigpipeBlocked&) = delete;
    SigpipeBlocked& operator=(const SigpipeBlocked&) = delete;
    ~SigpipeBlocked() {
        if (m_raised && !m_wasPending) {
            const timespec now{};
            while (sigtimedwait(&m_sigpipe, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
    }
    void raised() { m_raised = true; }

private:
    sigset_t m_sigpipe;
    sigset_t m_before;
    bool m_wasPending = false;
    bool m_raised = false;
};

} // namespace

std::string ExitStatus::text() const {
    if (!signalled)
        return "exit code " + std::to_string(code);
    const char* description = sigdescr_np(code);
    return "signal " + std::to_string(code) + " (" +
           (description ? description : "Unknown signal") + ")";
}

struct ChildProcess::Native {
    pid_t pid = 0;
    int input = -1;
    int output = -1;
    std::optional<ExitStatus> status;

    Native() = default;
    Native(const Native&) = delete;
    Native& operator=(const Native&) = delete;
    ~Native() {
        Pipe::closeEnd(input);
        Pipe::closeEnd(output);
        if (pid > 0)
            kill();
    }

    ExitStatus kill() noexcept {
        if (!status) {
            ::kill(pid, SIGKILL);
            reap(0);
        }
        return *status;
    }

    // True once reaped. In a program that ignores SIGCHLD the system reaps the children itself,
    // and how they ended is lost (ECHILD, the one failure possible for a child of ours).
    bool reap(int options) noexcept {
        int raw = 0;
        pid_t reaped;
        while ((reaped = ::waitpid(pid, &raw, options)) < 0 && errno == EINTR) {
        }
        if (reaped == pid)
            status = statusOf(raw);
        else if (reaped < 0)
            status = ExitStatus{};
        return status.has_value();
    }
};

void ChildProcess::NativeDeleter::operator()(Native* native) const noexcept {
    delete native;
}

namespace {

// What the child does between fork() and exec(), where only async-signal-safe calls are
// allowed: everything it needs was made before the fork.
struct ChildSetup {
    const char* program;
    char* const* argv;
    int input;  // becomes the child's standard input
    int output; // its standard output
    int report; // where the child writes errno when it cannot start, closed by exec()
    pid_t parent;
    int descriptorLimit;
};

// Moves fd onto target, keeping it across exec() also when it is there already (dup2 onto
// itself leaves its close-on-exec).
bool placeOn(int fd, int target) {
    if (fd == target)
        return ::fcntl(fd, F_SETFD, 0) == 0;
    return ::dup2(fd, target) == target;
}

[[noreturn]] void runChild(const ChildSetup& setup) {
    // A child would inherit the signals we handle, ignore or block; it starts as from a shell
    // instead. Everything was blocked across the fork, so no handler of ours runs in it.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &byDefault, nullptr);

    // Linux ends the child when the thread that started it ends, so that a program killed while
    // its child hangs (in a vendor's library) leaves nothing running. A parent that died before
    // the request took effect has left the child to another parent already: it ends at once.
    int error = 0;
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        error = errno;
    else if (::getppid() != setup.parent)
        ::_exit(127);

    // Close-on-exec covers our own descriptors; this also covers those that other code in the
    // process (a library, the toolkit) opened without it.
    if (error == 0 &&
        (!placeOn(setup.input, STDIN_FILENO) || !placeOn(setup.output, STDOUT_FILENO)))
        error = errno;
    if (error == 0 && ::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        for (int fd = STDERR_FILENO + 1; fd < setup.descriptorLimit; ++fd)
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    if (error == 0) {
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(setup.program, setup.argv, environ);
        error = errno;
    }
    while (::write(setup.report, &error, sizeof error) < 0 && errno == EINTR) {
    }
    ::_exit(127);
}

// Every signal blocked on this thread while it forks, so that none is handled in the child
// before it has put its handlers back to the defaults.
class AllSignalsBlocked {
public:
    AllSignalsBlocked() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &m_before);
    }
    AllSignalsBlocked(const AllSignalsBlocked&) = delete;
    AllSignalsBlocked& operator=(const AllSignalsBlocked&) = delete;
    ~AllSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &m_before, nullptr); }

private:
    sigset_t m_before;
};

} // namespace

ChildProcess ChildProcess::start(const std::string& program,
                                 const std::vector<std::string>& arguments) {
    std::unique_ptr<Native, NativeDeleter> native(new Native);
    Pipe input;
    Pipe output;
    Pipe report;

    std::vector<std::string> names = arguments.empty() ? std::vector{program} : arguments;
    std::vector<char*> argv;
    for (std::string& name : names)
        argv.push_back(name.data());
    argv.push_back(nullptr);
    rlimit limit{};
    const int descriptorLimit = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536
                                    ? static_cast<int>(limit.rlim_cur)
                                    : 65536;
    const ChildSetup setup{program.c_str(), argv.data(), input.read,     output.write,
                           report.write,    ::getpid(),  descriptorLimit};

    // fork() and exec() rather than posix_spawn(), which has no way to tie the child's life to
    // ours.
    int forkError = 0;
    {
        AllSignalsBlocked blocked;
        native->pid = ::fork();
        if (native->pid == 0)
            runChild(setup);
        forkError = errno;
    }
    if (native->pid < 0) {
        native->pid = 0;
        throw Error(formatMessage("Cannot start %s: %s", {program, std::strerror(forkError)}));
    }
    // The child's end of the report pipe closes at its exec(); until then it may tell why it
    // could not start.
    Pipe::closeEnd(report.write);
    int error = 0;
    ssize_t got;
    while ((got = ::read(report.read, &error, sizeof error)) < 0 && errno == EINTR) {
    }
    if (got > 0) {
        native->reap(0);
        native->pid = 0;
        throw Error(formatMessage("Cannot start %s: %s", {program, std::strerror(error)}));
    }
    native->input = std::exchange(input.write, -1);
    native->output = std::exchange(output.read, -1);
    return ChildProcess(std::move(native));
}

bool ChildProcess::write(std::span<const std::uint8_t> bytes) {
    if (!m_native || m_native->input < 0)
        return false;
    SigpipeBlocked blocked;
    while (!bytes.empty()) {
        const ssize_t written = ::write(m_native->input, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno == EPIPE) {
            blocked.raised();
            return false;
        }
        if (written < 0)
            fail("Cannot write to the child process", errno);
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

ChildProcess::ReadOutcome ChildProcess::readSome(std::span<std::uint8_t> buffer,
                                                 std::chrono::steady_clock::time_point deadline,
                                                 WaitHandle interrupt, std::size_t& count) {
    if (!m_native || m_native->output < 0)
        return ReadOutcome::Closed;
    pollfd fds[2] = {{m_native->output, POLLIN, 0}, {static_cast<int>(interrupt), POLLIN, 0}};
    const nfds_t watched = interrupt == noWaitHandle ? 1 : 2;
    // An answer mostly comes within tens of microseconds; looking for it that long, giving the
    // processor up between the looks, spares the wake-up that a sleep costs.
    const auto lookUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(60);
    for (;;) {
        const bool looking = std::chrono::steady_clock::now() < lookUntil;
        const int ready = ::poll(fds, watched, looking ? 0 : pollTimeout(deadline));
        if (ready == 0 && looking) {
            ::sched_yield();
            continue;
        }
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            fail("Cannot wait for the child process", errno);
        if (fds[0].revents != 0) {
            const ssize_t got = ::read(m_native->output, buffer.data(), buffer.size());
            if (got > 0) {
                count += static_cast<std::size_t>(got);
                return ReadOutcome::Read;
            }
            if (got == 0)
                return ReadOutcome::Closed;
            if (errno != EINTR)
                fail("Cannot read from the child process", errno);
            continue;
        }
        if (watched == 2 && (fds[1].revents & POLLNVAL))
            fail("Cannot wait for the child process", EBADF);
        if (watched == 2 && fds[1].revents != 0)
            return ReadOutcome::Interrupted;
        if (std::chrono::steady_clock::now() >= deadline)
            return ReadOutcome::TimedOut;
    }
}

void ChildProcess::closeInput() {
    if (m_native)
        Pipe::closeEnd(m_native->input);
}

std::optional<ExitStatus> ChildProcess::wait(std::chrono::milliseconds limit) {
    if (!m_native)
        return std::nullopt;
    if (m_native->status || m_native->reap(WNOHANG))
        return m_native->status;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // A pidfd becomes readable when the process ends. Without one (a kernel before 5.3, or a
    // sandbox that refuses the call), the status is asked for every few milliseconds.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, m_native->pid, 0));
    while (!m_native->reap(WNOHANG) && std::chrono::steady_clock::now() < deadline) {
        if (pidfd >= 0) {
            pollfd ended{pidfd, POLLIN, 0};
            ::poll(&ended, 1, pollTimeout(deadline));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    if (pidfd >= 0)
        ::close(pidfd);
    return m_native->status;
}

ExitStatus ChildProcess::kill() {
    return m_native ? m_native->kill() : ExitStatus{};
}

long long ChildProcess::pid() const {
    return m_native ? m_native->pid : 0;
}

} // namespace zorva::platform
