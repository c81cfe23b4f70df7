// Datagrams as the read handler takes them: field splitting, both date conversions under
// several regional settings, the room lookup and the request bytes.

#include "app/checkin_message.h"
#include "app/inline_lock_calls.h"
#include "app/integration_core.h"
#include "lock/lock_library.h"
#include "platform/date_text.h"
#include "platform/error.h"
#include "rooms/room_table.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>

namespace {

using namespace zorva;

// Checks what the core hands over instead of recording it.
class CheckingLock final : public lock::LockLibrary {
public:
    std::int16_t initializeSystem(std::int16_t) override { return 0; }
    std::int16_t setAuthCode(const lock::AuthCode&, const lock::SectorArguments&) override {
        return 0;
    }
    // Aborts on any card time byte that is not an ASCII digit. The answer hangs on the lock
    // address's last byte, -1 when odd and 0 when even, so inputs reach both the success and the
    // failure path.
    std::int16_t issueGuestCard(lock::GuestCardRequest& r) override {
        for (const auto& time : {r.checkIn, r.checkOut})
            for (std::uint8_t digit : time)
                if (digit < '0' || digit > '9') {
                    std::fprintf(stderr, "a card time holds a byte that is no digit\n");
                    std::abort();
                }
        return static_cast<std::int16_t>(r.lockAddress[3] % 2 ? -1 : 0);
    }
    void freeSystem() override {}
    void beepOk() override {}
    void beepFailure() override {}
};

// A third regional setting, beside the Turkish and United States ones: year first, '-' between
// date parts, '.' between time parts, a comma for decimals and non-ASCII AM and PM strings.
platform::FormatSettings yearFirst() {
    platform::FormatSettings s;
    s.dateSeparator = '-';
    s.timeSeparator = '.';
    s.decimalSeparator = ',';
    s.shortDateFormat = "yyyy-MM-dd";
    s.longTimeFormat = "hh.nn.ss";
    s.timeAmString = "\xd6\xd6"; // ÖÖ in Windows-1254
    s.timePmString = "\xd6S";
    return s;
}

struct Fixture {
    Fixture() {
        rooms->open();
        // The empty name leaves ODA_STR unset; the others bring a non-ASCII byte, surrounding
        // spaces and an '='.
        const char* names[] = {"101", "Kule S\xfcit", "", " 7 ", "A=1"};
        int id = 0;
        for (const char* name : names) {
            rooms->append();
            rooms->field("ALAN").setAsInteger(id);
            rooms->field("BINA").setAsInteger(id * 60);
            // Room 3's KAT of 300 does not fit in a byte, and room 4's ODA is negative.
            rooms->field("KAT").setAsInteger(id == 3 ? 300 : id);
            rooms->field("ODA").setAsInteger(id == 4 ? -1 : id + 1);
            if (*name)
                rooms->field("ODA_STR").setAsString(name);
            rooms->post();
            ++id;
        }
        // Each core must start here, so every input meets a started system.
        for (auto& core : cores) {
            core->MvBitBtn1Click();
            settle();
            if (!core->FSystemStarted())
                std::abort();
        }
    }

    std::unique_ptr<app::IntegrationCore> makeCore(platform::FormatSettings settings) {
        // All three cores share the lock calls, rooms, log, listener and host. The clock reads the
        // fixture's `now` through `this`, which stays valid because the fixture is static.
        return std::make_unique<app::IntegrationCore>(app::IntegrationCore::Parts{
            .lock = calls,
            .rooms = *rooms,
            .log = log,
            .operatorSettings = operatorSettings,
            .listener = listener,
            .host = host,
            .formatSettings = std::move(settings),
            .clock = [this] { return now; },
        });
    }

    // Runs the library's calls and the core's timers until nothing is left.
    void settle() {
        // Ends only after a pass in which no library call ran and no callback was queued, since a
        // callback can queue more calls.
        for (bool ran = true; ran;) {
            ran = calls.runOne();
            while (!host.later.empty()) {
                auto fn = std::move(host.later.front());
                host.later.pop_front();
                fn();
                ran = true;
            }
        }
    }

