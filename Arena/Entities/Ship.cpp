#include "Arena/Entities/Ship.h"

#include <cmath>

#include "Arena/Entities/EquipmentBuilders.h"
#include "Arena/Entities/Sub.h"
#include "Arena/Entities/WorldAccessors.h"
#include "annex/AnnexLists.h"
#include "common/StreamHelpers.h"
#include "gameui/GameErrors.h"

namespace {
constexpr std::uint32_t kReplay = MemberChangeTracker::kReplayChannel;
}

void RegisterVesselClasses()
{
    RegisterUnitClass('S', [] { return std::make_unique<Ship>(); });
    RegisterUnitClass('U', [] { return std::make_unique<Sub>(); });
}

Ship::Ship() : Vessel(0, 'S'), sensorHeight(0.0) {}

Ship::Ship(std::uint16_t unitId, std::uint16_t recordId) : Vessel(unitId, 'S'), sensorHeight(0.0)
{
    BuildFromDatabase(recordId);
}

void Ship::BuildFromDatabase(std::uint16_t r)
{
    classRecord = ShipAnnex ? ShipAnnex->Find(r) : nullptr;
    const AnnexShip* rec = classRecord;
    if (!rec) return;
    shipType = rec->shipType;
    const std::uint16_t space = BuildAirFacilities(airFacilities, rec->airFacilities);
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
    BuildPropulsion(propulsion, rec->propulsion);
    BuildPlatformSensors(sensors, rec->sensors, this);
    BuildMounts(mounts, rec->mounts, this);
    BuildComms(comms, rec->comms);
    SetCommRanges();
    BuildFuelStorages(fuelStorages, rec->fuelStorage);
    if (magazines.Count() == 0) BuildMagazines(magazines, rec->magazines);
    MarkFuelAvailability();
    sensorArmour = 0;
    visualSignature = rec->visual;
    infraredSignature = rec->infrared;
    radarSignature = rec->radar;
    SetDamageModel(new VesselDamageModel(VesselDamageModel::Kind::Ship, static_cast<IUnitInfo*>(this), rec->damagePoints, 0,
                                         generalArmour));
    const std::uint32_t d = GetDamageCapacity();
    sensorHeight = d > 449 ? 40.0 : d > 49 ? 29.0 : 19.0;
    horizonRange = static_cast<std::uint16_t>(1.3 * std::sqrt(3.28 * sensorHeight));
    CreateSignatureExtension();
}

void Ship::RebuildFromDatabase()
{
    const std::string kept = KeptName();
    LeaveNetwork();
    airFacilities.RemoveAll();
    propulsion.RemoveAll();
    sensors.RemoveAll();
    mounts.RemoveAll();
    comms.RemoveAll();
    fuelStorages.RemoveAll();
    BuildFromDatabase(databaseId);
    name = kept;
    speed = SetSpeed(speed, altitude, true);
    // Embarked aircraft of classes no longer in the database are checked by the air-operations code.
}

void Ship::RebuildMagazines()
{
    magazines.RemoveAll();
    if (const AnnexShip* rec = ShipAnnex ? ShipAnnex->Find(databaseId) : nullptr) BuildMagazines(magazines, rec->magazines);
}

std::uint16_t Ship::GetRecordRating() const { return classRecord ? classRecord->missileDefence : 0; }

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

bool Ship::HasShipFlags(std::uint32_t mask) const { return classRecord && (classRecord->shipFlags & mask) != 0; }

std::uint32_t Ship::GetSizeClass()
{
    const std::uint32_t d = GetDamageCapacity();
    if (d > 449) return 16;
    if (d > 139) return 8;
    if (d < 10) return 1;
    if (d < 50) return 2;
    return 4;
}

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

void Ship::UseAircraftSpace(std::uint16_t n)
{
    freeAircraftSpace = freeAircraftSpace < n ? 0 : static_cast<std::uint16_t>(freeAircraftSpace - n);
}

void Ship::ReleaseAircraftSpace(std::uint16_t n)
{
    if (freeAircraftSpace != 0) freeAircraftSpace = static_cast<std::uint16_t>(freeAircraftSpace + n);
    else RecomputeFreeAircraftSpace();
}

