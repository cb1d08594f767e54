/*
 * Keeps a side's missions: makes them by kind from a table of factories, applies their settings,
 * starts them at once or after a wait, and carries them through saves, replays and client updates.
 * A stored mission is read as its kind, then an object made for that kind, which reads the rest
 * itself. Later changes are marked in each mission's tracker, written by Record and applied by
 * Playback. Every writer here has a reader that must take the same fields in the same order, with
 * version checks for older layouts.
 */
#include "MISSION/MissionRec.h"

#include <algorithm>
#include <map>

#include "Arena/AfterActionLog.h"
#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/ReplayRecorder.h"
#include "Arena/TimeCompression.h"
#include "Event/MissionEvents.h"
#include "MISSION/FerryMission.h"
#include "MISSION/InterceptMission.h"
#include "MISSION/StrikeMission.h"
#include "MISSION/MissionSettings.h"
#include "MISSION/OperationsManager.h"
#include "MISSION/ZonedMission.h"
#include "common/PropertySetManager.h"
#include "common/StringRegistry.h"
#include "Event/EventTypes.h"
#include "Event/GameEventManager.h"
#include "common/ResourceLoader.h"
#include "scenario/Side.h"
#include "common/ClientDelta.h"

namespace {
// The channel whose change marks Record writes out and then clears.
constexpr MemberChangeTracker::TrackSet kReplay = MemberChangeTracker::kReplayChannel;

// The table lives inside the function, so it is built at the first call. A kind can therefore be
// registered from another file's static initialisation, whatever order the files are initialised
// in.
std::map<std::uint16_t, MissionFactory>& Factories()
{
    static std::map<std::uint16_t, MissionFactory> factories = {
        {static_cast<std::uint16_t>(MissionKind::NoMission), [](Side* s) -> std::unique_ptr<MissionRec> { return std::make_unique<NoMissionRec>(s); }},
        {static_cast<std::uint16_t>(MissionKind::Plotted), [](Side* s) -> std::unique_ptr<MissionRec> { return std::make_unique<PlottedMissionRec>(s); }},
        {static_cast<std::uint16_t>(MissionKind::Patrol), ZonedMissionFactory(static_cast<std::uint16_t>(MissionKind::Patrol))},
        {static_cast<std::uint16_t>(MissionKind::Transit), ZonedMissionFactory(static_cast<std::uint16_t>(MissionKind::Transit))},
        {static_cast<std::uint16_t>(MissionKind::Recon), ZonedMissionFactory(static_cast<std::uint16_t>(MissionKind::Recon))},
        {static_cast<std::uint16_t>(MissionKind::GroundRecon), ZonedMissionFactory(static_cast<std::uint16_t>(MissionKind::GroundRecon))},
        {static_cast<std::uint16_t>(MissionKind::Strike), [](Side* s) -> std::unique_ptr<MissionRec> { return std::make_unique<StrikeMissionRec>(6, s); }},
        {static_cast<std::uint16_t>(MissionKind::Intercept), [](Side* s) -> std::unique_ptr<MissionRec> { return std::make_unique<InterceptMissionRec>(7, s); }},
        {static_cast<std::uint16_t>(MissionKind::Ferry), [](Side* s) -> std::unique_ptr<MissionRec> { return std::make_unique<FerryMissionRec>(8, s); }},
    };
    return factories;
}

/// Set while a change record is played: the full records inside it have the newest layout.
thread_local int g_playingChanges = 0;
// A count and not a flag, so a nested playback does not end the outer one's state; the destructor
// keeps it balanced on every early return.
struct PlayingChanges {
    PlayingChanges() { ++g_playingChanges; }
    ~PlayingChanges() { --g_playingChanges; }
};

/// The layout a record is read in: the file's version, the newest while a recording plays.
FormatVersion RecordVersion()
{
    const Session* s = CurrentSession();
    // Reading outside a session also counts as newest; only a file being loaded into a session
    // brings its own version.
    if (!s || s->replayPlayback || g_playingChanges) return ScenarioHeader::GameFormatVersion();
    return s->fileVersion;
}

/// The version of the change records being played (the newest outside a replay).
FormatVersion ChangeVersion()
{
    const Session* s = CurrentSession();
    if (!s || !s->replayPlayback) return ReplayFormatVersion();
    return s->replayFileVersion;
}

std::uint16_t DefaultPursuitRadius()
{
    // Limited before the cast to 16 bits: a rule of 70000 becomes 1000, where the cast alone would
    // make it 4464, and a negative one becomes 0.
    return static_cast<std::uint16_t>(std::clamp<std::int32_t>(GetMissionRules().defaultPursuitRadius, 0, 1000));
}

/// A stored string: the length is checked against the bytes left; the text ends at the first zero
/// whatever the length says.
bool ReadText(ByteReader& r, std::size_t length, std::string& text, const char* what)
{
    if (length > r.Left()) {
        r.Fail(std::string("mission ") + what + " of " + std::to_string(length) + " bytes runs past the record");
        return false;
    }
    const std::string_view bytes = r.bytes(length);
    // Five stored bytes holding "ab", a zero and "cd" give "ab". Without a zero the whole length
    // is taken.
    text = std::string(bytes.substr(0, bytes.find('\0')));
    return r.ok();
}

// The length counts the closing zero: "abc" is written as 4, the three letters and a zero. An
// empty text therefore has length 1, which ReadBaseRecord can tell from the 0 of an absent one.
// Longer texts are cut at 0xFFFE bytes so that length plus zero still fits 16 bits.
void WriteText(ByteWriter& w, const std::string& text)
{
    w.u16(static_cast<std::uint16_t>(std::min<std::size_t>(text.size(), 0xFFFE) + 1));
    w.bytes(std::string_view(text).substr(0, 0xFFFE));
    w.u8(0);
}
}  // namespace

