// What the client does with the roster and catalogue messages of its server.
#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "MPLR/Lobby.h"
#include "MPLR/MessageQueue.h"
#include "MPLR/Messages.h"
#include "MPLR/ModalNotifier.h"
#include "gameui/GameErrors.h"
#include "uikit/GlobalUILock.h"

void MsgClientStatusChange::ExecuteOnClient(MessageQueue& queue)
{
    bool sessionMade = false;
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
    }
    if (sessionMade) {
        NewSession();
        if (Session* s = CurrentSession()) s->name = sessionName.c_str();
        queue.m_clientSessionId = newSession;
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
