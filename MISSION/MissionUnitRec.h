#pragma once
// A mission's record of one member unit: its task, the task's target and data, its group relation
// inside the mission, its mission-side flags and the mission it goes back to. The tree id is the unit
// id. Stream record: 24 bytes; change record over eight tracked members.
#include <cstdint>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/Datatype.h"
#include "common/IDListOfFileMgr.h"
#include "common/TreeListBase.h"

class MissionUnitRec : public TreeList<MissionUnitRec> {
public:
    static constexpr const char* kListTypeName = "MissionUnitRec";
    static constexpr std::size_t kRecordBytes = 24;
    /// Unit flags: the emission plan was applied; cleared with it on every task change; sensors set by the user.
    static constexpr std::uint8_t kEmissionsApplied = 0x01, kTaskScratch = 0x02, kSensorsSetByUser = 0x08;
    /// Tasks the record's operations look at.
    static constexpr std::uint16_t kTaskJoin = 0, kTaskAwaiting = 1, kTaskFiring = 6, kTaskReturnToBase = 10,
                                   kTaskReturningUnreplaced = 12, kTaskNone = 13, kTaskRecharging = 27;
    enum Member : std::uint32_t {
        kZoneWaypoint = 0, kTask, kGroupId, kFlags, kTaskTarget, kTaskData, kHomeMission, kRejoinGroup, kMembers
    };

    explicit MissionUnitRec(std::uint16_t unitId = 0);
    /// The id and every field of another record; the copy is not tracked.
    MissionUnitRec(const MissionUnitRec& other);

    std::uint16_t UnitId() const { return GetId(); }

    /// Task, target and data; leaving "Recharging Batteries" stops a recharging submarine's recharge.
    void SetTask(std::uint16_t newTask, std::uint16_t target, std::uint32_t data);
    /// SetTask and the unit's pending mission orders cancelled; a record without a task (13) keeps it
    /// unless the new task is 13 too.
    void ChangeTask(std::uint16_t newTask, std::uint32_t data, std::uint16_t target);
    /// Removes the unit's queued sensor, altitude, speed and mission-step events.
    void CancelPendingOrders();
    /// The unit leaves the mission: task 0 unless returning to base, target and data cleared, and the
    /// home mission becomes the one left when it was NoMission.
    void ResetForRemoval(std::uint16_t missionId);
    void RememberGroup() { rejoinGroup = groupId; }
    void ForgetGroup() { rejoinGroup = 0; }

    void Write(ByteWriter& w) const;
    bool Read(ByteReader& r);

    void Record(ByteWriter& w) override;
    void WriteClientChanges(ByteWriter& w, TrackSet mask) override;
    void ReadClientChanges(ByteReader& r) override;
    template <class Io>
    void ClientMembers(Io& io);
    int Playback(ByteReader& r, bool forward) override;
    void BindTracker(TrackSet mask) override;

    Datatype<std::uint16_t> zoneWaypoint;
    Datatype<std::uint16_t> task;
    std::uint16_t spare = 10;
    std::uint16_t count = 0;
    Datatype<std::uint16_t> groupId;
    std::uint8_t isGroup = 0;
    Datatype<std::uint8_t> flags;
    Datatype<std::uint16_t> taskTarget;
    Datatype<std::uint32_t> taskData;
    Datatype<std::uint16_t> homeMission = 1;
    Datatype<std::uint16_t> rejoinGroup;
};

template <>
struct IDListTraits<MissionUnitRec> : IDListDefaultTraits<MissionUnitRec> {
    static constexpr std::size_t kMinRecordBytes = MissionUnitRec::kRecordBytes;
    static constexpr bool kSetHighestAfterRead = false;
};

class MissionUnitRecList : public IDListOfFileMgr<MissionUnitRec> {};

/// The record of the unit in the mission its side's operations manager holds it in; null when the
/// unit, its side or a mission (other than "none") is missing.
MissionUnitRec* GetMissionUnitRec(std::uint16_t unitId);

/// The unit's mission records the group the unit is in (0: none) and gives the unit its emission
/// orders: a computer side's group passes no sensor orders on, so its members take the mission's own.
void SetMissionUnitGroup(std::uint16_t unitId, std::uint16_t groupId);
