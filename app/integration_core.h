#pragma once

#include "app/card_record.h"
#include "app/lock_calls.h"
#include "app/log.h"
#include "app/operator_settings.h"
#include "app/restart_schedule.h"
#include "app/sender_filter.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "platform/format_settings.h"
#include "rooms/memory_data_set.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zorva::app {

// The lock system's states. Check-ins are handled only while it is started; while it starts,
// or waits to start again after its library failed, they wait for the start's end.
enum class LockState { NotStarted, Starting, Started, WaitingToStart };

// What the desk should see of the bridge at a glance.
struct BridgeStatus {
    LockState lock = LockState::NotStarted;
    std::int32_t port = 0; // listened on; 0 while the port is closed
    // The last check-in that named its room: the name (UTF-8, cut as the log cuts it) and its
    // outcome in the card record's words; both empty before the first.
    std::string lastRoom;
    std::string lastOutcome;

    bool working() const { return lock == LockState::Started && port != 0; }
    bool lastCardFailed() const { return !lastOutcome.empty() && lastOutcome != "kart"; }
    bool operator==(const BridgeStatus&) const = default;
};

// The main window's logic without the window: check-ins become guest card requests, and every
// outcome is a log line and a beep of the encoder. Runs on the main thread; the library's calls
// run elsewhere (LockCalls) and the core goes on with their answers, so that one check-in, or
// one start, is in hand at a time and the rest wait in their order.
class IntegrationCore {
public:
    using SteadyClock = std::chrono::steady_clock;

    // What the core works with; each must outlive it. The record may be missing.
    struct Parts {
        LockCalls& lock;
        rooms::MemoryDataSet& rooms;
        Log& log;
        const OperatorSettings& operatorSettings;
        Listener& listener;
        CoreHost& host;
        CardRecord* record = nullptr;
        platform::FormatSettings formatSettings;
        platform::Clock clock = platform::localNow;
        std::function<SteadyClock::time_point()> steadyNow = SteadyClock::now;
    };

    // How long a check-in waits for a start, or a restart, to end before it is refused.
    static constexpr std::chrono::seconds longestWaitForStart{60};

    explicit IntegrationCore(Parts parts);
    IntegrationCore(const IntegrationCore&) = delete;
    IntegrationCore& operator=(const IntegrationCore&) = delete;

    bool FSystemStarted() const { return m_state == LockState::Started; }
    bool FRoomsLoaded() const { return m_roomsLoaded; }
    LockState lockState() const { return m_state; }
    // A check-in or a start is in hand.
    bool busy() const { return m_operation != Operation::None; }
    // Check-ins that wait in the core itself (the listener keeps the others).
    std::size_t waitingCheckins() const { return m_waiting.size(); }

    // One datagram from the listener, with its sender's address and port. A datagram from a
    // sender that is not allowed is not read at all. A check-in or check-out that does not
    // convert is logged and gets no card; a datagram that names none of the fields is not a
    // check-in and is dropped without a word.
    void IdUDPServer1UDPRead(std::string_view data, const std::string& senderAddress = {},
                             int senderPort = 0);

    // The listener lost datagrams in a burst: its queue was full, or the system dropped them.
    void datagramsLost(std::uint64_t count);
    // Datagrams longer than any check-in came in a burst.
    void datagramsTooLong(std::uint64_t count);
    // The listener dropped the datagrams of a sender that is not allowed.
    void senderRefused(const std::string& address);

    // The message is UTF-8; the line is stamped with the current date and time.
    void WriteLog(std::string_view message);

    // The start shortly after the program starts, once the stored settings are in place.
    void WMDeferredStart();
    // Apply: reads the operator's values once and starts the lock system with them, or gives
    // back why it does not (nothing is stopped then), for the window to show.
    std::optional<std::string> MvBitBtn1Click();
    // Ends the listener and hands the check-ins that wait to the library before it returns;
    // the call in hand is waited for, unless interruptLibrary() came first.
    void FormClose();
    // The program is asked to end at once: a library that hangs is not waited for.
    void interruptLibrary();

    // The room table was loaded (or could not be): edits are saved from now on through the
    // given function.
    void roomsLoaded(std::function<void()> saveRooms);
    void OdaTanim_RxAfterPost();
    void OdaTanim_RxAfterDelete();

    const platform::FormatSettings& formatSettings() const { return m_settings; }

    const BridgeStatus& status() const { return m_status; }
    // Told whenever the status changes.
    std::function<void(const BridgeStatus&)> onStatusChanged;
    // Told of each check-in that named its room, once its outcome is known, with the outcome's
    // log line (UTF-8, without its time stamp).
    std::function<void(const BridgeStatus&, const std::string& line)> onCheckinConcluded;

private:
    enum class Operation { None, CheckIn, Start };
    enum class StartKind { Automatic, Apply, Restart };

