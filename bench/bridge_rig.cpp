/*
 * Builds the real bridge for the benchmarks and drives its main loop on the calling thread.
 * LoopHost sleeps on a condition variable until another thread wakes it or the first timer falls
 * due, then runs the bridge's queued work and the due timers. StampingLibrary wraps the hosted
 * lock library, counting each card call and noting when it entered and was answered. Bridge writes
 * the room table, starts the lock system by turning the loop until it reports started, then
 * connects a loopback sender to the listener's port. BareReceiver's own thread notes each
 * datagram's arrival for a waiter.
 */
#include "bench/bridge_rig.h"

#include "rooms/data_set_ini.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zorva::bench {

// The bridge's clock: the same instant on every call, a whole number of days past DateTime's zero,
// so a card's times depend only on its datagram.
platform::DateTime fixedNow() {
    return platform::DateTime::fromMilliseconds(45'867LL * platform::DateTime::msPerDay);
}

StampingLibrary::StampingLibrary(std::chrono::milliseconds timeLimit)
    : m_lock(ZORVA_LOCK_HOST, timeLimit) {
    m_lock.start();
}

// The slot a card's stamps go to is the count before this call, so the first card fills stamps[0].
// A call that throws adds to callsFailed and leaves `issued` and its slot untouched.
std::int16_t StampingLibrary::issueGuestCard(lock::GuestCardRequest& r) {
    entered = Clock::now();
    std::int16_t result = 0;
    try {
        result = m_lock.issueGuestCard(r);
    } catch (...) {
        callsFailed.fetch_add(1, std::memory_order_release);
        throw;
    }
    answered = Clock::now();
    if (requests)
        requests->push_back(r);
    const auto n = static_cast<std::size_t>(issued.load(std::memory_order_relaxed));
    if (stamps && n < stamps->size())
        (*stamps)[n] = {entered, answered};
    // Release after the stamps and request are written: a reader that sees the new count with an
    // acquire load also sees them.
    issued.fetch_add(1, std::memory_order_release);
    return result;
}

void LoopHost::wakeMainThread() {
    {
        // The flag is set under the mutex, so a wake that comes between the loop's check and its
        // wait is not lost.
        std::lock_guard lock(mutex);
        woken = true;
    }
    changed.notify_all();
}

void LoopHost::turn(app::Bridge& bridge, Clock::duration wait) {
    {
        std::unique_lock lock(mutex);
        // The wait ends at the earlier of `wait` and the first timer: with 100 ms to wait and a
        // timer due in 10 ms, it sleeps at most 10 ms.
        const auto until = timers.empty() ? Clock::now() + wait
                                          : std::min(Clock::now() + wait, timers.begin()->first);
        changed.wait_until(lock, until, [&] { return woken; });
        woken = false;
    }
    // Queued work and timers run outside the lock, so other threads can wake the loop while they
    // run.
    bridge.runQueued();
    runDueTimers();
}

void LoopHost::runDueTimers() {
    // Each timer is taken out before it runs, so one that schedules another, as a Ticker does,
    // changes the map safely; the front is checked again on each pass.
    while (!timers.empty() && timers.begin()->first <= Clock::now()) {
        auto fn = std::move(timers.begin()->second);
        timers.erase(timers.begin());
        fn();
    }
}

int loopbackSocket(int port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    // Port 0 binds to a port the system picks, for receiving; any other port is connected, so
    // send() needs no address.
    if (port == 0)
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    else
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    return fd;
}

int portOf(int fd) {
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    return ntohs(bound.sin_port);
}

Bridge::Bridge(lock::LockLibrary& lock, const std::string& base)
    : folder(base), bridge(lock, settings, host, app::DataPaths::under(folder.path() + "/"),
                           platform::FormatSettings::turkish(), fixedNow) {
    // The room file must exist before FormCreate; the folder exists first because members are
    // built in declaration order.
    rooms::SaveDataSetToIni(*makeRooms(), bridge.paths().roomFile());
    bridge.FormCreate();
    bridge.core().MvBitBtn1Click();
    while (!bridge.core().FSystemStarted())
        turn();
    sender = loopbackSocket(bridge.listener().Bindings().at(0).Port());
}

Bridge::~Bridge() {
    ::close(sender);
}

void Bridge::send(const std::string& datagram) const {
    ::send(sender, datagram.data(), datagram.size(), 0);
}

bool Bridge::turnUntil(const std::function<bool()>& done, Clock::duration limit) {
    const auto deadline = Clock::now() + limit;
    // done() is checked before the deadline, so a condition already true gives true; the limit can
    // be passed by up to one turn of 100 ms.
    while (!done()) {
        if (Clock::now() >= deadline)
            return false;
        turn();
    }
    return true;
}

// m_fd is declared before m_sender and so opened first, which portOf(m_fd) needs.
BareReceiver::BareReceiver() : m_fd(loopbackSocket()), m_sender(loopbackSocket(portOf(m_fd))) {
    m_thread = std::thread([this] { run(); });
}

BareReceiver::~BareReceiver() {
    m_stop = true;
    // The empty datagram ends the poll at once, so the thread sees m_stop without its one-second
    // timeout.
    send("");
    m_thread.join();
    ::close(m_fd);
    ::close(m_sender);
}

void BareReceiver::send(const std::string& datagram) const {
    ::send(m_sender, datagram.data(), datagram.size(), 0);
}

Clock::time_point BareReceiver::waitForArrival() {
    std::unique_lock lock(m_mutex);
    // m_seen is a flag, not a count: two arrivals before one wait give one return, with the later
    // time.
    m_arrived.wait(lock, [&] { return m_seen; });
    m_seen = false;
    return m_at;
}

void BareReceiver::run() {
    std::vector<char> buffer(8192);
    while (!m_stop) {
        pollfd p{m_fd, POLLIN, 0};
        // The one-second timeout lets the loop look at m_stop; a failed poll or recv is skipped.
        if (::poll(&p, 1, 1000) != 1 || ::recv(m_fd, buffer.data(), buffer.size(), 0) < 0)
            continue;
        const auto now = Clock::now();
        {
            std::lock_guard lock(m_mutex);
            m_at = now;
            m_seen = true;
        }
        m_arrived.notify_one();
    }
}

} // namespace zorva::bench
