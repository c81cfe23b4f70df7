// The check-in path: decoding and lookup alone, then through the real listener, the hand-off and
// the lock host over loopback, one datagram at a time for latency and many at once for
// throughput.

#include "app/inline_lock_calls.h"
#include "app/integration_core.h"
#include "bench/bridge_rig.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace zorva::bench {
namespace {

// Takes the request and answers at once: the path without the encoder.
class NoLibrary final : public lock::LockLibrary {
public:
    std::int16_t initializeSystem(std::int16_t) override { return 0; }
    std::int16_t setAuthCode(const lock::AuthCode&, const lock::SectorArguments&) override {
        return 0;
    }
    std::int16_t issueGuestCard(lock::GuestCardRequest& r) override {
        benchmark::DoNotOptimize(r);
        ++issued;
        return 0;
    }
    void freeSystem() override {}
    void beepOk() override {}
    void beepFailure() override { ++failures; }
    std::int64_t issued = 0;
    std::int64_t failures = 0;
};

// One call to the library and its answer: the two pipe hops that the host adds to each call.
void BM_HostRoundTrip(benchmark::State& state) {
    QuietStandardError quiet;
    unsetenv("LEVELLOCK_JOURNAL");
    lock::HostedLockLibrary host{ZORVA_LOCK_HOST};
    host.start();
    for (auto _ : state)
        host.beepOk();
}
BENCHMARK(BM_HostRoundTrip)->Unit(benchmark::kMicrosecond);

struct NullListener final : app::Listener {
    std::int32_t defaultPort() const override { return 0; }
    void setDefaultPort(std::int32_t) override {}
    bool active() const override { return true; }
    std::int32_t boundPort() const override { return 0; }
    void setActive(bool) override {}
    void setDeliveryHeld(bool) override {}
    void setAllowedSenders(const app::SenderFilter&) override {}
    void deliverReceivedBefore(Clock::time_point) override {}
};

void BM_CheckinPathWithoutTheLibrary(benchmark::State& state) {
    auto rooms = makeRooms();
    NoLibrary lock;
    app::InlineLockCalls calls(lock);
    app::Log log;
    BenchOperator settings;
    NullListener listener;
    LoopHost host;
    app::IntegrationCore core(app::IntegrationCore::Parts{
        .lock = calls,
        .rooms = *rooms,
        .log = log,
        .operatorSettings = settings,
        .listener = listener,
        .host = host,
        .formatSettings = platform::FormatSettings::turkish(),
        .clock = fixedNow,
    });
    core.MvBitBtn1Click();
    // The start's pause between two of its steps is a timer.
    for (int i = 0; i < 100 && !core.FSystemStarted(); ++i) {
        while (calls.runOne()) {
        }
        host.runDueTimers();
    }
    const std::string datagram = checkinFor(lastRoomName());
    for (auto _ : state) {
        // As after a check-in for any other room: the lookup runs through the whole table.
        rooms->first();
        core.IdUDPServer1UDPRead(datagram);
        while (calls.runOne()) {
        }
    }
    if (lock.issued != static_cast<std::int64_t>(state.iterations()) || lock.failures != 0)
        state.SkipWithError("not every datagram became a request");
}
BENCHMARK(BM_CheckinPathWithoutTheLibrary);

void BM_LoopbackLatency(benchmark::State& state) {
    QuietStandardError quiet;
    unsetenv("LEVELLOCK_JOURNAL");
    StampingLibrary lock;
    Bridge bridge(lock);
    BareReceiver bare;
    const std::string datagram = checkinFor(lastRoomName());
    std::vector<double> bridgeUs, bareUs, hopUs;
    for (auto _ : state) {
        auto start = Clock::now();
        bare.send(datagram);
        bareUs.push_back(
            std::chrono::duration<double, std::micro>(bare.waitForArrival() - start).count());

        bridge.rooms().first();
        const std::int64_t before = lock.issued.load();
        start = Clock::now();
        bridge.send(datagram);
        const auto deadline = start + std::chrono::seconds(5);
        while (lock.issued.load(std::memory_order_acquire) == before && Clock::now() < deadline)
            bridge.turn();
        if (lock.issued.load() == before) {
            state.SkipWithError("a datagram was lost");
            break;
        }
        const std::chrono::duration<double> took = lock.answered - start;
        state.SetIterationTime(took.count());
        bridgeUs.push_back(took.count() * 1e6);
        hopUs.push_back(
            std::chrono::duration<double, std::micro>(lock.answered - lock.entered).count());
    }
    if (bridgeUs.empty())
        return;
    state.counters["median_us"] = percentile(bridgeUs, 0.5);
    state.counters["p99_us"] = percentile(bridgeUs, 0.99);
    state.counters["bare_median_us"] = percentile(bareUs, 0.5);
    state.counters["bare_p99_us"] = percentile(bareUs, 0.99);
    state.counters["ratio_to_bare"] = percentile(bridgeUs, 0.5) / percentile(bareUs, 0.5);
    state.counters["hop_median_us"] = percentile(hopUs, 0.5);
}
BENCHMARK(BM_LoopbackLatency)->UseManualTime()->Iterations(20'000)->Unit(benchmark::kMicrosecond);

// As many check-ins as the program takes, with no more in flight than the socket's buffer
// holds, so that none is dropped; with and without the stand-in's journal file.
void BM_Throughput(benchmark::State& state) {
    QuietStandardError quiet;
    ScratchFolder folder;
    if (state.range(0))
        setenv("LEVELLOCK_JOURNAL", folder.file("journal.txt").c_str(), 1);
    else
        unsetenv("LEVELLOCK_JOURNAL");
    StampingLibrary lock;
    Bridge bridge(lock);
    constexpr int batch = 2'000, window = 64;
    std::vector<std::string> datagrams;
    for (int i = 0; i < batch; ++i)
        datagrams.push_back(checkinFor("Oda " + std::to_string(1 + (i * 37) % roomCount), i));

    for (auto _ : state) {
        const std::int64_t first = lock.issued.load();
        std::thread sender([&] {
            for (int i = 0; i < batch; ++i) {
                while (i - (lock.issued.load(std::memory_order_acquire) - first) >= window)
                    std::this_thread::sleep_for(std::chrono::microseconds(20));
                bridge.send(datagrams[static_cast<std::size_t>(i)]);
            }
        });
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (lock.issued.load() - first < batch && Clock::now() < deadline)
            bridge.turn();
        sender.join();
        if (lock.issued.load() - first < batch) {
            state.SkipWithError("check-ins were lost");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * batch);
    unsetenv("LEVELLOCK_JOURNAL");
}
BENCHMARK(BM_Throughput)
    ->ArgName("journal")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zorva::bench
