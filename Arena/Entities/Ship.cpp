/*
 * Fills a surface ship from the platform database or from a saved record, and adds deck space,
 * critical hits and change streams to Vessel. Both ways look up classRecord; when the class is
 * missing it is null, and the class queries answer 0 or false. The aircraft list and
 * freeAircraftSpace must move together: entries take and give back space, and a recount from the
 * list settles the figure where a subtraction stopped at 0. Write and Read, like the change
 * writers and readers, depend on the same member order.
 */
#include "Arena/Entities/Ship.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "Arena/Components/CriticalEvent.h"
#include "Arena/Entities/EquipmentBuilders.h"
#include "Arena/Entities/Sub.h"
#include "Arena/Entities/WorldAccessors.h"
#include "annex/AnnexLists.h"
#include "common/StreamHelpers.h"
#include "common/GameErrors.h"
#include "Arena/Entities/UnitStatusInfo.h"
#include "common/ReadChecks.h"
#include "common/ClientDelta.h"

namespace {
constexpr std::uint32_t kReplay = MemberChangeTracker::kReplayChannel;

/// Deck space an entry takes: count times space each, held in 16 bits (a record's figures can be anything).
std::uint16_t SpaceOf(const PlaneRec& p)
{
    // The product is formed in 32 bits and then held at the limit: 80000 becomes 65535 instead of
    // wrapping to 14464, which would make a huge entry look small.
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(std::uint32_t{p.count} * p.spaceEach, 0xFFFF));
}
}  // namespace

void RegisterVesselClasses()
{
    RegisterUnitClass('S', [] { return std::make_unique<Ship>(); });
    RegisterUnitClass('U', [] { return std::make_unique<Sub>(); });
}

Ship::Ship() : Vessel(0, 'S'), sensorHeight(0.0) {}

Ship::Ship(std::uint16_t unitId, std::uint16_t recordId) : Vessel(unitId, 'S'), sensorHeight(0.0)
{
    // During construction this virtual call reaches Ship's own version, even for a class derived
    // from Ship.
    BuildFromDatabase(recordId);
    SettleAsRead();
}

// An unknown class sets classRecord to null and leaves the other members, databaseId included, as
// they were.
void Ship::BuildFromDatabase(std::uint16_t r)
{
    classRecord = ShipAnnex ? ShipAnnex->Find(r) : nullptr;
    const AnnexShip* rec = classRecord;
    if (!rec) return;
    shipType = rec->shipType;
    const std::uint16_t space = BuildAirFacilities(airFacilities, rec->airFacilities);
    // Total and free space start equal, because no embarked aircraft are counted here.
    aircraftSpace = space;
    freeAircraftSpace = space;
    databaseId = r;
    typeCode = TypeCodeText(rec->typeCode).substr(0, 5);
    generalArmour = rec->generalArmor;
    engineeringArmour = rec->engineeringArmor;
    bridgeArmour = rec->bridgeArmor;
    passiveSonarSignature = rec->passiveSonar;
    activeSonarSignature = rec->activeSonar;
    name = rec->name;
    BuildVesselEquipment(*rec);
    sensorArmour = 0;
    visualSignature = rec->visual;
    infraredSignature = rec->infrared;
    radarSignature = rec->radar;
    SetDamageModel(new DamageModel_Ship(static_cast<IUnitInfo*>(this), rec->damagePoints, 0,
                                         generalArmour));
    // A capacity of 450 gives 40.0, 50 gives 29.0 and 49 gives 19.0. Read repeats these steps for
    // old files, so the two must stay alike. The horizon below is worked out from this height.
    const std::uint32_t d = GetDamageCapacity();
    sensorHeight = d > 449 ? 40.0 : d > 49 ? 29.0 : 19.0;
    horizonRange = HorizonFor(sensorHeight);
    CreateSignatureExtension();
}

void Ship::RebuildFromDatabase()
{
    airFacilities.RemoveAll();
    RebuildVessel(true);
    // Embarked aircraft of classes no longer in the database are checked by the air-operations code.
}

