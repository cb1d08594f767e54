#pragma once
// Strike (kind 6, create codes 9-12): the members and the mission's aircraft go against one target of
// one target class at a time (the current target), chosen from the engaged targets or the specified
// list, until it is destroyed, lost, friendly or nobody attacks it any more.
#include <cstdint>
#include <vector>

#include "MISSION/MissionRec.h"
#include "common/IDRecList.h"

class PlaneRec;

class StrikeMissionRec : public MissionRec {
public:
    static constexpr std::uint32_t kStrikeFlags = 0x2402;
    /// Flag bits of the strike: a target is being struck; only listed targets count.
    static constexpr std::uint32_t kStriking = 0x40, kSpecifiedTargets = 0x40000000;
    static constexpr std::uint32_t kListedText = 0x7B00FA, kNoContactText = 0x7B00FB, kAirText = 0x7B00FC,
                                   kGroundText = 0x7B00FD, kShipText = 0x7B00FE, kSubText = 0x7B00FF, kOtherText = 0x7B0100;
    static constexpr std::uint16_t kActionReplan = 2;
    enum StrikeMember : std::uint32_t { kTargets = MissionRec::kMembers, kCurrentTarget, kStrikeMembers };

    /// Target type mask of a create code (9 air, 10 land, 11 ship, 12 submarine).
    static std::uint32_t MaskOfCode(std::uint16_t createCode);

    /// The reading form.
    StrikeMissionRec(std::uint16_t kind, Side* side);
    /// With targets: only they (and the members of selected groups) may be struck, all marked hostile.
    StrikeMissionRec(std::uint16_t createCode, const char* name, Side* side, const std::vector<std::uint16_t>& selected);

    void BindTracker(TrackSet mask) override;
    void RecordKindMembers(ByteWriter& w) override;
    bool PlaybackKindMembers(ByteReader& r, bool forward) override;
    /// After the common words: the target list and the current target.
    void WriteClientChanges(ByteWriter& w, TrackSet mask) override;
    void ReadClientChanges(ByteReader& r) override;

    /// After the base record: the target list (a single id in files before 2.1.6.0), the current target.
    bool ReadRecord(ByteReader& r) override;
    void WriteRecord(ByteWriter& w) override;
    bool IsWeaponsFree() const override { return true; }
    void SetWeaponsFree(bool) override { flags.SetBits(kWeaponsFree); }
    void UnitsChanged() override { flags.SetBits(kReplan); }
    void ClearNetworkTracking() override;
    bool AcceptsUnit(std::uint16_t unitId) override;
    std::uint32_t GetContactClaimBit(std::uint16_t unitId, std::uint16_t contactId) override;
    std::uint32_t GetTargetClaimBit() override { return 0; }
    std::uint32_t GetClaimBit() override { return 4; }
    bool AllowsRedundantAttacks() override { return (flags & kStrikeOption) != 0; }
    void HandleAction(std::uint16_t action) override;
    void BuildDescription() override;
    /// The focused, submarine or plain group size parameter (4 when absent); a low byte of 0 counts as 1.
    std::int32_t GetAirGroupSize() override;
    void SetAircraftTargetRole(Unit& u, std::uint32_t category) override;
    bool IsTargetSaturated(const TargetUnitRec& record, std::uint32_t category) override;
    bool FilterAttack(AttackRec& attack, TargetUnitRec& target) override;
    bool ShouldBoard(TargetUnitRec& record, std::uint32_t category, bool& handled, Unit* unit) override;
    void SetReengageTime(Contact& contact, std::uint8_t action) override;
    void RefreshTargets(void* network) override;
    void OnPlaneRefAdded(PlaneRecRef& ref) override;
    void UnitAdded(MissionUnitRec& rec) override;
    void SetRadarState(std::uint16_t unitId, std::uint16_t task) override;
    void SetSonarState(std::uint16_t unitId, MissionUnitRec& rec) override;

    // Contact evaluation.
    bool IsTargetOfConcern(Contact& contact, Network& network, bool orderIllumination) override;
    std::uint8_t ClassifyContact(Contact& contact, Network& network) override;
    void EvaluateContact(Network& network, Contact& contact) override;
    std::uint16_t TaskAfterEngagement(Contact* contact, Unit& u) override;

    // Target choice.
    void UpdateNetworkTasks(Network& network) override;
    bool ChooseTarget(Network& network);
    void CheckTargetProgress(Network& network);
    /// 1 when the current target is done (none, friendly, destroyed or lost), else the task for it.
    std::uint16_t CurrentTargetTask(Network& network);

    // Planning.
    bool StrikeWithMember(Contact& contact, MissionUnitRec& rec);
    bool LaunchAircraftAt(PlaneRecRef& ref, Contact& contact);
    bool ComputeLaunchPoint(LatLonPoint& aim, Contact& contact, Unit& u, MissionUnitRec& rec, std::int32_t& level, double& altitude,
                            std::uint32_t& time_s);
    bool ComputeAircraftLaunchPoint(Contact& contact, const PlaneRec& entry, PlaneRecRef& ref, std::int32_t& level, double& altitude,
                                    std::uint32_t& time_s, LatLonPoint& aim);
    void StepLongRangeIntercept(Unit& u, MissionUnitRec& rec) override;
    /// The step of task 21 with a launch point already worked out (null: worked out here).
    void StepLongRangeInterceptTo(Unit& u, MissionUnitRec& rec, const LatLonPoint* aim, double altitude);
    void StepAwaitTask(Unit& u, MissionUnitRec& rec) override;
    void StepOutOfRange(Unit& u, MissionUnitRec& rec) override { StepAwaitTask(u, rec); }
    void StepWaiting(Unit& u, MissionUnitRec& rec) override;
    void PathRequestFailed(MissionUnitRec& rec) override;
    std::uint16_t ChooseTaskOnArrival(Unit& u, Contact* contact, const LatLonPoint& aim) override;
    void ReturnAircraft(std::uint16_t unitId) override;
    /// The host's own entry of the member's class and loadout decides: replaced when enough wait.
    bool SendUnitHome(std::uint16_t unitId, std::uint16_t hostId) override;
    bool SendUnitHome(std::uint16_t unitId, std::uint16_t classId, std::uint16_t loadout, std::uint16_t hostId, bool force);
    std::uint32_t AssignAttacksByWeight(TargetUnitRec& record, Contact* contact) override;
    /// The current target takes every weapon its attackers can bring; only without it are weapons allocated.
    bool AllocateAttacks() override;
    void OnAttackAssigned(std::uint16_t unitId, bool clearReady, Contact* contact, bool airLaunch) override;
    void OnUnitReleased(MissionUnitRec& rec) override;

    std::vector<std::uint16_t> TargetIds() const;
    bool IsListed(std::uint16_t id) { return id != 0 && targets.Find(id) != nullptr; }

    IDRecList targets;
    Datatype<std::uint16_t> currentTarget;

private:
    std::uint16_t GroupOf(std::uint16_t unitId) const;
    /// The current target's contact in the network, null when none.
    Contact* CurrentContact(Network& network);
    void SetCurrentTarget(std::uint16_t id, Contact* contact);
    void DropCurrentTarget(Contact* contact);
    /// True while the host's event queue holds a launch of the reference's entry.
    bool LaunchQueued(const PlaneRecRef& ref);
    bool HasParameter(const char* key);
};
