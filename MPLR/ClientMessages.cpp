// The client's constructors of the messages it sends: bodies filled from the sending command's arguments,
// blocks written from the caller's objects (the caller keeps them), own name and counters from the queue.
#include <string>
#include <vector>

#include "Arena/CurrentSession.h"
#include "Arena/Formation/StationRecord.h"
#include "Event/GameEvent.h"
#include "Arena/Entities/WorldAccessors.h"
#include "MISSION/OperationsManager.h"
#include "MISSION/PlaneRecRef.h"
#include "MPLR/MissionEdits.h"
#include "MPLR/MessageQueue.h"
#include "MPLR/Messages.h"
#include "MPLR/Renames.h"
#include "Math/LatLonPoint.h"
#include "common/ByteWriter.h"
#include "common/PropertySet.h"
#include "common/StreamHelpers.h"
#include "scenario/Side.h"
#include "navigation/PathPoint.h"

namespace mplr {

// Gives an empty name when no queue exists, so a message body can still be built without one.
std::string OwnNameForBody()
{
    MessageQueue* queue = MessageQueue::Get();
    return queue != nullptr ? queue->OwnName() : std::string();
}

// The record goes behind a leading u16 of 1. RecordOf below writes the same record without it, so
// the two results cannot be swapped for each other.
std::string EventBlock(const GameEvent& event)
{
    ByteWriter w;
    w.u16(1);
    event.Write(w);
    return w.Data();
}

std::string PathBlock(const PathPoint* first)
{
    // The count has to precede the points, so the list is walked twice. A null first gives a count
    // of 0 and no points.
    std::size_t count = 0;
    for (const PathPoint* p = first; p != nullptr; p = p->Next()) ++count;
    ByteWriter w;
    // When count16 refuses the count, no point is written after it.
    if (!w.count16(count, "path")) return w.Data();
    for (const PathPoint* p = first; p != nullptr; p = p->Next()) p->Write(w);
    return w.Data();
}

std::string LaunchBlock(PlaneRecRefList& aircraft, const StationRecord* station)
{
    ByteWriter w;
    aircraft.Write(w);
    // The kind byte is written even without a station: 0 then stands alone and no station record
    // follows it.
    w.u8(station != nullptr ? static_cast<std::uint8_t>(station->kind) : 0);
    if (std::unique_ptr<StationRecord> copy = station != nullptr ? StationRecord::Create(station->kind) : nullptr) {
        copy->CopyFrom(*station);  // what the server's launch takes of it
        copy->Write(w);
    }
    return w.Data();
}

// No count leads the ids, so their number can only come from the length of the field: three ids
// make six bytes.
std::string IdField(const std::vector<std::uint16_t>& ids)
{
    ByteWriter w;
    for (const std::uint16_t id : ids) w.u16(id);
    return w.Data();
}

}  // namespace mplr

namespace {
// Widened to 64 bits because an order keeps its number fields as std::int64_t.
std::int64_t Lat(const LatLonPoint& p) { return p.latitude.Get(); }
std::int64_t Lon(const LatLonPoint& p) { return p.longitude.Get(); }

/// A state event's record alone (its type byte leads it).
std::string RecordOf(const GameEvent& event)
{
    ByteWriter w;
    event.Write(w);
    return w.Data();
}

/// The station kind byte, then a new record of that kind copied from the station.
std::string StationBlock(const StationRecord* station)
{
    ByteWriter w;
    w.u8(station != nullptr ? static_cast<std::uint8_t>(station->kind) : 0);
    if (std::unique_ptr<StationRecord> copy = station != nullptr ? StationRecord::Create(station->kind) : nullptr) {
        copy->CopyFrom(*station);
        copy->Write(w);
    } else if (station != nullptr) {
        // The writer already holds the unknown kind, so its content is dropped here. The single
        // zero byte is the same result as for a null station.
        return std::string(1, '\0');  // a kind the factory does not know travels as none
    }
    return w.Data();
}
}  // namespace

// ---- chat, acknowledgement, chunk requests ----

MsgChat::MsgChat(const char* line, bool toNetwork)
{
    // A null line leaves the members at their defaults: neither the side nor the text is set.
    if (line == nullptr) return;
    MessageQueue* queue = MessageQueue::Get();
    // The side first: a player without one (umpire, spectator) speaks to all.
    if (toNetwork && queue != nullptr && CurrentSession() != nullptr) recipientSide = queue->GetOwnSideId();
    // The suffix follows recipientSide, not toNetwork. A player "Red1" on side 2 sending "hold" to
    // its net gives "Red1 (net) : hold"; if its side is 0, the same call gives "Red1 (all) :
    // hold".
    text = mplr::OwnNameForBody() + (recipientSide != 0 ? " (net)" : " (all)") + " : " + line + "\n";
    text.push_back('\0');
}

