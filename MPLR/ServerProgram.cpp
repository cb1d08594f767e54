#include "MPLR/ServerProgram.h"

#include "Arena/UserOptions.h"

#include <algorithm>
#include <filesystem>
#include <thread>

#include "MISSION/MissionBuild.h"
#include "Arena/CurrentSession.h"
#include "Arena/GameFile.h"
#include "Arena/ServerPacing.h"
#include "Arena/SessionFinder.h"
#include "Arena/Entities/UnitSensingRules.h"
#include "Arena/GameSettings.h"
#include "Arena/MainLoop.h"
#include "Arena/ProgramSettings.h"
#include "Event/UnderwayReplenishmentEvent.h"
#include "MPLR/AnnexImage.h"
#include "MPLR/MessageQueue.h"
#include "MPLR/Messages.h"
#include "MPLR/ServerSession.h"
#include "MPLR/ServerStatusWindow.h"
#include "common/IniFile.h"
#include "common/fixpath.h"
#include "common/GameErrors.h"
#include "gameui/MenuBar.h"
#include "gameui/StaffAlertRoute.h"
#include "gameui/UserEventQueue.h"
#include "uikit/ScreenRefresh.h"
#include "scenario/VictoryManager.h"
#include "zephlib/Logger.h"
#include "zephlib/TCPexception.h"
#include "zephlib/src/NetworkServer.h"

namespace {
std::unique_ptr<MessageQueue> g_queue;

void DebugLine(const std::string& text)
{
    if (!DebugLogName().empty()) *Logger::GetInstance(DebugLogName()) << text << "\n";
}

bool SameNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

/// An integer key within [low, high]; missing or out of range (said in the log) gives `fallback`.
std::uint32_t BoundedKey(IniFile& ini, const std::string& sections, const std::string& key, std::int32_t low, std::int32_t high,
                         std::uint32_t fallback)
{
    const std::int32_t value = ini.GetLong(sections, key);
    if (value == IniFile::kMissingInteger && ini.GetStatus() != IniStatus::Success) return fallback;
    if (value < low || value > high) {
        DebugLine(key + " " + std::to_string(value) + " is out of range (" + std::to_string(low) + " to " + std::to_string(high) +
                  "); " + std::to_string(fallback) + " is used.");
        return fallback;
    }
    return static_cast<std::uint32_t>(value);
}

int ReadServerKeys(IniFile& ini, const std::string& sections)
{
    ServerSettings& server = Server();
    if (!ini.GetString(sections, "ServerPort", server.port, 32)) RaiseFatalError("ServerPort entry not found in Orvanel3.ini");
    if (!ini.GetString(sections, "ServerName", server.serverName, 32)) RaiseFatalError("ServerName entry not found in Orvanel3.ini");
    const std::int32_t timeout = ini.GetLong(sections, "UpdateTimeout");
    if (timeout == IniFile::kMissingInteger && ini.GetStatus() != IniStatus::Success) {
        server.updateTimeout_ms = 30000;
    } else if (timeout < 0) {
        // As an unsigned value it would be weeks: a client that never answers would hold its session.
        DebugLine("UpdateTimeout " + std::to_string(timeout) + " is negative; 30000 is used.");
        server.updateTimeout_ms = 30000;
    } else {
        server.updateTimeout_ms = static_cast<std::uint32_t>(timeout);
    }
    server.maxSessions = BoundedKey(ini, sections, "MaxSessions", 1, 999, 32);
    server.maxConnections = BoundedKey(ini, sections, "MaxConnections", 2, 4096, 64);
    server.nameTimeout_s = BoundedKey(ini, sections, "NameTimeout", 1, 600, 10);
    DebugLine("Connections: at most " + std::to_string(server.maxConnections) + " at once (MaxConnections); one without a "
              "player name is closed after " + std::to_string(server.nameTimeout_s) + " s (NameTimeout).");
    std::string logging;
    if (ini.GetString(sections, "MPLogging", logging, 5)) {
        server.mpLogging = false;
        if (SameNoCase(logging, "ON")) {
            std::string folder;
            if (ini.GetString(sections, "MPLogDir", folder, 254) && !folder.empty()) {
                FixPath(folder, Program().programFolder);
                std::error_code ec;
                std::filesystem::create_directories(folder, ec);
                server.mpLogDir = folder;
                server.mpLogging = true;
            } else {
                PostGameMessage("MPLogDir entry not found, Multiplayer message and chat logging disabled");
            }
        }
    }
    std::string stateDir;
    if (ini.GetString(sections, "MPStateDir", stateDir, 254) && !stateDir.empty()) {
        // The sessions' worlds after each update, for checking the clients' copies against them. A
        // folder that cannot be made only means no state files: each failed write is logged.
        FixPath(stateDir, Program().programFolder);
        std::error_code ec;
        std::filesystem::create_directories(stateDir, ec);
        if (ec) DebugLine("MPStateDir " + stateDir + " could not be made: " + ec.message());
    }
    MessageQueue::Settings settings;
    settings.stateDir = stateDir;
    settings.ownName = server.serverName;
    settings.port = server.port;
    settings.logFolder = server.mpLogging ? server.mpLogDir : std::string();
    settings.scenarioDir = Game().scenarioDir.empty() ? std::string("./") : Game().scenarioDir;
    settings.loadList = Game().loadList;
    settings.saveGameList = Game().saveGameList;
    settings.maxSessions = server.maxSessions;
    settings.maxConnections = server.maxConnections;
    settings.nameTimeout_ms = static_cast<int>(server.nameTimeout_s * 1000);
    settings.updateTimeout_ms = server.updateTimeout_ms;
    try {
        g_queue = std::make_unique<MessageQueue>(settings);
    } catch (const TCPexception&) {
        RaiseFatalError("Failed to establish a connection with the server.");
    } catch (const std::exception&) {
        RaiseFatalError("A network connection with the server could not be established.  Check your network settings.");
    }
    if (auto* listening = dynamic_cast<NetworkServer*>(g_queue->Network()))
        DebugLine("Server " + server.serverName + " listening on port " + std::to_string(listening->ListeningPort()));
    return 0;
}

std::size_t PlayerCount()
{
    ThreadSafe guard(g_queue->PlayersLock());
    return g_queue->Players().size();
}

}  // namespace

