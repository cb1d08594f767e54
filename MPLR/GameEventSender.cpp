/*
 * Turns a player's orders into messages for the server. Most senders build a message and hand it
 * to SendClientMessage, which refuses it while the server's world is being read or when an order's
 * block is oversized, and otherwise records the body and posts it through the client queue. Lists
 * beside that path hold what was sent, dropped or had no receiver until a Take function empties
 * them. Staff alerts, side changes, unit hits and game over go the other way, from server to
 * clients. One non-recursive mutex guards the lists, so it must not be held across a call to
 * SendClientMessage.
 */
#include "MPLR/GameEventSender.h"

#include <iterator>
#include <mutex>

#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/GameEvent.h"
#include "common/GameErrors.h"
#include "gameui/StaffAlertRoute.h"
#include "MPLR/MessageQueue.h"
#include "common/ByteWriter.h"
#include "MPLR/Messages.h"
#include "MPLR/OrderEvents.h"
#include "gameui/ThreatTypeDialog.h"
#include "Math/LatLonPoint.h"
#include "navigation/PathPoint.h"
#include "scenario/Side.h"

namespace {
// One mutex serves the lists and the last save name. Like them it is a function-local static,
// built on first use, so a send made during static initialisation elsewhere still finds it ready.
std::mutex& Lock()
{
    static std::mutex m;
    return m;
}
std::vector<std::unique_ptr<GameEvent>>& Sent()
{
    static std::vector<std::unique_ptr<GameEvent>> sent;
    return sent;
}
std::vector<SentSideChange>& SideChanges()
{
    static std::vector<SentSideChange> changes;
    return changes;
}
std::vector<SentStaffAlert>& Alerts()
{
    static std::vector<SentStaffAlert> alerts;
    return alerts;
}
std::vector<SentBody>& Bodies()
{
    static std::vector<SentBody> bodies;
    return bodies;
}
// Holds event types, not events: SendGameEvent frees the event it drops, and the path point and
// station senders leave theirs with the caller.
std::vector<std::uint8_t>& Dropped()
{
    static std::vector<std::uint8_t> dropped;
    return dropped;
}
// Null for a server's queue too, so one pointer test tells whether this program can send as a
// client.
MessageQueue* ClientQueue()
{
    MessageQueue* queue = MessageQueue::Get();
    return queue != nullptr && queue->IsClient() ? queue : nullptr;
}
// Logs through whichever queue exists and is silent without one. Callers take Lock() after this,
// so log writing does not run under the list mutex.
void Note(const std::string& text)
{
    if (MessageQueue* queue = MessageQueue::Get()) queue->WriteMPLog(text + "\n");
}
}  // namespace

// Swapping with an empty vector hands over the whole list without copying a body and leaves it
// empty. The other Take functions work the same way.
std::vector<SentBody> TakeSentBodies()
{
    std::lock_guard hold(Lock());
    std::vector<SentBody> out;
    out.swap(Bodies());
    return out;
}

namespace {
// A count rather than a flag, so guards may nest: with two alive it is 2, and when the inner one
// ends it is 1 and Now() stays true. It is a plain int outside the mutex, hence the rule of one
// thread.
int g_readingServersWorld = 0;
}  // namespace

ReadingServersWorld::ReadingServersWorld() { ++g_readingServersWorld; }
ReadingServersWorld::~ReadingServersWorld() { --g_readingServersWorld; }
bool ReadingServersWorld::Now() { return g_readingServersWorld > 0; }

// False does not prove that nothing was recorded: without a client queue the body still reaches
// Bodies(). The two refusals at the top leave no body.
bool SendClientMessage(const MessageBase& message)
{
    if (ReadingServersWorld::Now()) {
        Note("Message of type " + std::to_string(message.GetType()) + " not sent: raised while the server's world was read");
        return false;
    }
    // Tested before Write, so an oversized order is neither recorded nor posted. The cast gives
    // null for a message that is no MsgClientOrder, which then passes without a size test.
    if (const auto* order = dynamic_cast<const MsgClientOrder*>(&message); order != nullptr && order->Oversized()) {
        PostGameMessage("Order not sent: it is too long to send to the server.");
        Note("Message of type " + std::to_string(message.GetType()) + " not sent: a block is over 65535 bytes");
        return false;
    }
    ByteWriter w;
    message.Write(w);
    {
        // The inner scope releases the mutex before the post, so a slow send does not block
        // threads that use the lists. Recording first also keeps the body when the post fails.
        std::lock_guard hold(Lock());
        Bodies().push_back({message.GetType(), w.Data()});
    }
    MessageQueue* queue = ClientQueue();
    return queue != nullptr && queue->PostSimMessage(message);
}

