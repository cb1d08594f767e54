/*
 * Turns the shared game program into the network client. SelectClientBuild installs the client's
 * hooks and returns an identity whose callbacks GameMain receives: reading the keys also opens the
 * connection, the main loop repeats ClientLoopPass until it returns false, and shutdown takes the
 * connection down again. The message queue is owned here, while the hooks reach it through
 * MessageQueue::Get and check for null, since they can be called when no queue exists.
 */
#include "MPLR/ClientProgram.h"

#include <algorithm>
#include <filesystem>

#include "MISSION/MissionBuild.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/UnitSensingRules.h"
#include "Arena/GameSettings.h"
#include "Arena/LocalPlayer.h"
#include "Arena/MainLoop.h"
#include "Arena/ProgramSettings.h"
#include "Arena/ScenarioHeader.h"
#include "Arena/Session.h"
#include "MPLR/ChatWindow.h"
#include "MPLR/Lobby.h"
#include "MPLR/GameEventSender.h"
#include "gameui/FrontEnd.h"
#include "gameui/InfoWindows.h"
#include "gameui/MenuBar.h"
#include "gameui/SidesWindow.h"
#include "gameui/StatusWindow.h"
#include "MPLR/MessageQueue.h"
#include "gameui/ThreatTypeDialog.h"
#include "annex/DatabaseSignature.h"
#include "common/IniFile.h"
#include "common/fixpath.h"
#include "gameui/ApplicationClose.h"
#include "common/GameErrors.h"
#include "gameui/UserEventQueue.h"
#include "platform/Paths.h"
#include "scenario/VictoryManager.h"
#include "uikit/ScreenRefresh.h"
#include "zephlib/Logger.h"
#include "zephlib/TCPexception.h"

namespace {
// Sole owner of the connection's queue: filled at the end of ReadClientKeys and reset by the
// shutdown callback. It is empty before and after that.
std::unique_ptr<MessageQueue> g_queue;

void DebugLine(const std::string& text)
{
    if (!DebugLogName().empty()) *Logger::GetInstance(DebugLogName()) << text << "\n";
}

// Fills Client() from the configuration and then builds the queue from it, so the settings must be
// complete before the constructor call near the end.
int ReadClientKeys(IniFile& ini, const std::string& sections)
{
    ClientSettings& client = Client();
    // Each one missing stops here: the keys after it are not read.
    if (!ini.GetString(sections, "ServerIP", client.serverIP, 32)) RaiseFatalError("ServerIP entry not found in Orvanel3.ini");
    if (!ini.GetString(sections, "ServerPort", client.serverPort, 32)) RaiseFatalError("ServerPort entry not found in Orvanel3.ini");
    if (!ini.GetString(sections, "PlayerName", client.playerName, 32)) RaiseFatalError("PlayerName entry not found in Orvanel3.ini");
    const std::int32_t timeout = ini.GetLong(sections, "UpdateTimeout");
    // The status is tested as well as the value, because a file could hold the very number that
    // marks a missing key. Such an entry is then treated as an ordinary value by the branches
    // below.
    if (timeout == IniFile::kMissingInteger && ini.GetStatus() != IniStatus::Success) {
        client.updateTimeout_ms = 30000;
    } else if (timeout < 0) {
        DebugLine("UpdateTimeout " + std::to_string(timeout) + " is negative; 30000 is used.");
        // A negative number must not reach the cast below: -1 would become 4294967295 ms.
        client.updateTimeout_ms = 30000;
    } else {
        client.updateTimeout_ms = static_cast<std::uint32_t>(timeout);
    }
    std::string logging;
    if (ini.GetString(sections, "MPLogging", logging, 5)) {
        client.mpLogging = false;
        // ON alone is not enough: mpLogging becomes true only once a folder is named too.
        // Otherwise the player gets a message and the client runs on without logs.
        if (mplr::SameNoCase(logging, "ON")) {
            std::string folder;
            if (ini.GetString(sections, "MPLogDir", folder, 254) && !folder.empty()) {
                FixPath(folder, Program().programFolder);
                std::error_code ec;
                // The error_code overload reports a failure through `ec` instead of throwing, so
                // start-up goes on.
                std::filesystem::create_directories(folder, ec);
                client.mpLogDir = folder;
                client.mpLogging = true;
            } else {
                PostGameMessage("MPLogDir entry not found, Multiplayer message and chat logging disabled");
            }
        }
    }
    // The project's own key: the world after every update, for the tests that compare them.
    std::string stateDir;
    if (ini.GetString(sections, "MPStateDir", stateDir, 254) && !stateDir.empty()) {
        FixPath(stateDir, Program().programFolder);
        std::error_code ec;
        std::filesystem::create_directories(stateDir, ec);
    }
    // Tests' key too: a file whose presence holds the database read between lists.
    std::string holdFile;
    // The path is kept only if the key is present, not empty and expanded successfully; in the
    // other cases it is cleared, so a half-read value does not reach the settings.
    if (ini.GetString(sections, "MPWorkerHoldFile", holdFile, 254) && !holdFile.empty() && ExpandDotPath(holdFile, Program().programFolder))
        holdFile = plat::ToNativePath(holdFile);
    else
        holdFile.clear();
    MessageQueue::Settings settings;
    settings.stateDir = stateDir;
    settings.workerHoldFile = holdFile;
    settings.ownName = client.playerName;
    settings.port = client.serverPort;
    settings.host = client.serverIP;
    // An empty folder stands for logging switched off; the queue's settings have no separate
    // switch set here.
    settings.logFolder = client.mpLogging ? client.mpLogDir : std::string();
    settings.updateTimeout_ms = client.updateTimeout_ms;
    // TCPexception has its own handler ahead of the general one so that it gets its own text;
    // other standard exceptions get the advice about network settings.
    try {
        g_queue = std::make_unique<MessageQueue>(settings);
    } catch (const TCPexception&) {
        RaiseFatalError("Failed to establish a connection with the server.");
    } catch (const std::exception&) {
        RaiseFatalError("A network connection with the server could not be established.  Check your network settings.");
    }
    DebugLine("Connected to " + client.serverIP + " port " + client.serverPort + " as " + client.playerName);
    return 0;
}

// Sends the request for session 0, which leaves the current one, before raising the stop flag.
// Does nothing without a queue or when the queue is not a client's.
void LeaveOnClose()
{
    if (MessageQueue* queue = MessageQueue::Get(); queue != nullptr && queue->IsClient()) {
        queue->SendClientJoinSession(0);
        queue->networkStop = true;
    }
}
}  // namespace

