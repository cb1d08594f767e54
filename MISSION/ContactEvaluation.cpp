// How a mission looks at the contacts of its networks: whether a contact concerns it, what it wants to
// do about it, when it looks again, the target lists it files the contact into, which members the
// contact threatens and which of them evade.
#include <string>

#include "Arena/Arena.h"
#include "Arena/Components/Weapon.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "MISSION/MissionRec.h"
#include "Math/NavMath.h"
#include "common/PropertySet.h"
#include "scenario/Side.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"

namespace {
using Rec = MissionUnitRec;
constexpr std::int32_t kNm = 4096;
constexpr std::uint32_t kAir = 0x4, kMissile = 0x8, kRadarOnly = 0x10, kTorpedo = 0x800, kAirToAir = 0x2000;
/// The swapped mapping of the structure categories is kept as it has always been.
struct AssumedStructure {
    std::uint32_t bits;
    const char* type;
};
constexpr AssumedStructure kStructureTypes[] = {{0x40 | 0x100, "LandHard"}, {0x80 | 0x200, "LandSoft"}};
constexpr const char* kCategoryNames[] = {"Surface Vessel", "Submarine", "Aircraft", "Missile", "Radar", "Runway",
                                          "Land Structure", "Hardened Structure", "Soft Target", "Hardened Target",
                                          "Base", "Torpedo", "Mine", "Air-to-Air Missile"};
constexpr const char* kActionNames[] = {"Ignore", "Engage", "Investigate", "Drop", "Shadow", "Evade"};

// A missing set, a missing key and a stored zero all give 0; callers that must tell them apart
// read the present flag.
std::int32_t Parameter(const SmartPointer<PropertySet>& set, const std::string& key, bool& present)
{
    std::int32_t v = 0;
    present = set && set->GetInteger(key, v);
    return present ? v : 0;
}
std::int32_t Parameter(const SmartPointer<PropertySet>& set, const std::string& key)
{
    bool present = false;
    return Parameter(set, key, present);
}

// Prefers the aim point and falls back to the plain location. That may be invalid too, so callers
// test the result before measuring from it.
LatLonPoint Where(const Contact& c)
{
    LatLonPoint p;
    c.GetAimPoint(p);
    if (!p.IsValid()) p = c.location;
    return p;
}

std::uint32_t Now()
{
    const Arena* world = CurrentWorld();
    return world ? world->GameTime() : 0;
}

/// Angles in whole degrees differ by at most one, taken across north when the course points north.
bool WithinOneDegree(double a, double b)
{
    // Brings the difference into -180 to 180 first: 359.5 against 0.5 gives 359, which becomes -1
    // and passes.
    double d = a - b;
    while (d > 180) d -= 360;
    while (d < -180) d += 360;
    // The margin of 1/245760 is one step of the bearing scale 0x3C000, so a difference of exactly
    // one degree still passes the strict comparison.
    return d < 1.0 + 1.0 / 245760 && d > -(1.0 + 1.0 / 245760);
}
}  // namespace

bool MissionRec::IsContactDestroyed(const Contact& c)
{
    const Unit* u = FindUnit(c.GetId());
    return !u || (u->Flags() & Unit::kFlagRemoved) != 0;
}

bool MissionRec::IsContactLost(const Contact& c) { return (c.changeFlags & Contact::kDropped) != 0; }

// A change flag overrides the stored time. A contact without an entry, or with a due time of 0, is
// looked at right away.
bool MissionRec::IsContactDue(const Contact& c) const
{
    if (c.changeFlags != 0) return true;
    const auto it = contactDue.find(c.GetId());
    return it == contactDue.end() || it->second == 0 || Now() >= it->second;
}

