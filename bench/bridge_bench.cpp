// The bridge as a front office meets it: check-ins at a steady rate, a burst of them, and the
// main loop's timers while a card takes seconds or the library hangs. All through the real
// app::Bridge, its library thread and the lock host with the stand-in encoder.

#include "bench/bridge_rig.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zorva::bench {
namespace {

using namespace std::chrono_literals;

double microseconds(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// The data folder on the disk or in memory: that is where each card's line is put before the
// main thread goes on.
std::string dataBase(const benchmark::State& state) {
    return state.range(0) ? "/dev/shm" : "/tmp";
}

void recordOnDiskAndInMemory(benchmark::internal::Benchmark* b) {
    b->ArgName("record_in_memory")->Arg(0)->Arg(1);
}

std::string spreadRoom(std::int64_t i) {
    return "Oda " + std::to_string(1 + (i * 37) % roomCount);
}

// A timer that repeats every 10 ms through the bridge's host, as the window's timers run in
// its event loop, noting the longest time between two of its ticks. What it keeps outlives it:
// the host may hold its last tick after it is gone.
class Ticker {
public:
    explicit Ticker(LoopHost& host) : m_host(host) {}
    ~Ticker() { m_state->stopped = true; }
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;

    void start() {
        m_state->began = m_state->last = Clock::now();
        schedule(m_host, m_state);
    }
    void stop() { m_state->stopped = true; }
    double longestGapMs() const {
        return std::chrono::duration<double, std::milli>(m_state->longest).count();
    }
    // When the longest gap ended, from the start: which part of the scenario held the loop.
    double longestGapEndedMs() const {
        return std::chrono::duration<double, std::milli>(m_state->longestEnded - m_state->began)
            .count();
    }
    std::int64_t ticks() const { return m_state->ticks; }

private:
    struct State {
        Clock::time_point began, last, longestEnded;
        Clock::duration longest{};
        std::int64_t ticks = 0;
        bool stopped = false;
    };

    static void schedule(LoopHost& host, std::shared_ptr<State> state) {
        host.runLater(10ms, [&host, state] {
            if (state->stopped)
                return;
            const auto now = Clock::now();
            if (now - state->last > state->longest) {
                state->longest = now - state->last;
                state->longestEnded = now;
            }
            state->last = now;
            ++state->ticks;
            schedule(host, state);
        });
    }

    LoopHost& m_host;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

void reportTicks(benchmark::State& state, const Ticker& ticker) {
    state.counters["longest_gap_ms"] = ticker.longestGapMs();
    state.counters["longest_gap_ended_ms"] = ticker.longestGapEndedMs();
    state.counters["ticks"] = static_cast<double>(ticker.ticks());
}

// 100 check-ins a second, one every 10 ms, and halfway between two of them a plain datagram to
// a thread of its own: both wait idle for theirs, as a front desk's bridge does. Each
// iteration is one check-in, timed from the moment it was sent to the moment the answer to its
// LV4_IssueGuestCard came back from the lock host (to_call: to the moment the library's thread
// called).
void BM_SteadyRateLatency(benchmark::State& state) {
    QuietStandardError quiet;
    unsetenv("LEVELLOCK_JOURNAL");
    StampingLibrary lock;
    Bridge bridge(lock, dataBase(state));
    BareReceiver bare;
    const auto count = static_cast<std::size_t>(state.max_iterations);
    constexpr auto period = 10ms;

    std::vector<StampingLibrary::Stamps> stamps(count);
    lock.stamps = &stamps;
    std::vector<Clock::time_point> sentAt(count);
    std::atomic<std::size_t> sent{0};
    std::vector<double> bareUs;
    bareUs.reserve(count);
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        const auto begin = Clock::now() + period;
        for (std::size_t i = 0; i < count && !stop; ++i) {
            std::this_thread::sleep_until(begin + i * period);
            const std::string datagram =
                checkinFor(spreadRoom(static_cast<std::int64_t>(i)), static_cast<int>(i));
            sentAt[i] = Clock::now();
            sent.store(i + 1, std::memory_order_release);
            bridge.send(datagram);

            std::this_thread::sleep_until(begin + i * period + period / 2);
            const auto bareSent = Clock::now();
            bare.send(datagram);
            bareUs.push_back(microseconds(bare.waitForArrival() - bareSent));
        }
    });

    // The card record's flush runs on the main thread between two check-ins: the timer shows
    // how long the loop is held.
    Ticker ticker(bridge.host);
    ticker.start();
    std::vector<double> answerUs, callUs;
    std::size_t i = 0;
    for (auto _ : state) {
        const auto before = static_cast<std::int64_t>(i);
        if (!bridge.turnUntil([&] { return lock.issued.load(std::memory_order_acquire) > before; },
                              5s)) {
            state.SkipWithError("a check-in was lost");
            break;
        }
        while (sent.load(std::memory_order_acquire) <= i) {
        }
        const Clock::time_point at = sentAt[i];
        const StampingLibrary::Stamps card = stamps[i];
        state.SetIterationTime(std::chrono::duration<double>(card.answered - at).count());
        answerUs.push_back(microseconds(card.answered - at));
        callUs.push_back(microseconds(card.entered - at));
        ++i;
    }
    stop = true;
    sender.join();
    bridge.turnUntil([&] { return !bridge.bridge.core().busy(); }, 5s);
    lock.stamps = nullptr;
    ticker.stop();
    reportTicks(state, ticker);
    if (answerUs.empty() || bareUs.empty())
        return;
    state.counters["median_us"] = percentile(answerUs, 0.5);
    state.counters["p99_us"] = percentile(answerUs, 0.99);
    state.counters["to_call_median_us"] = percentile(callUs, 0.5);
    state.counters["to_call_p99_us"] = percentile(callUs, 0.99);
    state.counters["bare_median_us"] = percentile(bareUs, 0.5);
    state.counters["bare_p99_us"] = percentile(bareUs, 0.99);
    state.counters["ratio_to_bare"] = percentile(answerUs, 0.5) / percentile(bareUs, 0.5);
}
BENCHMARK(BM_SteadyRateLatency)
    ->Apply(recordOnDiskAndInMemory)
    ->UseManualTime()
    ->Iterations(1'000)
    ->Unit(benchmark::kMicrosecond);

// A card that the encoder takes five seconds to write, as one laid on it late.
class SlowCards final : public lock::LockLibrary {
public:
    SlowCards(lock::LockLibrary& library, Clock::duration delay)
        : m_library(library), m_delay(delay) {}
    std::int16_t initializeSystem(std::int16_t t) override { return m_library.initializeSystem(t); }
    std::int16_t setAuthCode(const lock::AuthCode& c, const lock::SectorArguments& s) override {
        return m_library.setAuthCode(c, s);
    }
    std::int16_t issueGuestCard(lock::GuestCardRequest& r) override {
        std::this_thread::sleep_for(m_delay);
        return m_library.issueGuestCard(r);
    }
    void freeSystem() override { m_library.freeSystem(); }
    void beepOk() override { m_library.beepOk(); }
    void beepFailure() override { m_library.beepFailure(); }

private:
    lock::LockLibrary& m_library;
    Clock::duration m_delay;
};

// One check-in whose card the library never answers: the call's time limit (2 s here, in place
// of half a minute) ends the host, the lock system starts again in a new one, and the next
// check-in gets its card. The main loop's timer ticks all the while.
void BM_MainLoopWhileACardHangs(benchmark::State& state) {
    QuietStandardError quiet;
    unsetenv("LEVELLOCK_JOURNAL");
    ScratchFolder folder;
    const std::string hangNow = folder.file("hang-now");
    // Only the call that finds the file hangs, and it removes the file: the host started
    // again answers.
    setenv("LEVELLOCK_FAIL_LV4_IssueGuestCard", "hang", 1);
    setenv("LEVELLOCK_FAIL_WHEN", hangNow.c_str(), 1);
    {
        StampingLibrary lock(2s);
        Bridge bridge(lock, dataBase(state));
        // A library that served a card is started again at once after it fails.
        bridge.send(checkinFor(spreadRoom(0)));
        if (!bridge.turnUntil([&] { return lock.issued > 0 && !bridge.bridge.core().busy(); }, 10s))
            state.SkipWithError("the first card did not come");

        for (auto _ : state) {
            Ticker ticker(bridge.host);
            ticker.start();
            const std::int64_t issuedBefore = lock.issued;
            const std::int64_t failedBefore = lock.callsFailed;
            std::ofstream(hangNow) << "hang\n";
            bridge.send(checkinFor(spreadRoom(1)));
            const bool restarted = bridge.turnUntil(
                [&] {
                    return lock.callsFailed > failedBefore && bridge.bridge.core().FSystemStarted();
                },
                20s);
            bridge.send(checkinFor(spreadRoom(2)));
            const bool served =
                restarted &&
                bridge.turnUntil(
                    [&] { return lock.issued > issuedBefore && !bridge.bridge.core().busy(); },
                    10s);
            ticker.stop();
            reportTicks(state, ticker);
            if (!restarted || !served)
                state.SkipWithError("the hung card did not end in a started system and a card");
        }
    }
    unsetenv("LEVELLOCK_FAIL_LV4_IssueGuestCard");
    unsetenv("LEVELLOCK_FAIL_WHEN");
}
BENCHMARK(BM_MainLoopWhileACardHangs)
    ->Apply(recordOnDiskAndInMemory)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

void BM_MainLoopWhileACardTakesFiveSeconds(benchmark::State& state) {
    QuietStandardError quiet;
    unsetenv("LEVELLOCK_JOURNAL");
    StampingLibrary stamping;
    SlowCards lock(stamping, 5s);
    Bridge bridge(lock, dataBase(state));
    for (auto _ : state) {
        Ticker ticker(bridge.host);
        ticker.start();
        const std::int64_t before = stamping.issued;
        bridge.send(checkinFor(spreadRoom(0)));
        const bool served = bridge.turnUntil(
            [&] { return stamping.issued > before && !bridge.bridge.core().busy(); }, 20s);
        ticker.stop();
        reportTicks(state, ticker);
        if (!served)
            state.SkipWithError("the slow card did not come");
    }
}
BENCHMARK(BM_MainLoopWhileACardTakesFiveSeconds)
    ->Apply(recordOnDiskAndInMemory)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// The request a check-in of spreadRoom(i) on day checkinFor(…, i) gives: the room's address as
// makeRooms numbers it, and the check-in's time as the encoder reads it.
std::pair<std::array<std::uint8_t, 4>, std::string> expectedCard(std::int64_t i) {
    const int room = static_cast<int>(1 + (i * 37) % roomCount);
    const std::array<std::uint8_t, 4> address{
        static_cast<std::uint8_t>(1 + room % 3), static_cast<std::uint8_t>(1 + room / 400),
        static_cast<std::uint8_t>(1 + (room / 20) % 20), static_cast<std::uint8_t>(room % 250)};
    const int day = 1 + static_cast<int>(i % 28);
    return {address, std::string("202507") + (day < 10 ? "0" : "") + std::to_string(day) + "1400"};
}

// What is wrong with a burst's cards, if anything.
std::string burstError(const std::vector<lock::GuestCardRequest>& requests, std::int64_t sent,
                       std::int64_t refused) {
    const auto cards = static_cast<std::int64_t>(requests.size());
    if (cards != sent)
        return std::to_string(sent - cards) + " check-ins lost";
    for (std::int64_t i = 0; i < cards; ++i) {
        const auto& got = requests[static_cast<std::size_t>(i)];
        const auto [address, checkIn] = expectedCard(i);
        if (got.lockAddress != address ||
            std::string(got.checkIn.begin(), got.checkIn.end()) != checkIn)
            return "card " + std::to_string(i) + " is not the check-in sent in its place";
    }
    if (refused != 0)
        return std::to_string(refused) + " check-ins refused";
    return {};
}

// 10,000 check-ins sent as fast as one sender can, as a front office sends its queue after an
// outage: every one must give its card, in the order sent.
void BM_BurstOfTenThousand(benchmark::State& state) {
    QuietStandardError quiet;
    unsetenv("LEVELLOCK_JOURNAL");
    StampingLibrary lock;
    Bridge bridge(lock, dataBase(state));
    constexpr std::int64_t burst = 10'000;
    std::vector<std::string> datagrams;
    for (std::int64_t i = 0; i < burst; ++i)
        datagrams.push_back(checkinFor(spreadRoom(i), static_cast<int>(i)));
    std::vector<lock::GuestCardRequest> requests;
    requests.reserve(burst);

    for (auto _ : state) {
        requests.clear();
        const std::int64_t first = lock.issued;
        const std::int64_t refusedBefore = lock.failures;
        lock.requests = &requests;
        std::thread sender([&] {
            for (const std::string& d : datagrams)
                bridge.send(d);
        });
        // Lost check-ins leave the count short: stop once nothing has come for a while.
        std::int64_t seen = first;
        auto lastNews = Clock::now();
        while (lock.issued - first < burst && Clock::now() - lastNews < 3s) {
            bridge.turn();
            if (lock.issued != seen) {
                seen = lock.issued;
                lastNews = Clock::now();
            }
        }
        sender.join();
        bridge.turnUntil([&] { return !bridge.bridge.core().busy(); }, 5s);
        lock.requests = nullptr;
        const std::string error = burstError(requests, burst, lock.failures - refusedBefore);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * burst);
}
BENCHMARK(BM_BurstOfTenThousand)
    ->Apply(recordOnDiskAndInMemory)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zorva::bench