// The list is emptied before the lookup, so a class that is no longer in the database leaves the
// ship without magazines.
void Ship::RebuildMagazines()
{
    magazines.RemoveAll();
    if (const AnnexShip* rec = ShipAnnex ? ShipAnnex->Find(databaseId) : nullptr) BuildMagazines(magazines, rec->magazines);
}

std::uint16_t Ship::GetRecordRating() const { return classRecord ? classRecord->missileDefence : 0; }

// Case matters: 'G' takes the surface figure, 'g' the submarine one. Letters not listed, or a
// missing class, give 0.
std::uint8_t Ship::GetRatingAgainst(char c) const
{
    if (!classRecord) return 0;
    switch (c) {
    case 'A': case 'P': return classRecord->airThreat;
    case 'B': case 'F': return classRecord->strikeThreat;
    case 'G': case 'S': return classRecord->surfaceThreat;
    case 'U': case 'g': return classRecord->subThreat;
    default: return 0;
    }
}

// One matching bit of the mask is enough; the callers pass masks of several bits and do not need
// them all set.
bool Ship::HasShipFlags(std::uint32_t mask) const { return classRecord && (classRecord->shipFlags & mask) != 0; }

// The tests depend on their order, since a capacity of 5 also passes the test for less than 50.
// Capacities 9, 10, 50, 140 and 450 give 1, 2, 4, 8 and 16.
std::uint8_t Ship::GetSizeClass()
{
    const std::uint32_t d = GetDamageCapacity();
    if (d > 449) return 16;
    if (d > 139) return 8;
    if (d < 10) return 1;
    if (d < 50) return 2;
    return 4;
}

// Compares the speed with a threshold set by the noise class. For class 75 the threshold is 12:
// speed 11 adds 0, speeds 12 to 16 add 3, and 17 or more adds 10. The difference is signed, so a
// slow ship goes below zero instead of wrapping.
std::uint16_t Ship::GetRadiatedNoiseIncrement()
{
    const std::uint16_t cls = GetNoiseClass();
    const std::int32_t sub = cls == 75 ? 12 : cls == 89 ? 10 : cls == 99 ? 8 : cls == 109 ? 6 : 4;
    const std::int32_t e = static_cast<std::int32_t>(speed) - sub;
    return e >= 5 ? 10 : e >= 0 ? 3 : 0;
}

void Ship::MarkRemoved()
{
    airFacilities.RemoveAll();
    aircraft.RemoveAll();
    Unit::MarkRemoved();
}

void Ship::GetStatus(UnitStatusInfo& r)
{
    Vessel::GetStatus(r);
    r.Set(UnitStatusInfo::kReadyAircraft, std::to_string(CountReadyAircraft()) + "/" + std::to_string(CountAircraft()));
}

