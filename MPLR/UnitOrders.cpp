// The orders of a running game that clients send: each is checked against the side the sender plays in
// the session, then carried out in the session's world through the game's own order operations.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/Components/Mount.h"
#include "Arena/Components/Weapon.h"
#include "Arena/Entities/Sub.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/GroupServices.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Formation/StationRecord.h"
#include "Arena/ScenarioHeader.h"
#include "Arena/Session.h"
#include "Event/GameEvent.h"
#include "Event/GameEventManager.h"
#include "Event/AttackEvents.h"
#include "Event/EventTypes.h"
#include "Event/ReloadEvent.h"
#include "MISSION/LaunchAircraftEvent.h"
#include "MISSION/PlaneRecRef.h"
#include "MISSION/OperationsManager.h"
#include "MPLR/MessageQueue.h"
#include "MPLR/MissionEdits.h"
#include "MPLR/Messages.h"
#include "MPLR/OrderEvents.h"
#include "MPLR/Renames.h"
#include "MPLR/ServerSession.h"
#include "common/ListOfFileMgr.h"
#include "common/PropertySet.h"
#include "gameui/Game2Nav.h"
#include "gameui/Game2UIAccess.h"
#include "MISSION/AircraftLaunchOrders.h"
#include "gameui/Game2UIThreats.h"
#include "navigation/PathOrders.h"
#include "gameui/RulesOfEngagementDialog.h"
#include "sensors/SonobuoyLeg.h"
#include "gameui/UI2SIDE.h"
#include "MISSION/MissionSettings.h"
#include "common/StreamHelpers.h"
#include "common/StringRegistry.h"
#include "navigation/PathOrderEvents.h"
#include "navigation/PathPoint.h"
#include "scenario/ReferencePoint.h"
#include "scenario/Side.h"
#include "scenario/ThreatManager.h"
#include "sensors/CommStateEvent.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "sensors/SensorStateEvent.h"

namespace {

/// While it lives, records are read in this program's own format: a client writes them so, whatever
/// file the hosted game was loaded from.
class ClientRecordFormat {
public:
    ClientRecordFormat() : m_game(CurrentSession())
    {
        if (m_game == nullptr) return;
        m_saved = m_game->fileVersion;
        m_game->fileVersion = ScenarioHeader::ReleaseVersion();
    }
    ~ClientRecordFormat()
    {
        if (m_game != nullptr) m_game->fileVersion = m_saved;
    }
    ClientRecordFormat(const ClientRecordFormat&) = delete;
    ClientRecordFormat& operator=(const ClientRecordFormat&) = delete;

private:
    Session* m_game;
    FormatVersion m_saved;
};

/// u16 count, then the u16 ids (the stream form of an id list).
std::vector<std::uint16_t> ReadIds(ByteReader& r)
{
    std::vector<std::uint16_t> ids;
    const std::uint16_t count = r.u16();
    if (!r.CheckCount(count, 2, "ids")) return ids;
    for (std::uint16_t i = 0; i < count; ++i) ids.push_back(r.u16());
    return ids;
}

/// The raw ids of an id-list field ('L': the count was read with it).
std::vector<std::uint16_t> IdsOfBlock(const std::string& block)
{
    std::vector<std::uint16_t> ids;
    ByteReader r(block);
    while (r.Left() >= 2) ids.push_back(r.u16());
    return ids;
}

/// Reads a point list and chains its points into one free path (null for none); false on a bad list.
bool ReadPath(ByteReader& r, PathPoint*& head)
{
    head = nullptr;
    ClientRecordFormat format;
    ListOfFileMgr<PathPoint> points;
    if (!points.Read(r) || !r.ok()) return false;
    PathPoint* tail = nullptr;
    while (PathPoint* p = points.First()) {
        points.Remove(p);
        if (tail != nullptr) PathPoint::AppendChain(p, tail);
        else head = p;
        tail = p;
    }
    return true;
}

/// The first event of an event list read from the block (the others are deleted with the list).
std::unique_ptr<GameEvent> FirstEvent(const std::string& block, bool& bad)
{
    ByteReader r(block);
    ClientRecordFormat format;
    ListOf<GameEvent> list;
    bad = !ReadEventList(r, list);
    GameEvent* first = bad ? nullptr : list.First();
    if (first != nullptr) list.Remove(first);
    return std::unique_ptr<GameEvent>(first);
}

/// The targets count as seen now in every network of the side (the server shows no network).
void MarkSeenInSideNetworks(Arena& world, std::uint16_t sideId, const std::vector<std::uint16_t>& targets)
{
    std::vector<std::uint16_t> networks;
    for (Unit* u = world.Units().First(); u != nullptr; u = IDListOf<Unit>::Next(u))
        if (u->sideId == sideId && u->networkId != 0 &&
            std::find(networks.begin(), networks.end(), u->networkId.Get()) == networks.end())
            networks.push_back(u->networkId);
    for (const std::uint16_t networkId : networks) {
        Network* network = world.Networks().Find(networkId);
        for (const std::uint16_t target : targets)
            if (Contact* c = network != nullptr ? network->FindContact(target) : nullptr) c->lastDetectionTime = world.GameTime();
    }
}

/// Reads a station: its kind byte, then, unless 0, the record of that kind. False on a bad kind or record.
bool ReadStation(ByteReader& r, std::unique_ptr<StationRecord>& station)
{
    const std::uint8_t kind = r.u8();
    if (!r.ok()) return false;
    if (kind == 0) return true;
    station = StationRecord::Create(kind);
    if (station == nullptr) return false;
    ClientRecordFormat format;
    station->Read(r);
    return r.ok();
}

/// A unit that joins no mission yet goes to the plotted one; one in another mission moves there. One
/// plotted already stays as it is, as in the game: moved again it would be stopped and its path cleared,
/// and a client sends this order alone when it refuses the path the player ended with.
void MoveToPlotted(Side& side, std::uint16_t unitId)
{
    const std::uint16_t mission = side.operations.MissionOf(unitId);
    if (mission == 0) side.operations.AssignUnit(unitId, OperationsManager::kPlotted);
    else if (mission != OperationsManager::kPlotted) side.operations.MoveUnitFromCurrent(unitId, OperationsManager::kPlotted, true);
}

}  // namespace

