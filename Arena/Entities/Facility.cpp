/*
 * Models a fixed installation that stands on the ground, holds parked aircraft and takes damage.
 * Its state comes either from a database record, through BuildFromDatabase, or from a saved
 * stream, through Read, which must take fields in the order Write puts them. The target type
 * worked out from the equipment steers much of the rest: it selects the built-in damage model and
 * the way critical hits are resolved. Free aircraft space is kept as a running count beside the
 * aircraft list and recounted from that list when it has reached 0. Changes to tracked members go
 * out through two separate paths, one for replay and one for clients.
 */
#include "Arena/Entities/Facility.h"
#include "Arena/Entities/PlaneDamageModel.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "Arena/Components/CriticalEvent.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/EquipmentBuilders.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/GroupServices.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Map/MapTerrain.h"
#include "annex/AnnexFacility.h"
#include "annex/AnnexLists.h"
#include "annex/EnumerationNames.h"
#include "common/StreamHelpers.h"
#include "common/WeatherAtPosition.h"
#include "Arena/Entities/UnitSensingRules.h"
#include "Event/DataLinkEvents.h"
#include "common/GameErrors.h"
#include "gameui/Game2UI.h"
#include "scenario/VictoryHooks.h"
#include "sensors/DetectionAttempt.h"
#include "sensors/Network.h"
#include "common/ResourceLoader.h"
#include "Arena/Entities/UnitStatusInfo.h"
#include "common/ReadChecks.h"
#include "common/ClientDelta.h"

namespace {
constexpr MemberChangeTracker::TrackSet kReplay = MemberChangeTracker::kReplayChannel;
constexpr std::uint32_t kRunway = 1, kRunwayArrest = 2, kPadHaulDown = 4, kHangar = 5, kCatapult = 6, kOpenParking = 8;

// The comparison is strict, so a file of exactly version v counts as old. Without a session the
// newest layout is assumed.
bool FileAbove(const FormatVersion& v)
{
    const Session* s = CurrentSession();
    return !s || s->fileVersion > v;
}

/// Largest size code of an air facility; helicopter codes (1 to 4) count four bits higher.
std::uint32_t SizeCode(const AirFacility& f)
{
    // Only the highest bit of the class counts: 6 is cut to 4 and then becomes 64, while 48 is cut
    // to 32 and stays so. This puts both kinds of code on one scale for GetFreeAircraftSpace.
    const std::uint32_t s = f.usableSizeClass ? std::bit_floor(f.usableSizeClass.Get()) : 0;
    return s <= 4 ? s << 4 : s;
}

// Relies on the numeric order of the types: 1 to 4 qualify, including 3, which has no constant
// here.
bool IsRunwayOrPad(std::uint32_t type) { return type >= kRunway && type <= kPadHaulDown; }
}  // namespace

Facility::Facility() : Unit(0, 'F') { databaseId = 0; }

Facility::Facility(std::uint16_t recordId) : Facility()
{
    BuildFromDatabase(recordId);
    SettleAsRead();
}

// Adds to the lists without emptying them, so RebuildFromDatabase clears them beforehand. The
// order matters near the end: the target type needs the air facilities, fuel storages, mounts and
// general armour, and the damage model needs the target type.
void Facility::BuildFromDatabase(std::uint16_t r)
{
    const AnnexFacility* rec = FindAnnexFacility(r);
    comms.Insert(Comm::LandLine());  // the land line every facility has
    // An unknown record still leaves a facility with its land line, and nothing else is changed.
    if (!rec) return;
    const std::uint16_t capacity = BuildAirFacilities(airFacilities, rec->airFacilities);
    aircraftCapacity = capacity;
    freeSpace = capacity;
    databaseId = r;
    BuildPlatformSensors(sensors, rec->sensors, this);
    BuildMounts(mounts, rec->mounts, this);
    BuildComms(comms, rec->comms);
    // Both ranges are taken after the comms are built. The land line does not count, so a facility
    // without other comms gets 0 for each.
    maxCommRange = LargestCommRange(comms, false);
    maxCommRangeFree = LargestCommRange(comms, true);
    BuildFuelStorages(fuelStorages, rec->fuelStorage);
    // Magazines already present are kept. RebuildFromDatabase does not clear them, so their
    // contents outlast a rebuild; RebuildMagazines is the way to renew them.
    if (magazines.Count() == 0) BuildMagazines(magazines, rec->magazines);
    facilitySensorArmour = rec->sensorArmor;
    generalArmour = rec->generalArmor;
    // The mast height is stored in tens, so a value of 3 puts the top 30 above the altitude. The
    // altitude must therefore be settled before this point.
    topHeight = altitude + 10.0 * rec->mastHeight_10m;
    SensorsChanged();
    visualSignature = rec->visual;
    infraredSignature = rec->infrared;
    radarSignature = rec->radar;
    name = rec->name;
    typeCode = "F";
    ComputeTargetType();
    SetDamageModel(MakeBuiltInDamageModel(rec->damagePoints, 0, generalArmour));
    CreateSignatureExtension();
}