// ---- MissionRec -----------------------------------------------------------------------------------

MissionRec::MissionRec() { InitDefaults(); }

// A mission made for a side takes its weapons setting from that side's plotted mission and is held
// when there is none. Without an owner the weapons-free default of InitDefaults stands.
MissionRec::MissionRec(std::uint16_t code, const char* missionName, Side* owner) : createCode(code), side(owner)
{
    InitDefaults();
    if (missionName) name = missionName;
    if (owner) {
        MissionRec* plotted = owner->operations.FindMission(OperationsManager::kPlotted);
        SetWeaponsFree(plotted && plotted->IsWeaponsFree());
    }
}

void MissionRec::InitDefaults()
{
    flags.SetRaw(kWeaponsFree);
    pursuitRadius = DefaultPursuitRadius();
    AttachDefaultParameters();
}

MissionRec::~MissionRec() = default;

// A kind outside the list gets the standard set, so a kind registered later still has a name to
// look up.
const char* MissionRec::DefaultSetName(std::uint16_t missionKind)
{
    switch (missionKind) {
    case 0:
    case 1: return "MissionDefault_NoMission";
    case 2: return "MissionDefault_Plotted";
    case 3: return "MissionDefault_Patrol";
    case 4: return "MissionDefault_Transit";
    case 5: return "MissionDefault_Recon";
    case 6: return "MissionDefault_Strike";
    case 7: return "MissionDefault_Intercept";
    case 8: return "MissionDefault_Ferry";
    case 9: return "MissionDefault_GroundRecon";
    default: return "MissionDefault_Standard";
    }
}

// Goes by the present kind, so it has to run again after a constructor sets the kind. When no set
// is found the old one is released, which keeps another kind's values from staying in use; the
// parameter lookups then give their fallbacks.
void MissionRec::AttachDefaultParameters()
{
    SmartPointer<PropertySet> set;
    if (GetPropertySet(DefaultSetName(kind), set)) parameters = set;
    else parameters.Release();
}

std::uint16_t MissionRec::SideId() const { return side ? side->GetId() : 0; }

const std::string& MissionRec::Name() const
{
    // A static empty text, so the returned reference stays valid for a mission without a name.
    static const std::string kNone;
    return name ? *name : kNone;
}

// The answer can be true with the flag clear, so SetWeaponsFree(false) does not hold the standing
// missions of a computer side.
bool MissionRec::IsWeaponsFree() const
{
    if (flags & kWeaponsFree) return true;
    // A computer side's own missions keep the setting they were given; its standing missions have none
    // of their own, and its units there fight freely.
    const bool standing = kind == static_cast<std::uint16_t>(MissionKind::NoMission) || kind == static_cast<std::uint16_t>(MissionKind::Plotted);
    return standing && side && !side->playerFlag;
}