// Rolls one of ten slots in a table chosen by damage kind or ship type, lets armour stop the
// result, and schedules what remains as a CriticalEvent.
void Ship::ApplyCriticalHit(std::uint8_t severity, std::uint32_t damageKind)
{
    // A number repeated in a table makes that result likelier: with damage kind 16, result 7 fills
    // four of the ten slots.
    static constexpr std::uint8_t kShell[10] = {1, 7, 7, 7, 7, 6, 12, 12, 20, 14};
    static constexpr std::uint8_t kCombatant[10] = {1, 1, 1, 5, 5, 7, 8, 12, 13, 14};
    static constexpr std::uint8_t kCarrier[10] = {1, 16, 17, 17, 5, 7, 8, 12, 13, 14};
    static constexpr std::uint8_t kOther[10] = {1, 18, 18, 7, 7, 8, 8, 12, 13, 14};
    const std::uint8_t* table = damageKind == 16 ? kShell : shipType == 1 ? kCombatant : shipType == 3 ? kCarrier : kOther;
    const std::uint16_t c = RandomRoll(10);
    // A roll past the last slot does no critical damage and must not index the table.
    if (c > 9) return;
    std::uint32_t k = table[c];
    std::uint8_t passed = 0;
    // Damage kind 8 cannot cause these three results. They turn into 0, which skips the armour
    // test and its message and ends at the check for 0 below.
    if (damageKind == 8 && (k == 7 || k == 12 || k == 14)) k = 0;
    // Damage kind 16 goes past this whole block, so armour does not stop it and its event carries
    // 0 in place of the severity.
    if (damageKind != 16 && k != 0) {
        std::uint32_t level = 0;
        const char* text = nullptr;
        switch (k) {
        // These results have no armour to beat, and they alone hand the severity on to the event.
        case 1: case 16: case 17: passed = severity; break;
        case 5: level = sensorArmour, text = "Critical Hit prevented by Sensor Armor"; break;
        case 7: case 8: case 14: case 18: level = generalArmour, text = "Critical Hit prevented by General Armor"; break;
        case 12: level = engineeringArmour, text = "Critical Hit prevented by Engineering Armor"; break;
        case 13: level = bridgeArmour, text = "Critical Hit prevented by Bridge/CIC Armor"; break;
        default: break;
        }
        if (text && !CriticalGetsThrough(severity, damageKind, level)) {
            PostGameMessage(name + ": " + text);
            return;
        }
    }
    if (k == 0) return;
    auto* e = new CriticalEvent(GetId(), k);
    e->second = passed;
    ScheduleEvent(e);
}

// Free space stops at 0 instead of wrapping. Taking 15 from 10 leaves 0 and forgets the 5 too
// many, which is why ReleaseAircraftSpace does not simply add to a 0.
void Ship::UseAircraftSpace(std::uint16_t n)
{
    freeAircraftSpace = freeAircraftSpace < n ? 0 : static_cast<std::uint16_t>(freeAircraftSpace - n);
}

// Take the entry off the aircraft list before calling this, because at 0 the space is recounted
// from the list. With a total of 20 and entries using 25, removing one of 10 must leave 5 free;
// adding 10 to the stored 0 would give 10.
void Ship::ReleaseAircraftSpace(std::uint16_t n)
{
    if (freeAircraftSpace != 0) freeAircraftSpace = static_cast<std::uint16_t>(freeAircraftSpace + n);
    else RecomputeFreeAircraftSpace();
}

void Ship::RecomputeFreeAircraftSpace()
{
    freeAircraftSpace = aircraftSpace.Get();
    for (PlaneRec* p = aircraft.First(); p; p = PlaneRecList::Next(p))
        UseAircraftSpace(SpaceOf(*p));
}

std::uint32_t Ship::CountReadyAircraft() const
{
    std::uint32_t n = 0;
    // An entry counts in full or not at all: the five status bits in 0x10F must be set together,
    // so 0x00F adds nothing.
    for (PlaneRec* p = aircraft.First(); p; p = PlaneRecList::Next(p))
        if ((p->status & 0x10F) == 0x10F) n += p->count;
    return n;
}

std::uint32_t Ship::CountAircraft() const
{
    std::uint32_t n = 0;
    for (PlaneRec* p = aircraft.First(); p; p = PlaneRecList::Next(p)) n += p->count;
    return n;
}

// ---- record ----

void Ship::Write(ByteWriter& w)
{
    // Read does not take this letter, so its caller must already have consumed it.
    w.u8('S');
    w.u16(databaseId);
    w.u32(shipType);
    airFacilities.Write(w);
    aircraft.Write(w);
    aircraft.WriteHighestId(w);
    w.f64(sensorHeight);
    w.u16(freeAircraftSpace);
    w.u16(aircraftSpace);
    WriteVessel(w);
}