// Collects bits, so one facility can be of several types. A hangar of armour 3 with general armour
// 1 and no runway, fuel or mounts is both hardened and structure. With a runway and nothing else
// the result is exactly kTargetRunway, the value the damage code compares for equality.
void Facility::ComputeTargetType()
{
    std::uint32_t t = 0;
    bool runway = false;
    for (const AirFacility* f = airFacilities.First(); f; f = IDListOf<AirFacility>::Next(f)) {
        if (f->type == kRunway || f->type == kRunwayArrest) {
            t |= kTargetRunway;
            runway = true;
            facilityFlags.SetBits(kHasRunwayOrParking);
        } else if (f->type == kOpenParking) {
            facilityFlags.SetBits(kHasRunwayOrParking);
        } else if (f->type == kHangar) {
            // Judged by the hangar's own armour and not the facility's: 2 is still a structure, 3
            // is hardened.
            t |= f->armour < 3 ? kTargetStructure : kTargetHardened;
        }
    }
    // Only the first case that applies adds its bits: fuel goes before mounts, and the last case
    // serves facilities with neither, unless they have a runway. The armour limits differ: mounts
    // count as hardened from 2, the others from 3.
    if (fuelStorages.Count() != 0) t |= generalArmour > 2 ? kTargetHardened : kTargetStructure;
    else if (mounts.Count() != 0) t |= generalArmour > 1 ? kTargetHardenedTarget : kTargetSoft;
    else if (!runway) t |= generalArmour > 2 ? kTargetHardened : kTargetStructure;
    targetType = t;
}

// Without a record the top is taken as 10 above the altitude.
void Facility::UpdateTopHeight()
{
    const AnnexFacility* rec = FindAnnexFacility(databaseId);
    topHeight = altitude + (rec ? 10.0 * rec->mastHeight_10m : 10.0);
}

// The order is fixed: the ground height depends on the new location and the top height on the new
// altitude. The altitude is set from the ground whatever the caller had in mind for it.
void Facility::SetLocation(const LatLonPoint& p)
{
    Unit::SetLocation(p);
    StandOnGround();
    UpdateTopHeight();
}

void Facility::StandOnGround()
{
    // Without a map the ground is at sea level.
    const Session* s = CurrentSession();
    const double ground = s && s->map ? GetElevation(*s->map, location) * 10.0 : 0.0;
    // Ground below sea level counts as 0: an elevation of -5 gives altitude 0, one of 12 gives
    // 120.
    altitude = std::max(ground, 0.0);
}

std::int32_t Facility::GetTargetType()
{
    std::uint32_t t = targetType;
    // Parked aircraft make a runway or open parking area a soft target as well. The bit goes into
    // the answer only; the stored type stays as it was, so the damage code that reads it directly
    // is not affected by parked aircraft.
    if ((facilityFlags & kHasRunwayOrParking) && aircraft.Count() != 0) t |= kTargetSoft;
    return static_cast<std::int32_t>(t);
}

// ---- aircraft ----

std::uint16_t Facility::GetAircraftCapacity(std::uint32_t landing, int catapult)
{
    std::uint16_t result = OwnAircraftCapacity(landing, catapult);
    // A facility in a group of type 'B' can use what the base offers, so the larger of the two
    // sizes counts. They are size codes, so they are compared and not added.
    if (groupId != 0)
        if (Group* base = FindGroup(groupId); base && base->GroupType() == 'B')
            result = std::max(result, base->GetAircraftCapacity(landing, catapult));
    return result;
}