void MissionRec::SetWeaponsFree(bool on)
{
    // ClearBits is given the bits to keep, hence the complement.
    if (on) flags.SetBits(kWeaponsFree);
    else flags.ClearBits(~kWeaponsFree);
}

void MissionRec::BuildDescription()
{
    if (name) description = *name;
    else description.reset();
}

// The description is built on first use and then kept; a later change of name shows only after
// BuildDescription runs again.
std::string MissionRec::GetDescriptionCopy()
{
    if (!description) BuildDescription();
    return description ? *description : std::string();
}

std::int32_t MissionRec::GetAirGroupSize()
{
    // Four when the parameters give no size; a stored 0 becomes 1, so callers can count on at
    // least one aircraft.
    std::int32_t size = 4;
    if (parameters) parameters->GetInteger("Mission_AirGroupSize", size);
    return std::clamp<std::int32_t>(size, 1, 1000);
}

// Runs the two steps of a start. A delayed wake-up draws a random wait within the window and
// queues the real wake-up; the wake-up ends the waiting state, steps the units again and starts
// their emissions.
void MissionRec::HandleAction(std::uint16_t action)
{
    if (action == MissionActionEvent::kWakeUp) {
        const char* sideName = side ? GetSideName(SideId()) : nullptr;
        LogAfterAction(("Mission: " + std::string(sideName ? sideName : "") + (sideName ? ":" : "") + Name() + " waking up.").c_str());
        // Cleared before the units are stepped, so they are stepped for a mission that no longer
        // waits.
        flags.ClearBits(~kWaitingStart);
        RestepAllUnits();
        // A member record can be there without its unit, so the unit is looked up first.
        for (MissionUnitRec* rec = units.First(); rec; rec = MissionUnitRecList::Next(rec))
            if (FindUnit(rec->UnitId())) StartUnitEmissions(*rec);
        ++settingsApplied;
    } else if (action == MissionActionEvent::kDelayedWakeUp) {
        flags.SetBits(kWaitingStart);
        // The window is drawn over its full 32 bits (the roll itself takes 16 at a time).
        std::uint32_t wait = 0;
        // A window of 100000 has the high part 1, so the first roll is asked for 2. If it gives 1
        // and the low roll 40000, the sum is 105536 and the remainder 5536, which stays below the
        // window.
        if (startWindow_s > 0xFFFF) {
            const std::uint32_t high = RandomRoll(static_cast<std::uint16_t>(std::min<std::uint32_t>((startWindow_s >> 16) + 1, 0xFFFF)));
            wait = (high << 16) | RandomRoll(0xFFFF);
            wait %= startWindow_s;
        } else {
            // The window fits 16 bits on this branch, so the cast loses nothing.
            wait = RandomRoll(static_cast<std::uint16_t>(startWindow_s));
        }
        ScheduleEvent(new MissionActionEvent(SideId(), Id(), MissionActionEvent::kWakeUp, wait));
    }
}

// Fills four plan values from the given start, in the order OrderPlan reads them. For "Radar" the
// first key is "DefaultRadarIntermittanceStandbyDuration"; the spelling is part of the key and has
// to match the stored sets. A missing key leaves its plan value alone.
void MissionRec::LoadIntermittence(std::size_t first, const char* sensor)
{
    if (!parameters) return;
    const char* parts[] = {"StandbyDuration", "StandbyVariance", "ActiveDuration", "ActiveVariance"};
    for (std::size_t i = 0; i < 4; ++i) {
        std::int32_t v = 0;
        if (parameters->GetInteger(std::string("Default") + sensor + "Intermittance" + parts[i], v))
            plan[first + i] = static_cast<std::uint16_t>(v);
    }
}

// Name id 0 and a name without a set both end in the default set of the mission's kind.
void MissionRec::UseParameterSet(std::uint32_t nameId)
{
    SmartPointer<PropertySet> set;
    if (nameId && GetPropertySet(nameId, set)) parameters = set;
    else AttachDefaultParameters();
}

// Finds this mission's queued start of either sort, or null. The side is compared along with the
// mission id, as each side numbers its own missions. The event stays in the queue, so a caller has
// to remove it before deleting it.
GameEvent* MissionRec::FindStartEvent()
{
    Arena* world = CurrentWorld();
    if (!world) return nullptr;
    const auto type = static_cast<std::uint8_t>(EventType::MissionAction);
    for (GameEvent* e = world->Events().FindNext(nullptr, type); e; e = world->Events().FindNext(e, type)) {
        const auto* action = static_cast<const MissionActionEvent*>(e);
        if ((action->Action() == MissionActionEvent::kWakeUp || action->Action() == MissionActionEvent::kDelayedWakeUp) &&
            action->MissionId() == Id() && action->SideId() == SideId())
            return e;
    }
    return nullptr;
}