const char* MissionRec::AssumedContactType(std::uint32_t category, std::uint8_t sizeClass)
{
    // The radar bit is dropped so that it does not spoil the exact matches below; a category with
    // two other bits set matches no case.
    const std::uint32_t c = category & ~kRadarOnly;
    switch (c) {
    case 0x1:
        switch (sizeClass) {
        case 16: return "Ship_VLarge";
        case 8: return "Ship_Large";
        case 4: return "Ship_Medium";
        case 2: return "Ship_Small";
        case 1: return "Ship_VSmall";
        default: return "Ship";
        }
    case 0x2: return "Sub";
    case kAir: return "Plane";
    case kMissile: case kAirToAir: return "Missile";
    case 0x20: return "Runway";
    default: break;
    }
    // Takes single bits only: 0x40 gives the first type, while 0x40 and 0x100 together fall
    // through to "Other".
    for (const AssumedStructure& s : kStructureTypes)
        if (c != 0 && (c & ~s.bits) == 0 && (c & (c - 1)) == 0) return s.type;
    return "Other";
}

// Classifies the contact, sets when it is looked at again and files it. Members already tasked
// against it are stepped again first, before the new decision. Candidates are targets to engage;
// the watched list is what CheckThreats walks to make members evade.
void MissionRec::EvaluateContact(Network& network, Contact& contact)
{
    if (contact.missionTargeted != 0 && (contact.changeFlags & 0x384)) RestepOnContactChange(network, contact);
    const std::uint8_t action = ClassifyContact(contact, network);
    if (action == kEngage) {
        SetReengageTime(contact, kEngage);
        InsertTargetByPriority(MakeTargetRecord(contact), candidateTargets);
    } else if (action == kEvade) {
        SetReengageTime(contact, kEvade);
        InsertTargetByPriority(MakeTargetRecord(contact), watchedTargets);
        // A torpedo is filed twice, to be evaded and to be engaged; a contact with just the
        // air-to-air bit is only watched.
        if (contact.category & (kMissile | kTorpedo)) InsertTargetByPriority(MakeTargetRecord(contact), candidateTargets);
    } else {
        // Investigate ends here as well: it is timed as Ignore and filed in neither list.
        SetReengageTime(contact, kIgnore);
    }
}

// Decides in order: is the contact of concern, is its side known, and what kind is it. A known
// side must have posture 1 to go further; an unknown side needs a missile, torpedo or submarine
// category, or the hostile mark, to get more than Ignore.
std::uint8_t MissionRec::ClassifyContact(Contact& contact, Network& network)
{
    const std::uint32_t category = contact.category;
    if (category == 0 || !IsTargetOfConcern(contact, network, false)) return kIgnore;
    // A plain missile not worth engaging is ignored, since evading is kept for air-to-air missiles
    // and torpedoes.
    const auto evadeOrIgnore = [&] { return (category & (kAirToAir | kTorpedo)) ? kEvade : kIgnore; };
    const bool pending = contact.engaged != 0;
    if (contact.detectionFlags & Contact::kSideKnown) {
        if (!side || side->GetPosture(contact.side) != 1) return kIgnore;
        if (category & (kAirToAir | kMissile)) {
            if (pending) return kIgnore;
            return IsMissileWorthEngaging(contact) ? kEngage : evadeOrIgnore();
        }
        if (category & kTorpedo) return evadeOrIgnore();
        return IsContactEngageable(contact) ? kEngage : kIgnore;
    }
    if ((category & (kAirToAir | kMissile)) && !pending) return IsMissileWorthEngaging(contact) ? kEngage : evadeOrIgnore();
    if (category & kTorpedo) return evadeOrIgnore();
    // Sides not run by the player act on an unidentified submarine without the hostile mark: they
    // engage it if weapons allow, and otherwise answer Investigate.
    if (side && !side->playerFlag && (category & 0x2)) return IsContactEngageable(contact) ? kEngage : kInvestigate;
    return contact.markedHostile && !pending && IsContactEngageable(contact) ? kEngage : kIgnore;
}

