#include "app/bridge.h"

#include "app/messages.h"
#include "app/room_notices.h"
#include "platform/error.h"
#include "platform/executable_path.h"
#include "platform/file_system.h"
#include "rooms/data_set_ini.h"
#include "rooms/room_rules.h"
#include "rooms/room_table.h"

#include <filesystem>
#include <system_error>

namespace zorva::app {

DataPaths DataPaths::besideExecutable() {
    return under(platform::executableDirectory() + "Data" + platform::pathSeparator);
}

DataPaths DataPaths::under(const std::string& dataDir) {
    const char sep = platform::pathSeparator;
    return DataPaths{dataDir + "Ini" + sep, dataDir + "Log" + sep};
}

Bridge::Bridge(lock::LockLibrary& lock, const OperatorSettings& operatorSettings, BridgeHost& host,
               DataPaths paths, platform::FormatSettings settings, platform::Clock clock)
    : m_paths(std::move(paths)), m_queue([&host] { host.wakeMainThread(); }),
      m_record(m_paths.logDir), m_rooms(rooms::makeRoomTable()), m_listener(m_queue) {
    // A folder that cannot be made shows up later, when a file cannot be written into it.
    platform::makeFolders(m_paths.iniDir);
    m_rooms->setFormatSettings(settings);
    m_rooms->setClock(clock);
    m_lockThread = std::make_unique<LockThread>(lock, m_queue);
    m_core = std::make_unique<IntegrationCore>(IntegrationCore::Parts{
        .lock = *m_lockThread,
        .rooms = *m_rooms,
        .log = m_log,
        .operatorSettings = operatorSettings,
        .listener = m_listenerAdapter,
        .host = host,
        .record = &m_record,
        .formatSettings = std::move(settings),
        .clock = std::move(clock),
    });
    m_listener.OnUDPRead = [this](transport::UdpServer&, const std::string& data,
                                  const transport::SocketBinding& binding) {
        m_core->IdUDPServer1UDPRead(data, binding.PeerIP(), binding.PeerPort());
    };
    m_listener.OnDatagramsLost = [this](transport::UdpServer&, std::uint64_t lost) {
        m_core->datagramsLost(lost);
    };
    m_listener.OnDatagramsTooLong = [this](transport::UdpServer&, std::uint64_t count) {
        m_core->datagramsTooLong(count);
    };
    m_listener.OnSenderRefused = [this](transport::UdpServer&, const std::string& address) {
        m_core->senderRefused(address);
    };
    m_rooms->afterPost = [this](rooms::MemoryDataSet&) { m_core->OdaTanim_RxAfterPost(); };
    m_rooms->afterDelete = [this](rooms::MemoryDataSet&) { m_core->OdaTanim_RxAfterDelete(); };
}

Bridge::~Bridge() {
    // The listener's thread, then the library's, must end before the core they reach goes.
    try {
        m_listener.setActive(false);
    } catch (...) {
    }
    m_lockThread.reset();
    m_rooms->afterPost = nullptr;
    m_rooms->afterDelete = nullptr;
}

void Bridge::runQueued() {
    m_queue.drain();
}

std::optional<std::string> Bridge::FormCreate() {
    // What a save cut short by a kill or a power loss left beside the two files.
    for (const std::string& file : {m_paths.roomFile(), m_paths.settingsFile()})
        platform::removeStaleTemporaries(file);
    // A card asked of the library when the program last ended, before its outcome was known.
    if (m_record.recoverPending())
        m_core->WriteLog(messages::pendingCardRecorded);
    m_rooms->open();
    try {
        if (platform::fileExists(m_paths.roomFile()))
            rooms::LoadDataSetFromIni(*m_rooms, m_paths.roomFile());
    } catch (const std::exception& e) {
        const std::string reason = e.what();
        m_core->WriteLog(std::string(messages::roomFileUnreadable) + reason);
        // An edit that cannot be saved must not look as if it were.
        m_rooms->beforeChange = [refusal = std::string(messages::roomEditRefused) + reason](
                                    rooms::MemoryDataSet&) { throw platform::Error(refusal); };
        return reason;
    }
    m_core->roomsLoaded([this] { saveRooms(); });
    // A room file written by hand, or by an earlier version, may hold what the grid now
    // refuses: it still loads, and the log says once which rooms will never get a card.
    for (const std::string& line : roomProblemLines(rooms::findRoomProblems(*m_rooms)))
        m_core->WriteLog(line);
    rooms::refuseBadRoomValues(*m_rooms, refusalText);
    return std::nullopt;
}

void Bridge::saveRooms() {
    rooms::SaveDataSetToIni(*m_rooms, m_paths.roomFile());
}

void Bridge::FormClose() {
    m_core->FormClose();
}

} // namespace zorva::app
