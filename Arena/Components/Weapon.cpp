/*
 * Fills weapons and their warheads from class records, and derives a weapon class's launch
 * altitudes and intercept figures. The constructor with a record id runs BuildFromDatabase at
 * once; RebuildFromDatabase empties the equipment lists and runs the same build.
 * ComputeWeaponInterceptInfo builds a temporary weapon that way, asks it for altitudes, speeds and
 * endurance, and writes the answers into the record. The editor flag acts only there, so it has to
 * be set before the figures are computed.
 */
#include "Arena/Components/Weapon.h"

#include <algorithm>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "Arena/Entities/EquipmentBuilders.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Entities/PlaneDamageModel.h"
#include "Map/Map.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexWarhead.h"
#include "annex/AnnexWeapon.h"
#include "sensors/SonobuoyLine.h"

namespace {
bool g_editorBuild = false;
}

void SetWeaponEditorBuild(bool editor) { g_editorBuild = editor; }

// ---- Warhead ----

Warhead::Warhead(std::uint16_t annexId)
{
    const AnnexWarhead* rec = FindAnnexWarhead(annexId);
    if (!rec) return;
    kind = rec->kind;
    capacity.SetRaw(rec->capacity);
    number.SetRaw(rec->number);
    databaseId.SetRaw(annexId);
}

void Warhead::Write(ByteWriter& w) const
{
    w.u32(kind);
    w.u16(capacity);
    w.u16(number);
    w.u16(databaseId);
}

bool Warhead::Read(ByteReader& r)
{
    kind = r.u32();
    capacity.SetRaw(r.u16());
    number.SetRaw(r.u16());
    // Files before 3.10.0.21 do not name the warhead's record; replays are always our own form.
    const Session* s = CurrentSession();
    // Without a session the id is taken as present. An older warhead ends after 8 bytes, so
    // reading the id there would eat two bytes of what follows.
    const bool named = !s || s->replayPlayback || s->fileVersion >= FormatVersion(3, 10, 0, 21);
    databaseId.SetRaw(named ? r.u16() : std::uint16_t{0});
    return r.ok();
}

// ---- Weapon ----

Weapon::Weapon() : Unit(0, 'W'), launchHeading(-1) {}

Weapon::Weapon(std::uint16_t recordId, std::uint16_t unitId) : Unit(unitId, 'W'), launchHeading(-1)
{
    databaseId.SetRaw(recordId);
    BuildFromDatabase();
}

Weapon::~Weapon() { SetAttackModel(nullptr); }

const AnnexWeapon* Weapon::ClassRecord() const { return FindAnnexWeapon(databaseId); }

namespace {

/// Target category and symbol bits by weapon type.
void Classify(const AnnexWeapon& rec, std::uint32_t& category, std::uint16_t& symbol)
{
    using namespace weapon;
    switch (rec.weaponType) {
    case kMissile:
        symbol = kSymbolMissile;
        // Surface, submarine and land targets are asked first, so a missile that can also attack
        // aircraft still counts as kTargetMissile.
        if (rec.CanTarget(kTargetsSurfaceSubLand)) category = weapon::kTargetMissile;
        else if (rec.CanTarget(kTargetsAir)) category = kTargetAirToAir;
        else category = weapon::kTargetMissile;
        break;
    case kTorpedo:
        category = weapon::kTargetTorpedo;
        symbol = kSymbolTorpedo;
        break;
    case kSonobuoy:
        category = 0;
        symbol = kSymbolSonobuoy;
        break;
    case kDecoy:
        category = rec.legalTargets;
        symbol = (rec.legalTargets & kTargetSub) ? kSymbolTorpedo : kSymbolMissile;
        break;
    case kMine:
        category = weapon::kTargetMine;
        symbol = kSymbolMine;
        break;
    default:
        category = 0;
        symbol = 0;
        break;
    }
}

}  // namespace

