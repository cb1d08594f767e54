#pragma once
// A side's registry of missions: its MissionRecList (the standing NoMission, id 1, and Plotted, id 2,
// always), the side's current unit, the mission-pass cursor and the next mission id, with the stream
// form written inside the side's record and the change record of the side's replay frames.
#include <cstdint>
#include <map>
#include <unordered_map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MISSION/MissionRec.h"
#include "MISSION/MissionSettings.h"
#include "MISSION/MissionUnitRec.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/Datatype.h"
#include "common/MemberChangeTracker.h"
#include "common/PropertySet.h"
#include "database/SmartPointer.h"
#include "common/dialog_list_member.h"

class PlaneRec;
class Side;
class Unit;
class PlaneRecRef;

/// One line of a mission's aircraft as the windows list and pick them: the host's entry and how many.
struct MissionAircraftLine {
    std::uint16_t hostId = 0;
    std::uint16_t entryId = 0;
    std::uint16_t classId = 0;
    std::uint16_t count = 0;
    std::uint16_t loadoutId = 0;
};

class OperationsManager {
public:
    using TrackSet = MemberChangeTracker::TrackSet;
    static constexpr std::uint16_t kNoMission = 1;
    static constexpr std::uint16_t kPlotted = 2;
    /// Mission flag of a mission that has ended; the second mission pass deletes it.
    static constexpr std::uint32_t kMissionEnded = MissionRec::kEnded;
    /// Mission flag: a launch cycle has run; a member sent home lifts it.
    static constexpr std::uint32_t kMissionLaunchHold = MissionRec::kLaunchHold;
    /// Resource texts naming the standing missions.
    static constexpr std::uint32_t kNoMissionNameText = 0x7B010A, kPlottedNameText = 0x7B010B;
    enum Member : std::uint32_t { kMissionList = 0, kCurrentUnitMember = 1, kMembers = 2 };
    /// Longest mission name kept.
    static constexpr std::size_t kMaxMissionNameBytes = 255;

    explicit OperationsManager(Side* side = nullptr);
    /// The copy of another side's registry: the standing missions, empty, and its current unit.
    explicit OperationsManager(const OperationsManager& source, Side* side = nullptr);
    OperationsManager& operator=(const OperationsManager&) = delete;
    virtual ~OperationsManager() = default;

    Side* GetSide() const { return m_side; }
    /// The owning side (its missions are told too).
    void SetSide(Side* side);

    /// The side's missions in id order.
    MissionRecList& Missions() { return m_missions; }
    MissionRec* FindMission(std::uint16_t missionId) { return m_missions.Find(missionId); }
    /// The first mission (in id order) that has the unit as a member; null when none has.
    MissionRec* GetMissionOfUnit(std::uint16_t unitId);
    /// Gives a new mission the next mission id and lists it; its id, 0 (mission deleted) when it is
    /// not valid.
    std::uint16_t RegisterMission(std::unique_ptr<MissionRec> mission);
    /// As RegisterMission without the validity test (a kind valid only once its members are in).
    std::uint16_t InsertNewMission(std::unique_ptr<MissionRec> mission);
    /// From a MissionManeuverEvent: the unit's mission handles the failed path request or steps it.
    void HandleManeuver(std::uint16_t unitId, bool pathFailed);

