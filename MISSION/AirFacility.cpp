#include "MISSION/AirFacility.h"

#include <algorithm>

#include "annex/AnnexLists.h"
#include "annex/AnnexLoadout.h"
#include "annex/AnnexSensor.h"
#include "annex/AnnexTypes.h"
#include "annex/AnnexWeapon.h"
#include "annex/WeaponRec.h"
#include "annex/AnnexPlane.h"

std::uint32_t AirFacility::SizeSpace(std::uint32_t s)
{
    switch (s) {
    case 0x1: case 0x8: case 0x10: return 2;
    case 0x2: case 0x20: return 3;
    case 0x4: case 0x40: return 4;
    case 0x80: return 8;
    default: return 0;
    }
}

std::unique_ptr<AirFacility> AirFacility::FromDatabase(std::uint16_t recordId)
{
    auto f = std::make_unique<AirFacility>();
    const AnnexAirFacility* rec = AirFacilityAnnex ? AirFacilityAnnex->Find(recordId) : nullptr;
    if (!rec) return f;
    f->type = rec->type;
    f->databaseId = recordId;
    const std::uint32_t s = rec->AcceptedSizes();
    f->sizes = f->sizesAlt = s;
    const auto c = static_cast<std::uint8_t>(std::min<std::uint32_t>(rec->Capacity() * SizeSpace(s), 255));
    std::fill(std::begin(f->capacity), std::end(f->capacity), c);
    return f;
}

void AirFacility::Write(ByteWriter& w) const
{
    w.u16(GetId());
    w.u32(type);
    w.u16(databaseId);
    w.u32(sizes);
    w.u32(sizesAlt);
    for (std::uint8_t c : capacity) w.u8(c);
    w.u8(damageLevel);
    w.u8(status);
    w.u32(classValue);
    w.u32(lastField);
}

void AirFacility::Read(ByteReader& r)
{
    const std::uint16_t id = r.u16();
    type = r.u32();
    databaseId = r.u16();
    sizes = r.u32();
    sizesAlt = r.u32();
    for (std::uint8_t& c : capacity) c = r.u8();
    damageLevel = r.u8();
    status = r.u8();
    classValue = r.u32();
    lastField = r.u32();
    if (r.ok()) SetId(id);
}

void PlaneRec::Write(ByteWriter& w) const
{
    w.u16(GetId());
    w.u32(status);
    w.u16(hostId);
    w.u16(classId);
    w.u16(loadoutId);
    w.u16(count);
    w.u16(spaceEach);
    w.u16(missionId);
    w.u32(readyTime);
    w.u16(launchCount);
}

void PlaneRec::Read(ByteReader& r)
{
    const std::uint16_t id = r.u16();
    status = r.u32();
    hostId = r.u16();
    classId = r.u16();
    loadoutId = r.u16();
    count = r.u16();
    spaceEach = r.u16();
    missionId = r.u16();
    readyTime = r.u32();
    launchCount = r.u16();
    // The launching flag is not stored; the status bit says a launch was under way.
    launching = (status & kLaunchPending) != 0;
    if (r.ok()) SetId(id);
}

void PlaneRec::SetStation(const StationRecord* s)
{
    if (!s) {
        station.reset();
        return;
    }
    std::unique_ptr<StationRecord> copy = StationRecord::Create(s->kind);
    if (!copy) copy = std::make_unique<StationRecord>();
    copy->SetId(s->GetId());
    copy->CopyFrom(*s);
    copy->state.SetRaw(s->state);
    copy->value.SetRaw(s->value);
    station = std::move(copy);
}

void PlaneRec::SetCount(std::uint16_t n)
{
    count = n;
    if (n == 0) status &= ~kReadyBits;
}

void PlaneRec::SetLaunching(bool on)
{
    launching = on;
    if (!on) station.reset();
}

std::uint8_t PlaneRec::GetRunwayClass() const
{
    const AnnexPlane* rec = FindAnnexPlane(classId);
    if (!rec) return 0;
    static constexpr std::pair<std::uint32_t, std::uint8_t> kFlags[] = {
        {0x800, 1}, {0x1000, 2}, {0x2000, 4}, {0x4000, 4}, {0x8000, 8}, {0x10000, 16}, {0x20000, 32}, {0x40000, 64}, {0x80000, 128}};
    for (const auto& [flag, cls] : kFlags)
        if (rec->planeFlags & flag) return cls;
    return 0;
}

PlaneRec* AddAircraft(PlaneRecList& list, std::uint16_t hostId, std::uint16_t classId, std::uint16_t count,
                      std::uint16_t loadoutId, std::uint16_t planeUnitId)
{
    auto e = std::make_unique<PlaneRec>(list.NextFreeId());
    e->hostId = hostId;
    e->classId = classId;
    e->count = count;
    e->loadoutId = loadoutId;
    e->planeUnitId = planeUnitId;
    if (const AnnexPlane* rec = FindAnnexPlane(classId)) {
        const std::uint32_t f = rec->planeFlags;
        e->spaceEach = (f & 0x1000000) ? 2 : (f & 0x2000000) ? 3 : (f & 0x4000000) ? 4 : 8;
    }
    return list.Insert(std::move(e));
}

namespace {
bool IsSonar(std::uint16_t sensorId)
{
    const AnnexSensor* s = FindAnnexSensor(sensorId);
    if (!s) return false;
    switch (static_cast<SensorType>(s->sensorType)) {
    case SensorType::PassiveSonar: case SensorType::ActivePassiveSonar: case SensorType::SonarSuite:
    case SensorType::RangingSonar: case SensorType::ActiveVds: case SensorType::PassiveVds:
    case SensorType::TowedArray: case SensorType::ActiveOnlySonar: return true;
    default: return false;
    }
}
}  // namespace

std::uint32_t PlaneRec::GetAswCapabilities() const
{
    std::uint32_t bits = 0;
    if (const AnnexPlane* rec = FindAnnexPlane(classId))
        for (const AnnexArcEntry& s : rec->sensors)
            if (IsSonar(s.id)) bits |= kAswSonar;
    const AnnexLoadout* lo = LoadoutAnnex ? LoadoutAnnex->Find(loadoutId) : nullptr;
    if (!lo) return bits;
    for (auto id : lo->sensors)
        if (IsSonar(id)) bits |= kAswSonar;
    for (auto recId : lo->weaponRecs) {
        const WeaponRec* w = FindWeaponRec(recId);
        const AnnexWeapon* weapon = w ? FindAnnexWeapon(w->weaponId) : nullptr;
        if (weapon && weapon->weaponType == 256) bits |= kAswSonobuoys;
    }
    return bits;
}

bool SplitPlaneRec(PlaneRecList& list, PlaneRecRef& request, std::uint16_t count)
{
    PlaneRec* from = list.Find(request.entryId);
    if (!from || count == 0 || from->launching || from->count < count) return false;
    if (from->count == count) {
        from->loadoutId = request.loadoutId;
        return true;
    }
    auto e = std::make_unique<PlaneRec>(list.NextFreeId());
    e->hostId = from->hostId;
    e->classId = from->classId;
    e->count = count;
    e->loadoutId = request.loadoutId;
    e->spaceEach = from->spaceEach;
    e->status = from->status & ~PlaneRec::kLaunchPending;
    e->missionId = from->missionId;
    e->readyTime = from->readyTime;
    from->SetCount(static_cast<std::uint16_t>(from->count - count));
    PlaneRec* made = list.Insert(std::move(e));
    if (!made) return false;
    request.entryId = made->GetId();
    return true;
}