void Weapon::BuildFromDatabase()
{
    using namespace weapon;
    const AnnexWeapon* rec = ClassRecord();
    // Keeps the low nine bits and clears the symbol: 0x7003 leaves 0x0003, and a torpedo's symbol
    // added at the end gives 0x4003.
    const std::uint16_t low = displayFlags & static_cast<std::uint16_t>(~kSymbolMask);
    // An unknown record clears the id and gives the missile symbol; the other members stay as they
    // were.
    if (!rec) {
        databaseId = 0;
        displayFlags = static_cast<std::uint16_t>(low | kSymbolMissile);
        return;
    }
    displayFlags = low;
    weaponType = rec->weaponType;
    legalTargets = rec->legalTargets;
    InstallPlaneDamageModel(*this, rec->externalDamageModel);
    // A weapon outside the world (id 0) gets no signature plug-in.
    if (GetId() != 0) CreateSignatureExtension();
    // Virtual, but during construction Weapon's own version runs, not a derived class's override.
    LoadAttackModel();

    std::uint16_t symbol = 0;
    Classify(*rec, targetCategory, symbol);

    passiveSonarSignature = rec->passiveSonar;
    activeSonarSignature = rec->activeSonar;
    name = rec->name;

    // Appends to what is there, so a second build needs the list emptied first, as
    // RebuildFromDatabase does.
    for (std::uint16_t id : rec->warheads) warheads.Append(new Warhead(id));
    BuildPropulsion(propulsion, rec->propulsion);
    BuildPlatformSensors(sensors, rec->sensors, this);
    BuildComms(comms, rec->comms);
    BuildFuelStorages(fuelStorages, rec->fuelStorage);
    UpdateFuelAvailability();

    visualSignature = rec->visual;
    infraredSignature = rec->infrared;
    radarSignature = rec->radar;
    surfaceHitNear = rec->surfaceHitNear_pct;
    surfaceHitFar = rec->surfaceHitFar_pct;
    airToAirNear = rec->airToAirNear;
    airToAirFar = rec->airToAirFar;
    weaponFlags = rec->weaponFlags;
    cruiseAltitude = rec->cruiseAltitude_10m * 10.0;
    climbRate = rec->climbRate_mps;
    terminalTrajectory = rec->terminalTrajectory;
    typeCode = "W";

    double lowest = 0, highest = 0;
    GetPerformanceRange(1, lowest, highest);
    performanceLow = lowest;
    performanceHigh = highest;
    displayFlags = static_cast<std::uint16_t>(displayFlags | symbol);
}

void Weapon::RebuildFromDatabase()
{
    warheads.RemoveAll();
    propulsion.RemoveAll();
    sensors.RemoveAll();
    comms.RemoveAll();
    fuelStorages.RemoveAll();
    // Saved before the build overwrites it, and cut to 31 characters; an empty one lets the
    // record's name stand.
    const std::string kept = name.substr(0, 31);
    BuildFromDatabase();
    if (!kept.empty()) name = kept;
}

void Weapon::MarkRemoved()
{
    if (weaponType == weapon::kSonobuoy) {
        // lineId is tried first; a buoy read back has none, so the world's units are then walked
        // for a line that lists its id. The cast rests on type letter 'L'.
        SonobuoyLine* line = FindSonobuoyLine(lineId);
        if (!line)
            if (Arena* world = CurrentWorld())
                for (Unit* u = world->Units().First(); u && !line; u = IDListOf<Unit>::Next(u))
                    if (u->TypeLetter() == 'L' && static_cast<SonobuoyLine*>(u)->buoys.Find(GetId())) line = static_cast<SonobuoyLine*>(u);
        if (line) line->RemoveBuoy(*this);
        lineId = 0;
    }
    Unit::MarkRemoved();
}

// ---- derived figures ----

void ComputeWeaponInterceptInfo(AnnexWeapon& rec)
{
    Weapon w(rec.id, 0);
    if (const Map* map = CurrentMap(); map && map->IsLoaded()) {
        // The middle of the map; summing in 64 bits keeps two large corner values from overflowing
        // before the halving.
        const Q7Rect& box = map->Boundary();
        w.SetLocation(LatLonPoint(static_cast<std::int32_t>((static_cast<std::int64_t>(box.corner1.latitude) + box.corner2.latitude) / 2),
                                  static_cast<std::int32_t>((static_cast<std::int64_t>(box.corner1.longitude) + box.corner2.longitude) / 2)));
        w.UpdateProjection();
    }
    InterceptInfo info;
    if (rec.weaponType == weapon::kMissile || rec.weaponType == weapon::kTorpedo) {
        double low = 0, high = 0;
        w.GetPerformanceRange(1, low, high);
        // Limits are in tens of metres and only tighten: a missile's maximum of 500 with a high of
        // 3000 m becomes 300. A missile's minimum of 0 stays 0, and a torpedo's maximum above 0 is
        // left alone.
        if (!g_editorBuild) {
            if (rec.weaponType == weapon::kTorpedo || rec.minLaunchAltitude_10m > 0)
                rec.minLaunchAltitude_10m = std::max(rec.minLaunchAltitude_10m, low / 10);
            if (rec.weaponType == weapon::kMissile || rec.maxLaunchAltitude_10m <= 0)
                rec.maxLaunchAltitude_10m = std::min(rec.maxLaunchAltitude_10m, high / 10);
        }
        const double a = (low + high) / 2;
        info.cruiseSpeed_kt = w.GetMaxSpeedAtAltitude(1, a, true);
        for (const FuelStorage* s = w.fuelStorages.First(); s; s = s->Next()) info.totalFuel += s->capacity;
        const std::uint16_t s = w.GetMaxSpeedAtAltitude(2, a, true);
        // Sprint figures are filled only when setting 2 is faster at this altitude; otherwise they
        // keep their defaults.
        if (s > info.cruiseSpeed_kt) {
            w.SetSpeed(s, a, true);
            info.sprintSpeed_kt = s;
            // Clamped before the cast, which would turn -1 into 4294967295.
            info.sprintEndurance = static_cast<std::uint32_t>(std::max(0, w.GetEndurance()));
            info.sprintFaster = 1;
        }
        info.valid = 1;
    }
    // Set for every weapon type, while valid is set only for missiles and torpedoes.
    info.computed = 1;
    rec.intercept = info;
}