    /// The unit's mission, 0 when the manager holds no record for it.
    std::uint16_t MissionOf(std::uint16_t unitId) const;
    /// The reference of the host's entry goes from one mission to the other (to NoMission when the
    /// target is missing); without one in the source a new reference made from the entry joins
    /// NoMission. Nothing when from equals to.
    void MovePlaneRecRef(std::uint16_t entryId, std::uint16_t hostId, std::uint16_t fromMissionId, std::uint16_t toMissionId);
    /// A new entry of the side's host joins its mission (with the unit whose aircraft it received);
    /// false when the side has no mission of the entry's id.
    bool AddPlaneRecID(PlaneRec& entry, std::uint16_t fromUnitId);
    /// The record goes from one mission to another. To NoMission (or a missing target) with reset, the
    /// member's task ends, the unit stops, is released (flag 0x80000000) and attached; without reset it
    /// is added. From and to equal with reset: the member is stopped and released in place. A client
    /// never resets (the server does).
    void MoveUnit(std::uint16_t fromMissionId, std::uint16_t unitId, std::uint16_t toMissionId, bool reset);
    /// MoveUnit from the unit's current mission; nothing for a unit in no mission.
    void MoveUnitFromCurrent(std::uint16_t unitId, std::uint16_t toMissionId, bool reset);
    /// The unit's record moves (its group's members along); a unit the source does not hold gets a new
    /// record in NoMission. The target's id (NoMission's for a missing target).
    std::uint16_t SetUnitMission(std::uint16_t unitId, std::uint16_t fromMissionId, std::uint16_t toMissionId);
    void SetUnitMissionFromCurrent(std::uint16_t unitId, std::uint16_t toMissionId);
    /// Each member of the group follows it to the mission.
    void MoveGroupMembers(Unit& group, std::uint16_t toMissionId);
    /// A unit in NoMission that is a group or in none moves to Plotted; a grouped member stays.
    void MoveToPlotted(std::uint16_t unitId);
    /// The record leaves the mission for NoMission; 0 when mission or record is missing (0 and 1 are
    /// answered unchanged).
    std::uint16_t ReturnUnitToNoMission(std::uint16_t missionId, std::uint16_t unitId);
    /// Places the unit's record quietly (no group rules, no step): a scenario being built, a unit handed
    /// over. A unit already in a mission is moved there without reset.
    void AssignUnit(std::uint16_t unitId, std::uint16_t missionId);
    /// A unit (not a weapon) joins an existing mission with the group rules and its first step; a group
    /// brings its members. The current unit when there is none.
    bool AssignUnitToMission(std::uint16_t unitId, std::uint16_t missionId);
    /// Takes the unit out of the first mission holding it; a new current unit when it was the current one.
    bool RemoveUnitFromMissions(std::uint16_t unitId);
    bool RemoveUnit(std::uint16_t unitId) { return RemoveUnitFromMissions(unitId); }
    /// The task target of the unit's record, 0 when none.
    std::uint16_t GetUnitTaskTarget(std::uint16_t unitId);
    /// A ship or facility of Plotted, NoMission or the other missions, else the first member.
    std::uint16_t FindDefaultCurrentUnit();
    /// The player's or the program's choice of the side's unit: 0 chooses one (none found: no current
    /// unit); a unit in no mission is refused (0); a group gives its leader; the displayed network follows
    /// a unit of the displayed side. The new current unit.
    std::uint16_t SetCurrentUnit(std::uint16_t unitId);

    /// The unit's record in its mission; null for a unit in no mission.
    MissionUnitRec* FindUnitRec(std::uint16_t unitId);

    std::uint16_t CurrentUnit() const { return m_currentUnit; }
    /// Puts back a current unit as a record or a peer has it, unchecked (file, replay, the server's word).
    void RestoreCurrentUnit(std::uint16_t unitId) { m_currentUnit = unitId; }

    /// Ids of the units the mission holds, ascending; empty for no such mission.
    std::vector<std::uint16_t> UnitsOf(std::uint16_t missionId) const;
    /// The set's properties go into the side's own "RulesOfEngagement" set (made on first use, never
    /// registered), which is saved when the property-set folder is known (not by the server); they then
    /// overwrite those of NoMission's and Plotted's parameter sets, which become the side's own copies
    /// of the registered sets of their names.
    void SetRulesOfEngagement(const SmartPointer<PropertySet>& set);
    /// The registered "RulesOfEngagement" set (read from the file at start); false (holder emptied) when
    /// none is registered.
    static bool LoadRulesOfEngagement(SmartPointer<PropertySet>& set);
    const SmartPointer<PropertySet>& RulesOfEngagement() const { return m_rules; }
    /// Each registered parameter set the side's missions use is copied, flattened, to a set named
    /// "<side name>_<set name>", and those missions take the copy, so the side's edits stay its own.
    /// How many sets were copied.
    std::size_t CopyParameterSetsForSide();
    bool HasMission(std::uint16_t missionId) const { return const_cast<MissionRecList&>(m_missions).Find(missionId) != nullptr; }
    /// The mission's kind (1 NoMission, 2 Plotted), 0 when there is no such mission.
    std::uint16_t GetMissionKind(std::uint16_t missionId) const;
    std::size_t MissionCount() const { return m_missions.Count(); }
    std::uint16_t MissionCursor() const { return m_cursor; }
    std::uint16_t NextMissionId() const { return m_nextId; }
    /// Marks a mission ended (the second pass deletes it); false when there is no such mission.
    bool EndMission(std::uint16_t missionId);
    /// The mission's flag word, 0 for no such mission.
    std::uint32_t MissionFlags(std::uint16_t missionId) const;
    /// Sets those bits of the mission's flag word; false when there is no such mission.
    bool SetMissionFlags(std::uint16_t missionId, std::uint32_t bits);
    /// Clears those bits of the mission's flag word; false when there is no such mission.
    bool ClearMissionFlags(std::uint16_t missionId, std::uint32_t bits);