bool ReadMissionSettingsMessage(ByteReader& r, MissionSettings& out)
{
    out.pursuitRadius = r.u16();
    out.flags = r.u32();
    for (std::uint16_t& v : out.intermittence) v = r.u16();
    out.startDelay_s = r.u32();
    out.startWindow_s = r.u32();
    std::string parameterSet;
    if (!ReadStringUncut(parameterSet, r)) return false;
    out.followOn = r.u32();
    if (!r.ok()) return false;
    // A name the server has never seen names no parameter set here (the mission takes its defaults, as
    // for any unknown set), and is not registered: clients must not grow the process-wide registry.
    out.parameterSet = parameterSet.empty() ? 0 : StringRegistry::FindId(parameterSet);
    return true;
}

void WriteMissionSettingsMessage(ByteWriter& w, const MissionSettings& settings)
{
    w.u16(settings.pursuitRadius);
    w.u32(settings.flags);
    for (const std::uint16_t v : settings.intermittence) w.u16(v);
    w.u32(settings.startDelay_s);
    w.u32(settings.startWindow_s);
    std::string parameterSet;
    if (settings.parameterSet != 0) StringRegistry::GetString(settings.parameterSet, parameterSet);
    WriteString(parameterSet, w);
    w.u32(settings.followOn);
}

namespace {

class OrderRun {
public:
    OrderRun(MessageQueue& queue, MsgUnitOrder& order, ServerSession& session)
        : m_queue(queue), m_order(order), m_session(session), m_world(*session.Game()->arena)
    {
        m_server = order.IsLocal();
        ThreadSafe guard(queue.PlayersLock());
        const ClientData* d = queue.FindPlayer(order.Sender());
        if (d != nullptr && d->sessionId == session.Id()) m_side = d->sideId;
    }

    bool PlaysASide() const { return m_server || m_side != 0; }
    ServerSession& Hosting() { return m_session; }
    std::uint16_t PlayerSide() const { return m_side; }
    Arena& World() { return m_world; }
    MessageQueue& Queue() { return m_queue; }
    std::int64_t Field(std::size_t i) const { return i < m_order.numbers.size() ? m_order.numbers[i] : 0; }
    std::uint16_t Id(std::size_t i) const { return static_cast<std::uint16_t>(Field(i)); }
    std::int32_t Int(std::size_t i) const { return static_cast<std::int32_t>(Field(i)); }
    const std::string& Block(std::size_t i) const
    {
        static const std::string none;
        return i < m_order.blocks.size() ? m_order.blocks[i] : none;
    }