// Takes the expected update number and advances the shared counter as one atomic step, so two
// acknowledgements built at the same time cannot take the same turn of the counter.
MsgClientAck::MsgClientAck(MessageQueue& queue)
{
    name = queue.OwnName();
    std::uint32_t expected = queue.expectedUpdate.load();
    std::uint32_t next;
    // A failed compare_exchange_weak puts the counter's current value into `expected`, so `value`
    // and `next` must both be worked out again inside the loop. With 7 in the counter the message
    // carries 7 and leaves 8; 0xFFFFFFFF is followed by 1, so the step skips 0.
    do {
        value = expected;
        next = expected == 0xFFFFFFFFu ? 1 : expected + 1;
    } while (!queue.expectedUpdate.compare_exchange_weak(expected, next));
}

// Type 48 takes the scenario counter, other types the update counter. The counter is only read, so
// building a request does not advance it.
MsgSendSessionChunk::MsgSendSessionChunk(int type, MessageQueue& queue)
    : MsgSendSessionChunk(type, type == 48 ? queue.scenarioChunkCounter.load() : queue.updateChunkCounter.load(), queue.OwnName())
{
}

// ---- orders ----

MsgClientOrder::MsgClientOrder(int type, std::vector<std::int64_t> fields, std::vector<std::string> blockFields)
    : MsgUnitOrder(type)
{
    numbers = std::move(fields);
    blocks = std::move(blockFields);
}

// Walks the layout letters and the blocks side by side: b moves on only at letters that stand for
// a block, so the remaining letters do not shift it. Only 's' and 'L' are limited. A null layout,
// or a letter whose block is absent, does not count as oversized.
bool MsgClientOrder::Oversized() const
{
    const char* fields = LayoutOf(GetType());
    std::size_t b = 0;
    for (const char* f = fields; f != nullptr && *f != '\0'; ++f) {
        if (*f == 's' && b < blocks.size() && blocks[b].size() > kMaxShortBlock) return true;
        // 'L' is measured in two-byte entries, the size IdField gives an id, so a block of 10
        // bytes counts as 5.
        if (*f == 'L' && b < blocks.size() && blocks[b].size() / 2 > kMaxShortBlock) return true;
        if (*f == 'n' || *f == 's' || *f == 'S' || *f == 'L' || *f == 'R') ++b;
    }
    return false;
}

MsgGameEvent::MsgGameEvent(const GameEvent& event) : MsgClientOrder(5, {}, {mplr::EventBlock(event)}) {}

// The order carries no index for the point: the unit id and the point's coordinates are what
// identify it.
MsgClientAddEventToPathPoint::MsgClientAddEventToPathPoint(std::uint16_t unitId, const PathPoint& point, const GameEvent& event)
    : MsgClientOrder(6, {unitId, Lat(point.location), Lon(point.location)}, {mplr::EventBlock(event)})
{
}

// With a null first the order carries a path of zero points.
MsgClientSetUnitPath::MsgClientSetUnitPath(const PathPoint* first, std::uint16_t unitId)
    : MsgClientOrder(8, {unitId}, {mplr::PathBlock(first)})
{
}

// Takes the bare record from RecordOf, not EventBlock, so no leading u16 stands before it.
MsgSetFormationSensorMode::MsgSetFormationSensorMode(std::uint16_t unitId, const GameEvent& sensorState)
    : MsgClientOrder(11, {unitId}, {RecordOf(sensorState)})
{
}

MsgClientSetFormationCommMode::MsgClientSetFormationCommMode(std::uint16_t unitId, const GameEvent& commState)
    : MsgClientOrder(12, {unitId}, {RecordOf(commState)})
{
}

namespace {
// Both MsgCreateMission constructors come through here, which keeps one layout for the body. An
// order without a target still writes the target field, as 0, and the last byte tells the two
// cases apart.
std::string CreateMissionBlock(std::uint16_t sideId, const std::string& name, std::uint16_t createCode,
                               const MissionSettings& settings, std::uint16_t targetId,
                               const std::vector<std::uint16_t>& unitIds, std::uint8_t targeted)
{
    ByteWriter w;
    w.u16(sideId);
    // A longer name is cut to kMaxName without an error.
    WriteString(name.substr(0, MessageBase::kMaxName), w);
    w.u16(createCode);
    WriteMissionSettingsMessage(w, settings);
    w.u16(targetId);
    w.count16(unitIds.size(), "mission units");
    for (const std::uint16_t id : unitIds) w.u16(id);
    w.u8(targeted);
    return w.Data();
}
}  // namespace

// The flag is 1 whatever targetId holds, so a targetId of 0 passed here still differs from the
// overload without a target.
MsgCreateMission::MsgCreateMission(std::uint16_t sideId, const std::string& name, std::uint16_t createCode,
                                   const MissionSettings& settings, std::uint16_t targetId,
                                   const std::vector<std::uint16_t>& unitIds)
    : MsgClientOrder(18, {}, {CreateMissionBlock(sideId, name, createCode, settings, targetId, unitIds, 1)})
{
}