    /// First unit of the first mission holding one, 0 when none does.
    std::uint16_t GetFirstMissionUnit() const;
    /// Phase 0 of the side pass: the cursor mission collects its networks; true while missions remain.
    bool CollectNetworksStep();
    /// Phase 1: an ended mission under the cursor is released and deleted, another runs one network;
    /// true while a mission remains under the cursor.
    bool MissionPassStep();
    bool StepMissionPass1() { return CollectNetworksStep(); }
    bool StepMissionPass2() { return MissionPassStep(); }
    /// Every unit of every mission leaves it; no current unit.
    void DeleteMissionUnits();
    /// Every mission but NoMission releases its units; all but NoMission and Plotted go.
    void DeleteMissions();
    void DissolveMissions() { DeleteMissions(); }

    /// u16 current unit, u16 mission cursor, u16 next mission id, then the mission list.
    bool Write(ByteWriter& w);
    /// Reads that form; on success the missions read replace the registry's, on damage (reader failed)
    /// the registry stays as it was. A kind without a registered class fails the read.
    bool Read(ByteReader& r);
    /// Binds the mission list as member 0 and the current unit as member 1.
    virtual void SetChangeTracking(TrackSet mask);
    MemberChangeTracker& Tracker() { return m_tracker; }
    bool IsChanged(TrackSet mask) const { return m_tracker.IsChanged(mask); }
    void Record(ByteWriter& w);
    /// Per-client change write: its bitmap, 1 the current unit, 0 the mission list (split form).
    void WriteClientChanges(ByteWriter& w, TrackSet mask);
    void ReadClientChanges(ByteReader& r);
    template <class Io>
    void ClientMembers(Io& io);
    /// The current unit's pair (member 1), then the mission list's change record (member 0); false, with
    /// the reader failed, on damage.
    bool Playback(ByteReader& r, bool forward);

    // ---- the mission windows' edits (least forms until the mission kinds exist) ----
    /// The mission kind a create code gives (3 patrol, 4 transit, 5 recon, 6 strike, 7 intercept,
    /// 8 ferry, 9 ground recon); 0 for an unknown code.
    static std::uint16_t KindOfCreateCode(std::uint16_t createCode);
    /// A strike (codes 9-12) or ferry (13) mission over the targets; its id, 0 for another code, no
    /// target or no free id.
    std::uint16_t CreateMission(const std::string& name, std::uint16_t createCode,
                                const std::vector<std::uint16_t>& targets);
    /// A patrol, transit or reconnaissance mission (codes 1-7) over the reference points; its id or 0.
    std::uint16_t CreateZonedMission(const std::string& name, const std::vector<std::uint16_t>& referencePoints,
                                     std::uint16_t createCode);
    /// An intercept mission (create code 8) over the targets, named "Intercept"; its id or 0.
    std::uint16_t CreateInterceptMission(const std::vector<std::uint16_t>& targets);
    /// An air attack: the intercept mission over the targets, joined by the listed air groups of the side
    /// (their members along) and its listed aircraft (each leaving a host group that is not listed). Its id,
    /// 0 when either list is empty or no mission was made.
    std::uint16_t CreateAirStrike(const std::vector<std::uint16_t>& targets, const std::vector<std::uint16_t>& aircraft);
    /// After an intercept's units have been moved in: without a member it is deleted (its validity test tells
    /// the player) and the answer is 0, else it gets its description and the answer is its id.
    std::uint16_t FinishInterceptMission(std::uint16_t missionId);
    /// Whether a strike of the code (9 air, 10 land, 11 surface, 12 submarine) may take the unit or the
    /// displayed network's contact; never one of the player's own network.
    bool CanStrikeTarget(std::uint16_t createCode, std::uint16_t id);
    /// An intercept over the targets that the selected units of this side on the displayed network join;
    /// aircraft alone get the intercept settings. 0 when it is not valid (it is deleted again).
    std::uint16_t CreateInterceptForSelection(const std::vector<std::uint16_t>& targets);
    /// Mission ids, ascending.
    std::vector<std::uint16_t> MissionIds() const;
    /// The mission's name, null for no such mission.
    const std::string* MissionName(std::uint16_t missionId) const;
    bool SetMissionName(std::uint16_t missionId, const std::string& name);
    /// The display text: the name; a zoned mission's names its kind and its reference points.
    std::string MissionDescription(std::uint16_t missionId) const;
    /// Ids 3 and up: the units go back to NoMission and the mission goes. False for 1, 2 or no such id.
    bool DeleteMission(std::uint16_t missionId);
    /// The mission holds exactly the listed units of the side: the others go back to NoMission.
    bool SetUnitList(std::uint16_t missionId, const std::vector<std::uint16_t>& units);
    /// The reference points of a zoned mission's zone (the mission's own, saved with it); none for
    /// other missions.
    std::optional<std::vector<std::uint16_t>> MissionZone(std::uint16_t missionId) const;
    /// The mission's operation option (the plotted mission's is the side's default); false for none.
    bool MissionOption(std::uint16_t missionId) const;
    void SetMissionOption(std::uint16_t missionId, bool on);
    /// Ends an edit of the missions from the mission windows. After GetMissionList the edit copies are
    /// committed in order (aircraft back and taken, removals, additions with settings, aircraft settled,
    /// deleted missions gone, NoMission restepped) or dropped; settings records changed are applied.
    void EndMissionEdit(bool apply);
    /// The mission list (every mission but NoMission, one entry each); every mission begins its edit
    /// copies, which the mission windows then change instead of the missions.
    DialogList GetMissionList();
    /// Whether GetMissionList began edit copies that EndMissionEdit has not ended yet.
    bool EditingCopies() const { return m_copies; }
    bool EditingMissions() const { return m_editing; }
    void BeginMissionEdit() { m_editing = true; }
    /// The mission's settings record the mission window edits in place, filled from the mission when
    /// first asked during an edit (the start delay is what is left of a queued start); null for no such
    /// mission. Ending the edit with apply gives each changed record to its mission.
    MissionSettings* MissionSettingsRecord(std::uint16_t missionId);
    /// The settings the edit holds for the mission (its own when not edited), keeping nothing.
    MissionSettings EditedSettings(std::uint16_t missionId);