    void Refuse(const std::string& why)
    {
        m_queue.WriteMPLog("Order of type " + std::to_string(m_order.GetType()) + " from " + m_order.Sender() +
                           " refused: " + why + "\n");
        ++m_queue.Counts().refused;
    }
    void BadBody(const std::string& why)
    {
        m_queue.WriteMPLog("Order of type " + std::to_string(m_order.GetType()) + " from " + m_order.Sender() +
                           " dropped: " + why + "\n");
        ++m_queue.Counts().badBody;
    }
    bool OwnSide(std::uint16_t sideId) const { return m_server || sideId == m_side; }
    /// The unit when it exists and is the sender's to order; a missing one is dropped silently.
    Unit* OwnUnit(std::uint16_t unitId)
    {
        Unit* unit = FindUnit(unitId);
        if (unit == nullptr) return nullptr;
        if (!OwnSide(unit->sideId)) {
            Refuse("unit " + std::to_string(unitId) + " is not on its side");
            return nullptr;
        }
        return unit;
    }
    /// The side when it is the sender's and exists.
    Side* OwnSideNamed(std::uint16_t sideId)
    {
        if (!OwnSide(sideId)) {
            Refuse("side " + std::to_string(sideId) + " is not its side");
            return nullptr;
        }
        return FindSide(sideId);
    }
    /// A network is the side's whose units are its members.
    bool OwnNetwork(std::uint16_t networkId)
    {
        bool ours = m_server;
        for (Unit* u = m_world.Units().First(); u != nullptr && !ours; u = IDListOf<Unit>::Next(u))
            ours = u->sideId.Get() == m_side && u->networkId.Get() == networkId;
        if (!ours) Refuse("network " + std::to_string(networkId) + " is not its side's");
        return ours;
    }
    /// An event a client hands over acts for a unit of its side (the server's own may act for any).
    bool OwnEvent(const GameEvent& event, std::uint16_t unitId)
    {
        const std::uint16_t subject = event.GetUnitId();
        if (unitId != 0 && subject != 0 && subject != unitId) {
            Refuse("its event acts for unit " + std::to_string(subject));
            return false;
        }
        if (m_server) return true;
        // An attack launch acts for no one unit but for the attacker of each of its records.
        const std::vector<AttackRec>* attacks = nullptr;
        if (const auto* launch = dynamic_cast<const LaunchAttackEvent*>(&event)) attacks = &launch->records;
        else if (const auto* arm = dynamic_cast<const ARMAttackEvent*>(&event)) attacks = &arm->records;
        if (attacks != nullptr) {
            if (attacks->empty()) {
                Refuse("its attack (type " + std::to_string(event.GetType()) + ") names no attacker");
                return false;
            }
            for (const AttackRec& a : *attacks)
                if (!OwnUnitId(a.attackerId)) {
                    Refuse("its attack (type " + std::to_string(event.GetType()) + ") fires from unit " + std::to_string(a.attackerId) +
                           ", not of its side");
                    return false;
                }
            return true;
        }
        const Unit* unit = FindUnit(subject != 0 ? subject : unitId);
        if (unit == nullptr || unit->sideId != m_side) {
            Refuse("its event (type " + std::to_string(event.GetType()) + ", unit " + std::to_string(subject != 0 ? subject : unitId) +
                   ") does not act for a unit of its side");
            return false;
        }
        return true;
    }

    /// The units' replenishment reload dialog went to this side's players (either way round).
    bool OfferedReload(std::uint16_t a, std::uint16_t b) const
    {
        if (m_server) return true;
        for (const auto& [side, receiver, source] : m_session.offeredReloads)
            if (side == m_side && ((receiver == a && source == b) || (receiver == b && source == a))) return true;
        return false;
    }
    /// The events (and those in the paths they carry) are order events a player may hand over; with a
    /// unit, each is readdressed to it first, else each must act for none or for a unit of the side.
    bool OwnNestedEvents(ListOf<GameEvent>& events, std::uint16_t unitId, int depth = 0)
    {
        if (depth > PathPoint::kMaxNesting) {
            Refuse("its events are nested too deep");
            return false;
        }
        for (GameEvent* e = events.First(); e != nullptr; e = e->Next()) {
            if (!IsOrderEvent(e->GetType())) {
                Refuse("it carries an event of type " + std::to_string(e->GetType()));
                return false;
            }
            if (unitId != 0) e->SetUnitId(unitId);
            const std::uint16_t subject = e->GetUnitId();
            if (subject != 0 && (unitId != 0 ? subject != unitId : !OwnUnitId(subject))) {
                Refuse("its event acts for unit " + std::to_string(subject));
                return false;
            }
            PathPoint* nested = nullptr;
            if (auto* p = dynamic_cast<ProcessUnitPathEvent*>(e)) nested = p->Proposed().First();
            else if (auto* l = dynamic_cast<LaunchAircraftEvent*>(e)) nested = l->path.First();
            if (!OwnPathEvents(nested, 0, depth + 1)) return false;
        }
        return true;
    }
    bool OwnPathEvents(PathPoint* first, std::uint16_t unitId, int depth = 0)
    {
        for (PathPoint* p = first; p != nullptr; p = p->Next())
            if (!OwnNestedEvents(p->events, unitId, depth)) return false;
        return true;
    }
    /// The single event of an order message: an order event for a unit of the side, its nested ones too.
    bool OwnOrderEvent(GameEvent& event, std::uint16_t unitId)
    {
        if (!IsOrderEvent(event.GetType())) {
            Refuse("its event of type " + std::to_string(event.GetType()) + " is no order");
            return false;
        }
        if (!OwnEvent(event, unitId)) return false;
        PathPoint* nested = nullptr;
        if (auto* p = dynamic_cast<ProcessUnitPathEvent*>(&event)) nested = p->Proposed().First();
        else if (auto* l = dynamic_cast<LaunchAircraftEvent*>(&event)) nested = l->path.First();
        return OwnPathEvents(nested, 0, 1);
    }