// The result is a size code and not a number of aircraft. With a runway of size 32 and a catapult
// of size 128, landing alone gives 32, catapult alone 128, both together 32, and neither 0.
std::uint16_t Facility::OwnAircraftCapacity(std::uint32_t landing, int catapult) const
{
    std::uint32_t r = 0, c = 0;
    for (const AirFacility* f = airFacilities.First(); f; f = IDListOf<AirFacility>::Next(f)) {
        const std::uint32_t s = f->usableSizeClass ? std::bit_floor(f->usableSizeClass.Get()) : 0;
        if (IsRunwayOrPad(f->type)) {
            r = std::max(r, s);
            c = std::max(c, s);
        } else if (f->type == kCatapult) {
            c = std::max(c, s);
        }
    }
    std::uint32_t result = 0;
    if (catapult && !landing) result = c;
    else if (catapult && landing) result = std::min(r, c);
    else if (landing) result = r;
    return static_cast<std::uint16_t>(result);
}

std::uint16_t Facility::GetFreeAircraftSpace(std::uint32_t planeFlags)
{
    // The nine size bits start at bit 11. They give the smallest facility size that will do, c,
    // and the spaces one aircraft takes, d. The lowest set bit among 16, 32 and 64 decides;
    // without one of them the largest pair, 128 and 8, applies.
    const std::uint32_t sizeBits = (planeFlags >> 11) & 0x1FF;
    std::uint32_t c = 128, d = 8;
    if (sizeBits & 16) c = 16, d = 2;
    else if (sizeBits & 32) c = 32, d = 3;
    else if (sizeBits & 64) c = 64, d = 4;
    std::int64_t e = 0;
    for (const AirFacility* f = airFacilities.First(); f; f = IDListOf<AirFacility>::Next(f)) {
        const std::uint32_t s = SizeCode(*f);
        if (s < c) continue;
        // One runway or pad of sufficient size ends the count, however much room was found before
        // it.
        if (IsRunwayOrPad(f->type)) return 32767;
        std::uint32_t room = 0;
        for (std::uint8_t k : f->capacity) room += k;
        // Rounds down per facility, since an aircraft cannot be split between two. Two hangars
        // with room 5 and d of 3 give 3 + 3 = 6 and not 9.
        e += d * (room / d);
    }
    std::int64_t taken = 0;
    // Only aircraft needing at least d spaces are subtracted here. Smaller ones are covered by the
    // limit to freeSpace at the end.
    for (const PlaneRec* p = aircraft.First(); p; p = PlaneRecList::Next(p))
        if (p->spaceEach >= d) taken += static_cast<std::int64_t>(p->spaceEach) * p->count;
    // Must come before the cast below, which would turn a negative remainder into a large count.
    if (e - taken < 0) return 0;
    // Spaces become aircraft: with 9 spaces found, 6 taken, d of 3 and enough free space, one more
    // aircraft fits.
    return static_cast<std::uint16_t>(std::min<std::int64_t>(e - taken, freeSpace) / d);
}

// Stops at 0 and does not wrap, so a facility filled past its capacity loses track of the surplus.
void Facility::UseAircraftSpace(std::uint32_t spaces) { freeSpace = static_cast<std::uint16_t>(freeSpace > spaces ? freeSpace - spaces : 0); }

void Facility::ReleaseAircraftSpace(std::uint32_t spaces)
{
    // At 0 the counter may hide a surplus, so adding would give too much. With capacity 10 and 12
    // spaces in use, releasing 4 has to give 2 and not 4. The recount reads the aircraft list, so
    // callers must take the aircraft out of it before they release the space.
    if (freeSpace == 0) {
        RecountFreeSpace();
        return;
    }
    const std::uint32_t sum = freeSpace + spaces;
    // Held at 65535 so that the 16-bit counter does not wrap.
    freeSpace = static_cast<std::uint16_t>(sum < 0xFFFF ? sum : 0xFFFF);
}

void Facility::RecountFreeSpace()
{
    freeSpace = aircraftCapacity.Get();
    for (const PlaneRec* p = aircraft.First(); p; p = PlaneRecList::Next(p))
        UseAircraftSpace(static_cast<std::uint32_t>(p->spaceEach) * p->count);
}

std::uint32_t Facility::CountAircraft() const
{
    std::uint32_t n = 0;
    for (const PlaneRec* p = aircraft.First(); p; p = PlaneRecList::Next(p)) n += p->count;
    return n;
}

std::uint32_t Facility::CountReadyAircraft() const
{
    std::uint32_t n = 0;
    // Five status bits must be set together; a status of 0x0F, lacking only 0x100, is not ready.
    for (const PlaneRec* p = aircraft.First(); p; p = PlaneRecList::Next(p))
        if ((p->status & 0x10F) == 0x10F) n += p->count;
    return n;
}

