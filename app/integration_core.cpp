#include "app/integration_core.h"

#include "app/checkin_message.h"
#include "app/messages.h"
#include "platform/ansi_text.h"
#include "platform/date_text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace zorva::app {

using platform::ansiToUtf8;
using platform::DateTime;
namespace msg = messages;

namespace {

// How often a sender that is not allowed is told of, and how many such senders are kept in
// mind: a flood from many addresses must not grow the program's memory.
constexpr auto refusedSenderInterval = std::chrono::minutes(1);
constexpr std::size_t refusedSendersKept = 1024;
// How often check-ins that wait for a start are looked at for having waited too long.
constexpr std::chrono::seconds overdueCheckInterval{1};

// The record's outcomes, in the words of its Sonuç column.
namespace outcome {
constexpr const char* card = "kart";
constexpr const char* refused = "reddedildi";
constexpr const char* undefinedRoom = "tanımsız oda";
constexpr const char* badRoom = "hatalı oda tanımı";
constexpr const char* noAnswer = "kütüphane yanıt vermedi";
constexpr const char* stopped = "kütüphane durdu";
constexpr const char* notLoaded = "kütüphane başlatılamadı";
constexpr const char* interrupted = "program kapanırken kesildi";
constexpr const char* notStarted = "sistem başlatılmamış";
constexpr const char* badDate = "hatalı tarih";
constexpr const char* lookupFailed = "oda aranamadı";
} // namespace outcome

std::string joined(const std::array<std::string, 4>& parts) {
    return parts[0] + parts[1] + parts[2] + parts[3];
}

std::array<std::uint8_t, 12> cardTime(DateTime value) {
    // Seconds and milliseconds are dropped, never rounded into the minute.
    const std::string text = platform::formatDateTime("yyyymmddhhnn", value, {});
    std::array<std::uint8_t, 12> bytes{};
    std::copy_n(text.begin(), std::min<std::size_t>(text.size(), bytes.size()), bytes.begin());
    return bytes;
}

// The steps of a start, each run with the answer of the call before it.
enum StartStep { freeSystem, initializeSystem, afterInitialize, setAuthCode, beepOk };

} // namespace

lock::GuestCardRequest makeGuestCardRequest(const std::array<std::uint8_t, 4>& lockAddress,
                                            DateTime checkIn, DateTime checkOut) {
    lock::GuestCardRequest r;
    r.lockAddress = lockAddress;
    r.checkIn = cardTime(checkIn);
    r.checkOut = cardTime(checkOut);
    r.buffer7[0] = 1;
    r.buffer7[6] = 16;
    return r;
}

