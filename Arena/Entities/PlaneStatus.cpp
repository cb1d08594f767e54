// Plane: what the status window shows, what sensors see of it, and the report of its loss.
#include <algorithm>

#include "Arena/Entities/Plane.h"
#include "Arena/Entities/WorldAccessors.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexLoadout.h"
#include "gameui/Game2UI.h"
#include "common/ResourceLoader.h"
#include "Arena/Entities/UnitStatusInfo.h"
#include "scenario/VictoryHooks.h"

namespace {

// Angle units in one degree; bearings and elevations here are 32-bit integers in this unit.
constexpr std::int32_t kDegree = 245760;

std::string Text(std::uint32_t id) { return ResourceLoader::Load(id); }

/// 0 bow (up to 45 degrees off), 1 beam (up to 135), 2 stern, on either side.
int AspectOf(std::int32_t bearing)
{
    constexpr std::int64_t kCircle = 360LL * kDegree;
    std::int64_t b = bearing % kCircle;
    if (b < 0) b += kCircle;
    // Folds both sides into 0 to 180 degrees off the bow: -50 becomes 310, then 50, which is beam.
    // Exactly 45 and exactly 135 degrees both count as beam.
    const std::int64_t off = std::min(b, kCircle - b);
    return off <= 45LL * kDegree - 1 ? 0 : off <= 135LL * kDegree ? 1 : 2;
}

}  // namespace

void Plane::GetStatus(UnitStatusInfo& r)
{
    // The base fills its lines first, so those of the aircraft are set last.
    Unit::GetStatus(r);
    static constexpr std::uint32_t kThrottle[4] = {0x7B019A, 0x7B019B, 0x7B019C, 0x7B019D};
    const Propulsion* p = CurrentPropulsion();
    // Without a propulsion the setting is -1, which fails the range test below and picks the
    // general text instead of indexing the table.
    const int setting = p ? p->setting.Get() : -1;
    std::string line = std::to_string(speed.Get());
    if (setting == 2 && speed == 0) line += " (Hover)";
    else line += " " + Text(setting >= 0 && setting < 4 ? kThrottle[setting] : 0x7B0199);
    r.Set(UnitStatusInfo::kSpeed, line);

    line = std::to_string(static_cast<long long>(altitude.Get())) + "m";
    if (IsMapLoaded() && IsOverLand())
        line += ", " + std::to_string(static_cast<long long>(GetAltitudeAGL())) + " AGL";
    line += " (" + std::to_string(speed.Get()) + ")";
    r.Set(UnitStatusInfo::kAltitude, line);

    const std::int32_t endurance = GetEndurance();
    // Only -1 has a text of its own; other negative endurances are shown as zero time.
    line = endurance == -1 ? Text(0x7B020E) : StatusTimeText(static_cast<std::uint32_t>(std::max(endurance, 0)));
    if (flags & kFlagBingo) line += " - BINGO";
    r.Set(UnitStatusInfo::kFuel, line);

    // Both loadout id 0 and an id the database does not know appear as "Minimal".
    const AnnexLoadout* loadout = loadoutId ? FindAnnexLoadout(loadoutId) : nullptr;
    r.Set(UnitStatusInfo::kLoadout, loadout ? loadout->name : "Minimal");
    r.Set(UnitStatusInfo::kActiveComm, std::to_string(maxCommRange.Get()));
    r.Set(UnitStatusInfo::kPassiveComm, std::to_string(maxCommRangeFree.Get()));
}

void Plane::OnDestroyed()
{
    CheckVictoryConditions(*this);
    Alert(LabelAndName() + " " + Text(0x7B020D), 16);
}

std::int16_t SignatureAt(Unit& unit, std::int32_t kind, const AspectSignature& s, std::int32_t bearing,
                         std::int32_t elevation, std::int16_t raise)
{
    double value = 0;
    // A plug-in's answer wins over the table and is returned without `raise`. It is asked in whole
    // degrees, elevation before bearing, and the division drops fractions: 45.9 degrees is passed
    // as 45.
    if (unit.QuerySignatureExtension(kind, elevation / kDegree, bearing / kDegree, value)) return static_cast<std::int16_t>(value);
    return static_cast<std::int16_t>(s.ForAspect(AspectOf(bearing)) + raise);
}

std::int16_t Plane::GetRadarSignature(std::int32_t bearing, std::int32_t elevation)
{
    return SignatureAt(*this, 1, radarSignature, bearing, elevation, 0);
}

std::int16_t Plane::GetVisualSignature(std::int32_t bearing, std::int32_t elevation)
{
    // A contrail adds 90 to the table value of whichever aspect is seen, so 20 becomes 110.
    return SignatureAt(*this, 2, visualSignature, bearing, elevation, LeavesContrail() ? 90 : 0);
}

std::int16_t Plane::GetInfraredSignature(std::int32_t bearing, std::int32_t elevation)
{
    return SignatureAt(*this, 3, infraredSignature, bearing, elevation, 0);
}