// The object is created on the first call and shared by all callers, so a change made through the
// reference is seen everywhere.
ClientSettings& Client()
{
    static ClientSettings settings;
    return settings;
}

FormatVersion ClientVersion() { return mplr::OwnProgramVersion(); }

std::string ClientVersionText(const FormatVersion& v)
{
    std::string text = "Client " + std::to_string(v.A()) + "." + std::to_string(v.B()) + "." + std::to_string(v.C());
    if (v.D() != 0) text += " Build " + std::to_string(v.D());
    return text;
}

// The order of a pass is input, screen, session, network. A quit is only noted at first: the
// session and network steps still run before the pass returns false, but the screen is no longer
// refreshed.
bool ClientLoopPass(MessageQueue& queue)
{
    RunUserEvents();
    TakeHandedOverFatalError();
    const bool quit = PumpUIEvent();
    if (!quit) RefreshScreen();
    Session* s = CurrentSession();
    if (SessionCloseCount().load() != 0 && s != nullptr) {
        // Ended (the results' End Scenario): the next game starts from a new Session and update 1.
        queue.DiscardSession();
    } else if (s != nullptr) {
        // Handling messages can discard or replace the current Session, so `s` is compared with
        // CurrentSession() again before it is used below; the comparison must stay ahead of the
        // member accesses.
        if (s->closing == 0) queue.ProcessNetworkMessages();
        // A Session that began closing gives up its world now and goes on the next pass.
        if (CurrentSession() == s && s->closing != 0 && s->arena) s->CloseWorld();
    }
    // Only this second call decides whether the pass waits; the result of the one above is not
    // used.
    const bool busy = queue.ProcessNetworkMessages();
    if (quit) return false;
    // Nothing arrived: wait a little for the server rather than spin (input is looked at every 10 ms).
    if (!busy) queue.WaitForArrivals(10);
    return true;
}

int ClientRequestedCompression()
{
    MessageQueue* queue = MessageQueue::Get();
    return queue != nullptr ? static_cast<int>(queue->GetOwnRequestedTimeCompression()) : 0;
}

void ContinueWithoutSide()
{
    if (MessageQueue* queue = MessageQueue::Get()) queue->SetPlayerSide(0, queue->OwnName());
    chat::ForceSendToAll();
}

// Call it before GameMain starts, because the hooks set here are global and the returned identity
// holds only the callbacks.
ProgramIdentity SelectClientBuild()
{
    sensing::SetBuild(sensing::Build::Client);
    victory::SetBuild(victory::Build::Client);
    missions::SetBuild(missions::Build::Client);
    SetThreatDialogSender(ClientThreatDialogSender());
    SetScenarioSignatureSkipped(true);
    SetApplicationCloseStep(LeaveOnClose);
    // The unary plus turns the lambda into a plain function pointer. False means there is no local
    // side, for lack of a queue or because the player is a spectator, and sideId is then left
    // untouched.
    SetLocalPlayerSource(+[](std::uint16_t& sideId) {
        MessageQueue* queue = MessageQueue::Get();
        if (queue == nullptr || queue->IsOwnSpectator()) return false;
        sideId = queue->GetOwnSideId();
        return true;
    });
    DefaultScenarioHeader().SetProgramVersion(ClientVersion(), ClientVersionText(ClientVersion()));
    SetAboutShowsMultiplayerVersion(true);
    SetStatusBarBuild(StatusBarBuild::Client);
    SetRequestedCompressionSource(ClientRequestedCompression);
    UseMultiplayerCustomDifficulty(true);
    Menu_Bar::UseChatWindowEntry(chat::OpenChatWindow);
    SetContinueWithoutSide(ContinueWithoutSide);
    // The results' continue and every other way back to the start screen lead to the lobby.
    SetFrontEndOpener(lobby::OpenLobby);
    lobby::BeginRun();
    ProgramIdentity identity;
    identity.shortName = "Q7Client";
    // This callback does more than read: g_queue exists only after it has run, and the main loop
    // ends at once without it.
    identity.readProgramKeys = ReadClientKeys;
    identity.loadsNoDatabase = true;
    identity.openStartScreen = [] { lobby::OpenLobby(); };
    identity.mainLoop = [](const CommandLineOptions&) {
        while (g_queue && ClientLoopPass(*g_queue)) {
        }
    };
    // The stop flag is raised first and the queue destroyed last, so the lobby and chat windows
    // close while the queue still exists.
    identity.shutdown = [] {
        if (g_queue) g_queue->networkStop = true;
        lobby::CloseLobby();
        chat::CloseChatWindow();
        g_queue.reset();
    };
    return identity;
}

// The argument is evaluated before GameMain is entered, so the hooks are in place when start-up
// begins.
int ClientMain(int argc, const char* const* argv) { return GameMain(argc, argv, SelectClientBuild()); }