// Takes over the settings first and then decides on the start: with a delay an inactive mission
// goes back to waiting, and with none a queued start is cancelled and the mission becomes active
// at once.
void MissionRec::ApplySettings(const MissionSettings& settings)
{
    pursuitRadius = settings.pursuitRadius;
    // Only the bits in kKeptBits survive from the old flags; the rest come from the settings.
    flags = (flags & kKeptBits) | settings.flags;
    for (std::size_t i = 0; i < kPlanValues; ++i) plan[i] = settings.intermittence[i];
    // A standby time of 0 counts as not given, and then all four values of that sensor are
    // reloaded from the parameters, not just the zero. The slots 0, 4 and 8 are the starts of
    // radar, sonar and ECM.
    if (plan[0] == 0) LoadRadarIntermittence();
    if (plan[4] == 0) LoadSonarIntermittence();
    if (plan[8] == 0) LoadECMIntermittence();
    std::string setName;
    // The three general default sets are not taken by name: they lead to the default of the
    // mission's own kind, as does any choice for a plotted mission.
    const bool named = settings.parameterSet && StringRegistry::GetString(settings.parameterSet, setName);
    if (named && setName != "MissionDefault_Standard" && setName != "MissionDefault_NoMission" &&
        setName != "MissionDefault_Plotted" && kind != static_cast<std::uint16_t>(MissionKind::Plotted))
        UseParameterSet(settings.parameterSet);
    else
        AttachDefaultParameters();
    followOn = settings.followOn;

    std::uint32_t delay = settings.startDelay_s;
    // A window without a delay still needs a start event. With delay 0 and window 600 the delayed
    // wake-up is queued at 1, and its handler draws the wait.
    if (delay == 0 && settings.startWindow_s != 0) delay = 1;
    GameEvent* start = FindStartEvent();
    Arena* world = CurrentWorld();
    // An active mission is not sent back to waiting by a new delay.
    if (delay != 0 && !(flags & kActive)) {
        startWindow_s = settings.startWindow_s;
        flags.SetBits(kWaitingStart);
        // With a window the queued event only draws the wait; without one it wakes the mission
        // directly.
        const std::uint16_t code = startWindow_s ? MissionActionEvent::kDelayedWakeUp : MissionActionEvent::kWakeUp;
        if (start) world->Events().Remove(start, true);
        delete start;
        // A start found queued is given the time a new one would get: now plus the delay.
        ScheduleEvent(new MissionActionEvent(SideId(), Id(), code, delay));
        // The members' emission marks are left alone here, since the wake-up deals with emissions
        // itself.
        return;
    }
    // The queued start has to go, or the mission would be woken a second time later.
    if (delay == 0 && start) {
        flags.ClearBits(~kWaitingStart);
        flags.SetBits(kActive);
        world->Events().Remove(start, true);
        delete start;
    }
    // The emission plan starts with each ungrouped member's next step.
    for (MissionUnitRec* rec = units.First(); rec; rec = MissionUnitRecList::Next(rec))
        if (rec->groupId == 0) rec->flags.ClearBits(static_cast<std::uint8_t>(~MissionUnitRec::kEmissionsApplied));
}

// A kind without a class of its own keeps the common record, so a game holding one saves and loads.
bool MissionRec::ReadRecord(ByteReader& r) { return ReadBaseRecord(r); }
void MissionRec::WriteRecord(ByteWriter& w) { WriteBaseRecord(w); }

// The kind is not written here, since readers take it before the record to choose the class.
// ReadBaseRecord has to follow any change made here, with a version check for the files already
// saved.
void MissionRec::WriteBaseRecord(ByteWriter& w)
{
    w.u16(Id());
    w.u16(createCode);
    w.u32(flags);
    w.u16(pursuitRadius);
    w.u8(spare);
    for (const auto& v : plan) w.u16(v);
    w.u32(startWindow_s);
    w.u16(currentNetwork);
    if (!units.Write(w) || !aircraft.Write(w)) return;
    if (!networks.Write(w)) return;
    w.u32(targetTypes);
    WriteText(w, Name());
    if (description) WriteText(w, *description);
    else w.u16(0);
    // A mission without parameters writes an empty set to keep the layout. The reader finds a set
    // without a name and attaches the default one.
    if (parameters) {
        parameters->WriteBinary(w);
    } else {
        PropertySet none;
        none.WriteBinary(w);
    }
    w.u32(followOn);
}