bool Ship::Read(ByteReader& r)
{
    databaseId.SetRaw(r.u16());
    // The pointer is not in the record; it is found again from the class id and may be null.
    classRecord = ShipAnnex ? ShipAnnex->Find(databaseId) : nullptr;
    shipType = r.u32();
    if (!r.ok() || !airFacilities.Read(r) || !aircraft.Read(r) || !aircraft.ReadHighestId(r)) return false;
    if (FileAtLeast(FormatVersion(3, 7, 1, 1))) sensorHeight = ReadAltitude(r, "ship: sensor height");
    else sensorHeight = r.u16() * 10.0;
    freeAircraftSpace.SetRaw(r.u16());
    aircraftSpace.SetRaw(r.u16());
    if (!r.ok() || !ReadVessel(r)) return false;
    // Checked once the unit record gave the ship its name, which the message names.
    for (PlaneRec* p = aircraft.First(); p;) {
        // The next entry is fetched first, because p is off the list after the erase.
        PlaneRec* next = PlaneRecList::Next(p);
        if (!(PlaneAnnex && PlaneAnnex->Find(p->classId))) {
            PostGameMessage("Invalid Landed Aircraft removed from " + name +
                            ", contact scenario author and get him to fix it\n");
            // Out of the list first: with no free space the release recounts the entries left.
            const std::uint16_t space = SpaceOf(*p);
            aircraft.Erase(p);
            ReleaseAircraftSpace(space);
        }
        p = next;
    }
    if (!FileAtLeast(FormatVersion(3, 7, 0, 0))) {
        const std::uint32_t d = GetDamageCapacity();
        sensorHeight = d < 50 ? 19.0 : d < 450 ? 29.0 : 40.0;
    }
    SensorsChanged();
    // Outside replay the stored free space is replaced by a recount, which also covers the entries
    // removed above. Replay keeps the stored figure, to which the recorded changes apply.
    if (!ReplayPlayback()) RecomputeFreeAircraftSpace();
    CreateSignatureExtension();
    return true;
}

bool Ship::CreateDamageModel(ByteReader& r)
{
    return ReadDamageModelBlock(r, VesselDamageModel::Kind::Ship, "Ship", generalArmour);
}

// ---- change tracking ----

void Ship::BindTracker(TrackSet mask)
{
    Vessel::BindTracker(mask);
    m_tracker.Reset(kShipMembers);
    AttachList(airFacilities, m_tracker, mask, kAirFacilities);
    AttachList(aircraft, m_tracker, mask, kAircraft);
    freeAircraftSpace.Bind(&m_tracker, mask, kFreeSpace);
}

void Ship::RecordChanges(ByteWriter& w)
{
    // The base part goes first, then the changed members in index order; PlaybackChanges must read
    // in that order.
    Vessel::RecordChanges(w);
    auto changed = [&](std::uint32_t m) { return m_tracker.IsMemberChanged(kReplay, m); };
    if (changed(kAirFacilities)) airFacilities.Record(w);
    if (changed(kAircraft)) aircraft.Record(w);
    if (changed(kFreeSpace)) freeAircraftSpace.WriteChange(w);
    m_tracker.Clear(kReplay, kAirFacilities, kFreeSpace);
}

int Ship::PlaybackChanges(ByteReader& r, bool forward)
{
    // The value k shifts the member indices for this stream: with k = -1 the air facilities are
    // looked for at 42 instead of 43. A shifted index can be negative, so it is tested before the
    // cast to unsigned.
    const int k = Vessel::PlaybackChanges(r, forward);
    if (!r.ok()) return k;
    auto received = [&](int index) { return index >= 0 && m_tracker.IsReceived(static_cast<std::uint32_t>(index)); };
    if (received(kAirFacilities + k) && !airFacilities.Playback(r, forward)) return k;
    if (received(kAircraft + k) && !aircraft.Playback(r, forward)) return k;
    if (received(kFreeSpace + k)) freeAircraftSpace.ReadChange(r, forward);
    const int first = static_cast<int>(kAirFacilities) + k;
    if (first >= 0) m_tracker.Clear(kReplay, first, static_cast<int>(kFreeSpace) + k);
    return k;
}

// ---- aircraft room and refuelling ----

