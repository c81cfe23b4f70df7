#pragma once

#include "app/card_record.h"
#include "app/integration_core.h"
#include "fake_operator.h"
#include "platform/error.h"
#include "recording_lock_library.h"
#include "rooms/room_table.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zorva::test {

// The integration core with everything around it faked and in the test's hands: a recording
// library whose calls run when the rig is settled, a listener that holds datagrams as the real
// one does, timers on a clock that only the test moves, and the operator's settings. The
// listener's steps go into the library's call list, so that the order of both shows.
class CoreRig {
public:
    using SteadyClock = std::chrono::steady_clock;

    // The library's calls, one in hand at a time; each runs when the rig settles, and its answer
    // comes back as a later event, as from the library's own thread.
    struct StepCalls : app::LockCalls {
        explicit StepCalls(CoreRig& rig) : rig(rig) {}
        void submit(Call call, Done done) override {
            EXPECT_FALSE(inHand) << "two calls in hand at once";
            inHand = Pending{std::move(call), std::move(done)};
        }
        bool finish() override {
            if (!inHand)
                return false;
            rig.events.push_back(runInHand());
            auto event = std::move(rig.events.back());
            rig.events.pop_back();
            event();
            return true;
        }
        void interrupt() override { interrupted = true; }

        // Runs the call in hand; gives the event that brings its answer.
        std::function<void()> runInHand() {
            Pending pending = std::move(*inHand);
            inHand.reset();
            app::CallOutcome outcome;
            if (interrupted) {
                outcome.failure.emplace(lock::LibraryFailure::Kind::Interrupted, std::string());
            } else {
                try {
                    outcome.result = pending.call(rig.library);
                } catch (const lock::LibraryFailure& failure) {
                    outcome.failure = failure;
                }
            }
            return [done = std::move(pending.done), outcome] { done(outcome); };
        }

        struct Pending {
            Call call;
            Done done;
        };
        CoreRig& rig;
        std::optional<Pending> inHand;
        bool interrupted = false;
    };

    struct Host : app::CoreHost {
        explicit Host(CoreRig& rig) : rig(rig) {}
        void letEventsThrough() override {
            rig.order.push_back("events");
            if (rig.duringEvents)
                rig.duringEvents();
        }
        void hideWindow() override { rig.order.push_back("hide"); }
        void runLater(std::chrono::milliseconds delay, std::function<void()> fn) override {
            rig.timers.emplace(rig.steadyNow + delay, std::move(fn));
        }
        CoreRig& rig;
    };

    struct Datagram {
        std::string data;
        std::string sender;
        int port;
        SteadyClock::time_point received;
    };

    struct Listener : app::Listener {
        explicit Listener(CoreRig& rig) : rig(rig) {}
        std::int32_t defaultPort() const override { return port; }
        void setDefaultPort(std::int32_t value) override {
            rig.library.calls.push_back("DefaultPort " + std::to_string(value));
            port = value;
        }
        bool active() const override { return isActive; }
        std::int32_t boundPort() const override { return isActive ? port : 0; }
        void setActive(bool value) override {
            if (value && !failure.empty())
                throw platform::Error(failure);
            if (value == isActive)
                return;
            rig.library.calls.push_back(value ? "Activate" : "Deactivate");
            isActive = value;
            // What was received is handed over before the socket closes.
            if (!value)
                while (!waiting.empty())
                    deliverFront();
        }
        void setDeliveryHeld(bool value) override { held = value; }
        void setAllowedSenders(const app::SenderFilter& senders) override { allowed = senders; }
        void deliverReceivedBefore(SteadyClock::time_point before) override {
            while (!waiting.empty() && waiting.front().received < before)
                deliverFront();
        }
        void deliverFront() {
            Datagram d = std::move(waiting.front());
            waiting.pop_front();
            try {
                rig.core.IdUDPServer1UDPRead(d.data, d.sender, d.port);
            } catch (...) {
                // The listener drops what a handler throws.
            }
        }

        CoreRig& rig;
        std::int32_t port = 0;
        bool isActive = false;
        bool held = false;
        app::SenderFilter allowed;
        std::string failure;
        std::deque<Datagram> waiting;
    };

    explicit CoreRig(app::CardRecord* record = nullptr)
        : core(app::IntegrationCore::Parts{
              .lock = calls,
              .rooms = *rooms,
              .log = log,
              .operatorSettings = settings,
              .listener = listener,
              .host = host,
              .record = record,
              .formatSettings = platform::FormatSettings::turkish(),
              .clock = [this] { return now; },
              .steadyNow = [this] { return steadyNow; },
          }) {
        rooms->open();
    }