void SendGameEvent(GameEvent* event)
{
    if (!event) return;
    // Ownership is taken at once, so the early returns free the event; the last step alone moves
    // it on, into Sent().
    std::unique_ptr<GameEvent> owned(event);
    if (ReadingServersWorld::Now()) {
        // The server's world raised it on its own; the server has it already.
        Note("Event of type " + std::to_string(event->GetType()) + " not sent: raised while the server's world was read");
        return;
    }
    if (!mplr::IsOrderEvent(event->GetType())) {
        // The server takes no such event from a player: the world makes its own.
        Note("Event of type " + std::to_string(event->GetType()) + " not sent: it is no order");
        std::lock_guard hold(Lock());
        Dropped().push_back(event->GetType());
        return;
    }
    // The result is not read. With a client queue the event is freed even if the post failed;
    // without one it is kept even if the message was refused as oversized.
    SendClientMessage(MsgGameEvent(*event));
    if (ClientQueue() != nullptr) return;
    std::lock_guard hold(Lock());
    Sent().push_back(std::move(owned));
}

std::vector<std::uint8_t> TakeDroppedGameEventTypes()
{
    std::lock_guard hold(Lock());
    std::vector<std::uint8_t> out;
    out.swap(Dropped());
    return out;
}

void SendRemoveUnitEvents(std::uint16_t unitId, std::uint8_t eventType) { SendClientMessage(MsgRemoveUnitEvents(unitId, eventType)); }

// The caller may pass a point from the middle of a chain. Rewinding to the first point keeps the
// earlier ones in the message and lets DeletePath start at the head.
void SendClientSetUnitPath(PathPoint* path, std::uint16_t unitId)
{
    if (path != nullptr) path = LinkedList<PathPoint>::GetFirst(path);
    SendClientMessage(MsgClientSetUnitPath(path, unitId));
    // Comes after the send because the message is built from these points. It runs even when the
    // send is refused, so the caller must not use the chain again.
    PathPoint::DeletePath(path);
}

void SendAddReferencePoint(std::uint16_t sideId, const LatLonPoint& at) { SendClientMessage(MsgAddRefPoint(sideId, at)); }

void SendMoveReferencePoint(std::uint16_t sideId, std::uint16_t pointId, const LatLonPoint& at)
{
    SendClientMessage(MsgMoveRefPoint(sideId, pointId, at));
}

void SendDeleteReferencePoint(std::uint16_t sideId, std::uint16_t pointId) { SendClientMessage(MsgDeleteRefPoint(sideId, pointId)); }

// Goes to the queue's own status call instead of SendClientMessage, so no body is recorded here
// and ReadingServersWorld is not asked. Without a client queue the request has no effect.
void SendRequestedTimeCompression(std::uint16_t compression)
{
    if (MessageQueue* queue = ClientQueue()) queue->SendClientStatus(compression);
}

void SendEventToPathPoint(std::uint16_t unitId, const PathPoint& point, const GameEvent& event)
{
    if (!mplr::IsOrderEvent(event.GetType())) {
        Note("Event of type " + std::to_string(event.GetType()) + " not sent: it is no order");
        std::lock_guard hold(Lock());
        Dropped().push_back(event.GetType());
        return;
    }
    SendClientMessage(MsgClientAddEventToPathPoint(unitId, point, event));
}