FormatVersion MissionRec::RecordReadVersion() { return RecordVersion(); }

// Reads every layout back to before 2.1. Each check covers a field that was added, widened or
// given a new meaning at that version, and a field must still be read when its value is not used,
// or all later ones shift.
bool MissionRec::ReadBaseRecord(ByteReader& r)
{
    const FormatVersion v = RecordVersion();
    const std::uint16_t id = r.u16();
    createCode = r.u16();
    // Older files hold 16 flag bits instead of 32, and kMaintainCoverage is switched on for them.
    if (v < FormatVersion(2, 1, 0, 0)) flags.SetRaw(r.u16() | kMaintainCoverage);
    else flags.SetRaw(r.u32());
    pursuitRadius = r.u16();
    // The stored radius has been read to keep the place, but for files before 3.7 the default of
    // the rules replaces it.
    if (v < FormatVersion(3, 7, 0, 0)) {
        pursuitRadius = DefaultPursuitRadius();
        if (GetMissionRules().weaponsFreeBefore370) flags.SetRaw(flags | kWeaponsFree);
    }
    spare.SetRaw(r.u8());
    // Files before 2.1 hold four plan values, the radar's; sonar and ECM keep what they had.
    const std::size_t planValues = v >= FormatVersion(2, 1, 0, 0) ? kPlanValues : 4;
    for (std::size_t i = 0; i < planValues; ++i) plan[i].SetRaw(r.u16());
    if (v >= FormatVersion(2, 1, 0, 0)) startWindow_s = r.u32();
    currentNetwork.SetRaw(r.u16());
    if (!r.ok()) return false;
    // A mission already in a list keeps the id it is found by.
    if (!InList()) SetId(id);
    if (!units.Read(r) || !aircraft.Read(r) || !networks.Read(r)) return false;
    targetTypes = r.u32();
    if (!r.ok()) return false;

    const bool shortStrings = v < FormatVersion(2, 1, 8, 0);
    // Lengths took one byte before 2.1.8 and take two since.
    const std::size_t nameLength = shortStrings ? r.u8() : r.u16();
    std::string text;
    if (!r.ok() || !ReadText(r, nameLength, text, "name")) return false;
    // Length 0 means no name at all; length 1, just the closing zero, is an empty name.
    if (nameLength) name = text;
    else name.reset();
    const std::size_t descriptionLength = shortStrings ? r.u8() : r.u16();
    if (!r.ok() || !ReadText(r, descriptionLength, text, "description")) return false;
    if (descriptionLength) description = text;
    else description.reset();

    if (!shortStrings) {
        const bool hasSet = v >= FormatVersion(3, 9, 0, 1) && !(v > FormatVersion(3, 9, 0, 2) && v < FormatVersion(3, 10, 0, 0));
        if (hasSet) {
            SmartPointer<PropertySet> set = AdoptSmart<PropertySet>(new PropertySet);
            if (!set->ReadBinary(r)) {
                // Reports damage only if the reader has no error yet, so the first and more exact
                // message is kept.
                if (r.ok()) r.Fail("mission " + std::to_string(id) + ": parameter set damaged");
                return false;
            }
            parameters = set;
        }
    }
    // Covers files without a set as well as the empty set written for a mission that had none. The
    // kind must be set by now, which the factories see to.
    if (!parameters || parameters->GetName().empty()) AttachDefaultParameters();
    if (v <= FormatVersion(3, 10, 1, 1) && parameters) parameters->SetInteger("MissionAutoDefenseWeaponsFree", 1);
    if (!shortStrings && v >= FormatVersion(3, 10, 0, 13)) followOn.SetRaw(r.u32());
    return r.ok();
}

