// What the client does with the game messages of its server: the end of the game, staff alerts, and the
// world events the server decides and the player sees (reload dialog, hit marker, overlay data, a
// recording to watch, the flagship, a unit changing side).
#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Unit.h"
#include "Arena/ProgramSettings.h"
#include "Arena/Session.h"
#include "Event/UnderwayReplenishmentEvent.h"
#include "Event/UnitFateEvents.h"
#include "MPLR/ClientTransfer.h"
#include "MPLR/MessageQueue.h"
#include "MPLR/Messages.h"
#include "Map/GISManager.h"
#include "common/ByteReader.h"
#include "gameui/MapMarks.h"
#include "gameui/PlayerMessages.h"
#include "gameui/SideSelection.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "zephlib/MPCriticalSection.h"

namespace {
Arena* World()
{
    Session* s = CurrentSession();
    return s != nullptr ? s->arena.get() : nullptr;
}

std::uint16_t Number(const LayoutMessage& m, std::size_t i)
{
    return i < m.numbers.size() ? static_cast<std::uint16_t>(m.numbers[i]) : 0;
}

void ShowReloadDialog(const LayoutMessage& m)
{
    Arena* world = World();
    if (world == nullptr) return;
    Unit* receiver = world->Units().Find(Number(m, 0));
    Unit* source = world->Units().Find(Number(m, 1));
    // The dialog is the player's: units gone or not the player's open nothing (the client's world
    // changes only through the server).
    if (receiver == nullptr || source == nullptr || !IsPlayerUnit(*receiver)) return;
    UnderwayReplenishmentEvent event(source->GetId(), receiver->GetId());
    event.Rearm(*receiver, *source);
}

void LoadOverlay(MessageQueue& queue, const LayoutMessage& m)
{
    Session* s = CurrentSession();
    if (s == nullptr || m.blocks.empty()) return;
    ByteReader r(m.blocks[0]);
    const std::uint32_t length = r.u32();
    if (!r.ok() || length > r.Left()) return queue.ServerFault(46, "the overlay data is longer than its message");
    if (length == 0 || !Program().gisOverlayMode) return;
    ByteReader overlay(r.bytes(length));
    ThreadSafe guard(s->WorldLock());
    if (!s->gis) s->gis = std::make_unique<GISManager>();
    if (!s->gis->ReadOverlay(overlay)) queue.WriteMPLog("The overlay data from the server does not read: " + overlay.Error() + "\n");
}

void ChangeFlagship(const LayoutMessage& m)
{
    Arena* world = World();
    if (world == nullptr) return;
    if (Side* side = world->Sides().Find(Number(m, 0))) side->operations.RestoreCurrentUnit(Number(m, 1));  // the server chose it
}

void ChangeSide(const LayoutMessage& m)
{
    if (World() == nullptr) return;
    UnitSetSideEvent event(Number(m, 0), static_cast<std::int16_t>(m.numbers.size() > 1 ? m.numbers[1] : 0), Number(m, 2));
    event.HandleEvent();
}
}  // namespace

void MsgGameOver::ExecuteOnClient(MessageQueue& queue)
{
    // The server ended the game at its time: the results say so once the server moves us out.
    queue.scenarioTerminatedEarly = false;
    queue.SendClientJoinSession(0);
}

void MsgStaffMessage::ExecuteOnClient(MessageQueue&)
{
    ShowStaffAlert(text, networkId, 0, userValue, category, static_cast<std::uint8_t>(unitLetter));
}

void LayoutMessage::ExecuteOnClient(MessageQueue& queue)
{
    switch (m_type) {
    case 25: ShowReloadDialog(*this); break;
    case 45: MarkUnitOnMaps(Number(*this, 0)); break;
    case 46: LoadOverlay(queue, *this); break;
    case 53:
        if (!blocks.empty()) mplr::StartClientPlayback(queue, blocks[0]);
        break;
    case 61: ChangeFlagship(*this); break;
    case 67: ChangeSide(*this); break;
    default: MessageBase::ExecuteOnClient(queue); break;
    }
}