void SendStationEvent(std::uint16_t unitId, const GameEvent& event)
{
    // The type alone picks the message, without asking IsOrderEvent, so even an order event of
    // another type ends in the dropped list.
    switch (static_cast<EventType>(event.GetType())) {
    case EventType::SensorState: SendClientMessage(MsgSetFormationSensorMode(unitId, event)); return;
    case EventType::CommState: SendClientMessage(MsgClientSetFormationCommMode(unitId, event)); return;
    default: break;
    }
    Note("Station event of type " + std::to_string(event.GetType()) + " not sent: no message takes it");
    std::lock_guard hold(Lock());
    Dropped().push_back(event.GetType());
}

void SendSessionPlayback(int command)
{
    // Rows are {direction, mode} in the order of the command index: command 4 gives {0, 2},
    // forward play, and command 0 gives {1, 1}, one step back. There are seven rows, so 7 and
    // above return before the lookup, as negative values do.
    static constexpr std::uint8_t kDirectionMode[][2] = {{1, 1}, {1, 2}, {1, 3}, {0, 1}, {0, 2}, {0, 3}, {1, 0}};
    if (command < 0 || command >= static_cast<int>(std::size(kDirectionMode))) return;
    SendClientMessage(MsgSessionPlayback(kDirectionMode[command][0], kDirectionMode[command][1]));
}

void SendAddUnitToGroup(const StationRecord* station, std::uint16_t groupId, std::uint16_t unitId)
{
    SendClientMessage(MsgAddUnitToGroup(station, groupId, unitId));
}

// The lambdas capture nothing, so the returned sender stays usable after this call.
ThreatDialogSender ClientThreatDialogSender()
{
    ThreatDialogSender sender;
    sender.changeUnitThreats = [](std::uint16_t unitId, std::uint32_t mask) {
        // Looked up when the dialog sends, not when the sender is made, because the unit may be
        // gone by then.
        if (FindUnit(unitId) != nullptr) SendClientMessage(MsgChangeUnitThreats(unitId, mask));
    };
    sender.setThreatPoly = [](std::uint32_t mask, std::uint16_t zoneId, const PathPoint* points, std::uint16_t sideId) {
        // A mask of 0 deletes the zone: its outline does not travel.
        SendClientMessage(MsgSetThreatPoly(zoneId, mask != 0 ? points : nullptr, mask, sideId));
    };
    return sender;
}

std::vector<std::unique_ptr<GameEvent>> TakeSentGameEvents()
{
    std::lock_guard hold(Lock());
    std::vector<std::unique_ptr<GameEvent>> out;
    out.swap(Sent());
    return out;
}

void SendStaffAlertToClients(const std::string& text, std::uint16_t sideId, std::uint16_t networkId,
                             std::uint16_t category, std::uint32_t value)
{
    // The server build routes it to the players of the game; without a route it is kept.
    if (const StaffAlertRoute route = GetStaffAlertRoute()) {
        // The route wants network before side and value before category, unlike this function's
        // own parameters. The ids share one integer type, so swapping them would compile
        // unnoticed.
        route(text, networkId, sideId, value, category, 0);
        return;
    }
    std::lock_guard hold(Lock());
    Alerts().push_back({text, sideId, networkId, category, value});
}

std::vector<SentStaffAlert> TakeSentStaffAlerts()
{
    std::lock_guard hold(Lock());
    std::vector<SentStaffAlert> out;
    out.swap(Alerts());
    return out;
}

void SendUnitSetSideToClients(std::uint16_t unitId, std::int16_t sideId, std::uint16_t missionId)
{
    MessageQueue* queue = MessageQueue::Get();
    // The notice needs a server's queue and a session current on this thread. If either is
    // lacking, the change is stored in SideChanges() with the same order of values: unit, side,
    // mission.
    if (queue != nullptr && !queue->IsClient() && MessageQueue::GetCurrentSession() != nullptr) {
        LayoutMessage notice(static_cast<int>(MessageType::UnitSetSide));
        notice.numbers = {unitId, sideId, missionId};
        queue->PostSimMessage(notice);
        return;
    }
    std::lock_guard hold(Lock());
    SideChanges().push_back({unitId, sideId, missionId});
}

