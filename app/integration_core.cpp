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

std::array<std::uint8_t, 12> cardTime(DateTime value) {
    // Seconds and milliseconds are dropped, never rounded into the minute.
    const std::string text = platform::formatDateTime("yyyymmddhhnn", value, {});
    std::array<std::uint8_t, 12> bytes{};
    std::copy_n(text.begin(), std::min<std::size_t>(text.size(), bytes.size()), bytes.begin());
    return bytes;
}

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
