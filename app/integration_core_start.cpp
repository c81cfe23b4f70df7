// The lock system's start, and its restarts: after a library that failed, a start the library
// refused, and a port that could not be opened.

#include "app/integration_core.h"

#include "app/messages.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace zorva::app {

namespace msg = messages;

namespace {

std::string joined(const std::array<std::string, 4>& parts) {
    return parts[0] + parts[1] + parts[2] + parts[3];
}

// The steps of a start, each run with the answer of the call before it.
enum StartStep { freeSystem, initializeSystem, afterInitialize, setAuthCode, beepOk };

} // namespace

void IntegrationCore::libraryFailed(const lock::LibraryFailure& failure) {
    m_lastFailure = failure.kind();
    const unsigned generation = ++m_generation;
    switch (failure.kind()) {
    case lock::LibraryFailure::Kind::NoAnswer:
        WriteLog(msg::libraryNoAnswer);
        break;
    case lock::LibraryFailure::Kind::Stopped:
        WriteLog(std::string(msg::libraryStopped) + failure.detail());
        break;
    case lock::LibraryFailure::Kind::NotStarted:
        WriteLog(failure.detail());
        break;
    case lock::LibraryFailure::Kind::Interrupted:
        // The program is ending.
        m_state = LockState::NotStarted;
        updateHold();
        return;
    }
    scheduleRestart(generation);
}

void IntegrationCore::scheduleRestart(unsigned generation) {
    if (m_closing) {
        m_state = LockState::NotStarted;
        updateHold();
        return;
    }
    m_state = LockState::WaitingToStart;
    updateHold();
    scheduleOverdueCheck();
    const auto wait = m_restarts.afterFailure(m_steadyNow());
    if (wait > SteadyClock::duration::zero()) {
        const auto seconds = std::chrono::ceil<std::chrono::seconds>(wait).count();
        WriteLog(std::string(msg::libraryRestartLater) + std::to_string(seconds) + " sn");
    }
    m_host.runLater(std::chrono::ceil<std::chrono::milliseconds>(wait), [this, generation] {
        // A start since the failure, or a later failure with a restart of its own, makes this
        // one needless.
        if (generation != m_generation || m_closing)
            return;
        requestStart(StartKind::Restart, m_applied);
    });
}

void IntegrationCore::startRefused(std::int16_t result) {
    WriteLog(std::string(msg::refused) + std::to_string(result));
    // An encoder that is not ready yet, as at boot, comes ready by itself: the start is tried
    // again as after a library failure, with one failure beep for the whole streak.
    const bool firstOfStreak = !std::exchange(m_startFailing, true);
    scheduleRestart(++m_generation);
    if (firstOfStreak)
        beep(false, [this] { startEnded(false); });
    else
        startEnded(false);
}

// ---- Starting the lock system

IntegrationCore::StartValues IntegrationCore::readStartValues(std::string* refusal) {
    StartValues values;
    values.cardTypeIndex = m_operator.cardTypeIndex();
    values.code = joined(m_operator.authCodeParts());
    values.sectors = m_operator.sectors();
    values.port = portFromValue(m_operator.port());
    // A port that can never be bound would look like one another program holds.
    if (refusal && (values.port < 0 || values.port > 65535)) {
        *refusal = std::string(msg::portNotUsable) + std::to_string(values.port);
        return values;
    }
    std::string error;
    if (auto filter = SenderFilter::parse(m_operator.allowedSenders(), error)) {
        values.senders = std::move(*filter);
    } else {
        // A list that was meant to keep senders out must not let all of them in for a typo.
        values.senders = SenderFilter::nobody();
        if (refusal)
            *refusal = error;
        else
            WriteLog(std::string(msg::badSenderList) + error);
    }
    return values;
}

void IntegrationCore::WMDeferredStart() {
    const std::string code = joined(m_operator.authCodeParts());
    const auto isControl = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    const bool codeSet = std::any_of(code.begin(), code.end(), std::not_fn(isControl));
    const std::int32_t port = portFromValue(m_operator.port());
    const bool starts = codeSet && m_operator.port() > 0 && port <= 65535;
    // A code set and a port that cannot work: nothing would start and nobody would know why.
    if (codeSet && !starts)
        WriteLog(std::string(msg::noAutomaticStart) + std::to_string(port));
    if (starts) {
        // Hidden once the start has ended, so that its outcome is the log's newest line when
        // the window is next shown.
        m_afterDeferredStart = m_operator.hideAtStartup();
        requestStart(StartKind::Automatic, readStartValues(nullptr));
        return;
    }
    m_host.letEventsThrough();
    if (m_operator.hideAtStartup())
        m_host.hideWindow();
    // Nothing starts without a code, and nobody at a new installation knows where it goes.
    if (!codeSet)
        WriteLog(msg::firstStart);
}

std::optional<std::string> IntegrationCore::MvBitBtn1Click() {
    std::string refusal;
    StartValues values = readStartValues(&refusal);
    // A list that does not read is never half applied: nothing is started again with it.
    if (!refusal.empty())
        return refusal;
    requestStart(StartKind::Apply, std::move(values));
    return std::nullopt;
}