// Unlike a side change, nothing is stored on false, so a caller that ignores the result loses the
// hit. True means the notice was handed to the queue; the result of the post is not read.
bool SendUnitHitToClients(std::uint16_t unitId)
{
    MessageQueue* queue = MessageQueue::Get();
    if (queue == nullptr || queue->IsClient() || MessageQueue::GetCurrentSession() == nullptr) return false;
    LayoutMessage notice(static_cast<int>(MessageType::ShowUnitHit));
    notice.numbers = {unitId};
    queue->PostSimMessage(notice);
    return true;
}

// Uses the same test as SendUnitHitToClients, and likewise keeps no record when it returns false.
bool SendGameOverToClients()
{
    MessageQueue* queue = MessageQueue::Get();
    if (queue == nullptr || queue->IsClient() || MessageQueue::GetCurrentSession() == nullptr) return false;
    queue->PostSimMessage(MsgGameOver());
    return true;
}

std::vector<SentSideChange> TakeSentSideChanges()
{
    std::lock_guard hold(Lock());
    std::vector<SentSideChange> out;
    out.swap(SideChanges());
    return out;
}

namespace {
std::vector<SentShipPatrolSet>& PatrolSets()
{
    static std::vector<SentShipPatrolSet> sets;
    return sets;
}
}  // namespace

void SendShipPatrolSet(const SentShipPatrolSet& message)
{
    // Works on a copy because the member id may be filled in, and the message and the kept record
    // must name the same member. The id stays 0 when there is no current side.
    SentShipPatrolSet m = message;
    if (m.memberId == 0)
        if (const Side* side = GetCurrentSide()) m.memberId = side->operations.CurrentUnit();
    // The message takes range before bearing, inner pair first, while the struct declares the
    // bearings first. These four fields share one type, so a mix-up would compile.
    SendClientMessage(MsgShipPatrolSet(m.memberId, m.axis, m.innerRange, m.innerBearing, m.outerRange, m.outerBearing, m.kind));
    std::lock_guard hold(Lock());
    PatrolSets().push_back(m);
}

std::vector<SentShipPatrolSet> TakeSentShipPatrolSets()
{
    std::lock_guard hold(Lock());
    std::vector<SentShipPatrolSet> out;
    out.swap(PatrolSets());
    return out;
}

namespace {
std::vector<SentGroupDetach>& GroupDetaches()
{
    static std::vector<SentGroupDetach> detaches;
    return detaches;
}
}  // namespace

void SendGroupDetach(std::uint16_t unitId, std::uint16_t groupId)
{
    // The server reads the group first, then its member.
    SendClientMessage(MsgDetachUnit(groupId, unitId));
    std::lock_guard hold(Lock());
    // The record has the unit first, the reverse of the message above. It is kept whatever the
    // send returned.
    GroupDetaches().push_back(SentGroupDetach{unitId, groupId});
}

std::vector<SentGroupDetach> TakeSentGroupDetaches()
{
    std::lock_guard hold(Lock());
    std::vector<SentGroupDetach> out;
    out.swap(GroupDetaches());
    return out;
}

namespace {
std::vector<std::string>& Launches()
{
    static std::vector<std::string> launches;
    return launches;
}
}  // namespace

void SendLaunchAircraft(std::string block)
{
    // A launch whose send failed, for example without a client queue, is still kept unless its
    // block is longer than kMaxShortBlock. The send must come before the block is moved into the
    // list.
    if (!SendClientMessage(MsgLaunchAircraft(block)) && block.size() > kMaxShortBlock) return;
    std::lock_guard hold(Lock());
    Launches().push_back(std::move(block));
}

std::vector<std::string> TakeSentLaunches()
{
    std::lock_guard hold(Lock());
    std::vector<std::string> out;
    out.swap(Launches());
    return out;
}

namespace {
std::vector<SentIntercept>& Intercepts()
{
    static std::vector<SentIntercept> intercepts;
    return intercepts;
}
}  // namespace

