// The program's assembly without its window, as the window builds it: real sockets on loopback,
// the listener's hand-off, the library's own thread, the room file and the card record.

#include "app/bridge.h"
#include "fake_operator.h"
#include "recording_lock_library.h"
#include "tests/support/temp_directory.h"
#include "tests/support/test_socket.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <thread>

using namespace zorva;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using zorva::testing::sendDatagram;

namespace {

using Clock = std::chrono::steady_clock;

// The event loop of a program without a window: it sleeps until a thread wakes it or a timer
// falls due.
class TestHost : public app::BridgeHost {
public:
    void letEventsThrough() override {}
    void hideWindow() override {}
    void runLater(std::chrono::milliseconds delay, std::function<void()> fn) override {
        timers.emplace(Clock::now() + delay, std::move(fn));
    }
    void wakeMainThread() override {
        {
            std::lock_guard lock(mutex);
            woken = true;
        }
        changed.notify_all();
    }

    // One turn of the loop; gives how long the longest piece of work in it took.
    Clock::duration turn(app::Bridge& bridge, Clock::duration wait) {
        {
            std::unique_lock lock(mutex);
            const auto until = timers.empty()
                                   ? Clock::now() + wait
                                   : std::min(Clock::now() + wait, timers.begin()->first);
            changed.wait_until(lock, until, [&] { return woken; });
            woken = false;
        }
        Clock::duration longest{};
        const auto begun = Clock::now();
        bridge.runQueued();
        longest = Clock::now() - begun;
        while (!timers.empty() && timers.begin()->first <= Clock::now()) {
            auto fn = std::move(timers.begin()->second);
            timers.erase(timers.begin());
            const auto started = Clock::now();
            fn();
            longest = std::max(longest, Clock::now() - started);
        }
        return longest;
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool woken = false;
    std::multimap<Clock::time_point, std::function<void()>> timers;
};

class CheckinOverUdp : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(paths.iniDir + "Odalar.ini", std::ios::binary)
            << "[RecNo1]\r\nALAN=1\r\nBINA=2\r\nKAT=3\r\nODA=1\r\nODA_STR=101\r\n"
               "[RecNo2]\r\nALAN=1\r\nBINA=2\r\nKAT=3\r\nODA=2\r\nODA_STR=102\r\n"
               "[RecNo3]\r\nALAN=1\r\nBINA=2\r\nKAT=3\r\nODA=3\r\nODA_STR=103\r\n";
        // Port 0: the system picks a free one, so that runs side by side do not collide.
        settings.portValue = 0;
        ASSERT_EQ(bridge.FormCreate(), std::nullopt);
        ASSERT_EQ(bridge.rooms().recordCount(), 3);
    }

    int boundPort() { return bridge.listener().Bindings().at(0).Port(); }

    // Runs the loop until the condition holds, or a generous time is up.
    bool runUntil(const std::function<bool()>& done, Clock::duration limit = 10s) {
        const auto deadline = Clock::now() + limit;
        while (!done()) {
            if (Clock::now() > deadline)
                return false;
            host.turn(bridge, 20ms);
        }
        return true;
    }
    bool idle() { return !bridge.core().busy() && bridge.listener().waitingDatagrams() == 0; }
    void apply() {
        ASSERT_EQ(bridge.core().MvBitBtn1Click(), std::nullopt);
        ASSERT_TRUE(
            runUntil([&] { return bridge.core().lockState() != app::LockState::Starting; }));
    }
    // Newest first, without the outcome lines of the check-ins.
    std::string message(std::size_t newestFirst) {
        std::vector<std::string> out;
        for (const auto& line : bridge.log().lines())
            if (const std::string m = line.substr(line.find(": ") + 2); !m.starts_with("Sonuç: "))
                out.push_back(m);
        return out.at(newestFirst);
    }

    zorva::testing::TempDirectory dir;
    app::DataPaths paths = app::DataPaths::under((dir.path() / "Data").string() + "/");
    bool madeFolders = std::filesystem::create_directories(paths.iniDir);
    RecordingLockLibrary lock;
    FakeOperator settings;
    TestHost host;
    app::Bridge bridge{lock, settings, host, paths, platform::FormatSettings::turkish()};
};

} // namespace

TEST_F(CheckinOverUdp, RefusedBeforeTheLockStarts) {
    settings.code[3] = "MNO"; // the port opens, the lock does not start
    apply();
    ASSERT_TRUE(bridge.listener().Active());
    lock.calls.clear();
    bridge.log().clear();
    sendDatagram(boundPort(), "CIN=29.07.2025 14:00^COUT=31.07.2025 12:00^ODA=101");
    ASSERT_TRUE(runUntil([&] { return !bridge.log().lines().empty(); }));
    EXPECT_EQ(message(0), "Sistem Başlatılmamış.");
    EXPECT_TRUE(lock.calls.empty());
}