bool MissionRec::IsTargetOfConcern(Contact& contact, Network& network, bool orderIllumination)
{
    if (IsContactDestroyed(contact) || IsContactLost(contact)) return false;
    const std::uint32_t c = contact.category & ~kRadarOnly;
    if ((static_cast<std::uint32_t>(Parameter(parameters, "MissionTargetConcern")) & c) == 0) return false;
    const std::int32_t autoDefence = Parameter(parameters, IsWeaponsFree() ? "MissionAutoDefenseWeaponsFree" : "MissionAutoDefenseWeaponsTight");
    // For a player's side, contacts in the mission's own network pass just for self-defence:
    // aircraft, missiles, torpedoes and air-to-air missiles (0x280c), and then only with a nonzero
    // auto-defence parameter.
    if (side && side->playerFlag && GetCurrentNetwork() == &network)
        if (!((contact.category & 0x280c) && autoDefence != 0)) return false;
    for (Rec* rec = units.First(); rec; rec = MissionUnitRecList::Next(rec)) {
        Unit* u = FindUnit(rec->UnitId());
        if (!u) continue;
        // A submarine needs no threat test: one existing member is enough. The walk stops at the
        // first match, so at most one member is told to illuminate per call.
        if (IsContactThreatTo(contact, *u) || c == 0x2) {
            if (orderIllumination) IlluminateAirContact(contact, *u);
            return true;
        }
    }
    return false;
}

bool MissionRec::IsContactEngageable(Contact& contact)
{
    if (IsContactDestroyed(contact) || IsContactLost(contact)) return false;
    if (IsWeaponsFree()) return true;
    const std::int32_t autoDefence = Parameter(parameters, "MissionAutoDefenseWeaponsTight");
    // With weapons tight, three things are needed together: auto-defence set, an air or missile
    // category, and the hostile mark.
    return autoDefence != 0 && (contact.category & 0x200c) && contact.markedHostile;
}

bool MissionRec::IsMissileWorthEngaging(Contact& contact)
{
    // An area contact that is not localised is turned down, unless the mission's createCode is 1.
    if (createCode != 1 && contact.Area() && !(contact.detectionFlags & Contact::kLocalised)) return false;
    const Unit* weapon = FindUnit(contact.GetId());
    if (!weapon) return false;
    // A weapon whose target has been removed is not worth a shot. One with no target, or whose
    // target cannot be found, still is.
    if (const Unit* target = weapon->targetId ? FindUnit(weapon->targetId) : nullptr; target && (target->Flags() & Unit::kFlagRemoved))
        return false;
    return true;
}

// A contact threatens the unit if it is a weapon aimed at it, if the unit lies within reach, or if
// its known course points at the unit. A known speed of zero rules out all three.
bool MissionRec::IsContactThreatTo(Contact& contact, Unit& unit)
{
    if ((contact.detectionFlags & Contact::kSpeedKnown) && contact.speed == 0) return false;
    if (contact.category & (kMissile | kTorpedo | kAirToAir)) {
        // An emitting weapon that has this unit as its target counts at any distance, before
        // positions are even looked at.
        const auto* weapon = dynamic_cast<const Weapon*>(FindUnit(contact.GetId()));
        if (weapon && weapon->GetMaxEmissionLevel(0x1f000fff) != 0 && weapon->targetId == unit.GetId()) return true;
    }
    const LatLonPoint at = Where(contact);
    if (!at.IsValid()) return false;
    RangeBearing rb;
    NavMath::RangeAndBearing(at, unit.location, rb);
    if (GetThreatReach(contact.category, unit) >= rb.range) return true;
    if (!(contact.detectionFlags & Contact::kCourseKnown) || (contact.detectionFlags & Contact::kSpecialState)) return false;
    // The contact heads at the unit within one degree.
    return WithinOneDegree(static_cast<double>(rb.bearing) / 0x3C000, contact.course);
}

void MissionRec::IlluminateAirContact(Contact& contact, Unit& unit)
{
    if ((contact.category & 0x200c) && contact.Area() && unit.TypeLetter() != 'U') SetRadarActive(unit.GetId());
}

void SetUnitAlert(Unit& unit) { unit.flags2.SetBits(kUnitAlerted); }
void ClearUnitAlert(Unit& unit) { unit.flags2.ClearBits(~kUnitAlerted); }