    struct Operator final : app::OperatorSettings {
        int cardTypeIndex() const override { return 1; }
        std::array<std::string, 4> authCodeParts() const override {
            return {"ABCD", "EFGH", "IJKL", "MNOP"};
        }
        std::array<std::int32_t, 7> sectors() const override { return {}; }
        double port() const override { return 0; }
        bool hideAtStartup() const override { return false; }
    };
    struct Listener final : app::Listener {
        std::int32_t defaultPort() const override { return 0; }
        void setDefaultPort(std::int32_t) override {}
        bool active() const override { return true; }
        std::int32_t boundPort() const override { return 0; }
        void setActive(bool) override {}
        void setDeliveryHeld(bool) override {}
        void setAllowedSenders(const app::SenderFilter&) override {}
        void deliverReceivedBefore(std::chrono::steady_clock::time_point) override {}
    };
    // Time stands still: only what runs at once runs.
    struct Host final : app::CoreHost {
        void letEventsThrough() override {}
        void hideWindow() override {}
        void runLater(std::chrono::milliseconds delay, std::function<void()> fn) override {
            // A callback with any delay is dropped and never runs.
            if (delay.count() == 0)
                later.push_back(std::move(fn));
        }
        std::deque<std::function<void()>> later;
    };

    CheckingLock lock;
    app::InlineLockCalls calls{lock};
    Operator operatorSettings;
    Listener listener;
    Host host;
    std::unique_ptr<rooms::MemoryDataSet> rooms = rooms::makeRoomTable();
    app::Log log;
    // 86,400,000 is the milliseconds in a day: the same whole day count as the benchmarks' clock.
    platform::DateTime now = platform::DateTime::fromMilliseconds(45'867LL * 86'400'000);
    // Declared last, so the parts each core refers to are built before it.
    std::unique_ptr<app::IntegrationCore> cores[3] = {
        makeCore(platform::FormatSettings::turkish()),
        makeCore(platform::FormatSettings::unitedStates()), makeCore(yearFirst())};
};

// Both forms of the conversion agree, and a value read is one the formatter can show.
void checkConversion(const std::string& text, const platform::FormatSettings& settings) {
    platform::DateTime value;
    const bool read = platform::tryStrToDateTime(text, settings, 2025, value);
    bool raised = false;
    try {
        platform::strToDateTime(text, settings, 2025);
    } catch (const platform::Error&) {
        raised = true;
    }
    // They disagree when the try form reads a value and the throwing form still throws, or when
    // neither reads and nothing is thrown.
    if (read == raised) {
        std::fprintf(stderr, "the two conversions disagree\n");
        std::abort();
    }
    if (read) {
        const auto f = value.fields();
        if (f.year < 1 || f.year > 9999 || f.month < 1 || f.month > 12 || f.hour > 23)
            std::abort();
        // The results are discarded: these calls only put each value read through the formatter.
        platform::formatDateTime("yyyymmddhhnn", value, settings);
        platform::dateTimeToStr(value, settings);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built once and shared by every input, so the log keeps growing across inputs.
    static Fixture fixture;
    // An empty input has no byte to pick a core; the rest is at most 8,192 bytes.
    if (size == 0 || size > 8193)
        return 0;
    // The first byte picks the settings: 0x05 gives 5 % 3 = 2, the year-first core.
    app::IntegrationCore& core = *fixture.cores[data[0] % 3];
    const std::string datagram(reinterpret_cast<const char*>(data) + 1, size - 1);
    core.IdUDPServer1UDPRead(datagram);
    fixture.settle();
    // After settling, the core must be idle and its system still started, whatever the datagram
    // held.
    if (core.busy() || !core.FSystemStarted())
        std::abort();
    const auto fields = app::splitMessageFields(datagram);
    // The same fields are split again, and CIN and COUT are read under the settings of the core
    // chosen.
    for (const char* name : {"CIN", "COUT"})
        checkConversion(app::messageValue(fields, name), core.formatSettings());
    // Checked against the log's limits after every input, because the log is shared.
    if (fixture.log.lines().size() > app::Log::maxLines || fixture.log.bytes() > app::Log::maxBytes)
        std::abort();
    // Received text is cut before it is logged: a hundred characters of at most three bytes
    // each in UTF-8, beside the time stamp and the message's own words.
    if (!fixture.log.lines().empty() && fixture.log.lines().front().size() > 400)
        std::abort();
    return 0;
}
