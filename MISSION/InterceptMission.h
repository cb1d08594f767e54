#pragma once
// Intercept (kind 7, create code 8): aircraft sent against a fixed list of contacts.
#include <cstdint>
#include <vector>

#include "MISSION/MissionRec.h"
#include "common/IDRecList.h"

class InterceptMissionRec : public MissionRec {
public:
    static constexpr std::uint32_t kInterceptFlags = 0x80002402;
    static constexpr std::uint32_t kDescriptionText = 0x7B0105, kNextTargetText = 0x7B0106, kInvalidMiddleText = 0x7B0107,
                                   kInvalidStartText = 0x7B0108, kInvalidEndText = 0x7B0109;
    enum InterceptMember : std::uint32_t { kTargets = MissionRec::kMembers, kInterceptMembers };

    /// The reading form.
    InterceptMissionRec(std::uint16_t kind, Side* side);
    /// The mission keeps every id given; ids the displayed network does not hold, and torpedoes, leave
    /// the caller's list and add nothing to the target type mask.
    InterceptMissionRec(const char* name, std::vector<std::uint16_t>* targets, Side* side);

    void BindTracker(TrackSet mask) override;
    void RecordKindMembers(ByteWriter& w) override;
    bool PlaybackKindMembers(ByteReader& r, bool forward) override;
    /// After the common words: the target list (client form).
    void WriteClientChanges(ByteWriter& w, TrackSet mask) override;
    void ReadClientChanges(ByteReader& r) override;

    bool ReadRecord(ByteReader& r) override;
    void WriteRecord(ByteWriter& w) override;
    /// At least one member.
    bool IsValid() override;
    /// Any unit against surface or land targets; no ship, base or land unit against air targets.
    bool AcceptsUnit(std::uint16_t unitId) override;
    void BuildDescription() override;
    std::uint32_t GetClaimBit() override { return 1; }
    bool IsAttackableType(Contact& contact) override;
    void ReturnAircraft(std::uint16_t unitId) override;
    /// Destroyed and vanished targets leave the list; no members or no targets: the mission disbands.
    void RefreshTargets(void* network) override;
    /// The references are handed back to NoMission, once per hold.
    void LaunchAircraft() override;

    // Contact evaluation: listed contacts are engaged or investigated; friendly ones leave the list.
    bool IsTargetOfConcern(Contact& contact, Network& network, bool orderIllumination) override;
    std::uint8_t ClassifyContact(Contact& contact, Network& network) override;
    TargetUnitRec MakeTargetRecord(Contact& contact) override;
    void EvaluateContact(Network& network, Contact& contact) override;
    std::uint16_t TaskAfterEngagement(Contact* contact, Unit& u) override;
    /// Members working on a changed contact choose their task again.
    void ReevaluateContactTasks(Contact& contact);

    /// Free members go at the engaged targets until their weapons meet each target's mean threat; the
    /// rest are given another target or sent home.
    void UpdateNetworkTasks(Network& network) override;
    /// The free member that reaches the contact first; its weapon count for the contact, 0 for none sent.
    std::uint16_t AssignInterceptor(Contact& contact);
    /// Another engaged target for the member (the target after the given one first), else it goes home.
    const TargetUnitRec* RetargetInterceptor(Network& network, std::uint16_t unitId, const TargetUnitRec* target);

    // Member orders and steps.
    /// An idle member starts firing; one closing on its target awaits the outcome (not for an aircraft's
    /// own launch); any other re-applies its emissions.
    void OnAttackAssigned(std::uint16_t unitId, bool clearReady, Contact* contact, bool airLaunch) override;
    /// A firing or awaiting member with nothing left in flight or pending: back to closing (still armed
    /// and awaiting) or to "Awaiting Task".
    void OnUnitReleased(MissionUnitRec& rec) override;
    void SetAircraftTargetRole(Unit& u, std::uint32_t category) override;
    /// Prosecuting members (aircraft too) go active with an active sonar plan, else as the unit hears best.
    void SetSonarState(std::uint16_t unitId, MissionUnitRec& rec) override;
    /// Before deletion: members to their home missions (aircraft land), the rest and the references to mission 1.
    void ReleaseUnits() override;
    void StepAwaitTask(Unit& u, MissionUnitRec& rec) override;
    /// A firing member keeps closing at its present speed and height.
    void StepFiring(Unit& u, MissionUnitRec& rec) override;
    /// A plane without a route heads a little way toward its host.
    void PathRequestFailed(MissionUnitRec& rec) override;

    // Attack planning: listed targets are planned even while other attacks engage them.
    void ReviewTargets(Network& network) override;
    /// A listed target is never saturated for a unit not yet attacking it, unless it is a torpedo.
    bool IsTargetSaturated(const TargetUnitRec& record, std::uint32_t category, Unit* unit);
    bool IsTargetSaturated(const TargetUnitRec& record, std::uint32_t category) override { return IsTargetSaturated(record, category, nullptr); }
    /// Without subtracting what already engages the target.
    std::uint32_t AssignAttacksByTime(TargetUnitRec& record, Contact* contact) override;
    std::uint32_t AssignAttacksByWeight(TargetUnitRec& record, Contact* contact) override;

    std::vector<std::uint16_t> TargetIds() const;

    IDRecList targets;

private:
    /// The member identifies the contact on its way to the aim; the contact takes this kind's claim.
    void SendInterceptor(MissionUnitRec& rec, Unit& u, Contact& contact, const LatLonPoint& aim, std::int32_t level, double altitude);
};