void MissionRec::AlertThreatenedMembers(Network& network)
{
    if (!units.First()) return;
    for (Contact* c = network.Contacts().First(); c; c = IDListOfFileMgr<Contact>::Next(c)) {
        if (!(c->category & 0x200c)) continue;
        if (!(c->detectionFlags & Contact::kSideKnown) && c->side != 0 && !(side && side->GetPosture(c->side) == 1)) continue;
        for (Rec* rec = units.First(); rec; rec = MissionUnitRecList::Next(rec)) {
            Unit* u = network.IsMember(rec->UnitId()) ? FindUnit(rec->UnitId()) : nullptr;
            // Members already alerted are skipped before the range and course work, which also
            // spares group mates alerted below.
            if (!u || (u->flags2 & kUnitAlerted) || !IsContactThreatTo(*c, *u)) continue;
            SetUnitAlert(*u);
            // One threatened member alerts its whole group. A unit whose group id is its own id
            // has no separate group to look up.
            if (Unit* group = u->groupId != 0 && u->groupId != u->GetId() ? FindUnit(u->groupId) : nullptr)
                for (const std::uint16_t id : group->GroupMemberIds())
                    if (Unit* member = FindUnit(id)) SetUnitAlert(*member);
        }
    }
}

// The larger of weapon reach and sensor reach, on the scale of the measured ranges. 409 is about a
// tenth of 4096, so a weapon range of 100 gives 40900 and a sensor range of 10 gives 40960; for
// submarines and torpedoes the sensor part is five times that, 204800.
std::int32_t MissionRec::GetThreatReach(std::uint32_t category, Unit& unit)
{
    const std::int32_t weapon = static_cast<std::int32_t>(unit.GetWeaponRange(category, 0)) * 409;
    const std::int32_t detection = static_cast<std::int32_t>(unit.GetMaxSensorRange(category)) * ((category & 0x802) ? 20480 : 4096);
    return std::max(weapon, detection);
}

void MissionRec::SetReengageTime(Contact& contact, std::uint8_t action)
{
    // The lookup creates a zero entry for a contact seen for the first time, which leaves no
    // remaining delay.
    std::uint32_t& due = contactDue[contact.GetId()];
    const std::uint32_t now = Now();
    std::uint32_t delay = due > now ? due - now : 0;
    const bool own = (contact.detectionFlags & Contact::kSideKnown) && side &&
                     (contact.side == side->GetId() || side->GetPosture(contact.side) == 2);
    if (own) {
        // For its own side's contacts and those with posture 2, a remaining delay of 1 to 3600 is
        // kept and anything else becomes 3600.
        if (delay < 1 || delay > 3600) delay = 3600;
    } else {
        const std::uint32_t c = contact.category & ~kRadarOnly;
        // The shortest delay wins over the category bits and the time still remaining: with 50
        // left and parameters of 60 and 20 the result is 20, with 5 left it stays 5.
        for (std::uint32_t bit = 0; bit < 14; ++bit) {
            if (!(c & (1u << bit))) continue;
            bool present = false;
            const std::int32_t v = Parameter(parameters, std::string("ReengageTime[") + kActionNames[action % 6] + "][" + kCategoryNames[bit] + "]", present);
            // A missing parameter forces a delay of 1, which a later positive value cannot change.
            // A parameter of 0 leaves the delay as it is.
            if (!present) delay = 1;
            else if (v != 0 && (delay == 0 || delay > static_cast<std::uint32_t>(v))) delay = static_cast<std::uint32_t>(v);
        }
    }
    // No delay is stored as 0, which IsContactDue reads as due at once.
    due = delay ? now + delay : 0;
}

