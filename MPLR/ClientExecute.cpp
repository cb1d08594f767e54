// What the client does with the roster, catalogue, lobby and chat messages of its server.
#include <utility>

#include "Arena/CurrentSession.h"
#include "Arena/Arena.h"
#include "Arena/Session.h"
#include "Arena/GameSettings.h"
#include "MPLR/ChatWindow.h"
#include "MPLR/ClientTransfer.h"
#include "MPLR/Lobby.h"
#include "MPLR/MessageQueue.h"
#include "MPLR/Messages.h"
#include "MPLR/ModalNotifier.h"
#include "common/GameErrors.h"
#include "uikit/GlobalUILock.h"

void MsgClientStatusChange::ExecuteOnClient(MessageQueue& queue)
{
    bool sessionMade = false;
    bool correct = false;
    ClientData correction;
    std::string sessionName;
    std::uint32_t newSession = 0;
    {
        ThreadSafe guard(queue.PlayersLock());
        ClientData* d = queue.FindPlayer(record.name);
        if (d == nullptr) return;
        if ((record.status & ClientData::kServer) != 0 && record.programVersion != mplr::OwnProgramVersion()) {
            lobby::CloseLobby();
            RaiseFatalError("Client and Server are not the same version!");
        }
        if (record.sessionId != d->sessionId) {
            if (record.name.substr(0, MessageBase::kMaxName) == queue.OwnName() && record.sessionId != 0) {
                SessionInfo info;
                if (queue.FindSessionInfo(record.sessionId, info)) {
                    sessionMade = true;
                    sessionName = info.name;
                    newSession = record.sessionId;
                }
                notifier::HideNotice(kNoticeWaitingForSessionCreation);
            }
            queue.SetClientSessionOnClient(*d, record.sessionId);
        }
        d->CopyFrom(record);
        // In a session the alerts this player is stopped for count: the server keeps the server's own
        // mask for it until told, so the program's own goes back to it.
        if (record.name.substr(0, MessageBase::kMaxName) == queue.OwnName() && record.sessionId != 0 &&
            d->alertCategories != Game().executiveOfficerBoxAppears) {
            d->alertCategories = Game().executiveOfficerBoxAppears;
            correction.CopyFrom(*d);
            correct = true;
        }
    }
    if (std::exchange(queue.m_discardPending, false)) queue.DiscardSession();
    if (correct) queue.PostControlMessage(MsgClientStatusChange(correction));
    if (sessionMade) {
        NewSession();
        queue.ResetSessionTransfers();
        if (Session* s = CurrentSession()) s->name = sessionName.c_str();
        queue.m_clientSessionId = newSession;
        queue.OpenClientChatLog(sessionName);
    }
    queue.RefreshLobbyPlayers();
}

void MsgNewPlayer::ExecuteOnClient(MessageQueue& queue)
{
    auto record = std::make_unique<ClientData>();
    record->name = name;
    queue.AddPlayer(std::move(record));
}

void MsgRemovePlayer::ExecuteOnClient(MessageQueue& queue) { queue.RemovePlayer(name, true); }

void MsgSessionInfo::ExecuteOnClient(MessageQueue& queue) { queue.StoreSessionInfo(info); }

namespace {
/// The side the player plays: the current side of the game's world, else (no scenario yet) the side of
/// its record.
std::uint16_t PlayedSide(MessageQueue& queue)
{
    if (Session* s = CurrentSession(); s != nullptr && s->arena != nullptr && s->arena->Sides().CurrentSide() != 0)
        return s->arena->Sides().CurrentSide();
    return queue.GetOwnSideId();
}

std::string WithoutLineEnd(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}
}  // namespace

void MsgChat::ExecuteOnClient(MessageQueue& queue)
{
    // A line for one side reaches only its players; spectators hear only what goes to everyone.
    if (recipientSide != 0 && (queue.IsOwnSpectator() || recipientSide != PlayedSide(queue))) return;
    const std::string line = WithoutLineEnd(text);
    queue.WriteChatLog(line);
    lobby::AddLobbyChatLine(line);
    chat::AddChatWindowLine(line);
}

void MsgBattlesetList::ExecuteOnClient(MessageQueue& queue)
{
    queue.SetCatalogue(catalogue);
    if (lobby::IsOpen() && lobby::Page() == LobbyPage::Battlesets) lobby::RefreshBattlesets();
}

void MsgSelectBattleset::ExecuteOnClient(MessageQueue& queue)
{
    const std::int64_t id = Key();
    if (id >= 0 && queue.CatalogueEntry(static_cast<std::uint32_t>(id), -1, nullptr))
        queue.SetSelectedBattleset(static_cast<std::int32_t>(id));
    lobby::FollowBattlesetSelection();
}

void MsgSelectScenario::ExecuteOnClient(MessageQueue& queue)
{
    const std::int64_t id = Key();
    const std::int32_t battleset = queue.SelectedBattleset();
    if (id >= 0 && battleset >= 0 &&
        queue.CatalogueEntry(static_cast<std::uint32_t>(battleset), static_cast<std::int32_t>(id), nullptr))
        queue.SetSelectedScenario(static_cast<std::int32_t>(id));
    if (!lobby::IsOpen()) return;
    lobby::FollowScenarioSelection();
    // Confirmed: everyone waits on the sides page for the scenario's sides.
    if (Load() && lobby::Page() != LobbyPage::Sides) lobby::SetPage(LobbyPage::Sides);
}

void MsgScenarioSides::ExecuteOnClient(MessageQueue&)
{
    std::map<std::uint16_t, std::string> names;
    for (const auto& [id, name] : sides) names[id] = name;
    lobby::ShowScenarioSides(std::move(names));
    notifier::HideNotice(kNoticeWaitingForServer);
}

void MsgAddSaveGame::ExecuteOnClient(MessageQueue& queue) { queue.AddSavedGameEntry(key, entry); }

void MsgClientControllerMode::ExecuteOnClient(MessageQueue& queue)
{
    ClientData record;
    {
        ThreadSafe guard(queue.PlayersLock());
        ClientData* d = queue.FindPlayer(queue.OwnName());
        if (d == nullptr) return;
        if (controller != 0) d->status |= ClientData::kController;
        else d->status &= ~static_cast<std::uint32_t>(ClientData::kController);
        d->programVersion = mplr::OwnProgramVersion();
        // Its options and the alerts it is stopped for, as this program has them.
        d->optionFlags = static_cast<std::uint16_t>(mplr::UserOptionBits());
        d->alertCategories = Game().executiveOfficerBoxAppears;
        record.CopyFrom(*d);
    }
    if (controller != 0 && lobby::IsOpen()) lobby::RebuildPage();
    queue.PostControlMessage(MsgClientStatusChange(record));
}

void ChunkMessage::ExecuteOnClient(MessageQueue& queue)
{
    // The server answers: its first database chunk ends the wait of the first lobby.
    if (m_type == 44) notifier::HideNotice(kNoticeWaitingForServer);
    mplr::ReceiveChunk(queue, m_type, last != 0, chunk);
}