// Prepares the mission for change tracking; the tracker is reset to kMembers bits before the
// members attach to theirs. The name, pursuitRadius, startWindow_s and targetTypes are not
// attached here, so the base change record does not carry them and they travel in the full record.
void MissionRec::BindTracker(TrackSet mask)
{
    TreeListBase::BindTracker(mask);
    m_tracker.Reset(kMembers);
    units.Tracker().SetParent(&m_tracker, mask, kUnits);
    units.ResetTracking(mask);
    // A mission is new where it is bound: its full record carries the members.
    for (MissionUnitRec* rec = units.First(); rec; rec = MissionUnitRecList::Next(rec)) rec->SetNewFlags(0);
    aircraft.Tracker().SetParent(&m_tracker, mask, kAircraft);
    aircraft.ResetTracking(mask);
    for (PlaneRecRef* ref = aircraft.First(); ref; ref = PlaneRecRefList::Next(ref)) ref->SetNewFlags(0);
    currentNetwork.Bind(&m_tracker, mask, kCurrentNetwork);
    flags.Bind(&m_tracker, mask, kFlags);
    spare.Bind(&m_tracker, mask, kSpare);
    // The plan takes kPlanValues bits in a row from kPlanFirst, one per value, so a single changed
    // time is sent alone.
    for (std::uint32_t i = 0; i < kPlanValues; ++i) plan[i].Bind(&m_tracker, mask, kPlanFirst + i);
    followOn.Bind(&m_tracker, mask, kFollowOn);
}

// Writes the bitmap of changed members, then only those members, in the order Playback expects. A
// new member needs its place in both, and in Playback a version check.
void MissionRec::Record(ByteWriter& w)
{
    m_tracker.WriteChangedBits(w, kReplay);
    const auto changed = [&](std::uint32_t m) { return m_tracker.IsMemberChanged(kReplay, m); };
    if (changed(kUnits)) units.Record(w);
    if (changed(kAircraft)) aircraft.Record(w);
    if (changed(kCurrentNetwork)) currentNetwork.WriteChange(w);
    if (changed(kFlags)) flags.WriteChange(w);
    if (changed(kSpare)) spare.WriteChange(w);
    for (std::uint32_t i = 0; i < kPlanValues; ++i)
        if (changed(kPlanFirst + i)) plan[i].WriteChange(w);
    if (changed(kFollowOn)) followOn.WriteChange(w);
    // Comes before the clearing, so a kind's own members can still see their change marks.
    RecordKindMembers(w);
    m_tracker.Clear(kReplay);
}

// Returns 0 on every path, so callers have to ask the reader whether it worked. Stopping early
// leaves the rest of the record unread.
int MissionRec::Playback(ByteReader& r, bool forward)
{
    if (!m_tracker.ReadChangedBits(r)) return 0;
    if (m_tracker.IsReceived(kUnits) && !units.Playback(r, forward)) return 0;
    if (m_tracker.IsReceived(kAircraft) && !aircraft.Playback(r, forward)) return 0;
    if (m_tracker.IsReceived(kCurrentNetwork)) currentNetwork.ReadChange(r, forward);
    const FormatVersion w = ChangeVersion();
    // Older recordings carry neither flags, spare nor plan here, and followOn came later still, so
    // their bits are not followed before those versions.
    if (w >= FormatVersion(1, 0, 10, 0)) {
        if (m_tracker.IsReceived(kFlags)) flags.ReadChange(r, forward);
        if (m_tracker.IsReceived(kSpare)) spare.ReadChange(r, forward);
        for (std::uint32_t i = 0; i < kPlanValues; ++i)
            if (m_tracker.IsReceived(kPlanFirst + i)) plan[i].ReadChange(r, forward);
    }
    if (w >= FormatVersion(1, 0, 21, 0) && m_tracker.IsReceived(kFollowOn)) followOn.ReadChange(r, forward);
    if (!PlaybackKindMembers(r, forward)) return 0;
    m_tracker.Clear(kReplay);
    return 0;
}

// ---- The standing missions ------------------------------------------------------------------------

NoMissionRec::NoMissionRec(Side* owner)
{
    kind = static_cast<std::uint16_t>(MissionKind::NoMission);
    side = owner;
    AttachDefaultParameters();
}

NoMissionRec::NoMissionRec(const char* missionName, Side* owner) : MissionRec(1, missionName, owner)
{
    kind = static_cast<std::uint16_t>(MissionKind::NoMission);
    // Drops the weapons setting the base constructor took over; IsWeaponsFree still answers true
    // for a computer side.
    flags.SetRaw(0);
    AttachDefaultParameters();
    BuildDescription();
}