TargetUnitRec MissionRec::MakeTargetRecord(Contact& contact)
{
    TargetUnitRec record(contact.GetId());
    const std::uint32_t c = contact.category & ~kRadarOnly;
    if (c != 0) {
        // A kind the mission is meant to target takes the match priority; other kinds take that of
        // their lowest category bit, so 0x804 is rated as "Aircraft".
        if (targetTypes & c) {
            record.priority = static_cast<std::uint16_t>(Parameter(parameters, "MissionTargetPriority_TargetMatch"));
        } else {
            std::uint32_t bit = 0;
            while (!(c & (1u << bit))) ++bit;
            // Bits from 14 up have no name in the table, so the record keeps the priority it was
            // built with.
            if (bit < 14) record.priority = static_cast<std::uint16_t>(Parameter(parameters, std::string("MissionTargetPriority[") + kCategoryNames[bit] + "]"));
        }
    }
    FillTargetRecord(c, contact, record);
    return record;
}

void MissionRec::FillTargetRecord(std::uint32_t category, Contact& contact, TargetUnitRec& record)
{
    // The second tally adds at most one here, whatever its size: tallies of 2 and 3 give 3
    // engaging.
    record.missilesEngaging = static_cast<std::uint16_t>(contact.engagementTallyA + (contact.engagementTallyB != 0 ? 1 : 0));
    record.otherPoints = contact.engagementTallyB;
    record.missilePoints = contact.engagementTallyC;
    if (contact.classId != 0) return;  // an identified unit's own values come with the damage models
    const std::string type = AssumedContactType(category, contact.sizeClass);
    bool present = false;
    std::int32_t v = Parameter(parameters, "AssumedContactDefense[" + type + "]", present);
    // The record's own value stands when the parameter is absent; a parameter of 0 does overwrite
    // it.
    if (present) record.missileDefence = static_cast<std::uint16_t>(v);
    v = Parameter(parameters, "AssumedContactSurvivability[" + type + "]", present);
    if (present) record.damageCapacity = static_cast<std::uint16_t>(v);
}

// Keeps the list in falling priority with one record per target. A new record for a listed target
// at most moves the old one: its other values stay and the new ones are dropped.
void MissionRec::InsertTargetByPriority(TargetUnitRec record, std::vector<TargetUnitRec>& list)
{
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->targetId != record.targetId) continue;
        if (it->priority == record.priority) return;
        // The record is moved out before the erase, which ends the iterator's life. The recursive
        // call finds no duplicate and goes straight to the insertion.
        TargetUnitRec moved = std::move(*it);
        moved.priority = record.priority;
        list.erase(it);
        InsertTargetByPriority(std::move(moved), list);
        return;
    }
    // Equals go behind those already there: a 5 put into 9, 5, 5, 2 lands just before the 2.
    auto at = list.begin();
    while (at != list.end() && at->priority >= record.priority) ++at;
    list.insert(at, std::move(record));
}

void MissionRec::RestepOnContactChange(Network& network, Contact& contact)
{
    // Ids are gathered first so that no unit is stepped while the member list is being walked.
    std::vector<std::uint16_t> restep;
    for (Rec* rec = units.First(); rec; rec = MissionUnitRecList::Next(rec)) {
        if (rec->taskTarget != contact.GetId() || !network.IsMember(rec->UnitId())) continue;
        switch (rec->task) {
        case 2: case 3: case 5: case 17: case 21: case 22: restep.push_back(rec->UnitId()); break;
        // Task 9 is disturbed only if the contact, as it now looks, would lead to a different
        // task.
        case 9: if (ChooseTaskForContact(&contact) != 9) restep.push_back(rec->UnitId()); break;
        default: break;
        }
    }
    for (const std::uint16_t id : restep) {
        // The old path goes first, so the step cannot take it for a leg still being flown.
        if (Unit* u = FindUnit(id)) u->ClearPath();
        StepUnit(id);
    }
}

// One bit outside missile, radar and air-to-air is enough: 0x18 fails, 0x11 passes, and so does a
// torpedo.
bool MissionRec::IsAttackableType(Contact& contact) { return (contact.category & ~(kMissile | kRadarOnly | kAirToAir)) != 0; }

