/*
 * Runs the encoder library in a separate host process and turns each library call into one request
 * and one answer over the host's input and output. start launches the host, sends the hello, and
 * accepts it only if the reply speaks this protocol version and reports the library ready. call
 * starts a host when none runs, numbers the request, writes it, and reads a fixed-size answer
 * within the time limit. Every failure path ends or reaps the host, resets m_host to an empty
 * ChildProcess and throws LibraryFailure, so the next call starts a fresh host. m_sequence keeps
 * counting across hosts.
 */
#include "lock/hosted_lock_library.h"

#include "platform/executable_path.h"
#include "platform/shared_library.h"

#include <array>
#include <utility>
#include <vector>

namespace zorva::lock {

namespace {

// These prefixes open the detail of a NotStarted failure, followed by the reason the host or the
// platform gave.
constexpr const char* hostNotStarted = "Kilit Kütüphanesi Sunucusu Başlatılamadı - ";
constexpr const char* libraryNotLoaded = "Kilit Kütüphanesi Yüklenemedi - ";
constexpr const char* functionMissing = "Kilit Kütüphanesinde Fonksiyon Bulunamadı - ";

// A host that has closed its output is ending; this long it may take before it is killed.
constexpr std::chrono::seconds endingTime{2};

// Gives the function's name, " #" and the sequence; sequence 7 ends in " #7".
std::string describe(const protocol::Answer& a) {
    return std::string(protocol::functionName(a.call)) + " #" + std::to_string(a.sequence);
}

} // namespace

// Only a library whose machine reads as X86 gets the 32-bit host; any other answer gets the
// default host. The directory is joined as it is, so it must already end in a separator.
std::string HostedLockLibrary::hostFor(const std::string& directory) {
    const bool x86 =
        platform::libraryMachine(directory + platform::sharedLibraryFileName("LevelLock")) ==
        platform::Machine::X86;
    return directory + platform::executableFileName(x86 ? "zorva-lock-host32" : "zorva-lock-host");
}

HostedLockLibrary::HostedLockLibrary(std::string hostPath, std::chrono::milliseconds timeLimit)
    : m_hostPath(std::move(hostPath)), m_timeLimit(timeLimit) {}

HostedLockLibrary::~HostedLockLibrary() {
    stop();
}

void HostedLockLibrary::stop() {
    if (!m_host.started())
        return;
    // A host whose input ends ends by itself; one that hangs in the library does not.
    m_host.closeInput();
    // A host that has not exited within 500 ms of losing its input is killed; either way m_host is
    // emptied below, so running() turns false.
    if (!m_host.wait(std::chrono::milliseconds(500)))
        m_host.kill();
    m_host = platform::ChildProcess();
}

void HostedLockLibrary::notStarted(const std::string& why) {
    if (m_host.started())
        m_host.kill();
    m_host = platform::ChildProcess();
    throw LibraryFailure(LibraryFailure::Kind::NotStarted, hostNotStarted + why);
}

void HostedLockLibrary::start() {
    stop();
    try {
        // A launch that throws becomes a NotStarted failure carrying the platform's message.
        m_host = platform::ChildProcess::start(m_hostPath, {m_hostPath});
    } catch (const std::exception& e) {
        notStarted(e.what());
    }
    std::array<std::uint8_t, protocol::helloAnswerSize> head{};
    const bool asked = m_host.write(protocol::hello);
    // A hello that cannot be written is handled as though the host had closed its output.
    const auto outcome = asked ? m_host.read(head, m_timeLimit, m_interrupt)
                               : platform::ChildProcess::ReadOutcome::Closed;
    if (outcome != platform::ChildProcess::ReadOutcome::Read) {
        // An interrupted wait is reported as Interrupted, not NotStarted, so the program can end.
        if (outcome == platform::ChildProcess::ReadOutcome::Interrupted)
            abandon(LibraryFailure::Kind::Interrupted, {});
        // Only a host that closed its output is given endingTime to exit; a timed-out one is
        // killed at once to obtain its status.
        auto status = outcome == platform::ChildProcess::ReadOutcome::Closed
                          ? m_host.wait(endingTime)
                          : std::nullopt;
        if (!status)
            status = m_host.kill();
        m_host = platform::ChildProcess();
        notStarted(m_hostPath + ": " +
                   (outcome == platform::ChildProcess::ReadOutcome::TimedOut
                        ? std::string("no answer")
                        : status->text()));
    }
    std::size_t textLength = 0;
    const auto answer = protocol::decodeHelloAnswer(head, textLength);
    if (!answer || answer->version != protocol::version) {
        notStarted(m_hostPath + ": " +
                   (answer ? "speaks version " + std::to_string(answer->version) +
                                 " of the protocol, not " + std::to_string(protocol::version)
                           : std::string("an answer that is not of the protocol")));
    }
    std::vector<std::uint8_t> text(textLength);
    // A reason text that cannot be read is dropped, and the failure message then ends right after
    // its prefix.
    if (textLength > 0 &&
        m_host.read(text, m_timeLimit, m_interrupt) != platform::ChildProcess::ReadOutcome::Read)
        text.clear();
    const std::string why(text.begin(), text.end());
    switch (answer->readiness) {
    case protocol::Readiness::Ready:
        // Only here does the host stay running after start returns.
        return;
    case protocol::Readiness::LibraryNotLoaded:
    case protocol::Readiness::FunctionMissing:
        // The host ends after such an answer.
        if (!m_host.wait(endingTime))
            m_host.kill();
        m_host = platform::ChildProcess();
        throw LibraryFailure(LibraryFailure::Kind::NotStarted,
                             (answer->readiness == protocol::Readiness::LibraryNotLoaded
                                  ? libraryNotLoaded
                                  : functionMissing) +
                                 why);
    }
}

void HostedLockLibrary::abandon(LibraryFailure::Kind kind, std::string detail) {
    // Killed unconditionally, because the host may be stuck inside the library or out of step with
    // the protocol.
    m_host.kill();
    m_host = platform::ChildProcess();
    throw LibraryFailure(kind, std::move(detail));
}

void HostedLockLibrary::hostEnded() {
    std::optional<platform::ExitStatus> status = m_host.wait(endingTime);
    if (!status)
        status = m_host.kill();
    m_host = platform::ChildProcess();
    throw LibraryFailure(LibraryFailure::Kind::Stopped, status->text());
}

std::int16_t HostedLockLibrary::call(protocol::Request request) {
    // The host ended with the call that failed; this call is the first of a new one.
    if (!m_host.started())
        start();
    // The counter is incremented before the write, so each request carries a new number, even
    // after a host restart.
    request.sequence = ++m_sequence;
    if (!m_host.write(protocol::encode(request)))
        hostEnded();
    std::array<std::uint8_t, protocol::answerSize> bytes{};
    switch (m_host.read(bytes, m_timeLimit, m_interrupt)) {
    case platform::ChildProcess::ReadOutcome::Read:
        break;
    case platform::ChildProcess::ReadOutcome::Closed:
        // Every helper in these cases is noreturn, so no case falls through into the next one.
        hostEnded();
    case platform::ChildProcess::ReadOutcome::TimedOut:
        abandon(LibraryFailure::Kind::NoAnswer, {});
    case platform::ChildProcess::ReadOutcome::Interrupted:
        abandon(LibraryFailure::Kind::Interrupted, {});
    }
    const auto answer = protocol::decodeAnswer(bytes);
    if (!answer)
        abandon(LibraryFailure::Kind::Stopped, "an answer that is not of the protocol");
    // An answer is accepted only when it names both this call and this sequence; anything else
    // ends the host.
    if (answer->call != request.call || answer->sequence != request.sequence)
        abandon(LibraryFailure::Kind::Stopped,
                "answered " + describe(*answer) + " to " +
                    describe(protocol::Answer{request.call, request.sequence, 0}));
    return answer->result;
}

std::int16_t HostedLockLibrary::initializeSystem(std::int16_t cardType) {
    protocol::Request r;
    r.call = protocol::Call::InitializeSystem;
    r.cardType = cardType;
    return call(r);
}

std::int16_t HostedLockLibrary::setAuthCode(const AuthCode& code, const SectorArguments& sectors) {
    protocol::Request r;
    r.call = protocol::Call::SetAuthCode;
    r.authCode = code;
    r.sectors = sectors;
    return call(r);
}

std::int16_t HostedLockLibrary::issueGuestCard(GuestCardRequest& request) {
    protocol::Request r;
    r.call = protocol::Call::IssueGuestCard;
    // Only the result comes back over the protocol, so the caller's request is copied into the
    // message and left unchanged.
    r.card = request;
    return call(r);
}

void HostedLockLibrary::freeSystem() {
    call(protocol::Request{protocol::Call::FreeSystem});
}

void HostedLockLibrary::beepOk() {
    call(protocol::Request{protocol::Call::BeepOk});
}

std::optional<LibraryFailure> HostedLockLibrary::failedWhileIdle() {
    if (!m_host.started())
        return std::nullopt;
    // A wait of zero only polls, so a host that is still running is left alone and reported as no
    // failure.
    const auto status = m_host.wait(std::chrono::milliseconds(0));
    if (!status)
        return std::nullopt;
    m_host = platform::ChildProcess();
    return LibraryFailure(LibraryFailure::Kind::Stopped, status->text());
}

void HostedLockLibrary::beepFailure() {
    call(protocol::Request{protocol::Call::BeepFailure});
}

} // namespace zorva::lock