// Spreads hits at about one per d aircraft over the entries and carries the remainder from one
// entry to the next. With d of 12, roll 5 and counts 10 and 3, the first sum is 15 and gives one
// hit, 3 is carried over, and 6 gives none. The result has one number for each count, and a d of 0
// gives no hits.
std::vector<std::uint16_t> Facility::ParkedAircraftHits(std::uint32_t d, std::uint32_t roll, const std::vector<std::uint16_t>& counts)
{
    std::vector<std::uint16_t> hits;
    std::uint64_t e = roll;
    for (std::uint16_t count : counts) {
        e += count;
        std::uint16_t n = 0;
        // The last condition keeps the hits of an entry within its number of aircraft.
        while (d != 0 && e > d && n < count) {
            e -= d;
            ++n;
        }
        hits.push_back(n);
    }
    return hits;
}

// ---- damage ----

bool Facility::ApplyDamage(std::uint32_t points, std::uint32_t kind)
{
    // The model's answer only decides whether DamageModelChanged runs; the method returns false
    // either way.
    if (damageModel && damageModel->ApplyDamage(points, kind, 0.0f, 0.0f)) DamageModelChanged();
    return false;
}

void Facility::ApplyCriticalHit(std::uint8_t value, std::uint32_t kind)
{
    // Hits are not applied here: each one becomes an event that carries this facility's id and is
    // handed to ScheduleEvent.
    auto queue = [&](std::uint32_t k, std::uint16_t first, std::uint16_t second) {
        auto* e = new CriticalEvent(GetId(), k);
        e->first = first;
        e->second = second;
        ScheduleEvent(e);
    };
    // An exact comparison, so a facility with a runway and further target bits takes the table
    // below.
    if (targetType == kTargetRunway) {
        static constexpr std::uint32_t kSpares[] = {1, 2, 4, 8, 16, 0x400, 0x4000, 0x8000};
        // The listed kinds are compared whole, the last mask by bits. Kind 1 spares the runway,
        // kind 3 does not, and a kind with a bit of 0x70000 does.
        const bool runway = std::find(std::begin(kSpares), std::end(kSpares), kind) == std::end(kSpares) && !(kind & 0x70000);
        const std::uint32_t d = (kind & 0xB800) ? 12 : 50;
        // Both vectors are filled in the same pass, so index i of the hits belongs to entry id i.
        std::vector<std::uint16_t> counts;
        std::vector<std::uint16_t> entries;
        for (const PlaneRec* p = aircraft.First(); p; p = PlaneRecList::Next(p)) {
            counts.push_back(p->count);
            entries.push_back(p->GetId());
        }
        const std::vector<std::uint16_t> hits = ParkedAircraftHits(d, RandomRoll(static_cast<std::uint16_t>(d)), counts);
        for (std::size_t i = 0; i < hits.size(); ++i)
            if (hits[i] > 0) queue(4, entries[i], hits[i]);
        if (runway) queue(15, 0, 0);
        return;
    }
    // Index 0 to 4 leads to event 1, 5 to 8 to event 5, and 9 to event 18.
    static constexpr std::uint8_t kTable[10] = {1, 1, 1, 1, 1, 5, 5, 5, 5, 18};
    const std::uint16_t c = RandomRoll(10);
    // Keeps the index within the ten entries.
    if (c > 9) return;
    switch (kTable[c]) {
    // The only case without an armour test; it passes the hit's value on to the event.
    case 1: queue(1, 0, value); break;
    case 5:
        if (!CriticalGetsThrough(value, kind, facilitySensorArmour)) PostGameMessage(name + ": Critical Hit prevented by Sensor Armor");
        else queue(5, 0, 0);
        break;
    default:
        if (!CriticalGetsThrough(value, kind, generalArmour)) PostGameMessage(name + ": Critical Hit prevented by General Armor");
        else queue(18, 0, 0);
        break;
    }
}

// ---- links ----