std::int32_t portFromValue(double value) {
    if (std::isnan(value))
        return -1;
    const double rounded = std::nearbyint(value);
    if (rounded > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (rounded < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}

IntegrationCore::IntegrationCore(Parts parts)
    : m_lock(parts.lock), m_rooms(parts.rooms), m_log(parts.log),
      m_operator(parts.operatorSettings), m_listener(parts.listener), m_host(parts.host),
      m_record(parts.record), m_settings(std::move(parts.formatSettings)),
      m_clock(std::move(parts.clock)), m_steadyNow(std::move(parts.steadyNow)) {
    m_lock.onFailedWhileIdle = [this](const lock::LibraryFailure& failure) {
        // Started again now, before a guest stands at the desk waiting for a card; a start or
        // a check-in in hand finds out by itself with its next call.
        if (m_closing || busy() || m_state != LockState::Started)
            return;
        libraryFailed(failure);
    };
}

// ---- Check-ins

void IntegrationCore::IdUDPServer1UDPRead(std::string_view data, const std::string& senderAddress,
                                          int senderPort) {
    if (!m_applied.senders.allows(senderAddress)) {
        senderRefused(senderAddress);
        return;
    }
    Waiting datagram{std::string(data), senderAddress, senderPort, m_steadyNow()};
    if (m_refusingOverdue) {
        refuseNotStarted(datagram);
        return;
    }
    // Handed over while another is in hand (the listener gives up what it held when it
    // closes), or behind others that wait: its turn comes after theirs.
    if (busy() || !m_waiting.empty()) {
        m_waiting.push_back(std::move(datagram));
        updateHold();
        return;
    }
    handleDatagram(std::move(datagram));
}

void IntegrationCore::handleDatagram(Waiting datagram) {
    if (m_state != LockState::Started) {
        refuseNotStarted(datagram);
        return;
    }
    const auto fields = splitMessageFields(datagram.data);
    // Stray traffic on the port is no check-in and must not fill the log.
    if (!carriesField(fields, "CIN") && !carriesField(fields, "COUT") &&
        !carriesField(fields, "ODA"))
        return;
    const int year = m_clock().fields().year;
    Checkin checkin;
    checkin.entry.localTime = m_clock();
    checkin.entry.senderAddress = std::move(datagram.senderAddress);
    checkin.entry.senderPort = datagram.senderPort;
    checkin.entry.roomName = messageValue(fields, "ODA");
    const auto refuseDates = [&](const std::string& why) {
        WriteLog(std::string(msg::badDate) + why);
        if (checkin.entry.roomName.empty())
            return;
        checkin.entry.outcome = outcome::badDate;
        concluded(checkin.entry);
    };
    // A front office with other regional settings than ours sends dates we cannot read; the
    // receptionist has to learn why no card came.
    for (auto [name, value] :
         {std::pair{"CIN", &checkin.checkIn}, std::pair{"COUT", &checkin.checkOut}}) {
        const std::string text = messageValue(fields, name);
        if (!platform::tryStrToDateTime(text, m_settings, year, *value)) {
            refuseDates(platform::invalidDateTimeMessage(loggedText(text)));
            return;
        }
    }
    // Such a card would never open the door: the stay has no time in it.
    if (!(checkin.checkIn < checkin.checkOut)) {
        refuseDates(std::string(msg::checkOutNotAfterCheckIn) + "'" +
                    loggedText(messageValue(fields, "CIN")) + "' - '" +
                    loggedText(messageValue(fields, "COUT")) + "'");
        return;
    }
    beginCardForRoom(std::move(checkin));
}

void IntegrationCore::refuseNotStarted(const Waiting& datagram) {
    WriteLog(msg::notStarted);
    // The record names every check-in that reached us, also those nobody could write.
    const auto fields = splitMessageFields(datagram.data);
    const std::string room = messageValue(fields, "ODA");
    if (room.empty())
        return;
    CardRecordEntry entry;
    entry.localTime = m_clock();
    entry.senderAddress = datagram.senderAddress;
    entry.senderPort = datagram.senderPort;
    entry.roomName = room;
    entry.outcome = outcome::notStarted;
    concluded(entry);
}

void IntegrationCore::beginCardForRoom(Checkin checkin) {
    auto shared = std::make_shared<Checkin>(std::move(checkin));
    Checkin& c = *shared;
    // An undefined room gets no card at all: the request would carry room 0 and the area,
    // building and floor of whatever record happened to be current, a card for a wrong door.
    // The lookup may throw (it posts the operator's pending edit first): nothing is in hand yet.
    bool found = false;
    try {
        found = FindRoomNo(c.entry.roomName).has_value();
    } catch (const std::exception& e) {
        // The lookup posts the operator's pending edit first, which can fail (a file that cannot
        // be written, a value refused where typed): the check-in must not vanish without a word.
        WriteLog(std::string(msg::roomLookupFailed) + loggedText(c.entry.roomName) + ": " +
                 e.what());
        m_operation = Operation::CheckIn;
        updateHold();
        beep(false, [this, shared] { checkinEnded(*shared, outcome::lookupFailed); });
        return;
    }
    m_operation = Operation::CheckIn;
    updateHold();
    if (!found) {
        beep(false, [this, shared] { checkinEnded(*shared, outcome::undefinedRoom); });
        return;
    }
    // An empty field counts as 0; one whose text did not convert, or that does not fit the one
    // byte it travels as (cutting 300 to 44), would open another door.
    const std::optional<std::int32_t> ids[4] = {
        m_rooms.field("ALAN").doorNumber(), m_rooms.field("BINA").doorNumber(),
        m_rooms.field("KAT").doorNumber(), m_rooms.field("ODA").doorNumber()};
    if (std::any_of(std::begin(ids), std::end(ids),
                    [](std::optional<std::int32_t> v) { return !v || *v < 0 || *v > 255; })) {
        WriteLog(std::string(msg::badRoomDefinition) + loggedText(c.entry.roomName));
        beep(false, [this, shared] { checkinEnded(*shared, outcome::badRoom); });
        return;
    }
    std::array<std::uint8_t, 4> address{};
    std::transform(std::begin(ids), std::end(ids), address.begin(),
                   [](std::optional<std::int32_t> v) { return static_cast<std::uint8_t>(*v); });
    auto request = makeGuestCardRequest(address, c.checkIn, c.checkOut);
    c.entry.lockAddress = address;
    c.entry.checkIn.assign(request.checkIn.begin(), request.checkIn.end());
    c.entry.checkOut.assign(request.checkOut.begin(), request.checkOut.end());
    // The encoder may write the card whatever happens to this program next; the record must
    // name it even then.
    if (m_record)
        m_record->holdPending(c.entry);
    m_lock.submit(
        [request](lock::LockLibrary& library) mutable { return library.issueGuestCard(request); },
        [this, shared](const CallOutcome& outcome) { afterCardCall(shared, outcome); });
}

void IntegrationCore::afterCardCall(std::shared_ptr<Checkin> checkin, const CallOutcome& result) {
    // A card that was not confirmed gets no beep: the library that would give it is gone.
    if (!result.cameBack()) {
        libraryFailed(*result.failure);
        checkinEnded(*checkin, failedCallOutcome());
        return;
    }
    m_restarts.served();
    checkin->entry.result = result.result;
    if (result.result == 0) {
        beep(true, [this, checkin] { checkinEnded(*checkin, outcome::card); });
        return;
    }
    WriteLog(std::string(msg::refused) + std::to_string(result.result));
    beep(false, [this, checkin] { checkinEnded(*checkin, outcome::refused); });
}

void IntegrationCore::checkinEnded(const Checkin& checkin, std::string result) {
    CardRecordEntry entry = checkin.entry;
    entry.outcome = std::move(result);
    // After the card, so that a record that is slow or cannot be written never holds one up.
    concluded(entry, checkin.checkIn, checkin.checkOut);
    if (m_record && entry.lockAddress)
        m_record->releasePending();
    m_operation = Operation::None;
    operationEnded();
}

void IntegrationCore::concluded(CardRecordEntry entry,
                                const std::optional<platform::DateTime>& checkIn,
                                const std::optional<platform::DateTime>& checkOut) {
    // One line for every check-in that named its room, after the lines that told what went
    // wrong, so that the newest line names the newest room whatever became of it.
    std::string line =
        std::string(msg::outcomeLine) + entry.outcome + " - Oda Adı: " + loggedText(entry.roomName);
    if (entry.outcome == outcome::card && entry.lockAddress && checkIn && checkOut) {
        const auto& a = *entry.lockAddress;
        line += ", Kilit Adresi: " + std::to_string(a[0]) + "." + std::to_string(a[1]) + "." +
                std::to_string(a[2]) + "." + std::to_string(a[3]) +
                ", Giriş: " + ansiToUtf8(platform::dateTimeToStr(*checkIn, m_settings)) +
                ", Çıkış: " + ansiToUtf8(platform::dateTimeToStr(*checkOut, m_settings));
    } else if (entry.outcome == outcome::refused && entry.result) {
        line += ", Hata Kodu: " + std::to_string(*entry.result);
    }
    WriteLog(line);
    recordCard(entry);
    m_status.lastRoom = loggedText(entry.roomName);
    m_status.lastOutcome = entry.outcome;
    if (onCheckinConcluded)
        onCheckinConcluded(m_status, line);
    if (onStatusChanged)
        onStatusChanged(m_status);
}

void IntegrationCore::statusMayHaveChanged() {
    BridgeStatus now = m_status;
    now.lock = m_state;
    now.port = m_listener.active() ? m_listener.boundPort() : 0;
    if (now == m_status)
        return;
    m_status = std::move(now);
    if (onStatusChanged)
        onStatusChanged(m_status);
}

std::optional<std::int32_t> IntegrationCore::FindRoomNo(const std::string& roomName) {
    // A record without a name is a grid row nobody named; a card for it would open a door
    // nobody chose.
    if (!roomName.empty() && m_rooms.locate("ODA_STR", roomName))
        return m_rooms.field("ODA").asInteger();
    WriteLog(std::string(msg::undefinedRoom) + loggedText(roomName));
    return std::nullopt;
}

void IntegrationCore::recordCard(const CardRecordEntry& entry) {
    if (!m_record)
        return;
    if (m_record->append(entry)) {
        if (m_recordFailing)
            WriteLog(msg::recordWritten);
        m_recordFailing = false;
        return;
    }
    // Once for a streak: a full disk must not push every other line out of the log.
    if (m_recordFailing)
        return;
    m_recordFailing = true;
    WriteLog(std::string(msg::recordFailed) + m_record->failedPath() + ": " + m_record->failure());
}

void IntegrationCore::senderRefused(const std::string& address) {
    const auto now = m_steadyNow();
    const auto told = m_refusedSenders.find(address);
    if (told != m_refusedSenders.end() && now - told->second < refusedSenderInterval)
        return;
    if (told == m_refusedSenders.end() && m_refusedSenders.size() >= refusedSendersKept)
        std::erase_if(m_refusedSenders, [&](const auto& entry) {
            return now - entry.second >= refusedSenderInterval;
        });
    // Still full: those told of in the last minute are told of again rather than kept.
    if (m_refusedSenders.size() >= refusedSendersKept)
        m_refusedSenders.clear();
    m_refusedSenders[address] = now;
    WriteLog(std::string(msg::senderNotAllowed) + loggedText(address));
}

void IntegrationCore::datagramsLost(std::uint64_t count) {
    WriteLog(std::string(msg::queueFull) + std::to_string(count));
}

void IntegrationCore::datagramsTooLong(std::uint64_t count) {
    WriteLog(std::string(msg::datagramsTooLong) + std::to_string(count));
}

void IntegrationCore::WriteLog(std::string_view message) {
    const std::string stamp = platform::dateTimeToStr(m_clock(), m_settings);
    m_log.insertTop(ansiToUtf8(stamp) + ": " + std::string(message));
}

// ---- Calls into the library

void IntegrationCore::callLibrary(LockCalls::Call call, std::function<void(std::int16_t)> then,
                                  std::function<void()> failed) {
    m_lock.submit(std::move(call), [this, then = std::move(then),
                                    failed = std::move(failed)](const CallOutcome& outcome) {
        if (outcome.cameBack()) {
            then(outcome.result);
            return;
        }
        libraryFailed(*outcome.failure);
        if (failed)
            failed();
    });
}

void IntegrationCore::beep(bool ok, std::function<void()> then) {
    // A beep that does not come back has been told of as the library's failure; what it
    // followed goes on all the same.
    auto next = std::make_shared<std::function<void()>>(std::move(then));
    callLibrary(
        [ok](lock::LockLibrary& library) -> std::int16_t {
            if (ok)
                library.beepOk();
            else
                library.beepFailure();
            return 0;
        },
        [next](std::int16_t) { (*next)(); }, [next] { (*next)(); });
}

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

std::string IntegrationCore::failedCallOutcome() const {
    switch (m_lastFailure) {
    case lock::LibraryFailure::Kind::NoAnswer:
        return outcome::noAnswer;
    case lock::LibraryFailure::Kind::Stopped:
        return outcome::stopped;
    case lock::LibraryFailure::Kind::NotStarted:
        return outcome::notLoaded;
    case lock::LibraryFailure::Kind::Interrupted:
        return outcome::interrupted;
    }
    return outcome::stopped;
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
    const auto begin = std::find_if_not(code.begin(), code.end(), isControl);
    const auto end = std::find_if_not(code.rbegin(), code.rend(), isControl).base();
    const std::int32_t port = portFromValue(m_operator.port());
    const bool starts = begin < end && m_operator.port() > 0 && port <= 65535;
    // A code set and a port that cannot work: nothing would start and nobody would know why.
    if (begin < end && !starts)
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

// ---- What waits

void IntegrationCore::operationEnded() {
    if (m_pendingStart && !m_closing) {
        m_startKind = *std::exchange(m_pendingStart, std::nullopt);
        beginStart();
        return;
    }
    handleWaiting();
    updateHold();
}

void IntegrationCore::handleWaiting() {
    // A check-in that ends at once ends inside this loop; the loop takes the next.
    if (m_handlingWaiting)
        return;
    m_handlingWaiting = true;
    while (
        !busy() && !m_waiting.empty() &&
        (m_closing || (m_state != LockState::Starting && m_state != LockState::WaitingToStart))) {
        Waiting next = std::move(m_waiting.front());
        m_waiting.pop_front();
        try {
            handleDatagram(std::move(next));
        } catch (...) {
            // Dropped, as the listener drops what its handler throws.
        }
    }
    m_handlingWaiting = false;
}

void IntegrationCore::updateHold() {
    const bool hold = busy() || !m_waiting.empty() || m_state == LockState::Starting ||
                      m_state == LockState::WaitingToStart;
    m_listener.setDeliveryHeld(hold && !m_closing);
    statusMayHaveChanged();
}

void IntegrationCore::scheduleOverdueCheck() {
    if (m_overdueCheckScheduled)
        return;
    m_overdueCheckScheduled = true;
    m_host.runLater(overdueCheckInterval, [this] {
        m_overdueCheckScheduled = false;
        refuseOverdue();
        if (m_state == LockState::Starting || m_state == LockState::WaitingToStart)
            scheduleOverdueCheck();
    });
}

void IntegrationCore::refuseOverdue() {
    if (m_state != LockState::Starting && m_state != LockState::WaitingToStart)
        return;
    // A start that does not end within a minute must not keep the front desk's guests waiting
    // without a word: they are refused, in their order, as if nothing had started.
    const auto before = m_steadyNow() - longestWaitForStart;
    while (!m_waiting.empty() && m_waiting.front().since < before) {
        refuseNotStarted(m_waiting.front());
        m_waiting.pop_front();
    }
    if (m_waiting.empty()) {
        m_refusingOverdue = true;
        m_listener.deliverReceivedBefore(before);
        m_refusingOverdue = false;
    }
}

// ---- The end, and the room file

void IntegrationCore::FormClose() {
    m_closing = true;
    ++m_generation;
    m_pendingStart.reset();
    // Whatever the listener still holds comes to the core before it closes.
    m_listener.setDeliveryHeld(false);
    try {
        m_listener.setActive(false);
    } catch (...) {
    }
    // Each check-in that reached us gets its card, or its outcome, before the program ends.
    while (busy() || !m_waiting.empty()) {
        if (busy() && !m_lock.finish()) {
            // Nothing in hand but a start between two of its steps: it ends here.
            if (m_operation != Operation::Start)
                break;
            startEnded(false);
        }
        handleWaiting();
    }
}

void IntegrationCore::interruptLibrary() {
    m_lock.interrupt();
}

void IntegrationCore::roomsLoaded(std::function<void()> saveRooms) {
    m_roomsLoaded = true;
    m_saveRooms = std::move(saveRooms);
}

void IntegrationCore::OdaTanim_RxAfterPost() {
    if (m_roomsLoaded && m_saveRooms)
        m_saveRooms();
}

void IntegrationCore::OdaTanim_RxAfterDelete() {
    if (m_roomsLoaded && m_saveRooms)
        m_saveRooms();
}

} // namespace zorva::app