ServerSettings& Server()
{
    static ServerSettings settings;
    return settings;
}

bool ServerLoopPass()
{
    RunUserEvents();
    TakeHandedOverFatalError();
    const bool quit = PumpUIEvent();
    if (!quit) {
        // Only this thread touches the window: the other threads only raise the flag.
        if (ServerStatusWindow* window = GetServerStatusWindow()) {
            if (g_queue->statusChanged.exchange(false) || window->Empty()) window->Refresh(*g_queue);
        }
        RefreshScreen();
    }
    while (g_queue->ReapFinishedSessions()) {
    }
    const bool busy = g_queue->ProcessNetworkMessages();
    if (quit) {
        // Every client hears that the server ends.
        g_queue->PostControlMessage(MsgGameOver());
        return false;
    }
    if (!busy) {
        // Alone, the server idles at 50 ms a pass; with players it waits for their next message
        // (input is still looked at every 25 ms).
        if (PlayerCount() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        else g_queue->WaitForArrivals(25);
    }
    return true;
}

ProgramIdentity SelectServerBuild()
{
    sensing::SetBuild(sensing::Build::Server);
    victory::SetBuild(victory::Build::Server);
    missions::SetBuild(missions::Build::Server);
    // Shared game code sees the game of the session thread it runs on; a hosted game's tick waits for
    // its clients' acknowledgements and sends them their updates; its staff alerts go to its players;
    // its saves are written by the game file writer.
    // Each hosted game keeps its own world id sets, property sets, view flags.
    ServerSession::KeepGamesApart();
    ServerPacing pacing;
    pacing.mayPace = ServerSession::MayPace;
    pacing.paced = ServerSession::Paced;
    SetServerPacing(pacing);
    SetStaffAlertRoute(+[](const std::string& text, std::uint16_t networkId, std::uint16_t sideId, std::uint32_t value,
                           std::uint16_t category, std::uint8_t unitLetter) {
        if (MessageQueue* queue = MessageQueue::Get()) queue->SendStaffAlert(text, networkId, sideId, value, category, unitLetter);
    });
    // Shared unit code reads the options of the player of the unit's side.
    SetSideOptionSource(+[](std::uint16_t sideId) {
        MessageQueue* queue = MessageQueue::Get();
        return queue != nullptr ? queue->GetSideClientOptions(sideId) : std::uint16_t{0xFFFF};
    });
    SetReloadDialogRoute(+[](std::uint16_t receiverId, std::uint16_t sourceId, std::uint16_t sideId) {
        MessageQueue* queue = MessageQueue::Get();
        return queue != nullptr && queue->SendReloadDialog(receiverId, sourceId, sideId);
    });
    InstallGameFileSaver();
    // Ctrl+S brings the status window back (made again when it was closed).
    Menu_Bar::UseServerForm(+[] { GetServerStatusWindow(); });
    ProgramIdentity identity;
    identity.shortName = "Q7Server";
    identity.animationsAlwaysOff = true;
    identity.readProgramKeys = ReadServerKeys;
    identity.startsNoScenario = true;
    identity.started = [] {
        if (g_queue) g_queue->SetAnnexImageBuilder(BuildAnnexImage);
    };
    identity.mainLoop = [](const CommandLineOptions&) {
        while (ServerLoopPass()) {
        }
    };
    identity.shutdown = [] {
        CloseServerStatusWindow();
        g_queue.reset();
    };
    return identity;
}

int ServerMain(int argc, const char* const* argv) { return GameMain(argc, argv, SelectServerBuild()); }