TEST_F(CheckinOverUdp, DatagramsBecomeRequestsInOrderAndBadOnesAreDroppedOrTold) {
    apply();
    ASSERT_TRUE(bridge.core().FSystemStarted());
    lock.calls.clear();
    const int port = boundPort();
    sendDatagram(port, "CIN=29.07.2025 14:00^COUT=31.07.2025 12:00^ODA=101");
    sendDatagram(port, "CIN=31.02.2025^COUT=31.07.2025^ODA=102");
    sendDatagram(port, std::string(8193, 'x'));
    sendDatagram(port, "");
    sendDatagram(port, "CIN=30.07.2025 09:15^COUT=01.08.2025 11:00^ODA=103");
    sendDatagram(port, "CIN=30.07.2025^COUT=01.08.2025^ODA=102");
    ASSERT_TRUE(runUntil([&] { return lock.requests.size() == 3 && idle(); }));
    EXPECT_THAT(lock.calls, ElementsAre("IssueGuestCard", "BeepOk", "IssueGuestCard", "BeepOk",
                                        "IssueGuestCard", "BeepOk"));
    EXPECT_EQ(lock.requests[0].lockAddress, (std::array<std::uint8_t, 4>{1, 2, 3, 1}));
    EXPECT_EQ(std::string(lock.requests[1].checkIn.begin(), lock.requests[1].checkIn.end()),
              "202507300915");
    EXPECT_EQ(lock.requests[2].lockAddress, (std::array<std::uint8_t, 4>{1, 2, 3, 2}));
    ASSERT_EQ(bridge.log().lines().size(), 6u)
        << "the start line, the bad date and the outcome of each of the four that named a room";
    EXPECT_EQ(message(0), "Hatalı Tarih - '31.02.2025' is not a valid date and time");
}

TEST_F(CheckinOverUdp, TheSenderIsOnThePathForTheListAndTheRecord) {
    settings.allowed = "127.0.0.2";
    apply();
    lock.calls.clear();
    sendDatagram(boundPort(), "CIN=29.07.2025^COUT=30.07.2025^ODA=101");
    ASSERT_TRUE(runUntil([&] { return message(0) == "İzinsiz Gönderen - 127.0.0.1"; }));
    EXPECT_TRUE(lock.calls.empty());

    settings.allowed = "127.0.0.1";
    apply();
    sendDatagram(boundPort(), "CIN=29.07.2025^COUT=30.07.2025^ODA=101");
    ASSERT_TRUE(runUntil([&] { return lock.requests.size() == 1 && idle(); }));
    std::string record;
    for (const auto& entry : std::filesystem::directory_iterator(paths.logDir))
        record += zorva::testing::readBytes(entry.path());
    EXPECT_NE(record.find(";127.0.0.1;"), std::string::npos) << record;
}

TEST_F(CheckinOverUdp, ACardInHandHoldsNeitherTheLoopNorTheOrderOfTheNext) {
    apply();
    lock.calls.clear();
    std::promise<void> laid;
    std::shared_future<void> cardLaid = laid.get_future().share();
    // The encoder waits for the card to be laid on it.
    lock.duringIssue = [cardLaid, first = true]() mutable {
        if (std::exchange(first, false))
            cardLaid.wait();
    };
    const int port = boundPort();
    sendDatagram(port, "CIN=29.07.2025^COUT=30.07.2025^ODA=101");
    ASSERT_TRUE(runUntil([&] { return bridge.core().busy(); }));
    sendDatagram(port, "CIN=29.07.2025^COUT=30.07.2025^ODA=102");
    // The loop goes on turning while the call waits; its longest turn is short.
    Clock::duration longest{};
    for (int i = 0; i < 20; ++i)
        longest = std::max(longest, host.turn(bridge, 10ms));
    EXPECT_LT(longest, 1s);
    EXPECT_TRUE(bridge.core().busy());
    EXPECT_EQ(bridge.listener().waitingDatagrams(), 1u) << "the next waits in the listener";
    laid.set_value();
    ASSERT_TRUE(runUntil([&] { return lock.requests.size() == 2 && idle(); }));
    EXPECT_THAT(lock.calls, ElementsAre("IssueGuestCard", "BeepOk", "IssueGuestCard", "BeepOk"));
    EXPECT_EQ(lock.requests[0].lockAddress[3], 1);
    EXPECT_EQ(lock.requests[1].lockAddress[3], 2);
}

TEST_F(CheckinOverUdp, ABusyPortIsLoggedAndApplyMovesToANewPort) {
    transport::MainThreadQueue otherQueue;
    transport::UdpServer holder(otherQueue);
    holder.setDefaultPort(0);
    holder.setActive(true);
    settings.portValue = holder.Bindings().at(0).Port();
    apply();
    EXPECT_EQ(message(2), "Haberleşme Portu Açılırken Bir Hata Meydana Geldi - Could not bind "
                          "socket. Address and port are already in use. (Port: " +
                              std::to_string(holder.Bindings().at(0).Port()) + ")");
    EXPECT_EQ(message(0), "Sistem Başlatıldı.");
    EXPECT_FALSE(bridge.listener().Active());
    holder.setActive(false);

    settings.portValue = 0;
    apply();
    ASSERT_TRUE(bridge.listener().Active());
    lock.calls.clear();
    sendDatagram(boundPort(), "CIN=29.07.2025^COUT=30.07.2025^ODA=101");
    ASSERT_TRUE(runUntil([&] { return lock.calls.size() == 2 && idle(); }));
    EXPECT_THAT(lock.calls, ElementsAre("IssueGuestCard", "BeepOk"));
}

