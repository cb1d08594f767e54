#pragma once
// Ferry (kind 8): moves the aircraft of its references to one base of the side, half way in the air
// under the mission, then a landing order at the base; it ends when nothing is left to ferry.
#include <cstdint>

#include "MISSION/MissionRec.h"

class FerryMissionRec : public MissionRec {
public:
    static constexpr std::uint32_t kFerryFlags = 0x2402;
    static constexpr std::uint32_t kDescriptionText = 0x7B0116, kNoBaseNameText = 0x7B0117, kNoBaseText = 0x7B0118,
                                   kInvalidStartText = 0x7B0119, kInvalidMiddleText = 0x7B011A, kInvalidEndText = 0x7B011B;
    enum FerryMember : std::uint32_t { kTargetBase = MissionRec::kMembers, kFerryMembers };

    /// The reading form.
    FerryMissionRec(std::uint16_t kind, Side* side);
    FerryMissionRec(std::uint16_t createCode, const char* name, Side* side, std::uint16_t targetBase);

    void BindTracker(TrackSet mask) override;
    void RecordKindMembers(ByteWriter& w) override;
    bool PlaybackKindMembers(ByteReader& r, bool forward) override;
    /// After the common words: the target base id (u16).
    void WriteClientChanges(ByteWriter& w, TrackSet mask) override;
    void ReadClientChanges(ByteReader& r) override;

    bool ReadRecord(ByteReader& r) override;
    void WriteRecord(ByteWriter& w) override;
    bool IsValid() override;
    void BuildDescription() override;
    std::uint32_t GetClaimBit() override { return 0; }
    /// As NoMission: the member is on its way home.
    void ReturnAircraft(std::uint16_t unitId) override;
    void StepJoinMission(Unit& u, MissionUnitRec& rec) override;
    void StepAwaitTask(Unit& u, MissionUnitRec& rec) override;
    void RefreshTargets(void*) override;
    void LaunchAircraft() override;

    /// Whether the reference's aircraft may set off for the base now (hold and launch state aside).
    bool MayFerry(const PlaneRecRef& ref);

    /// The unit the aircraft go to (0: none).
    Datatype<std::uint16_t> targetBaseId;

private:
    Unit* TargetBase() const;
    /// A message about this mission for its side's player (staff window) or the after-action log.
    void PostStaffMessage(const std::string& text);
};
