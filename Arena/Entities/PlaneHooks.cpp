/*
 * Gives the platform database figures that only a built aircraft can supply. A temporary Plane is
 * made from a database record, put at a height and speed, and asked for its range or endurance;
 * the results go back as a return value or into the record's tables.
 * InstallAircraftAndWeaponModels points the database's hooks at these functions, so calls through
 * the hooks reach them only after it has run.
 */
#include "Arena/Entities/PlaneHooks.h"

#include <algorithm>

#include "Arena/Components/Weapon.h"
#include "Arena/Entities/Plane.h"
#include "Map/Map.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexPlane.h"
#include "annex/AnnexPropulsion.h"
#include "annex/AnnexWeapon.h"

std::uint16_t ComputePlaneRange(const AnnexPlane& record, std::uint16_t loadoutId)
{
    // Unit id 0: the aircraft belongs to no world, sends no events and has no signature plug-in.
    Plane p(record.id, 0, loadoutId);
    // A requested loadout that the finished aircraft does not hold gives range 0, not the range of
    // the aircraft without it.
    if (loadoutId != 0 && p.loadoutId == 0) return 0;
    return p.SpareRange();
}

void ComputePlanePerformanceRanges(AnnexPlane& record)
{
    Plane p(record.id, 0, 0);
    if (const Map* map = CurrentMap(); map && map->IsLoaded()) {
        const Q7Rect& box = map->Boundary();
        // The corners are added in 64 bits because the sum of two 32-bit coordinates can overflow
        // before it is halved.
        p.SetLocation(LatLonPoint(static_cast<std::int32_t>((static_cast<std::int64_t>(box.corner1.latitude) + box.corner2.latitude) / 2),
                                  static_cast<std::int32_t>((static_cast<std::int64_t>(box.corner1.longitude) + box.corner2.longitude) / 2)));
        p.UpdateProjection();
    }
    p.ComputeCruiseFigures();
    const Propulsion* engine = p.propulsion.First();
    for (int k = 0; k < 16; ++k) {
        record.tableRange_nm[k] = 0;
        if (!engine) {
            record.tableSpeed_kt[k] = 0;
            record.tableAltitude_m[k] = 0;
            continue;
        }
        const PropulsionBand& band = engine->performance[k];
        const std::uint16_t s = band.bandSpeed;
        record.tableAltitude_m[k] = band.maxAltitude;
        record.tableSpeed_kt[k] = s;
        // A band without speed keeps its altitude in the table; its range stays at the 0 set
        // above.
        if (s == 0) continue;
        const double x = (band.maxAltitude + band.minAltitude + 1) / 2;
        p.SetAltitude(x);
        p.SetSpeed(s, x, true);
        // 64 bits: speed times endurance passes 32 bits for long-legged classes.
        const std::uint64_t range = static_cast<std::uint64_t>(s) * static_cast<std::uint32_t>(std::max(0, p.GetEndurance())) / 4000;
        // Speed 400 with endurance 36000 gives 400 * 36000 / 4000 = 3600; anything above 65535 is
        // held there instead of wrapping.
        record.tableRange_nm[k] = static_cast<std::uint16_t>(std::min<std::uint64_t>(range, 0xFFFF));
    }
}

void InstallAircraftAndWeaponModels()
{
    RegisterUnitClass('P', [] { return std::make_unique<Plane>(); });
    RegisterUnitClass('W', [] { return std::make_unique<Weapon>(); });
    ComputeInterceptInfoHook = ComputeWeaponInterceptInfo;
    ComputeRangeHook = ComputePlaneRange;
    ComputePerformanceRangesHook = ComputePlanePerformanceRanges;
    LoadExternalPlaneModelsHook = LoadExternalPlaneModels;
    LoadExternalWeaponModelsHook = LoadExternalWeaponModels;
}