std::uint16_t Ship::GetAircraftCapacity(std::uint32_t landing, int launching)
{
    std::uint32_t land = 0, launch = 0;
    for (const AirFacility* f = airFacilities.First(); f; f = IDListOf<AirFacility>::Next(f)) {
        // The size keeps just its highest bit, so 0x60 counts as 0x40.
        const std::uint32_t size = f->usableSizeClass ? std::bit_floor(f->usableSizeClass.Get()) : 0;
        if (f->type >= 1 && f->type <= 4) land = std::max(land, size);
        if ((f->type >= 1 && f->type <= 4) || f->type == 6) launch = std::max(launch, size);
    }
    // A landing request takes precedence when both arguments are set; with neither set the answer
    // is 0.
    if (landing) return static_cast<std::uint16_t>(land);
    return static_cast<std::uint16_t>(launching ? launch : 0);
}

std::uint16_t Ship::GetFreeAircraftSpace(std::uint32_t planeFlags)
{
    // The flags choose the smallest facility size that will do and the space one aircraft needs.
    // The first flag that matches decides.
    std::uint32_t threshold = 128, each = 8;
    if (planeFlags & 0x1000000) threshold = 16, each = 2;
    else if (planeFlags & 0x2000000) threshold = 32, each = 3;
    else if (planeFlags & 0x4000000) threshold = 64, each = 4;
    std::int64_t room = 0;
    for (const AirFacility* f = airFacilities.First(); f; f = IDListOf<AirFacility>::Next(f)) {
        std::uint32_t size = f->usableSizeClass ? std::bit_floor(f->usableSizeClass.Get()) : 0;
        // This flag lifts the small sizes onto the scale of the thresholds: 1, 2 and 4 become 16,
        // 32 and 64.
        if (size >= 1 && size <= 4 && (planeFlags & 0x20000000)) size *= 16;
        if (size < threshold) continue;
        std::uint32_t space = 0;
        for (std::uint8_t k : f->capacity) space += k;
        // Space is rounded down within a facility, since a leftover cannot be joined to another
        // one's. With 4 per aircraft, two facilities of 10 give 8 + 8 = 16, not 20.
        room += each * (space / each);
    }
    std::int64_t taken = 0;
    // Aircraft smaller than the size asked for are not counted here; they limit the result through
    // freeAircraftSpace below.
    for (const PlaneRec* p = aircraft.First(); p; p = PlaneRecList::Next(p))
        if (p->spaceEach >= each) taken += static_cast<std::int64_t>(p->spaceEach) * p->count;
    if (room - taken < 0) return 0;
    // The tighter limit decides: 16 of room with 8 taken leaves 8, but with 6 free on deck one
    // aircraft of 4 fits.
    return static_cast<std::uint16_t>(std::min<std::int64_t>(freeAircraftSpace, room - taken) / each);
}

bool Ship::CanSupplyFuel(char letter) const
{
    if (letter == 'P') return HasShipFlags(0x80000000u);
    if (letter == 'S' || letter == 'U') return HasShipFlags(0x3F3);
    return false;
}

bool Ship::CanReceiveFuelFrom(std::uint16_t unitId) const
{
    const Unit* u = FindUnit(unitId);
    return u && u->TypeLetter() == 'S';
}

// ---- per-client change write ----

template <class Io>
void Ship::ClientMembers(Io& io)
{
    // Writer and reader both run through this list, which keeps their member order the same.
    io.List(kAirFacilities, airFacilities);
    io.List(kAircraft, aircraft);
    io.Value(kFreeSpace, freeAircraftSpace);
}

void Ship::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    Vessel::WriteClientChanges(w, mask);
    ClientDeltaWriter io(w, m_tracker, mask);
    ClientMembers(io);
    io.Clear(kAirFacilities, kFreeSpace);
}

void Ship::ReadClientChanges(ByteReader& r)
{
    Vessel::ReadClientChanges(r);
    ClientDeltaReader io(r, m_tracker);
    ClientMembers(io);
}
