/*
 * Keeps one unit's record inside a mission: task changes with their side effects, the full save
 * record, and two kinds of change record, one for replay and one for clients. SetTask and the
 * other setters write tracked members, and once BindTracker has run the tracker knows which of
 * them changed. Record and WriteClientChanges then write a bitmap followed by the changed values,
 * which Playback and ReadClientChanges take back in the same order. The free functions reach a
 * record from a unit id by way of the unit's side and its operations manager.
 */
#include "MISSION/MissionUnitRec.h"

#include "Arena/Entities/Sub.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/EventTypes.h"
#include "MISSION/MissionRec.h"
#include "scenario/Side.h"
#include "common/ClientDelta.h"

namespace {
constexpr MemberChangeTracker::TrackSet kReplay = MemberChangeTracker::kReplayChannel;
}

MissionUnitRec::MissionUnitRec(std::uint16_t unitId) : TreeList<MissionUnitRec>(unitId) {}

// The base gets just the id and the members get plain values, so the copy starts outside any list
// and without the source's tracker bindings.
MissionUnitRec::MissionUnitRec(const MissionUnitRec& other)
    : TreeList<MissionUnitRec>(other.GetId()),
      zoneWaypoint(other.zoneWaypoint.Get()),
      task(other.task.Get()),
      spare(other.spare),
      count(other.count),
      groupId(other.groupId.Get()),
      isGroup(other.isGroup),
      flags(other.flags.Get()),
      taskTarget(other.taskTarget.Get()),
      taskData(other.taskData.Get()),
      homeMission(other.homeMission.Get()),
      rejoinGroup(other.rejoinGroup.Get())
{
}

void MissionUnitRec::SetTask(std::uint16_t newTask, std::uint16_t target, std::uint32_t data)
{
    // Has to be worked out before task is overwritten. Setting 27 on a record already at 27 is not
    // leaving, so that recharge runs on.
    const bool leavesRecharging = newTask != task && task == kTaskRecharging;
    task = newTask;
    taskTarget = target;
    taskData = data;
    // The argument is the mask of bits to keep: ~(0x01 | 0x02) is 0xFC, so flags 0x0B become 0x08
    // and the user's sensor setting outlives the task change.
    flags.ClearBits(static_cast<std::uint8_t>(~(kEmissionsApplied | kTaskScratch)));
    // After the new task is set, so the mission told of the stop finds the member out of task 27.
    if (leavesRecharging)
        if (auto* sub = dynamic_cast<Sub*>(FindUnit(UnitId())); sub && sub->recharging) sub->StopBatteryRecharge();
}

void MissionUnitRec::ChangeTask(std::uint16_t newTask, std::uint32_t data, std::uint16_t target)
{
    // Returning here leaves the queued orders in place too. Mind the parameters: data comes before
    // target here, but after it in SetTask.
    if (task == kTaskNone && newTask != kTaskNone) return;
    SetTask(newTask, target, data);
    CancelPendingOrders();
}

void MissionUnitRec::CancelPendingOrders()
{
    for (const EventType type : {EventType::SensorState, EventType::SetAlt, EventType::SetSpeed, EventType::MissionManeuver})
        RemoveUnitEvents(static_cast<std::uint8_t>(type), UnitId());
}

void MissionUnitRec::ResetForRemoval(std::uint16_t missionId)
{
    // Tasks 10 and 12 stay, so a unit heading home still does so after leaving. The task is
    // assigned directly, not through SetTask, so a battery recharge is not stopped here.
    if (task != kTaskReturnToBase && task != kTaskReturningUnreplaced) task = kTaskJoin;
    flags.ClearBits(static_cast<std::uint8_t>(~(kEmissionsApplied | kTaskScratch)));
    taskTarget = 0;
    taskData = 0;
    if (homeMission == 1) homeMission = missionId;
}

void MissionUnitRec::Write(ByteWriter& w) const
{
    // Read mirrors this order and these widths: nine 16-bit values, two bytes and one 32-bit value
    // give 18 + 2 + 4 = 24 bytes, which is kRecordBytes.
    w.u16(GetId());
    w.u16(zoneWaypoint);
    w.u16(task);
    w.u16(spare);
    w.u16(count);
    w.u16(groupId);
    w.u8(isGroup);
    w.u8(flags);
    w.u16(taskTarget);
    w.u32(taskData);
    w.u16(homeMission);
    w.u16(rejoinGroup);
}

bool MissionUnitRec::Read(ByteReader& r)
{
    // Everything goes into locals first, so a stream that ends early gives false and leaves the
    // record as it was.
    const std::uint16_t id = r.u16();
    const std::uint16_t zone = r.u16(), t = r.u16(), sp = r.u16(), n = r.u16(), group = r.u16();
    const std::uint8_t grp = r.u8(), f = r.u8();
    const std::uint16_t target = r.u16();
    const std::uint32_t data = r.u32();
    const std::uint16_t home = r.u16(), rejoin = r.u16();
    if (!r.ok()) return false;
    // A record already in a list is filed there under its id, so it keeps the one it has.
    if (!InList()) SetId(id);
    zoneWaypoint.SetRaw(zone);
    task.SetRaw(t);
    spare = sp;
    count = n;
    groupId.SetRaw(group);
    isGroup = grp;
    flags.SetRaw(f);
    taskTarget.SetRaw(target);
    taskData.SetRaw(data);
    homeMission.SetRaw(home);
    rejoinGroup.SetRaw(rejoin);
    return true;
}