bool Facility::LinkWithUnit(DetectionAttempt& at, std::uint16_t options)
{
    Unit& b = at.Target();
    if (IsRemoved() || b.IsRemoved()) return false;
    // An installation is either a group of type 'B' or a single unit with the letter 'F'. Together
    // with the side test below, this limits the special linking to installations of one's own
    // side.
    const bool installation = b.GroupType() == 'B' || (b.GroupType() == 0 && b.TypeLetter() == 'F');
    if (!installation || b.sideId != sideId) return Unit::LinkWithUnit(at, options);
    Comm* mine = comms.First();
    Comm* theirs = b.comms.First();
    // Enters the link at both ends, using the first comm of each. Both pointers must be set, which
    // the two callers test beforehand.
    auto linkBoth = [&] {
        mine->AddLink(b.GetId());
        theirs->AddLink(GetId());
    };
    if (b.networkId != networkId) {
        if (!mine || !theirs) return Unit::LinkWithUnit(at, options);
        linkBoth();
        Network* a = networkId != 0 ? FindNetwork(networkId) : nullptr;
        Network* c = b.networkId != 0 ? FindNetwork(b.networkId) : nullptr;
        // With one network between them, the unit without one joins it. With none at all, only the
        // comm links are made and the result is still true.
        if (a && !c) {
            b.JoinNetwork(a, GetId());
        } else if (c && !a) {
            JoinNetwork(c, b.GetId());
        } else if (a && c) {
            // The network with the higher id goes into the one with the lower.
            const bool mineGoes = a->GetId() > c->GetId();
            Network* gone = mineGoes ? a : c;
            Network* stays = mineGoes ? c : a;
            // With ids 7 and 3, network 7 is merged into 3. The event goes out before the unit
            // changes over.
            sensing::RaiseEvent(new MergeNetworkEvent(gone->GetId(), stays->GetId()));
            // The current network must not stay on the one that is being given up.
            if (gone == GetCurrentNetwork()) SetCurrentNetwork(stays);
            if (mineGoes) JoinNetwork(stays, b.GetId());
            else b.JoinNetwork(stays, GetId());
        }
        return true;
    }
    // The unit is this facility's own group, so no comm link is needed.
    if (b.GetId() == groupId) return true;
    auto linkType = [](const Comm* c) { return c && (c->commType == 2 || c->commType == 3); };
    // On a shared network a direct link needs comms of type 2 or 3 at both ends; the helper also
    // turns away a missing comm. Other cases go to the general rules.
    if (linkType(mine) && linkType(theirs)) {
        linkBoth();
        return true;
    }
    return Unit::LinkWithUnit(at, options);
}

void Facility::OnDestroyed()
{
    CheckVictoryConditions(*this);
    const std::string text = std::string(GetDataBlockLabel()) + " " + name + ResourceLoader::Load(kDestroyedText);
    ShowStaffAlert(text, networkId, sideId, 83, 16, 'F');
}

// ---- map symbol ----

void Facility::SetMapSymbol()
{
    bool runwayOrPad = false, hangar = false, parking = false;
    for (const AirFacility* f = airFacilities.First(); f; f = IDListOf<AirFacility>::Next(f)) {
        runwayOrPad = runwayOrPad || IsRunwayOrPad(f->type);
        hangar = hangar || f->type == kHangar;
        parking = parking || f->type == kOpenParking;
    }
    bool linkComm = false;
    for (const Comm* c = comms.First(); c; c = IDListOf<Comm>::Next(c)) linkComm = linkComm || c->commType == 2;
    // The first match below decides, so a runway outweighs a hangar and mounts outweigh sensors.
    // The default is the hangar's symbol and remains for a facility with none of these.
    std::uint16_t symbol = 3584;
    if (runwayOrPad) symbol = 2048;
    else if (hangar) symbol = 3584;
    else if (parking) symbol = 5632;
    else if (fuelStorages.Count() != 0) symbol = 4608;
    else if (mounts.Count() != 0) symbol = 2560;
    else if (sensors.Count() != 0 || linkComm) symbol = 3072;
    // The symbol values are multiples of 512, so they leave the low nine bits, which are kept,
    // untouched.
    displayFlags = static_cast<std::uint16_t>((displayFlags & 0x1FF) | symbol);
}

// ---- life ----

void Facility::UpdateMovement(std::uint32_t)
{
    // A facility does not move, so a step only marks it detectable and renews the weather at its
    // place.
    SetFlags(kFlagDetectable);
    GetWeatherAtPosition(location, weather);
}

void Facility::MarkRemoved()
{
    facilityFlags.SetBits(kRemovedFacility);
    airFacilities.RemoveAll();
    aircraft.RemoveAll();
    Unit::MarkRemoved();
}