    // A datagram arrives at the listener, which hands it over unless it is held.
    void send(const std::string& data, const std::string& sender = "127.0.0.1", int port = 52000) {
        listener.waiting.push_back({data, sender, port, steadyNow});
    }

    // Runs everything that can run without the clock moving: the library's calls, their answers,
    // timers that are due and datagrams the listener no longer holds.
    void settle() {
        for (int guard = 0; guard < 100000; ++guard) {
            if (calls.inHand && !libraryHangs) {
                events.push_back(calls.runInHand());
                continue;
            }
            if (!events.empty()) {
                auto event = std::move(events.front());
                events.pop_front();
                event();
                continue;
            }
            if (!timers.empty() && timers.begin()->first <= steadyNow) {
                auto fn = std::move(timers.begin()->second);
                timers.erase(timers.begin());
                fn();
                continue;
            }
            if (!listener.held && !listener.waiting.empty()) {
                listener.deliverFront();
                continue;
            }
            return;
        }
        ADD_FAILURE() << "the rig never settled";
    }

    // Moves the clocks on, settling at every timer on the way.
    void advance(std::chrono::milliseconds by) {
        const auto end = steadyNow + by;
        settle();
        while (!timers.empty() && timers.begin()->first <= end) {
            steadyNow = std::max(steadyNow, timers.begin()->first);
            settle();
        }
        steadyNow = end;
        settle();
    }

    void apply() {
        EXPECT_EQ(core.MvBitBtn1Click(), std::nullopt);
        settle();
    }
    void receive(const std::string& data, const std::string& sender = "127.0.0.1",
                 int port = 52000) {
        send(data, sender, port);
        settle();
    }
    // Starts the lock system and forgets the calls and lines that took.
    void startSystem() {
        apply();
        EXPECT_TRUE(core.FSystemStarted());
        library.calls.clear();
        log.clear();
        order.clear();
    }

    void addRoom(std::optional<int> alan, std::optional<int> bina, std::optional<int> kat,
                 std::optional<int> oda, const std::string& name) {
        rooms->append();
        const std::optional<int> ids[] = {alan, bina, kat, oda};
        for (int i = 0; i < 4; ++i)
            if (ids[i])
                rooms->field(i).setAsInteger(*ids[i]);
        rooms->field("ODA_STR").setAsString(name);
        rooms->post();
    }

    // The log's messages without their time stamps, oldest first, but for the outcome line of
    // each check-in, which outcomes() gives.
    std::vector<std::string> messages() const { return logged(false); }
    std::vector<std::string> outcomes() const { return logged(true); }
    std::vector<std::string> logged(bool outcomeLines) const {
        std::vector<std::string> out;
        for (const auto& line : log.lines()) {
            std::string message = line.substr(line.find(": ") + 2);
            if (message.starts_with("Sonuç: ") == outcomeLines)
                out.insert(out.begin(), std::move(message));
        }
        return out;
    }

    static platform::DateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        platform::DateTime v;
        EXPECT_TRUE(platform::DateTime::tryFromFields({y, mo, d, h, mi, s, 0}, v));
        return v;
    }

    platform::DateTime now = at(2025, 7, 29, 10, 15, 30);
    SteadyClock::time_point steadyNow = SteadyClock::time_point(std::chrono::hours(1000));
    // Calls stay in hand, unanswered, while this is set.
    bool libraryHangs = false;
    std::function<void()> duringEvents;
    std::vector<std::string> order; // "events" and "hide", as the host was asked
    std::deque<std::function<void()>> events;
    std::multimap<SteadyClock::time_point, std::function<void()>> timers;

    RecordingLockLibrary library;
    FakeOperator settings;
    std::unique_ptr<rooms::MemoryDataSet> rooms = rooms::makeRoomTable();
    app::Log log;
    StepCalls calls{*this};
    Host host{*this};
    Listener listener{*this};
    app::IntegrationCore core;
};

// A suite's fixture over one rig, its parts under the names the tests use.
class CoreTest : public ::testing::Test {
protected:
    std::vector<std::string> messages() const { return rig.messages(); }

    CoreRig rig;
    RecordingLockLibrary& lock = rig.library;
    FakeOperator& settings = rig.settings;
    CoreRig::Listener& listener = rig.listener;
    app::Log& log = rig.log;
    app::IntegrationCore& core = rig.core;
};

} // namespace zorva::test