void SendCreateMission(std::uint16_t sideId, const std::string& name, std::uint16_t createCode, const MissionSettings& settings,
                       std::uint16_t targetId, const std::vector<std::uint16_t>& unitIds)
{
    // Passing targetId selects the constructor for a targeted mission; SendCreateZonedMission
    // leaves it out.
    SendClientMessage(MsgCreateMission(sideId, name, createCode, settings, targetId, unitIds));
}

void SendCreateZonedMission(std::uint16_t sideId, const std::string& name, std::uint16_t createCode,
                            const MissionSettings& settings, const std::vector<std::uint16_t>& unitIds)
{
    SendClientMessage(MsgCreateMission(sideId, name, createCode, settings, unitIds));
}

void SendAirStrike(std::uint16_t sideId, const std::vector<std::uint16_t>& targets, const std::vector<std::uint16_t>& aircraft)
{
    if (targets.empty() || aircraft.empty()) return;
    // The server reads the aircraft first, then the targets.
    ByteWriter w;
    if (!w.count16(aircraft.size(), "strike aircraft")) return;
    for (const std::uint16_t id : aircraft) w.u16(id);
    if (!w.count16(targets.size(), "strike targets")) return;
    for (const std::uint16_t id : targets) w.u16(id);
    SendClientMessage(MsgAirStrike(sideId, w.Data()));
}

bool IsLocalSpectator()
{
    MessageQueue* queue = ClientQueue();
    if (queue == nullptr) return false;
    // The guard covers the lookup and the read of status, because own points to a record found
    // under this lock. A player not yet listed gives null and counts as no spectator.
    ThreadSafe guard(queue->PlayersLock());
    const ClientData* own = queue->FindPlayer(queue->OwnName());
    return own != nullptr && (own->status & ClientData::kNew) != 0;
}

namespace {
std::string& SaveName()
{
    static std::string name;
    return name;
}
}  // namespace

void SendSaveGame(const std::string& typedName)
{
    // An empty name is the direct save: it needs a client queue and the controller, and leaves the
    // last typed name unchanged. A typed name skips the controller test here.
    if (typedName.empty()) {
        MessageQueue* queue = ClientQueue();
        if (queue == nullptr || !queue->IsOwnPlayerController()) return;
    } else {
        // The lock ends with this branch. SendClientMessage locks the same mutex, so holding it
        // until then would deadlock.
        std::lock_guard hold(Lock());
        SaveName() = typedName;
    }
    SendClientMessage(MsgSaveGame());
}

// Returns a copy made under the lock. Reading does not clear the name, unlike the Take functions.
std::string LastSaveName()
{
    std::lock_guard hold(Lock());
    return SaveName();
}

void SendMissionsEdited(std::uint16_t sideId) { SendClientMessage(MsgMissionsEdited(sideId)); }

void SendForceUnassigned(std::uint16_t sideId, std::uint16_t unitId, const std::vector<std::uint16_t>& others)
{
    SendClientMessage(MsgForceUnassigned(sideId, unitId, others));
}

void SendWeaponRetarget(std::uint16_t a, std::uint16_t b, const LatLonPoint& at)
{
    SendClientMessage(MsgWeaponRetarget(a, b, at));
}

void SendReloadMount(std::int16_t change, std::uint16_t mountA, std::uint16_t entryA, std::uint16_t unitA, std::uint16_t mountB,
                     std::uint16_t entryB, std::uint16_t unitB, bool aIsMagazine)
{
    // The sign of change gives the transfer's direction, so it must stay signed; the magazine flag
    // travels as 1 or 0.
    SendClientMessage(MsgReloadMount(change, mountA, entryA, unitA, mountB, entryB, unitB, aIsMagazine ? 1 : 0));
}

void SendIntercept(std::uint16_t sideId, std::string block)
{
    // Sent before the move below, since a moved-from block would no longer hold the ids. The
    // record is kept whatever the send returned.
    SendClientMessage(MsgIntercept(sideId, block));
    std::lock_guard hold(Lock());
    Intercepts().push_back(SentIntercept{sideId, std::move(block)});
}

std::vector<SentIntercept> TakeSentIntercepts()
{
    std::lock_guard hold(Lock());
    std::vector<SentIntercept> out;
    out.swap(Intercepts());
    return out;
}