void Facility::UpdateDataBlock()
{
    Unit::UpdateDataBlock();
    char label[8];
    // Pads or cuts the name to exactly five characters: "Ab" gets three blanks, "Airport" becomes
    // "Airpo". It runs after the base version so that this label is the one that stays.
    std::snprintf(label, sizeof label, "%-5.5s", name.c_str());
    std::memcpy(dataBlockLabel, label, 5);
    dataBlockLabel[5] = '\0';
}

void Facility::GetStatus(UnitStatusInfo& r)
{
    Unit::GetStatus(r);
    r.Set(UnitStatusInfo::kClass, ResourceLoader::Load(kTypeLineText).substr(0, 31));
    if (damageModel && damageModel->GetDamage() != 0) r.Set(UnitStatusInfo::kDamage, "Hit - " + std::to_string(GetDamagePercent()) + "%");
    else r.Set(UnitStatusInfo::kDamage, "Operational");
    char size[kAircraftSizeNameBufferSize];
    // The landing size is shown, including that of the base this facility belongs to.
    AircraftSizeName(size, GetAircraftCapacity(1, 0));
    r.Set(UnitStatusInfo::kRunway, std::string(size).substr(0, 31));
    // Ready aircraft come before the total, so 3/8 means three of eight.
    r.Set(UnitStatusInfo::kReadyAircraft, std::to_string(CountReadyAircraft()) + "/" + std::to_string(CountAircraft()));
    r.Set(UnitStatusInfo::kActiveComm, std::to_string(maxCommRange.Get()));
    r.Set(UnitStatusInfo::kPassiveComm, std::to_string(maxCommRangeFree.Get()));
}

// Replaces the equipment but leaves aircraft and magazines in place.
void Facility::RebuildFromDatabase()
{
    // A client's network membership is the server's to change.
    if (sensing::GetBuild() != sensing::Build::Client) LeaveNetwork();
    airFacilities.RemoveAll();
    sensors.RemoveAll();
    mounts.RemoveAll();
    comms.RemoveAll();
    fuelStorages.RemoveAll();
    // Settles the altitude first, because the build adds the mast height to it.
    SetLocation(location);
    BuildFromDatabase(databaseId);
    // The land line is present in any case, so the flag needs at least one further comm.
    if (comms.Count() >= 2) SetFlags(kFlagMutual);
    else ClearFlags(kFlagMutual);
}

void Facility::RebuildMagazines()
{
    // Emptied even when the record is missing, which leaves the facility without magazines.
    magazines.RemoveAll();
    if (const AnnexFacility* rec = FindAnnexFacility(databaseId)) BuildMagazines(magazines, rec->magazines);
}

// ---- change records ----

void Facility::BindTracker(TrackSet mask)
{
    Unit::BindTracker(mask);
    // The tracker is sized for this class's members before they are attached to it.
    m_tracker.Reset(kFacilityMembers);
    // The two lists are left out of the channel with bit value 4; the plain values below take the
    // full mask.
    const TrackSet most = mask & ~4u;
    AttachList(airFacilities, m_tracker, most, kAirFacilityList);
    AttachList(aircraft, m_tracker, most, kAircraftList);
    freeSpace.Bind(&m_tracker, mask, kFreeSpace);
    aircraftCapacity.Bind(&m_tracker, mask, kCapacity);
    targetType.Bind(&m_tracker, mask, kTargetType);
    reserved.Bind(&m_tracker, mask, kReserved);
    facilityFlags.Bind(&m_tracker, mask, kFacilityFlags);
}

// The order of the members is the format: PlaybackChanges reads them back in the same order, with
// no marks between them.
void Facility::RecordChanges(ByteWriter& w)
{
    Unit::RecordChanges(w);
    auto changed = [&](std::uint32_t m) { return m_tracker.IsMemberChanged(kReplay, m); };
    if (changed(kAirFacilityList)) airFacilities.Record(w);
    if (changed(kAircraftList)) aircraft.Record(w);
    if (changed(kFreeSpace)) freeSpace.WriteChange(w);
    if (changed(kCapacity)) aircraftCapacity.WriteChange(w);
    if (changed(kTargetType)) targetType.WriteChange(w);
    if (changed(kReserved)) reserved.WriteChange(w);
    if (changed(kFacilityFlags)) facilityFlags.WriteChange(w);
    // Clears this class's members once they are written, so that the next record holds only later
    // changes.
    m_tracker.Clear(kReplay, kAirFacilityList, kFacilityMembers - 1);
}

