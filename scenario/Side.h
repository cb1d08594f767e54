#pragma once
// One side of the scenario: its name and briefing, flags, rules of engagement, threat zones, victory
// bookkeeping, missions, start locations, reference points, postures towards the other sides and the
// doctrine table's name. The side services (missions, unassigned units, data links, taking a side over,
// the weapon status section) pass most work to the operations manager.
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "MISSION/FuncList.h"
#include "MISSION/OperationsManager.h"
#include "common/IDListOfFileMgr.h"
#include "common/PropertySet.h"
#include "common/TreeListBase.h"
#include "database/SmartPointer.h"
#include "scenario/PostureElement.h"
#include "scenario/ReferencePoint.h"
#include "scenario/StartLocRec.h"
#include "scenario/ThreatManager.h"
#include "scenario/VictoryManager.h"

class Side : public TreeList<Side> {
public:
    static constexpr const char kListTypeName[] = "Side";
    /// Tracked members of the side's change record.
    enum Member : std::uint32_t { kThreats = 0, kVictory = 1, kOperations = 2, kPostures = 3, kRefPoints = 4, kMembers = 5 };
    /// Longest name, briefing or doctrine file name a side record may hold.
    static constexpr std::size_t kMaxTextBytes = 8096;
    static constexpr const char* kDefaultDoctrine = "default.dtr";
    /// Weapon result codes 0-15 are the only ones tallied.
    static constexpr std::uint8_t kResultCodes = 16;

    Side();
    /// A new side: name and briefing are the name, doctrine table "default.dtr".
    Side(std::uint16_t id, const std::string& name);
    /// Copy for the side chooser: texts, zones, missions' registry, postures and flags.
    explicit Side(const Side& source);
    ~Side() override = default;

    /// The side record (see SideManager for the whole form); false with the reader failed on damage.
    bool Read(ByteReader& r);
    bool Write(ByteWriter& w);

    void BindTracker(TrackSet mask) override;
    bool IsChanged(TrackSet mask) override { return m_tracker.IsChanged(mask); }
    void Record(ByteWriter& w) override;
    void WriteClientChanges(ByteWriter& w, TrackSet mask) override;
    void ReadClientChanges(ByteReader& r) override;
    int Playback(ByteReader& r, bool forward) override;
    /// False when the side's change record is damaged (Playback answers 0 as list elements do).
    bool PlaybackChecked(ByteReader& r, bool forward);

    /// One slice of mission work; true when the side's pass is complete.
    bool Step();

    /// 2 for the side's own id, the posture of the element for otherSideId, 0 without one.
    std::uint8_t GetPosture(std::uint16_t otherSideId);
    /// False when there is no element for otherSideId.
    bool SetPosture(std::uint16_t otherSideId, std::uint8_t posture);
    void SetBriefing(const std::string& text) { briefing = text; }
    void SetHumanPlayable(std::uint8_t flag) { humanPlayable = flag; }
    bool IsBoardedUnit(std::uint16_t unitId) const;

    // ---- side services ----
    bool AssignUnitToMission(std::uint16_t unitId, std::uint16_t missionId);
    void SetUnitMission(std::uint16_t unitId, std::uint16_t missionId, bool flag);
    void MoveUnitToMission(std::uint16_t unitId, std::uint16_t missionId, bool reset);
    std::uint16_t GetMissionKind(std::uint16_t missionId) const { return operations.GetMissionKind(missionId); }
    /// Drops the unit's start location, then takes it out of its mission.
    bool RemoveUnit(std::uint16_t unitId);
    /// Units on no mission that mission `missionId` would take; none for mission 0, without mission 1,
    /// or without a side (reported).
    static std::optional<std::vector<std::uint16_t>> GetUnAssigned(Side* side, std::uint16_t missionId);
    /// With apply, the edited list goes back to the NoMission mission; a missing side or list is reported.
    static void SetUnAssigned(Side* side, bool apply, const std::vector<std::uint16_t>* list);
    /// The unit's mission puts it on the replenishing task, takes it off again (back to joining, its
    /// tanker and replenishment events removed, its path cleared) or clears its task; nothing when the
    /// unit is in no mission of this side.
    void BeginUnitReplenishing(std::uint16_t unitId);
    void EndUnitReplenishing(std::uint16_t unitId);
    void ClearUnitTask(std::uint16_t unitId);
    /// Every mission's units go through their paths again (after the zones changed).
    void ReissueMissionPaths();
    /// Player flag := flag; with prepare, a side of a scenario (not a saved game) loses its scenario
    /// missions and unlocked reference points, and its groups' pending launches are aborted.
    void SetCurrent(std::uint8_t flag, std::uint8_t prepare);
    /// Offers the unit to the side's other units' data-link networks.
    void JoinUnitToNetwork(std::uint16_t unitId, bool force);
    /// Counts one weapon result; codes outside 0-15 never enter the tally.
    void CountWeaponResult(std::uint16_t weaponId, std::uint8_t resultCode);
    /// The side's section of the weapon status log.
    void WriteWeaponStatus(std::ostream& out) const;
    /// Text of a weapon result code (each begins with a blank); empty outside 0-15.
    static const char* WeaponResultText(std::uint8_t code);

    // ---- reference points and start locations ----
    /// A new point with the smallest free id at the position; answers it.
    ReferencePoint* AddReferencePoint(const LatLonPoint& position);
    /// The selected reference point, when it is this side's and unlocked, moves to the position.
    void MoveSelectedReferencePoint(const LatLonPoint& position);
    void RemoveUnlockedReferencePoints();
    /// Each start record's unit goes to one of its positions or stays, each with chance 1 / (n + 1).
    void RandomizeStartLocations();
    /// The smallest id no reference point of the side holds.
    std::uint16_t SmallestFreeReferencePointId();

    std::string name;
    std::string briefing;
    Datatype<std::uint8_t> playerFlag{0};
    Datatype<std::uint8_t> followsCurrentSide{1};
    Datatype<std::uint8_t> humanPlayable{1};
    Datatype<std::uint16_t> stepPhase{0};
    Datatype<std::uint16_t> spare{0};
    SmartPointer<PropertySet> rulesOfEngagement;
    ThreatManager threats;
    VictoryManager victory;
    OperationsManager operations{this};
    StartLocList startLocations;
    PostureList postures;
    ReferencePointList referencePoints;
    /// The doctrine curves and their file's name (empty for none).
    Doctrine doctrine;
    /// Runtime only: weapon database id -> result code -> count.
    std::map<std::uint16_t, std::map<std::uint8_t, std::uint32_t>> weaponTally;
    /// Runtime only: units being boarded, units taken over, boarding units.
    std::vector<std::uint16_t> beingBoarded, takenOver, boarding;
};

template <>
struct IDListTraits<Side> : IDListDefaultTraits<Side> {
    static constexpr IDListRecordForm kRecordForm = IDListRecordForm::ChangesOnly;
    static constexpr IDListClientForm kClientForm = IDListClientForm::ChangedOnly;
    static constexpr bool kRecordsRemovals = false;
    static constexpr bool kHasFilteredRead = false;
    static constexpr std::size_t kMinRecordBytes = 2 + 2 + 11 + 2 + 2 + 2 + 2 + 8 + 2 + 2 + 2 + 3 + 2;
    static std::unique_ptr<Side> NewTemporary() { return nullptr; }
    static void PlaybackChanges(Side& e, ByteReader& r, bool forward) { e.PlaybackChecked(r, forward); }
};

using SideList = IDListOfFileMgr<Side, true>;