TEST_F(CheckinOverUdp, APortOutsideTheRangeIsRefusedByApplyAndNothingIsStopped) {
    apply();
    const int open = boundPort();
    for (double port : {65536.0, -1.0, 1e12}) {
        settings.portValue = port;
        const auto refusal = bridge.core().MvBitBtn1Click();
        ASSERT_TRUE(refusal.has_value()) << port;
        EXPECT_THAT(*refusal, ::testing::StartsWith("Port 0 ile 65535 arasında olmalı: "));
        EXPECT_TRUE(bridge.listener().Active());
        EXPECT_EQ(boundPort(), open) << "the port that works stays open";
    }
}

TEST_F(CheckinOverUdp, CloseDeactivatesAndMakesNoLibraryCall) {
    apply();
    const int port = boundPort();
    lock.calls.clear();
    bridge.FormClose();
    EXPECT_FALSE(bridge.listener().Active());
    sendDatagram(port, "CIN=29.07.2025^COUT=30.07.2025^ODA=101");
    host.turn(bridge, 200ms);
    EXPECT_TRUE(lock.calls.empty());
}

TEST_F(CheckinOverUdp, AnUnreadableRoomFileRefusesEveryEditAndIsNeverReplaced) {
    TestHost otherHost;
    zorva::testing::TempDirectory otherDir;
    const auto otherPaths = app::DataPaths::under((otherDir.path() / "Data").string() + "/");
    std::filesystem::create_directories(otherPaths.iniDir);
    // A folder where the file should be: nothing can read it.
    std::filesystem::create_directories(otherPaths.roomFile());
    app::Bridge other{lock, settings, otherHost, otherPaths, platform::FormatSettings::turkish()};
    const auto reason = other.FormCreate();
    ASSERT_TRUE(reason.has_value());
    EXPECT_EQ(other.log().lines().size(), 1u);
    EXPECT_FALSE(other.core().FRoomsLoaded());
    EXPECT_THROW(other.rooms().append(), std::exception);
    EXPECT_TRUE(std::filesystem::is_directory(otherPaths.roomFile()));
}

// A room file written by hand may hold rooms the grid would refuse: it loads whole, the log names
// them once (a long list cut short), and from then on the grid refuses such values where typed.
TEST_F(CheckinOverUdp, RoomsThatNeverGetACardLoadAndAreNamedOnceAndRefusedWhenTyped) {
    TestHost otherHost;
    zorva::testing::TempDirectory otherDir;
    const auto otherPaths = app::DataPaths::under((otherDir.path() / "Data").string() + "/");
    std::filesystem::create_directories(otherPaths.iniDir);
    std::string rooms = "[RecNo1]\r\nODA=1\r\nODA_STR=101\r\n"
                        "[RecNo2]\r\nODA=2\r\nODA_STR=101\r\n";
    for (int i = 3; i <= 24; ++i)
        rooms += "[RecNo" + std::to_string(i) + "]\r\nODA=300\r\nODA_STR=" + std::to_string(i) +
                 "\r\n";
    std::ofstream(otherPaths.roomFile(), std::ios::binary) << rooms;
    app::Bridge other{lock, settings, otherHost, otherPaths, platform::FormatSettings::turkish()};
    ASSERT_EQ(other.FormCreate(), std::nullopt);
    EXPECT_EQ(other.rooms().recordCount(), 24) << "every row still loads";

    std::vector<std::string> messages;
    for (const auto& line : other.log().lines())
        messages.push_back(line.substr(line.find(": ") + 2));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_THAT(messages[1],
                ::testing::StartsWith("Kart Alamayacak Odalar: 22 - '3' (satır 3, Oda ID 300); '4' ("));
    EXPECT_THAT(messages[1], ::testing::EndsWith("'22' (satır 22, Oda ID 300) ve 2 tane daha"))
        << "twenty rows named, the rest counted";
    EXPECT_EQ(messages[0], "Birden Çok Odaya Verilmiş Adlar: 1 - '101' (satır 1, 2)");

    other.rooms().append();
    EXPECT_THROW(other.rooms().field("KAT").setAsString("256"), std::exception);
    try {
        other.rooms().field("ODA_STR").setAsString("101");
        ADD_FAILURE() << "a name another row has is taken";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "'101' adlı oda zaten var (satır 1); aynı adlı iki "
                                         "odadan hangisine kart yazılacağı belli olmaz.");
    }
    other.rooms().cancel();
}
