#pragma once

#include "app/card_record.h"
#include "app/integration_core.h"
#include "app/lock_thread.h"
#include "app/log.h"
#include "app/operator_settings.h"
#include "app/udp_listener.h"
#include "lock/lock_library.h"
#include "platform/clock.h"
#include "platform/format_settings.h"
#include "rooms/memory_data_set.h"
#include "transport/main_thread_queue.h"
#include "transport/udp_server.h"

#include <memory>
#include <optional>
#include <string>

namespace zorva::app {

// What the bridge needs of the program around it besides the core's needs: a way to have the
// main thread run what other threads handed over.
class BridgeHost : public CoreHost {
public:
    // Any thread. The main thread must call Bridge::runQueued() soon (a toolkit posts an event
    // to itself).
    virtual void wakeMainThread() = 0;
};

// Where the bridge keeps its files: the settings and the rooms in one folder, the card record in
// another. Each is a full path with its trailing separator.
struct DataPaths {
    std::string iniDir;
    std::string logDir;

    // "Data/Ini/" and "Data/Log/" beside the executable, as every copy of the program keeps them.
    static DataPaths besideExecutable();
    // The folders below `dataDir` (with its trailing separator).
    static DataPaths under(const std::string& dataDir);

    std::string roomFile() const { return iniDir + "Odalar.ini"; }
    std::string settingsFile() const { return iniDir + "AnaF_JvFormStorage1.ini"; }
};

// The program without its window: the listener and its hand-off to the main thread, the room
// table and its file, the integration core, the card record and the library's own thread. The
// window builds one and forwards its events to it; tests and benchmarks build the same.
class Bridge {
public:
    // Each reference must outlive the bridge.
    Bridge(lock::LockLibrary& lock, const OperatorSettings& operatorSettings, BridgeHost& host,
           DataPaths paths, platform::FormatSettings settings,
           platform::Clock clock = platform::localNow);
    ~Bridge();
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    // Main thread: runs what the listener's and the library's threads handed over.
    void runQueued();

    // At the window's creation: clears what killed saves left, opens the room table and loads
    // the room file. A file that cannot be read is logged, every edit is refused from then on
    // (saving would replace a file we could not see), and its reason is given back for a box
    // that must not hold up the start.
    std::optional<std::string> FormCreate();
    // The window closes: see IntegrationCore::FormClose.
    void FormClose();

    IntegrationCore& core() { return *m_core; }
    Log& log() { return m_log; }
    rooms::MemoryDataSet& rooms() { return *m_rooms; }
    transport::UdpServer& listener() { return m_listener; }
    LockThread& lockThread() { return *m_lockThread; }
    const DataPaths& paths() const { return m_paths; }

private:
    void saveRooms();

    DataPaths m_paths;
    transport::MainThreadQueue m_queue;
    Log m_log;
    CardRecord m_record;
    std::unique_ptr<rooms::MemoryDataSet> m_rooms;
    transport::UdpServer m_listener;
    UdpListener m_listenerAdapter{m_listener};
    std::unique_ptr<LockThread> m_lockThread;
    std::unique_ptr<IntegrationCore> m_core;
};

} // namespace zorva::app