// The result k is the shift between the member numbers in use here and those of the record. With k
// of -1, member 20 is looked up as 19, and a number that falls below 0 counts as not received.
int Facility::PlaybackChanges(ByteReader& r, bool forward)
{
    const int k = Unit::PlaybackChanges(r, forward);
    if (!r.ok()) return k;
    auto received = [&](std::uint32_t m) {
        const std::int64_t i = static_cast<std::int64_t>(m) + k;
        return i >= 0 && m_tracker.IsReceived(static_cast<std::uint32_t>(i));
    };
    // A failed list ends the playback, since the position of the members after it is no longer
    // known.
    if (received(kAirFacilityList) && !airFacilities.Playback(r, forward)) return k;
    if (received(kAircraftList) && !aircraft.Playback(r, forward)) return k;
    if (received(kFreeSpace)) freeSpace.ReadChange(r, forward);
    if (received(kCapacity)) aircraftCapacity.ReadChange(r, forward);
    if (received(kTargetType)) targetType.ReadChange(r, forward);
    if (received(kReserved)) reserved.ReadChange(r, forward);
    if (received(kFacilityFlags)) facilityFlags.ReadChange(r, forward);
    m_tracker.Clear(kReplay, kAirFacilityList + k, kFacilityMembers - 1 + k);
    return k;
}

// ---- records ----

IDamageModel* Facility::MakeBuiltInDamageModel(std::uint32_t capacity, std::uint32_t damage, std::uint32_t armour)
{
    auto* unit = static_cast<IUnitInfo*>(this);
    // Needs the final target type. The runway model takes no damage value, so the damage passed in
    // has no effect in that case.
    if (targetType == kTargetRunway) return new DamageModel_Runway(unit, capacity, armour);
    return new DamageModel_Facility(unit, capacity, damage, armour);
}

void Facility::WriteDamageModelBlock(ByteWriter& w)
{
    ModelStreamOut out(w);
    // An external model and a built-in one are saved the same way, through the model's own Save.
    if (damageModel) {
        damageModel->Save(&out);
        return;
    }
    // Without a model: the built-in model of an intact facility of its class.
    IDamageModel* intact = MakeBuiltInDamageModel(0, 0, generalArmour);
    intact->Save(&out);
    intact->Release();
}

bool Facility::ReadDamageModelBlock(ByteReader& r)
{
    // The old model goes first, so a failed read does not leave it in place.
    SetDamageModel(nullptr);
    if (!FileAbove(FormatVersion(3, 8, 0, 0))) {
        // Capacity and the points still left.
        const std::int16_t c = r.i16(), left = r.i16();
        if (!r.ok()) return false;
        const auto capacity = static_cast<std::uint32_t>(std::max<std::int16_t>(c, 0));
        // Capacity 100 with 30 left gives damage 70. The limits handle odd files: 120 left gives
        // 0, -5 left gives 100, and a negative capacity gives 0 for both.
        const std::int32_t damage = std::clamp<std::int32_t>(c - left, 0, static_cast<std::int32_t>(capacity));
        SetDamageModel(MakeBuiltInDamageModel(capacity, static_cast<std::uint32_t>(damage), generalArmour));
        return true;
    }
    const std::uint32_t kind = r.u32();
    if (!r.ok()) return false;
    if (kind == 1) {
        // An external model; one that cannot be had gives way to the class's built-in model.
        return ReadExternalDamageModelBlock(*this, r, "Facility", [this]() -> IDamageModel* {
            IDamageModel* model = MakeBuiltInDamageModel(0, 0, generalArmour);
            // The replacement model is initialised here by hand, with this facility and the random
            // generator.
            model->Init(static_cast<IUnitInfo*>(this), ModelRandomGen());
            return model;
        });
    }
    // Kind 0 is a built-in model and 1 an external one; another value fails the read with a
    // message that names the facility.
    if (kind != 0) {
        r.Fail("Unknown Model Category in Facility::CreateDamageModel, Facility = " + name + ", ID = " +
               std::to_string(GetId()) + ", cateogry value = " + std::to_string(kind) + "\n");
        return false;
    }
    const std::uint32_t category = r.u32();
    if (!r.ok()) return false;
    auto* unit = static_cast<IUnitInfo*>(this);
    // Category 1 is a runway, anything else a facility; the stored state replaces the class's.
    IDamageModel* model = category == 1 ? static_cast<IDamageModel*>(new DamageModel_Runway(unit, 0, 0))
                                        : static_cast<IDamageModel*>(new DamageModel_Facility(unit, 0, 0, 0));
    ModelStreamIn in(r);
    model->Load(&in);
    // Handed over before the stream is tested, so the facility owns the model even if the load
    // fell short.
    SetDamageModel(model);
    return r.ok();
}