MsgCreateMission::MsgCreateMission(std::uint16_t sideId, const std::string& name, std::uint16_t createCode,
                                   const MissionSettings& settings, const std::vector<std::uint16_t>& unitIds)
    : MsgClientOrder(18, {}, {CreateMissionBlock(sideId, name, createCode, settings, 0, unitIds, 0)})
{
}

// Starts with one empty block, so an unknown side leaves the order with its block present but
// empty. Otherwise the block holds the mission count and then each mission of the side, edited or
// not.
MsgMissionsEdited::MsgMissionsEdited(std::uint16_t sideId) : MsgClientOrder(20, {sideId}, {std::string()})
{
    Side* side = FindSide(sideId);
    if (side == nullptr) return;
    OperationsManager& ops = side->operations;
    MissionRecList& missions = ops.Missions();
    std::size_t count = 0;
    for (MissionRec* m = missions.First(); m != nullptr; m = MissionRecList::Next(m)) ++count;
    ByteWriter w;
    w.count16(count, "missions");
    // While the windows hold edit copies the copies are what the player made.
    const bool copies = ops.EditingCopies();
    for (MissionRec* m = missions.First(); m != nullptr; m = MissionRecList::Next(m)) {
        // The settings come from EditedSettings in both cases; `copies` decides only the deletion
        // mark, the units and the aircraft. Without edit copies the mark goes out as 0 and the
        // lists are the mission's own.
        const MissionSettings settings = ops.EditedSettings(m->Id());
        WriteMissionEdit(w, m->Id(), copies ? m->editDeleted : 0, settings, copies ? m->editUnits : m->units,
                         copies ? m->editAircraft : m->aircraft, settings.followOn, m->parameters.Get());
    }
    blocks = {w.Data()};
}

MsgAddRefPoint::MsgAddRefPoint(std::uint16_t sideId, const LatLonPoint& at) : MsgClientOrder(24, {sideId, Lat(at), Lon(at)}) {}

MsgAddUnitToGroup::MsgAddUnitToGroup(const StationRecord* station, std::uint16_t receivingId, std::uint16_t joiningId)
    : MsgClientOrder(35, {})
{
    // The server reads the joining unit first, then the group it joins.
    ByteWriter w;
    w.u16(joiningId);
    w.u16(receivingId);
    w.bytes(StationBlock(station));
    blocks = {w.Data()};
}

// LaunchBlock puts the aircraft ahead of the station, the reverse of the parameters here.
MsgLaunchAircraft::MsgLaunchAircraft(const StationRecord* station, PlaneRecRefList& aircraft)
    : MsgClientOrder(36, {}, {mplr::LaunchBlock(aircraft, station)})
{
}

// The path has no fixed length and sits in the middle of the block; the count PathBlock writes
// first tells how many points come before the mask.
MsgSetThreatPoly::MsgSetThreatPoly(std::uint16_t zoneId, const PathPoint* first, std::uint32_t mask, std::uint16_t sideId)
    : MsgClientOrder(39, {})
{
    ByteWriter w;
    w.u16(zoneId);
    w.bytes(mplr::PathBlock(first));
    w.u32(mask);
    w.u16(sideId);
    blocks = {w.Data()};
}

MsgMoveRefPoint::MsgMoveRefPoint(std::uint16_t sideId, std::uint16_t pointId, const LatLonPoint& at)
    : MsgClientOrder(58, {sideId, pointId, Lat(at), Lon(at)})
{
}

// Without a point both coordinates go out as 0x7FFFFFFF, so the order keeps its three numbers and
// the unit id is still sent.
MsgCreateSonobuoyLeg::MsgCreateSonobuoyLeg(std::uint16_t pathEditUnitId, const PathPoint* point)
    : MsgClientOrder(62, {pathEditUnitId, point != nullptr ? Lat(point->location) : 0x7FFFFFFF,
                          point != nullptr ? Lon(point->location) : 0x7FFFFFFF})
{
}

MessageSetRulesOfEngagement::MessageSetRulesOfEngagement(std::uint16_t sideId, PropertySet& rules) : MsgClientOrder(63, {})
{
    ByteWriter w;
    w.u16(sideId);
    rules.WriteBinary(w);
    blocks = {w.Data()};
}

MsgWeaponRetarget::MsgWeaponRetarget(std::uint16_t a, std::uint16_t b, const LatLonPoint& at)
    : MsgClientOrder(64, {a, b, Lat(at), Lon(at)})
{
}

// The name is passed on whole, unlike the mission name that CreateMissionBlock cuts.
MsgRename::MsgRename(RenameKind kind, std::uint16_t sideId, std::uint16_t id, const std::string& name)
    : MsgClientOrder(68, {static_cast<std::uint8_t>(kind), sideId, id}, {name})
{
}