// A member tasked against another contact is not free for this one. Here a sensor for the category
// is enough; CanUnitAttack asks for weapons instead.
bool MissionRec::CanUnitEngage(Rec& rec, Unit& unit, Contact& contact)
{
    if (rec.taskTarget != 0 && rec.taskTarget != contact.GetId()) return false;
    if ((contact.category & kAir) && unit.TypeLetter() != 'P' && unit.TypeLetter() != 'A') return false;
    return unit.GetMaxSensorRange(contact.category) != 0;
}

bool MissionRec::CanUnitAttack(Rec& rec, Unit& unit, Contact& contact)
{
    if (rec.task != Rec::kTaskJoin && rec.task != Rec::kTaskAwaiting) return false;
    if ((contact.category & 0x200c) && unit.TypeLetter() != 'P' && unit.TypeLetter() != 'A') return false;
    return unit.CountWeapons(contact.category) != 0;
}

void MissionRec::CheckThreats()
{
    Network* network = FindNetwork(currentNetwork);
    if (!network) return;
    // Works on a copy of the list, so evading may change the original without upsetting the loop.
    for (const TargetUnitRec& watched : std::vector<TargetUnitRec>(watchedTargets)) {
        Contact* contact = network->FindContact(watched.targetId);
        if (!contact) continue;
        const std::uint32_t category = contact->category;
        std::vector<std::uint16_t> ids;
        for (Rec* rec = units.First(); rec; rec = MissionUnitRecList::Next(rec)) ids.push_back(rec->UnitId());
        for (const std::uint16_t id : ids) {
            // Looked up again by id, because an earlier evasion in this loop may have changed the
            // members.
            Rec* rec = units.Find(id);
            Unit* u = rec ? FindUnit(id) : nullptr;
            if (!u || !network->IsMember(id)) continue;
            // Task 19 is the one EvadeContact sets, so a member already evading is left to finish.
            if (rec->task == 3 || rec->task == 10 || rec->task == 12 || rec->task == 19) continue;
            std::int32_t range = 0;
            switch (u->TypeLetter()) {
            case 'P': if (category & kAirToAir) range = 30 * kNm; break;
            case 'S': if (category & kTorpedo) range = 10 * kNm; break;
            case 'U':
                if (category & kTorpedo) range = 10 * kNm;
                else if ((category & kMissile) && u->altitude > -20.0) range = 30 * kNm;
                break;
            default: break;
            }
            // A range of 0 means this kind of unit does not evade this category.
            if (range) EvadeContact(contact, *rec, *u, range);
        }
    }
}

bool MissionRec::EvadeContact(Contact* contact, Rec& rec, Unit& u, std::int32_t range)
{
    if (!contact) return false;
    // A unit does not evade a weapon it fired itself.
    if (const auto* weapon = dynamic_cast<const Weapon*>(FindUnit(contact->GetId())); weapon && weapon->shooterId == u.GetId())
        return false;
    const LatLonPoint at = Where(*contact);
    // An unknown position counts as the largest range and so fails the test below.
    const std::int32_t r = at.IsValid() ? NavMath::RangeFromTo(u.location, at) : 0x7FFFFFFF;
    bool evading = false;
    // Inside the range an unknown course is reason enough to evade; a known one must also pass the
    // threat test.
    if (r < range && !(contact->detectionFlags & Contact::kSpecialState) &&
        (!(contact->detectionFlags & Contact::kCourseKnown) || IsContactThreatTo(*contact, u))) {
        if ((rec.task == 19 || rec.task == 3) && u.path.First()) {
            evading = rec.taskTarget == contact->GetId();
        } else if (Unit* threat = FindUnit(contact->GetId()); threat && u.EvadeThreat(threat)) {
            rec.SetTask(19, contact->GetId(), contact->category);
            rec.flags = 0;
            StartUnitEmissions(rec);
            evading = true;
        }
    }
    // The group is told of either outcome, so a member that does not evade has its mark reset too.
    // The two early returns above leave the mark alone.
    if (rec.groupId != 0)
        if (auto* group = dynamic_cast<Group*>(FindUnit(rec.groupId))) group->SetMemberReplenishing(u.GetId(), evading);
    return evading;
}