// Read must match this field by field. It starts at the id, so the leading letter has to be
// consumed before it is called.
void Facility::Write(ByteWriter& w)
{
    w.u8('F');
    w.u16(GetId());
    airFacilities.Write(w);
    aircraft.Write(w);
    aircraft.WriteHighestId(w);
    w.u16(databaseId);
    WriteString(name, w);
    w.u16(freeSpace);
    w.u16(aircraftCapacity);
    w.u32(targetType);
    w.u32(generalArmour);
    w.u32(facilitySensorArmour);
    WriteDamageModelBlock(w);
    w.u32(facilityFlags);
    WriteUnit(w);
    w.f64(topHeight);
}

bool Facility::Read(ByteReader& r)
{
    // Comms from before, such as the land line of a built facility, must not mix with those of the
    // file.
    comms.RemoveAll();
    r.u16();  // the unit part carries the id again
    if (!r.ok() || !airFacilities.Read(r) || !aircraft.Read(r) || !aircraft.ReadHighestId(r)) return false;
    databaseId.SetRaw(r.u16());
    if (!ReadString(name, r)) return false;
    freeSpace.SetRaw(r.u16());
    aircraftCapacity.SetRaw(r.u16());
    if (!r.ok()) return false;
    for (PlaneRec* p = aircraft.First(); p;) {
        // Fetched first, because Erase may remove the entry the loop stands on.
        PlaneRec* next = PlaneRecList::Next(p);
        if (!FindAnnexPlane(p->classId)) {
            PostGameMessage("Invalid Landed Aircraft removed from " + name + ", contact scenario author and get him to fix it\n");
            // Worked out before Erase, while the entry can still be read. Releasing comes after
            // Erase, because a recount walks the list. Both counters have been read by now, as it
            // needs them.
            const std::uint32_t spaces = static_cast<std::uint32_t>(p->spaceEach) * p->count;
            aircraft.Erase(p);
            ReleaseAircraftSpace(spaces);
        }
        p = next;
    }
    // The type and both armour values come before the damage block, which may build a model from
    // them.
    targetType.SetRaw(r.u32());
    generalArmour = r.u32();
    facilitySensorArmour = r.u32();
    if (!r.ok() || !ReadDamageModelBlock(r)) return false;
    CreateSignatureExtension();
    facilityFlags.SetRaw(r.u32());
    if (!r.ok() || !ReadUnit(r)) return false;
    // Sets altitude and top height from the map; a newer file then replaces the top height with
    // its stored one.
    SetLocation(location);
    if (FileAbove(FormatVersion(3, 7, 1, 0))) {
        const double h = ReadAltitude(r, "facility: top height");
        if (!r.ok()) return false;
        topHeight = h;
    } else {
        StandOnGround();
        UpdateTopHeight();
    }
    SensorsChanged();
    // Same rule as after a rebuild: two comms or more set the flag.
    if (comms.Count() >= 2) flags.SetRaw(flags | kFlagMutual);
    else flags.SetRaw(flags & ~kFlagMutual);
    return true;
}

// ---- per-client change write ----

template <class Io>
void Facility::ClientMembers(Io& io)
{
    // One member list serves both the writer and the reader, so their order cannot drift apart. A
    // new tracked member belongs here as well as in the replay pair above.
    io.List(kAirFacilityList, airFacilities);
    io.List(kAircraftList, aircraft);
    io.Value(kFreeSpace, freeSpace);
    io.Value(kCapacity, aircraftCapacity);
    io.Value(kTargetType, targetType);
    io.Value(kReserved, reserved);
    io.Value(kFacilityFlags, facilityFlags);
}

void Facility::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    Unit::WriteClientChanges(w, mask);
    ClientDeltaWriter io(w, m_tracker, mask);
    ClientMembers(io);
    // The range runs from the first to the last member named in ClientMembers and has to grow with
    // it.
    io.Clear(kAirFacilityList, kFacilityFlags);
}

void Facility::ReadClientChanges(ByteReader& r)
{
    // The unit's part is read first, as it is written first.
    Unit::ReadClientChanges(r);
    ClientDeltaReader io(r, m_tracker);
    ClientMembers(io);
}
