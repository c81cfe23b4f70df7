#pragma once

// The program's assembly as the benchmarks run it: the real app::Bridge over the 1,749 rooms,
// the stand-in encoder in its lock host, an event loop without a window on the calling thread,
// and a plain loopback socket to compare with.

#include "app/bridge.h"
#include "bench/bench_support.h"
#include "lock/hosted_lock_library.h"
#include "platform/date_time.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zorva::bench {

using Clock = std::chrono::steady_clock;

platform::DateTime fixedNow();

// The stand-in encoder in its host, as the program has it, noting the moment each
// LV4_IssueGuestCard entered the host's client and the moment its answer came back.
class StampingLibrary final : public lock::LockLibrary {
public:
    explicit StampingLibrary(
        std::chrono::milliseconds timeLimit = lock::HostedLockLibrary::callTimeLimit);
    std::int16_t initializeSystem(std::int16_t t) override { return m_lock.initializeSystem(t); }
    std::int16_t setAuthCode(const lock::AuthCode& c, const lock::SectorArguments& s) override {
        return m_lock.setAuthCode(c, s);
    }
    std::int16_t issueGuestCard(lock::GuestCardRequest& r) override;
    void freeSystem() override { m_lock.freeSystem(); }
    void beepOk() override { m_lock.beepOk(); }
    void beepFailure() override {
        failures.fetch_add(1);
        m_lock.beepFailure();
    }

    Clock::time_point entered;
    Clock::time_point answered;
    std::atomic<std::int64_t> issued{0};      // cards answered
    std::atomic<std::int64_t> callsFailed{0}; // cards that got no answer
    std::atomic<std::int64_t> failures{0};    // failure beeps
    // When set, each answered card's request in the order the library got them; read it only
    // once `issued` says they are all there.
    std::vector<lock::GuestCardRequest>* requests = nullptr;
    // When set, the n-th answered card's two moments go to its n-th element, as far as it
    // reaches; an element may be read once `issued` has gone past its index.
    struct Stamps {
        Clock::time_point entered, answered;
    };
    std::vector<Stamps>* stamps = nullptr;

private:
    lock::HostedLockLibrary m_lock;
};

// The operator's values of a started bridge: every sender, a code, a port the system picks.
struct BenchOperator final : app::OperatorSettings {
    int cardTypeIndex() const override { return 1; }
    std::array<std::string, 4> authCodeParts() const override {
        return {"ABCD", "EFGH", "IJKL", "MNOP"};
    }
    std::array<std::int32_t, 7> sectors() const override { return {1, 2, 3, 4, 5, 6, 7}; }
    double port() const override { return 0; }
    bool hideAtStartup() const override { return false; }
};

// An event loop without a window: sleeps until a thread wakes it or a timer falls due.
class LoopHost final : public app::BridgeHost {
public:
    void letEventsThrough() override {}
    void hideWindow() override {}
    void runLater(std::chrono::milliseconds delay, std::function<void()> fn) override {
        timers.emplace(Clock::now() + delay, std::move(fn));
    }
    void wakeMainThread() override;
    // One turn of the loop: waits at most `wait`, then runs what was handed over and the timers
    // that are due.
    void turn(app::Bridge& bridge, Clock::duration wait);
    void runDueTimers();

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool woken = false;
    std::multimap<Clock::time_point, std::function<void()>> timers;
};

int loopbackSocket(int port = 0);
int portOf(int fd);

// The program's assembly as the window builds it, over the 1,749 rooms, its lock system
// started; the calling thread is the main thread and runs the loop. Its data folder, where the
// card record is put on the disk line by line, is made under `base`: /tmp is a disk here,
// /dev/shm memory.
struct Bridge {
    explicit Bridge(lock::LockLibrary& lock, const std::string& base = "/tmp");
    ~Bridge();
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    void send(const std::string& datagram) const;
    void turn() { host.turn(bridge, std::chrono::milliseconds(100)); }
    // Turns the loop until done() holds; false if it did not within the limit.
    bool turnUntil(const std::function<bool()>& done, Clock::duration limit);
    rooms::MemoryDataSet& rooms() { return bridge.rooms(); }

    ScratchFolder folder;
    BenchOperator settings;
    LoopHost host;
    app::Bridge bridge;
    int sender = -1;
};

// A receiver that only notes when each datagram arrives: what loopback itself costs, to a
// thread that waits for it as the listener's thread does.
class BareReceiver {
public:
    BareReceiver();
    ~BareReceiver();
    BareReceiver(const BareReceiver&) = delete;
    BareReceiver& operator=(const BareReceiver&) = delete;

    void send(const std::string& datagram) const;
    Clock::time_point waitForArrival();

private:
    void run();

    int m_fd, m_sender;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    bool m_seen = false;
    Clock::time_point m_at;
    std::thread m_thread;
};

} // namespace zorva::bench