    // The operator's values as a start takes them, once, at its beginning.
    struct StartValues {
        int cardTypeIndex = -1;
        std::string code;
        std::array<std::int32_t, 7> sectors{};
        std::int32_t port = 0;
        SenderFilter senders;
    };

    struct Waiting {
        std::string data;
        std::string senderAddress;
        int senderPort = 0;
        SteadyClock::time_point since;
    };

    // One check-in from its room name on: what is known of it so far.
    struct Checkin {
        CardRecordEntry entry;
        platform::DateTime checkIn;
        platform::DateTime checkOut;
    };

    StartValues readStartValues(std::string* refusal);
    void requestStart(StartKind kind, StartValues values);
    void beginStart();
    void startStep(int step, std::int16_t result);
    void startEnded(bool started);
    void openPort();
    void schedulePortRetry();
    // The lock system is to start again after the wait that the restart schedule gives.
    void scheduleRestart(unsigned generation);
    // The library refused a step of the start with a result other than 0.
    void startRefused(std::int16_t result);

    void handleDatagram(Waiting datagram);
    void refuseNotStarted(const Waiting& datagram);
    void beginCardForRoom(Checkin checkin);
    void afterCardCall(std::shared_ptr<Checkin> checkin, const CallOutcome& outcome);
    void checkinEnded(const Checkin& checkin, std::string outcome);
    // The check-in's outcome, told in the log and in the record.
    void concluded(CardRecordEntry entry, const std::optional<platform::DateTime>& checkIn = {},
                   const std::optional<platform::DateTime>& checkOut = {});
    void statusMayHaveChanged();

    // Runs one call; `then` gets its result once it came back. A call that did not come back
    // ends the lock system's start and schedules the next; `failed` is told of it.
    void callLibrary(LockCalls::Call call, std::function<void(std::int16_t)> then,
                     std::function<void()> failed = {});
    void beep(bool ok, std::function<void()> then);
    void libraryFailed(const lock::LibraryFailure& failure);
    std::string failedCallOutcome() const;

    void operationEnded();
    void handleWaiting();
    void updateHold();
    void refuseOverdue();
    void scheduleOverdueCheck();

    void recordCard(const CardRecordEntry& entry);
    std::optional<std::int32_t> FindRoomNo(const std::string& roomName);

    LockCalls& m_lock;
    rooms::MemoryDataSet& m_rooms;
    Log& m_log;
    const OperatorSettings& m_operator;
    Listener& m_listener;
    CoreHost& m_host;
    CardRecord* m_record;
    platform::FormatSettings m_settings;
    platform::Clock m_clock;
    std::function<SteadyClock::time_point()> m_steadyNow;

    LockState m_state = LockState::NotStarted;
    Operation m_operation = Operation::None;
    bool m_roomsLoaded = false;
    std::function<void()> m_saveRooms;
    bool m_closing = false;
    bool m_handlingWaiting = false;
    // Set while the automatic start runs: whether to hide the window once it has ended.
    std::optional<bool> m_afterDeferredStart;
    bool m_overdueCheckScheduled = false;
    bool m_refusingOverdue = false;

    // The values of the last start the operator asked for; a restart takes them again.
    StartValues m_applied;
    std::optional<StartKind> m_pendingStart;
    StartKind m_startKind = StartKind::Automatic;
    std::deque<Waiting> m_waiting;

    RestartSchedule m_restarts;
    // Counts starts and failures, so that a restart still waiting knows it is no longer needed.
    unsigned m_generation = 0;
    lock::LibraryFailure::Kind m_lastFailure = lock::LibraryFailure::Kind::Stopped;
    std::unordered_map<std::string, SteadyClock::time_point> m_refusedSenders;
    bool m_recordFailing = false;
    BridgeStatus m_status;
    // A start was refused and is being tried again: its failure beep has been given.
    bool m_startFailing = false;
    // Counts openings of the port, so that a retry still waiting knows it is no longer needed.
    unsigned m_portGeneration = 0;
    std::chrono::seconds m_portWait{0};
};

// The listener port for an operator's value: the nearest integer, halves to even, held to
// the 32-bit range so that a value too large for it fails to bind instead of wrapping around
// onto another port.
std::int32_t portFromValue(double value);

// The guest card request for a door and a stay, with its constant buffers filled in.
lock::GuestCardRequest makeGuestCardRequest(const std::array<std::uint8_t, 4>& lockAddress,
                                            platform::DateTime checkIn,
                                            platform::DateTime checkOut);

} // namespace zorva::app