void Ship::RecomputeFreeAircraftSpace()
{
    freeAircraftSpace = aircraftSpace.Get();
    for (PlaneRec* p = aircraft.First(); p; p = PlaneRecList::Next(p))
        UseAircraftSpace(static_cast<std::uint16_t>(p->count * p->spaceEach));
}

std::uint32_t Ship::CountReadyAircraft() const
{
    std::uint32_t n = 0;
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
    w.u8('S');
    w.u16(databaseId);
    w.u32(shipType);
    airFacilities.Write(w);
    aircraft.Write(w);
    w.f64(sensorHeight);
    w.u16(freeAircraftSpace);
    w.u16(aircraftSpace);
    WriteVessel(w);
}

bool Ship::Read(ByteReader& r)
{
    databaseId.SetRaw(r.u16());
    classRecord = ShipAnnex ? ShipAnnex->Find(databaseId) : nullptr;
    shipType = r.u32();
    if (!r.ok() || !airFacilities.Read(r) || !aircraft.Read(r)) return false;
    if (FileAtLeast(FormatVersion(3, 7, 1, 1))) sensorHeight = r.f64();
    else sensorHeight = r.u16() * 10.0;
    freeAircraftSpace.SetRaw(r.u16());
    aircraftSpace.SetRaw(r.u16());
    if (!r.ok() || !ReadVessel(r)) return false;
    // Checked once the unit record gave the ship its name, which the message names.
    for (PlaneRec* p = aircraft.First(); p;) {
        PlaneRec* next = PlaneRecList::Next(p);
        if (!(PlaneAnnex && PlaneAnnex->Find(p->classId))) {
            PostGameMessage("Invalid Landed Aircraft removed from " + name +
                            ", contact scenario author and get him to fix it\n");
            ReleaseAircraftSpace(static_cast<std::uint16_t>(p->spaceEach * p->count));
            aircraft.Erase(p);
        }
        p = next;
    }
    if (!FileAtLeast(FormatVersion(3, 7, 0, 0))) {
        const std::uint32_t d = GetDamageCapacity();
        sensorHeight = d < 50 ? 19.0 : d < 450 ? 29.0 : 40.0;
    }
    SensorsChanged();
    if (!ReplayPlayback()) RecomputeFreeAircraftSpace();
    CreateSignatureExtension();
    return true;
}

bool Ship::CreateDamageModel(ByteReader& r)
{
    SetDamageModel(nullptr);
    if (!FileAtLeast(FormatVersion(3, 8, 0, 1))) {
        const std::int16_t c = r.i16();
        const std::int16_t rest = r.i16();
        if (!r.ok()) return false;
        const auto cap = static_cast<std::uint32_t>(std::max<std::int16_t>(c, 0));
        const std::int32_t dmg = std::clamp<std::int32_t>(c - rest, 0, static_cast<std::int32_t>(cap));
        SetDamageModel(new VesselDamageModel(VesselDamageModel::Kind::Ship, static_cast<IUnitInfo*>(this), cap,
                                             static_cast<std::uint32_t>(dmg), generalArmour));
        return true;
    }
    const std::uint32_t category = r.u32();
    if (!r.ok()) return false;
    if (category != 0) {
        r.Fail("Unknown Model Category in Ship::CreateDamageModel, Ship = " + name + ", ID = " + std::to_string(GetId()) +
               ", cateogry value = " + std::to_string(category) + "\n");
        return false;
    }
    auto* model = new VesselDamageModel(VesselDamageModel::Kind::Ship, static_cast<IUnitInfo*>(this), 0, 0, generalArmour);
    ModelStreamIn in(r);
    model->Load(&in);
    SetDamageModel(model);
    return r.ok();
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
    Vessel::RecordChanges(w);
    auto changed = [&](std::uint32_t m) { return m_tracker.IsMemberChanged(kReplay, m); };
    if (changed(kAirFacilities)) airFacilities.Record(w);
    if (changed(kAircraft)) aircraft.Record(w);
    if (changed(kFreeSpace)) freeAircraftSpace.WriteChange(w);
    m_tracker.Clear(kReplay, kAirFacilities, kFreeSpace);
}

int Ship::PlaybackChanges(ByteReader& r, bool forward)
{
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