PlottedMissionRec::PlottedMissionRec(Side* owner)
{
    kind = static_cast<std::uint16_t>(MissionKind::Plotted);
    side = owner;
    AttachDefaultParameters();
}

PlottedMissionRec::PlottedMissionRec(const char* missionName, Side* owner) : MissionRec(2, missionName, owner)
{
    kind = static_cast<std::uint16_t>(MissionKind::Plotted);
    // Plotted courses are active from the start and need no start event. This also replaces the
    // weapons bit set by the base constructor.
    flags.SetRaw(kActive);
    AttachDefaultParameters();
    BuildDescription();
}

void PlottedMissionRec::BuildDescription()
{
    // The built-in text stands in when the resource is missing, so the description is never empty.
    std::string text = ResourceLoader::Load(kPlottedDescriptionText);
    description = text.empty() ? std::string("Units following plotted courses") : text;
}

// ---- MissionRecList -------------------------------------------------------------------------------

std::unique_ptr<MissionRec> IDListTraits<MissionRec>::ReadNew(ByteReader& r)
{
    const std::uint16_t kind = r.u16();
    if (!r.ok()) return nullptr;
    auto e = MissionRecList::Create(kind, nullptr, r);
    if (!e || !e->ReadRecord(r) || !r.ok()) return nullptr;
    return e;
}

// Keeps the side for missions read later and hands it to those already in the list.
void MissionRecList::SetSide(Side* side)
{
    m_side = side;
    for (MissionRec* m = First(); m; m = Next(m)) m->side = side;
}

// Registering a kind again replaces its factory, including a built-in one.
void MissionRecList::RegisterKind(std::uint16_t kind, MissionFactory factory) { Factories()[kind] = factory; }

bool MissionRecList::IsKindRegistered(std::uint16_t kind) { return Factories().count(kind) != 0; }

std::unique_ptr<MissionRec> MissionRecList::MakeKind(std::uint16_t kind, Side* side)
{
    // The standing kinds are made with their manager, never from the windows.
    if (kind <= static_cast<std::uint16_t>(MissionKind::Plotted)) return nullptr;
    // Uses find, since the index operator would add an empty factory for an unknown kind.
    const auto it = Factories().find(kind);
    return it == Factories().end() ? nullptr : it->second(side);
}

// Makes the empty object a record is read into. Unlike MakeKind it also makes the standing kinds,
// since saves and recordings hold them. An unknown kind fails the reader, because the length of
// its record is not known.
std::unique_ptr<MissionRec> MissionRecList::Create(std::uint16_t kind, Side* side, ByteReader& r)
{
    const auto it = Factories().find(kind);
    if (it == Factories().end() && kind > static_cast<std::uint16_t>(MissionKind::Plotted) &&
        kind <= static_cast<std::uint16_t>(MissionKind::GroundRecon)) {
        // A mission kind the game can create before its own class exists: read in the common form.
        auto m = std::make_unique<MissionRec>();
        m->kind = kind;
        m->side = side;
        return m;
    }
    if (it == Factories().end()) {
        std::string text = ResourceLoader::Load(MissionRec::kUnknownKindText);
        if (text.empty()) text = "Unknown mission type";
        r.Fail(text + " (" + std::to_string(kind) + ")");
        return nullptr;
    }
    return it->second(side);
}

// Reads the kind and then the record. The side is set before the record is read, and null always
// comes with a failed reader.
std::unique_ptr<MissionRec> MissionRecList::ReadMission(ByteReader& r)
{
    const std::uint16_t kind = r.u16();
    if (!r.ok()) return nullptr;
    auto m = Create(kind, m_side, r);
    if (!m) return nullptr;
    if (!m->ReadRecord(r) || !r.ok()) {
        if (r.ok()) r.Fail("mission record damaged");
        return nullptr;
    }
    return m;
}

// Adds to the list as it reads, so after a failure the missions read up to then remain and the
// list is incomplete.
bool MissionRecList::Read(ByteReader& r)
{
    const std::uint16_t n = r.u16();
    // A count the remaining bytes cannot hold is refused before the loop starts.
    if (!r.CheckCount(n, IDListTraits<MissionRec>::kMinRecordBytes, "missions")) return false;
    for (std::uint16_t i = 0; i < n; ++i) {
        auto m = ReadMission(r);
        if (!m) return false;
        // A second record of an id would hide the first from every look-up.
        if (Find(m->Id())) {
            r.Fail("two missions with id " + std::to_string(m->Id()));
            return false;
        }
        Insert(std::move(m));
    }
    return true;
}