void IntegrationCore::requestStart(StartKind kind, StartValues values) {
    if (m_closing)
        return;
    if (kind != StartKind::Restart)
        m_applied = std::move(values);
    // A start asked for while another, or a check-in, is in hand begins when it has ended.
    if (busy()) {
        if (!m_pendingStart || kind != StartKind::Restart)
            m_pendingStart = kind;
        return;
    }
    m_startKind = kind;
    beginStart();
}

void IntegrationCore::beginStart() {
    ++m_generation;
    m_operation = Operation::Start;
    m_state = LockState::Starting;
    updateHold();
    scheduleOverdueCheck();
    if (m_startKind == StartKind::Restart)
        WriteLog(msg::libraryRestarting);
    else {
        m_listener.setAllowedSenders(m_applied.senders);
        openPort();
    }
    statusMayHaveChanged();
    m_restarts.started(m_steadyNow());
    startStep(freeSystem, 0);
}

void IntegrationCore::openPort() {
    ++m_portGeneration;
    m_portWait = std::chrono::seconds(0);
    // The same port stays open: closing it would drop what waits in it for nothing.
    if (m_listener.active() && m_listener.defaultPort() == m_applied.port && m_applied.port != 0)
        return;
    try {
        m_listener.setActive(false);
        m_listener.setDefaultPort(m_applied.port);
        m_listener.setActive(true);
    } catch (const std::exception& e) {
        WriteLog(std::string(msg::portFailed) + e.what() +
                 " (Port: " + std::to_string(m_applied.port) + ")");
        schedulePortRetry();
    }
}

void IntegrationCore::schedulePortRetry() {
    // Another program may hold the port at boot and let it go later; a port that can never be
    // one is the operator's to mend.
    if (m_closing || m_applied.port < 0 || m_applied.port > 65535)
        return;
    m_portWait = m_portWait.count() == 0
                     ? RestartSchedule::shortestGap
                     : std::min<std::chrono::seconds>(m_portWait * 2, RestartSchedule::longestGap);
    WriteLog(std::string(msg::portRetry) + std::to_string(m_applied.port) +
             ", Bekleme: " + std::to_string(m_portWait.count()) + " sn");
    m_host.runLater(m_portWait, [this, generation = m_portGeneration] {
        if (generation != m_portGeneration || m_closing)
            return;
        try {
            m_listener.setActive(true);
            WriteLog(std::string(msg::portOpened) + std::to_string(m_applied.port));
            statusMayHaveChanged();
        } catch (const std::exception&) {
            schedulePortRetry();
        }
    });
}

void IntegrationCore::startStep(int step, std::int16_t result) {
    const auto failed = [this] { startEnded(false); };
    if (m_closing) {
        startEnded(false);
        return;
    }
    switch (step) {
    case freeSystem:
        callLibrary(
            [](lock::LockLibrary& library) -> std::int16_t {
                library.freeSystem();
                return 0;
            },
            [this](std::int16_t) { startStep(initializeSystem, 0); }, failed);
        return;
    case initializeSystem: {
        const int index = m_applied.cardTypeIndex;
        const auto cardType = static_cast<std::int16_t>(index < 0 ? 3 : index + 4);
        callLibrary(
            [cardType](lock::LockLibrary& library) { return library.initializeSystem(cardType); },
            [this](std::int16_t r) { startStep(afterInitialize, r); }, failed);
        return;
    }
    case afterInitialize:
        if (result != 0) {
            startRefused(result);
            return;
        }
        // Pending events go first, as they would between two steps of a start that waited for
        // each call.
        m_host.runLater(std::chrono::milliseconds(0), [this] { startStep(setAuthCode, 0); });
        return;
    case setAuthCode: {
        const std::string& code = m_applied.code;
        if (code.size() != lock::AuthCode{}.size()) {
            WriteLog(msg::badAuthCode);
            beep(false, failed);
            return;
        }
        lock::AuthCode codeBytes{};
        std::copy(code.begin(), code.end(), codeBytes.begin());
        lock::SectorArguments arguments{};
        std::copy(m_applied.sectors.begin(), m_applied.sectors.end(), arguments.begin());
        callLibrary(
            [codeBytes, arguments](lock::LockLibrary& library) {
                return library.setAuthCode(codeBytes, arguments);
            },
            [this](std::int16_t r) {
                if (r != 0) {
                    startRefused(r);
                    return;
                }
                startStep(beepOk, 0);
            },
            failed);
        return;
    }
    case beepOk:
        callLibrary(
            [](lock::LockLibrary& library) -> std::int16_t {
                library.beepOk();
                return 0;
            },
            [this](std::int16_t) { startEnded(true); }, failed);
        return;
    }
}

void IntegrationCore::startEnded(bool started) {
    if (started) {
        m_state = LockState::Started;
        m_startFailing = false;
        WriteLog(msg::started);
    } else if (m_state != LockState::WaitingToStart) {
        // A library that failed has scheduled its restart; anything else waits for the operator.
        m_state = LockState::NotStarted;
    }
    m_operation = Operation::None;
    if (const auto hide = std::exchange(m_afterDeferredStart, std::nullopt)) {
        m_host.letEventsThrough();
        if (*hide)
            m_host.hideWindow();
    }
    operationEnded();
}

} // namespace zorva::app