    // ---- the mission's aircraft (least forms: the side's aircraft entries whose mission it is) ----
    /// One reference per aircraft entry of the side's hosts on the mission (mission 1 also takes
    /// entries of no mission); entries being launched are left out. Null for no such mission.
    std::optional<std::vector<MissionAircraftLine>> MissionAircraft(std::uint16_t missionId);
    /// The referenced aircraft of mission `from` move to mission `to`, as many as each reference
    /// counts (an entry holding more is split first; loadouts stay); how many moved.
    std::uint16_t MoveMissionAircraft(const std::vector<MissionAircraftLine>& aircraft, std::uint16_t from, std::uint16_t to);
    /// `count` aircraft of the host's entry of that mission, class and loadout go to a new entry of the
    /// same mission; the new entry's id, 0 when no entry holds more than that many.
    std::uint16_t SplitMissionAircraft(std::uint16_t hostId, std::uint16_t missionId, std::uint16_t classId,
                                       std::uint16_t loadoutId, std::uint16_t count);
    /// The host's entries of that mission, class and loadout that are alike in readiness join the first
    /// of them; the joined entry's count, 0 when there was none.
    std::uint16_t MergeMissionAircraft(std::uint16_t hostId, std::uint16_t missionId, std::uint16_t classId,
                                       std::uint16_t loadoutId);
    /// The entry takes the class's best loadout against the mission's target types that the host can
    /// arm, and readies anew when it changed; the entry's loadout afterwards, 0 when refused.
    std::uint16_t ReselectMissionLoadout(std::uint16_t hostId, std::uint16_t missionId, std::uint16_t entryId);

private:
    void AddStandingMissions();
    /// The edit copies' commit steps, in order.
    void CommitEditCopies();
    /// The mission's settings as a settings record shows them.
    static MissionSettings SettingsOf(MissionRec& mission);
    std::uint16_t NextMissionAfter(std::uint16_t id);
    /// The record of the unit goes to the mission (NoMission when there is no such mission): attached
    /// to Plotted, added to the others.
    void PlaceRecord(std::unique_ptr<MissionUnitRec> rec, std::uint16_t missionId);

    Side* m_side = nullptr;
    MissionRecList m_missions;
    Datatype<std::uint16_t> m_currentUnit;
    Datatype<std::uint16_t> m_cursor;
    Datatype<std::uint16_t> m_nextId;
    MemberChangeTracker m_tracker;
    SmartPointer<PropertySet> m_rules;
    /// Not saved: the mission each unit was last found in (checked on every use).
    std::unordered_map<std::uint16_t, std::uint16_t> m_unitIndex;
    bool m_editing = false;  // not saved: the mission windows' edit is open
    bool m_copies = false;   // not saved: the missions hold edit copies
    // Settings records handed to the mission windows during an edit: as edited, and as handed out.
    std::map<std::uint16_t, std::pair<MissionSettings, MissionSettings>> m_settings;
    /// The entries of the side's hosts on the mission (mission 1: also of none).
    std::vector<PlaneRec*> EntriesOf(std::uint16_t missionId);
};

/// The operations manager of the unit's side; null when the unit or its side is missing.
OperationsManager* OperationsOfUnit(std::uint16_t unitId);
/// Clears those bits of the flags of the mission holding the unit (its side's); false when the unit
/// is in no mission.
bool ClearMissionFlagsOfUnit(std::uint16_t unitId, std::uint32_t bits);