// Plays one change record of the list in either direction. It has three parts: the ids of removed
// missions, used forward; the full records of the same removals, used backward to bring them back;
// and the entries for new and changed missions. Each part is read in both directions, so the
// reader stays in step.
bool MissionRecList::Playback(ByteReader& r, bool forward)
{
    const PlayingChanges playing;
    const std::uint16_t removedIds = r.u16();
    if (!r.CheckCount(removedIds, 2, "removed mission ids")) return false;
    for (std::uint16_t i = 0; i < removedIds; ++i) {
        const std::uint16_t id = r.u16();
        if (!r.ok()) return false;
        if (forward)
            if (MissionRec* m = Find(id)) Erase(m);
    }

    const std::uint16_t removed = r.u16();
    // The extra byte is the mark that says whether a change record follows the mission.
    if (!r.CheckCount(removed, IDListTraits<MissionRec>::kMinRecordBytes + 1, "removed missions")) return false;
    for (std::uint16_t i = 0; i < removed; ++i) {
        auto m = ReadMission(r);
        if (!m) return false;
        const std::uint8_t changes = r.u8();
        if (!r.ok()) return false;
        if (changes) {
            // The tracker has to be set up before Playback reads changed bits into it; this
            // mission has just been read and was not bound yet.
            m->BindTracker(0);
            m->Playback(r, forward);
            if (!r.ok()) return false;
        }
        // Going forward the mission is read and dropped, as its id has already removed it.
        if (!forward && !Find(m->Id())) Insert(std::move(m));
    }

    const std::uint16_t entries = r.u16();
    // The shortest entry is three bytes, a code and an id.
    if (!r.CheckCount(entries, 3, "mission entries")) return false;
    for (std::uint16_t i = 0; i < entries; ++i) {
        const std::uint8_t code = r.u8();
        if (!r.ok()) return false;
        if (code == 'N') {
            auto m = ReadMission(r);
            if (!m) return false;
            // Forward, a mission already held under the id is replaced, so the id stays unique.
            // Backward, the new mission is taken away again.
            if (forward) {
                if (MissionRec* old = Find(m->Id())) Erase(old);
                Insert(std::move(m));
            } else if (MissionRec* existing = Find(m->Id())) {
                Erase(existing);
            }
        } else if (code == 'C') {
            const std::uint16_t id = r.u16();
            if (!r.ok()) return false;
            MissionRec* m = Find(id);
            if (!m) {
                // Only the mission knows how long its change record is: the rest cannot be read.
                r.Fail("change record for mission " + std::to_string(id) + ", which the side does not hold");
                return false;
            }
            // The return value says nothing about success; the reader's state does.
            m->Playback(r, forward);
            if (!r.ok()) return false;
        } else {
            r.Fail(std::string(IDListTraits<MissionRec>::InvalidCodeText()) + ": code " + std::to_string(code));
            return false;
        }
    }
    // What was just played must not be recorded again as new changes.
    Tracker().Clear(kReplay);
    return r.ok();
}

FormatVersion PlaneRecRefReadVersion() { return RecordVersion(); }

// ---- per-client change write ----

template <class Io>
void MissionRec::ClientMembers(Io& io)
{
    // Writer and reader both run through this one list, so their order cannot drift apart. A new
    // tracked member belongs here as well as in Record and Playback.
    io.List(kUnits, units);
    io.List(kAircraft, aircraft);
    io.Value(kCurrentNetwork, currentNetwork);
    io.Value(kFlags, flags);
    io.Value(kSpare, spare);
    for (std::uint32_t i = 0; i < kPlanValues; ++i) io.Value(kPlanFirst + i, plan[i]);
    io.Value(kFollowOn, followOn);
}

void MissionRec::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    // The bitmap goes first, since the reader needs it to know which members follow.
    ClientDeltaWriter io(w, m_tracker, mask);
    io.Bitmap();
    ClientMembers(io);
    // A kind's own words follow and are cleared by its writer.
    io.Clear(0, kMembers - 1);
}

void MissionRec::ReadClientChanges(ByteReader& r)
{
    ClientDeltaReader io(r, m_tracker);
    // Without a readable bitmap no member is touched.
    if (!io.Bitmap()) return;
    ClientMembers(io);
}