    /// The events a player's order may carry (the table the client's sender reads too).
    static bool IsOrderEvent(std::uint8_t type) { return mplr::IsOrderEvent(type); }

private:
    bool OwnUnitId(std::uint16_t unitId) const
    {
        if (m_server) return true;
        const Unit* u = FindUnit(unitId);
        return u != nullptr && u->sideId == m_side;
    }

    MessageQueue& m_queue;
    MsgUnitOrder& m_order;
    ServerSession& m_session;
    Arena& m_world;
    bool m_server = false;
    std::uint16_t m_side = 0;
};

void RunUnitOrder(OrderRun& run, int type)
{
    Arena& world = run.World();
    switch (type) {
    case 5: {
        bool bad = false;
        std::unique_ptr<GameEvent> event = FirstEvent(run.Block(0), bad);
        if (bad) return run.BadBody("its event list does not read");
        if (event == nullptr || !run.OwnOrderEvent(*event, 0)) return;
        ScheduleEvent(event.release());
        break;
    }
    case 6: {
        Unit* unit = run.OwnUnit(run.Id(0));
        if (unit == nullptr) return;
        const LatLonPoint at(run.Int(1), run.Int(2));
        const PathPoint* point = unit->path.First();
        while (point != nullptr && !(point->location == at)) point = point->Next();
        bool bad = false;
        std::unique_ptr<GameEvent> event = FirstEvent(run.Block(0), bad);
        if (bad) return run.BadBody("its event list does not read");
        if (event == nullptr || !run.OwnOrderEvent(*event, run.Id(0))) return;
        if (point != nullptr) AddPathEvent(run.Id(0), event.release(), point);
        else ScheduleEvent(event.release());
        break;
    }
    case 8: {
        Unit* unit = run.OwnUnit(run.Id(0));
        if (unit == nullptr) return;
        ByteReader r(run.Block(0));
        PathPoint* path = nullptr;
        if (!ReadPath(r, path)) return run.BadBody("its point list does not read");
        if (!run.OwnPathEvents(path, run.Id(0))) {
            PathPoint::DeletePath(path);
            return;
        }
        if (Side* side = FindSide(unit->sideId)) MoveToPlotted(*side, run.Id(0));
        SetUnitPath(path, run.Id(0));
        break;
    }
    case 11:
    case 12: {
        if (run.OwnUnit(run.Id(0)) == nullptr) return;
        std::unique_ptr<GameEvent> event;
        if (type == 11) event = std::make_unique<SensorStateEvent>();
        else event = std::make_unique<CommStateEvent>();
        ByteReader r(run.Block(0));
        r.u8();  // the event's type byte: the message names the class
        {
            ClientRecordFormat format;
            event->Read(r, ScenarioHeader::ReleaseVersion());
        }
        if (!r.ok()) return run.BadBody("its event does not read");
        if (!run.OwnEvent(*event, run.Id(0))) return;
        const std::uint16_t groupId = GetUnitGroupId(run.Id(0));
        Group* group = groupId != 0 && groupId != run.Id(0) ? FindGroup(groupId) : nullptr;
        StationRecord* station = group != nullptr ? group->FindMemberStation(run.Id(0)) : nullptr;
        if (station != nullptr) station->AddStationEvent(event.release());
        break;
    }
    case 14:
    case 15: {
        Unit* unit = run.OwnUnit(run.Id(0));
        if (unit == nullptr) return;
        Side* side = FindSide(unit->sideId);
        if (side == nullptr) return;
        if (type == 15) world.Events().RemoveUnitEvents(run.Id(0), static_cast<std::uint8_t>(run.Field(1)));
        else MoveToPlotted(*side, run.Id(0));
        break;
    }
    case 16: {
        Group* group = FindGroup(run.Id(0));
        if (group == nullptr) return;
        if (!run.OwnSide(group->sideId)) return run.Refuse("group " + std::to_string(run.Id(0)) + " is not on its side");
        const Unit* member = FindUnit(run.Id(1));
        if (member == nullptr || member->groupId != run.Id(0)) return;
        DetachUnitFromGroup(run.Id(1), run.Id(0));
        break;
    }
    case 18: {
        ByteReader r(run.Block(0));
        const std::uint16_t sideId = r.u16();
        std::string name;
        ReadString(name, r);
        const std::uint16_t createCode = r.u16();
        MissionSettings settings;
        const bool settingsRead = r.ok() && ReadMissionSettingsMessage(r, settings);
        const std::uint16_t target = r.u16();
        const std::vector<std::uint16_t> ids = ReadIds(r);
        const std::uint8_t zonedFlag = r.u8();
        if (!settingsRead || !r.ok()) return run.BadBody("the mission does not read");
        if (run.OwnSideNamed(sideId) == nullptr) return;  // a missing side is dropped, not reported on screen
        // A code the mission's form does not make is refused here, not in the game's error box.
        const bool zoned = zonedFlag != 1;
        if (zoned ? (createCode < 1 || createCode > 7) : (createCode < 9 || createCode > 13))
            return run.Refuse("create code " + std::to_string(createCode) + " makes no such mission");
        name = name.substr(0, MessageBase::kMaxName);
        if (zonedFlag == 1) UI2SIDE::CreateNewMission(sideId, name, createCode, target, ids, &settings);
        else UI2SIDE::CreateNewZonedMission(sideId, name, createCode, ids, &settings);
        break;
    }
    case 17: {
        // A ship's patrol station in its group: the axis it refers to, its sector, then its kind.
        if (run.OwnUnit(run.Id(0)) == nullptr) return;
        SetMemberStationType(run.Id(0), run.Id(1));
        SetMemberStationSector(run.Id(0), {run.Int(2), run.Int(3)}, {run.Int(4), run.Int(5)});
        SetMemberStationMode(run.Id(0), static_cast<std::uint8_t>(run.Field(6)));
        break;
    }
    case 26: {
        Side* side = run.OwnSideNamed(run.Id(0));
        if (side == nullptr) return;
        ByteReader r(run.Block(0));
        const std::vector<std::uint16_t> interceptors = ReadIds(r);
        const std::vector<std::uint16_t> targets = ReadIds(r);
        if (!r.ok()) return run.BadBody("its id lists do not read");
        if (interceptors.empty() || targets.empty()) return;
        MarkSeenInSideNetworks(world, run.Id(0), targets);
        const std::uint16_t missionId = side->operations.CreateInterceptMission(targets);
        if (missionId == 0) return;
        // Only the side's own aircraft join (no network choice on the server).
        for (const std::uint16_t id : interceptors) {
            const Unit* u = FindUnit(id);
            if (u == nullptr || u->sideId != run.Id(0)) continue;
            if (u->GroupType() != 0) side->SetUnitMission(id, missionId, false);
            else side->MoveUnitToMission(id, missionId, false);
        }
        side->operations.FinishInterceptMission(missionId);
        break;
    }
    case 20: {
        Side* side = run.OwnSideNamed(run.Id(0));
        if (side == nullptr) return;
        ByteReader r(run.Block(0));
        std::vector<std::unique_ptr<MissionEdit>> edits;
        bool read;
        {
            ClientRecordFormat format;
            read = ReadMissionEdits(r, edits) && r.Left() == 0;
        }
        if (!read) return run.BadBody("its missions do not read");
        // A mission the side lacks is refused here: the game's answer is to end the program.
        std::string why;
        if (!ApplyMissionEdits(*side, edits, why)) return run.Refuse(why);
        break;
    }
    case 22: {
        Side* side = run.OwnSideNamed(run.Id(0));
        if (side == nullptr) return;
        ByteReader r(run.Block(0));
        const std::vector<std::uint16_t> aircraft = ReadIds(r);
        const std::vector<std::uint16_t> targets = ReadIds(r);
        if (!r.ok()) return run.BadBody("its id lists do not read");
        if (aircraft.empty() || targets.empty()) return;
        MarkSeenInSideNetworks(world, run.Id(0), targets);
        side->operations.CreateAirStrike(targets, aircraft);  // only the side's own aircraft join
        break;
    }
    case 23: {
        // Field order: quantity, mount A, entry A, unit A, mount B, entry B, unit B, A's list, event flag.
        // A negative quantity moves from A into B's magazine, a positive one from B's magazine into A.
        const std::int32_t signedQuantity = run.Int(0);
        if (signedQuantity < -32767 || signedQuantity > 32767) return run.Refuse("its quantity is out of range");
        const bool fromA = signedQuantity < 0;
        const bool aMagazine = run.Field(7) != 0;
        Unit* unitA = run.OwnUnit(run.Id(3));
        Unit* unitB = unitA != nullptr ? run.OwnUnit(run.Id(6)) : nullptr;
        if (unitA == nullptr || unitB == nullptr) return;
        // One unit's mount and its own magazine, or a pair whose reload dialog this side was sent.
        if (unitA != unitB && !run.OfferedReload(run.Id(3), run.Id(6)))
            return run.Refuse("units " + std::to_string(run.Id(3)) + " and " + std::to_string(run.Id(6)) + " were offered no reload");
        Mount* mountA = aMagazine ? unitA->magazines.Find(run.Id(1)) : unitA->mounts.Find(run.Id(1));
        Mount* mountB = unitB->magazines.Find(run.Id(4));
        Mount::WeaponEntry* entryA = mountA != nullptr ? mountA->FindWeapon(run.Id(2)) : nullptr;
        Mount::WeaponEntry* entryB = mountB != nullptr ? mountB->FindWeapon(run.Id(5)) : nullptr;
        if (entryA == nullptr || entryB == nullptr) return;
        // At most what the source holds beyond its promises and the target has room for.
        const Mount::WeaponEntry& source = fromA ? *entryA : *entryB;
        const Mount::WeaponEntry& target = fromA ? *entryB : *entryA;
        const Mount& targetMount = fromA ? *mountB : *mountA;
        const bool targetIsMagazine = fromA || aMagazine;
        std::int32_t quantity = signedQuantity < 0 ? -signedQuantity : signedQuantity;
        quantity = std::min<std::int32_t>(quantity, std::int32_t{source.count} - source.reserveValue);
        quantity = std::min<std::int32_t>(quantity, std::int32_t{target.maxCount} - target.count - target.reserveValue);
        if (!targetIsMagazine)
            quantity = std::min<std::int32_t>(quantity, std::int32_t{targetMount.freeCapacity} * static_cast<std::int32_t>(target.LoadSize()));
        if (quantity <= 0) return;
        const auto q = static_cast<std::uint16_t>(quantity);
        // The event's containers are the ones booked here: B's is always a magazine, A's is in the list
        // the selector names.
        auto* event = fromA ? new ReloadEvent(run.Id(3), q, run.Id(4), run.Id(5), run.Id(6), true, run.Id(1), run.Id(2), aMagazine)
                            : new ReloadEvent(run.Id(6), q, run.Id(1), run.Id(2), run.Id(3), aMagazine, run.Id(4), run.Id(5), true);
        const auto saturated = [q](std::uint16_t booked) { return static_cast<std::uint16_t>(std::min<std::uint32_t>(booked + std::uint32_t{q}, 0xFFFF)); };
        for (auto [mount, entry] : {std::pair{mountA, entryA}, std::pair{mountB, entryB}}) {
            if (mount->state != Mount::kStateDown && mount->state != Mount::kStateDestroyed) mount->state = Mount::kStateReloading;
            mount->inTransfer = saturated(mount->inTransfer);
            entry->reserveValue = saturated(entry->reserveValue);
        }
        event->SetTime(world.GameTime());
        ScheduleEvent(event);
        break;
    }
    case 36: {
        ByteReader r(run.Block(0));
        PlaneRecRefList list;
        std::unique_ptr<StationRecord> station;
        bool read;
        {
            ClientRecordFormat format;
            read = list.Read(r) && r.ok();
        }
        if (!read || !ReadStation(r, station)) return run.BadBody("its aircraft or station do not read");
        for (PlaneRecRef* ref = list.First(); ref != nullptr; ref = IDListOf<PlaneRecRef>::Next(ref)) {
            const Unit* host = FindUnit(ref->hostId);
            if (host != nullptr && !run.OwnSide(host->sideId))
                return run.Refuse("host " + std::to_string(ref->hostId.Get()) + " is not on its side");
        }
        if (station != nullptr && !run.OwnNestedEvents(station->events, 0)) return;
        LaunchAircraftFromList(list, station.get());
        break;
    }
    case 60: {
        Unit* unit = run.OwnUnit(run.Id(0));
        auto* sub = dynamic_cast<Sub*>(unit);
        if (sub == nullptr || unit->TypeLetter() != 'U' || unit->GroupType() != 0) return;
        if ((sub->recharging != 0) == (run.Field(1) != 0)) return;
        const char* refusal = nullptr;
        ToggleBatteryRecharge(*sub, refusal);  // the lines are the player's; the change reaches him in the update
        if (refusal != nullptr) return run.Refuse(refusal);
        break;
    }
    case 64: {
        auto* weapon = dynamic_cast<Weapon*>(run.OwnUnit(run.Id(0)));
        if (weapon == nullptr) return;
        std::vector<std::uint16_t> ids{run.Id(1)};
        weapon->Retarget(ids, LatLonPoint(run.Int(2), run.Int(3)));
        break;
    }
    case 34: {
        if (!run.OwnNetwork(run.Id(0))) return;
        std::vector<std::uint16_t> ids = IdsOfBlock(run.Block(0));
        if (run.Id(1) != 0) ids.push_back(run.Id(1));
        DeclareContactsHostile(run.Id(0), ids);
        break;
    }
    case 35: {
        ByteReader r(run.Block(0));
        const std::uint16_t unitId = r.u16();
        const std::uint16_t groupId = r.u16();
        std::unique_ptr<StationRecord> station;
        if (!ReadStation(r, station)) return run.BadBody("it or its station does not read");
        if (run.OwnUnit(unitId) == nullptr) return;
        if (station != nullptr && !run.OwnNestedEvents(station->events, unitId)) return;
        const Unit* group = FindUnit(groupId);
        if (group == nullptr) return;
        if (!run.OwnSide(group->sideId)) return run.Refuse("group " + std::to_string(groupId) + " is not on its side");
        JoinUnitToGroup(unitId, groupId, station.get());
        break;
    }
    case 37: {
        Side* side = run.OwnSideNamed(run.Id(0));
        if (side == nullptr) return;
        const std::vector<std::uint16_t> listed = IdsOfBlock(run.Block(0));
        std::vector<std::uint16_t> named = listed;
        if (run.Id(1) != 0) named.push_back(run.Id(1));
        for (const std::uint16_t id : named) {
            const Unit* u = FindUnit(id);
            if (u != nullptr && u->sideId != run.Id(0))
                return run.Refuse("unit " + std::to_string(id) + " is not on side " + std::to_string(run.Id(0)));
        }
        // Out of their missions: the unit, or with unit 0 the whole list; ships, subs, aircraft and groups.
        const std::vector<std::uint16_t> moved = run.Id(1) != 0 ? std::vector<std::uint16_t>{run.Id(1)} : listed;
        for (const std::uint16_t id : moved) {
            Unit* u = FindUnit(id);
            if (u == nullptr) continue;
            const char kind = u->TypeLetter();
            if (kind != 'P' && kind != 'A' && kind != 'S' && kind != 'U' && kind != 'G' && u->GroupType() == 0) continue;
            if (side->operations.MissionOf(id) == 0) side->operations.AssignUnit(id, OperationsManager::kNoMission);
            else side->operations.MoveUnitFromCurrent(id, OperationsManager::kNoMission, true);
            if (kind == 'P' || kind == 'A') world.Events().RemoveUnitEvents(id, 16);
            u->SetFlags(kFlagManeuversSuspended);
        }
        // Members leave their groups and their queued orders of types 16, 19 and 21 go.
        std::vector<std::uint16_t> detached;
        if (run.Id(1) != 0) detached.push_back(run.Id(1));
        detached.insert(detached.end(), listed.begin(), listed.end());
        for (const std::uint16_t id : detached) {
            const Unit* u = FindUnit(id);
            if (u != nullptr && u->GroupType() == 0 && u->groupId != 0) DetachUnitFromGroup(id, u->groupId);
            for (const std::uint8_t code : {16, 19, 21}) world.Events().RemoveUnitEvents(id, code);
        }
        break;
    }
    case 38: {
        Unit* unit = run.OwnUnit(run.Id(0));
        if (unit == nullptr) return;
        unit->navigationFlags = static_cast<std::uint32_t>(run.Field(1));
        // Planned again round the zones it now avoids.
        if (PathPoint* copy = GetUnitPathCopy(*unit)) SetUnitPath(copy, run.Id(0));
        break;
    }
    case 39: {
        ByteReader r(run.Block(0));
        const std::uint16_t zoneId = r.u16();
        PathPoint* points = nullptr;
        if (!r.ok() || !ReadPath(r, points)) return run.BadBody("its point list does not read");
        const std::uint32_t mask = r.u32();
        std::uint16_t sideId = r.u16();
        if (!r.ok()) {
            PathPoint::DeletePath(points);
            return run.BadBody("it is cut short");
        }
        if ((mask & threatmask::kNeutral) != 0 || !run.OwnPathEvents(points, 0)) {
            // Neutral zones are the scenario's, never a player's.
            PathPoint::DeletePath(points);
            if ((mask & threatmask::kNeutral) != 0) run.Refuse("a player may not draw a neutral zone");
            return;
        }
        if (zoneId == 0 && (mask == 0 || points == nullptr)) {
            // Refused here: the game's own refusal is an error box, which a server must not open.
            PathPoint::DeletePath(points);
            return run.Refuse("a new zone needs an outline and a type");
        }
        if (sideId == 0) sideId = run.PlayerSide();  // 0 is the sender's own side
        Side* side = sideId != 0 ? run.OwnSideNamed(sideId) : nullptr;
        if (side == nullptr) {
            PathPoint::DeletePath(points);
            return;
        }
        if (zoneId != 0 && side->threats.Zones().Find(zoneId) == nullptr) {
            // Refused here too: the game reports a missing zone in an error box.
            PathPoint::DeletePath(points);
            return run.Refuse("side " + std::to_string(sideId) + " has no zone " + std::to_string(zoneId));
        }
        Game2UI::SetThreatPoly(mask, zoneId, points, sideId);
        PathPoint::DeletePath(points);
        break;
    }
    case 61: {
        Unit* unit = run.OwnUnit(run.Id(1));
        if (unit == nullptr) return;
        if (run.Id(0) != unit->sideId) return run.Refuse("side " + std::to_string(run.Id(0)) + " is not the unit's");
        Side* side = FindSide(run.Id(0));
        if (side == nullptr) return;
        side->operations.SetCurrentUnit(run.Id(1));
        // Every member hears of the new flagship, the sender too.
        MsgUnitOrder told(61);
        told.numbers = {run.Id(0), run.Id(1)};
        run.Queue().PostSimMessage(told);
        break;
    }
    case 62: {
        Unit* unit = run.OwnUnit(run.Id(0));
        if (unit == nullptr) return;
        PathPoint* copy = GetUnitPathCopy(*unit);
        if (copy == nullptr) return;
        PathPoint* leg = nullptr;
        if (run.Int(1) == LatLonPoint::kInvalid) {
            leg = new PathPoint();
            leg->location = unit->location;
            leg->UpdateProjection();
            PathPoint::InsertChainBefore(leg, copy);
        } else {
            const LatLonPoint at(run.Int(1), run.Int(2));
            for (leg = copy; leg != nullptr && !(leg->location == at); leg = leg->Next()) {
            }
        }
        PathPoint* head = PathPoint::GetFirst(copy);
        if (leg == nullptr || leg->Next() == nullptr) {
            PathPoint::DeletePath(head);
            return;
        }
        CreateSonobuoyLeg(leg, run.Id(0), 0);
        SetUnitPath(head, run.Id(0));
        break;
    }
    case 63: {
        ByteReader r(run.Block(0));
        const std::uint16_t sideId = r.u16();
        ByteReader head = r;  // the set's name, path and parent name lead its stream form
        head.str16();
        head.str16();
        const std::string parentName = head.str16();
        ByteReader scan = r;
        std::string unknown;
        const ReceivedSet seen = r.ok() ? CheckReceivedPropertySet(scan, unknown) : ReceivedSet::Unreadable;
        auto received = AdoptSmart<PropertySet>(new PropertySet);
        if (seen == ReceivedSet::Unreadable) return run.BadBody("its rules do not read");
        Side* side = run.OwnSideNamed(sideId);
        if (side == nullptr) return;
        if (seen == ReceivedSet::Refused) return run.Refuse(unknown);
        if (!received->ReadBinary(r)) return run.BadBody("its rules do not read");
        // Only the dialog's two switches, in a set of the server's own: no parent, no other property,
        // and the received name and path are not kept.
        if (!parentName.empty()) return run.Refuse("its rules inherit from another set");
        auto rules = AdoptSmart<PropertySet>(new PropertySet);
        for (const auto& [nameId, item] : received->Items()) {
            std::string name;
            StringRegistry::GetString(nameId, name);
            std::int32_t value = 0;
            if ((name != RulesOfEngagementDialog::kFreeProperty && name != RulesOfEngagementDialog::kTightProperty) ||
                !received->GetInteger(nameId, value))
                return run.Refuse("its rules hold a property the dialog does not set");
            rules->SetInteger(nameId, value);
        }
        side->rulesOfEngagement = rules;
        side->operations.SetRulesOfEngagement(rules);
        break;
    }
    case 24:
    case 57:
    case 58: {
        Side* side = run.OwnSideNamed(run.Id(0));
        if (side == nullptr) return;
        if (type == 24) {
            side->AddReferencePoint(LatLonPoint(run.Int(1), run.Int(2)));
            break;
        }
        ReferencePoint* point = side->referencePoints.Find(run.Id(1));
        if (point == nullptr || point->Locked()) return;
        if (type == 57) {
            side->referencePoints.Erase(point);
        } else {
            point->SetLocation(LatLonPoint(run.Int(2), run.Int(3)));
            point->UpdateProjection();
        }
        break;
    }
    case 68: {
        // A rename dialog's name for a group or point of the side; the next update carries it.
        const std::uint8_t kind = static_cast<std::uint8_t>(run.Field(0));
        Side* side = run.OwnSideNamed(run.Id(1));
        if (side == nullptr) return;
        const std::uint16_t id = run.Id(2);
        Unit* group = nullptr;
        ReferencePoint* point = nullptr;
        if (kind == static_cast<std::uint8_t>(RenameKind::Group)) {
            group = run.OwnUnit(id);
            if (group == nullptr) return;
            if (group->GroupType() == 0) return run.Refuse("unit " + std::to_string(id) + " is no group");
        } else if (kind == static_cast<std::uint8_t>(RenameKind::ReferencePoint)) {
            point = side->referencePoints.Find(id);
            if (point == nullptr) return;
        } else {
            return run.BadBody("a rename of kind " + std::to_string(kind));
        }
        const std::string& name = run.Block(0);
        if (const std::string why = RenameRefusal(name); !why.empty()) return run.Refuse(why);
        if (group != nullptr) group->name = name;
        else point->SetName(name);
        run.Hosting().MarkRenamed({static_cast<RenameKind>(kind), group != nullptr ? group->sideId.Get() : side->GetId(), id});
        break;
    }
    case 19:
    case 59: {
        if (!run.OwnNetwork(run.Id(0))) return;
        Network* network = world.Networks().Find(run.Id(0));
        Contact* contact = network != nullptr ? network->FindContact(run.Id(1)) : nullptr;
        if (contact == nullptr) return;
        if (type == 19) network->DropContact(run.Id(1));
        else contact->MarkStopped();
        break;
    }
    default: break;
    }
}

}  // namespace

void MsgUnitOrder::Execute(MessageQueue& queue)
{
    ServerSession* s = SessionWithGame(queue, *this);
    if (s == nullptr) return;
    OrderRun run(queue, *this, *s);
    if (s->state.load() != 4) return run.Refuse("the game has not begun");
    if (s->Game()->replayPlayback) return run.Refuse("the game is a replay");
    if (!run.PlaysASide()) return run.Refuse("it plays no side in this game");
    RunUnitOrder(run, GetType());
}