void MissionUnitRec::BindTracker(TrackSet mask)
{
    TreeListBase::BindTracker(mask);
    // Makes room for the eight tracked members. spare, count and isGroup are not bound, so a
    // change to them travels in the full record of Write but in no change record.
    m_tracker.Reset(kMembers);
    zoneWaypoint.Bind(&m_tracker, mask, kZoneWaypoint);
    task.Bind(&m_tracker, mask, kTask);
    groupId.Bind(&m_tracker, mask, kGroupId);
    flags.Bind(&m_tracker, mask, kFlags);
    taskTarget.Bind(&m_tracker, mask, kTaskTarget);
    taskData.Bind(&m_tracker, mask, kTaskData);
    homeMission.Bind(&m_tracker, mask, kHomeMission);
    rejoinGroup.Bind(&m_tracker, mask, kRejoinGroup);
}

void MissionUnitRec::Record(ByteWriter& w)
{
    // The bitmap goes first because Playback learns from it which values follow. A new member
    // needs the same place in both methods.
    m_tracker.WriteChangedBits(w, kReplay);
    const auto changed = [&](Member m) { return m_tracker.IsMemberChanged(kReplay, m); };
    if (changed(kZoneWaypoint)) zoneWaypoint.WriteChange(w);
    if (changed(kTask)) task.WriteChange(w);
    if (changed(kGroupId)) groupId.WriteChange(w);
    if (changed(kFlags)) flags.WriteChange(w);
    if (changed(kTaskTarget)) taskTarget.WriteChange(w);
    if (changed(kTaskData)) taskData.WriteChange(w);
    if (changed(kHomeMission)) homeMission.WriteChange(w);
    if (changed(kRejoinGroup)) rejoinGroup.WriteChange(w);
    m_tracker.Clear(kReplay);
}

int MissionUnitRec::Playback(ByteReader& r, bool forward)
{
    // Without a bitmap no value is read. The result is 0 either way, so it does not tell the
    // caller whether anything was applied.
    if (!m_tracker.ReadChangedBits(r)) return 0;
    if (m_tracker.IsReceived(kZoneWaypoint)) zoneWaypoint.ReadChange(r, forward);
    if (m_tracker.IsReceived(kTask)) task.ReadChange(r, forward);
    if (m_tracker.IsReceived(kGroupId)) groupId.ReadChange(r, forward);
    if (m_tracker.IsReceived(kFlags)) flags.ReadChange(r, forward);
    if (m_tracker.IsReceived(kTaskTarget)) taskTarget.ReadChange(r, forward);
    if (m_tracker.IsReceived(kTaskData)) taskData.ReadChange(r, forward);
    if (m_tracker.IsReceived(kHomeMission)) homeMission.ReadChange(r, forward);
    if (m_tracker.IsReceived(kRejoinGroup)) rejoinGroup.ReadChange(r, forward);
    m_tracker.Clear(kReplay);
    return 0;
}

MissionUnitRec* GetMissionUnitRec(std::uint16_t unitId)
{
    // FindUnitRec gives null for a unit in NoMission, so such a unit has no record as far as
    // callers of this function can tell.
    Unit* u = FindUnit(unitId);
    if (!u) return nullptr;
    Side* side = FindSide(u->sideId);
    if (!side) return nullptr;
    return side->operations.FindUnitRec(unitId);
}

void SetMissionUnitGroup(std::uint16_t unitId, std::uint16_t groupId)
{
    // The mission is looked up with GetMissionOfUnit, so a unit in NoMission has its group set as
    // well.
    Unit* u = FindUnit(unitId);
    Side* side = u ? FindSide(u->sideId) : nullptr;
    if (!side) return;
    if (MissionRec* mission = side->operations.GetMissionOfUnit(unitId)) mission->SetUnitGroup(unitId, groupId);
}

// ---- per-client change write ----

template <class Io>
void MissionUnitRec::ClientMembers(Io& io)
{
    // One list serves both the writer and the reader, so the order of the values cannot differ
    // between them.
    io.Value(kZoneWaypoint, zoneWaypoint);
    io.Value(kTask, task);
    io.Value(kGroupId, groupId);
    io.Value(kFlags, flags);
    io.Value(kTaskTarget, taskTarget);
    io.Value(kTaskData, taskData);
    io.Value(kHomeMission, homeMission);
    io.Value(kRejoinGroup, rejoinGroup);
}

void MissionUnitRec::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    ClientDeltaWriter io(w, m_tracker, mask);
    io.Bitmap();
    ClientMembers(io);
    io.Clear();
}

void MissionUnitRec::ReadClientChanges(ByteReader& r)
{
    ClientDeltaReader io(r, m_tracker);
    if (!io.Bitmap()) return;
    ClientMembers(io);
}
