/*
 * Works out the geometry between a sensing unit and a target, and the sonar, weather, light and
 * jamming terms that go with it. The constructor fixes the range and the horizon tests; the other
 * terms are computed on demand and cached, so a repeated call gets the first answer even if the
 * world has changed since. Terms feed one another: the directional angles need the bearing, the
 * target's noise needs the aspect, and the convergence zone needs the path elevation left by the
 * line of sight check. Reverse swaps the units and drops terms tied to one end, such as the
 * target's noise.
 */
#include "sensors/DetectionAttempt.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Map/Map.h"
#include "Math/NavMath.h"
#include "common/LightCondition.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "sensors/ECMRec.h"

namespace {
constexpr std::int32_t kTurn = DetectionAttempt::kTurn;
constexpr std::int32_t kHalfTurn = kTurn / 2;

// 100 x log10 i, rounded; 0 for 0.
constexpr std::int16_t kLog[100] = {
    0,   0,   30,  48,  60,  70,  78,  85,  90,  95,  100, 104, 108, 111, 115, 118, 120, 123, 126, 128,
    130, 132, 134, 136, 138, 140, 141, 143, 145, 146, 148, 149, 151, 152, 153, 154, 156, 157, 158, 159,
    160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 171, 172, 172, 173, 174, 175, 176, 176, 177,
    178, 179, 179, 180, 181, 181, 182, 183, 183, 184, 185, 185, 186, 186, 187, 188, 188, 189, 189, 190,
    190, 191, 191, 192, 192, 193, 193, 194, 194, 195, 195, 196, 196, 197, 197, 198, 198, 199, 199, 200,
};

LightConditionSource g_light = nullptr;

// Codes 4, 5 and 6 give 1, 2 and 3; lower codes give 0 and higher ones 1. PrecipitationIntensity
// uses another scale, where code 2 already counts as 2.
std::int32_t RainIndex(std::int32_t code)
{
    if (code < 4) return 0;
    if (code <= 6) return code - 3;
    return 1;
}

std::int32_t Horizon(const Unit& u) { return u.horizonRange; }
}  // namespace

void SetLightConditionSource(LightConditionSource source) { g_light = source; }

// Takes 64 bits so that sums of angles do not overflow before folding. The offsets of one decide
// the ends: -1 becomes kTurn - 1 and minus a whole turn becomes 0, while kTurn stays and kTurn + 1
// becomes 1.
std::int32_t DetectionAttempt::Fold(std::int64_t a)
{
    if (a < 0) return static_cast<std::int32_t>(kTurn - 1 - ((-a - 1) % kTurn));
    if (a > kTurn) return static_cast<std::int32_t>(((a - kTurn - 1) % kTurn) + 1);
    return static_cast<std::int32_t>(a);
}

// Both ends are kept, so -180 and +180 degrees stay distinct; 190 degrees becomes -170, and -190
// becomes 170.
std::int32_t DetectionAttempt::FoldSigned(std::int64_t a)
{
    if (a < -kHalfTurn) return static_cast<std::int32_t>(kHalfTurn - 1 - ((-a - kHalfTurn - 1) % kTurn));
    if (a > kHalfTurn) return static_cast<std::int32_t>(((a - kHalfTurn - 1) % kTurn) + 1 - kHalfTurn);
    return static_cast<std::int32_t>(a);
}

std::int32_t DetectionAttempt::Log100(std::uint32_t i) { return i < 100 ? kLog[i] : 0; }

// Divides down to an index below 100 and adds 100 for each division. Range 245760 (60 nm) shrinks
// to 24 in four steps: 400 + 138 - 34 = 504. A zero or negative range gives -34.
std::int32_t DetectionAttempt::LogRangeOf(std::int32_t range)
{
    std::uint32_t n = range < 0 ? 0 : static_cast<std::uint32_t>(range);
    std::int32_t d = 0;
    while (n >= 100) {
        n /= 10;
        ++d;
    }
    return static_cast<std::int16_t>(100 * d + kLog[n]) - 34;
}

// Folding first lets a negative relative bearing pick a sector: 100 degrees has index 2 and gives
// 0x4, while -10 degrees becomes 350, index 7, and gives 0x10.
std::uint16_t DetectionAttempt::SectorOf(std::int32_t relative)
{
    static constexpr std::uint16_t kBits[9] = {0x1, 0x2, 0x4, 0x8, 0x80, 0x40, 0x20, 0x10, 0x8};
    const std::int32_t k = Fold(relative) / (45 * kDegree);
    return kBits[std::clamp(k, 0, 8)];
}

DetectionAttempt::DetectionAttempt(Unit& sensing, Unit& target, bool tracking)
    : m_sensing(&sensing), m_target(&target), m_tracking(tracking), m_from(sensing.location), m_to(target.location)
{
    if (Arena* world = CurrentWorld()) m_sonar = world->Sonar();
    m_range = NavMath::GreatCircleRange(m_from, m_to);
    // Range units are 1/4096 nm. Below 60 nm the flat calculation replaces the great circle range
    // and yields the bearing at no extra cost, so m_bearing is already set there.
    if (m_range < 60 * 4096) {
        RangeBearing rb;
        m_range = NavMath::FlatRangeBearing(rb, m_from, m_to);
        m_bearing = Fold(rb.bearing);
    }
    // Must follow the flat calculation, which may have changed m_range.
    m_logRange = LogRangeOf(m_range);
    // The gates compare whole miles, truncated, with strict less-than. Horizons of 20 and 25 sum
    // to 45, so the three-quarter reach is 33 and the extended one 49.
    const std::int32_t h = Horizon(sensing) + Horizon(target);
    const std::int32_t nm = RangeNm();
    m_threeQuarter = (3 * h) / 4;
    m_withinHorizon = nm < h;
    m_withinThreeQuarter = nm < m_threeQuarter;
    m_withinExtended = nm < (11 * h) / 10;
}

// Beyond 60 nm the bearing is the great circle's, taken only when asked (most attempts end at a range gate).
std::int32_t DetectionAttempt::EnsureBearing() const
{
    // Uses the positions saved at construction, so a bearing asked for late still matches m_range
    // if a unit has moved.
    if (!m_bearing) m_bearing = Fold(NavMath::GreatCircleBearing(m_to, m_from, m_range));
    return *m_bearing;
}

const DetectionAttempt::Directional& DetectionAttempt::EnsureDirectional() const
{
    if (m_directional) return *m_directional;
    const std::int32_t bearing = EnsureBearing();
    Directional d;
    // Aspect is the angle between the way back to the sensing unit and the target's course, 0 to
    // 180 degrees with the side dropped. Bearing 200 and course 350 give 20 - 350 = -330, which
    // folds to 30.
    std::int64_t a = static_cast<std::int64_t>(Fold(static_cast<std::int64_t>(bearing) + kHalfTurn)) -
                     static_cast<std::int64_t>(m_target->GetCourse());
    if (a > kHalfTurn || a < -kHalfTurn) a = FoldSigned(a);
    d.aspect = static_cast<std::int32_t>(a < 0 ? -a : a);
    d.sector = SectorOf(static_cast<std::int32_t>(static_cast<std::int64_t>(bearing) - m_sensing->GetCourse()));
    // Turns range units into metres (1852 / 4096), to match the altitudes. The height difference
    // is absolute, so the elevation does not tell above from below.
    const double m = m_range * 0.452148;
    const double dh = std::trunc(std::fabs(m_target->altitude - m_sensing->altitude));
    // A height that is no number must not reach the integer angle below.
    const double h = std::isfinite(dh) ? dh : 0.0;
    d.elevation = m == 0 ? 0 : Fold(static_cast<std::int64_t>(std::atan2(h, m) * 180.0 / M_PI * kDegree));
    m_directional = d;
    return *m_directional;
}

// The saved positions are not swapped, so the bearing has to be settled here; EnsureBearing would
// otherwise compute the old direction later. Range and horizon tests are the same from both ends
// and stay.
void DetectionAttempt::Reverse()
{
    // The other end's bearing is this one turned half round, not the great circle measured from there.
    m_bearing = Fold(static_cast<std::int64_t>(EnsureBearing()) + kHalfTurn);
    std::swap(m_sensing, m_target);
    m_directional.reset();
    m_jam.valid = false;
    m_fresh.reset();
    m_sideContact.reset();
    m_targetNoise.reset();
    m_targetLevel.fill(std::nullopt);
    m_loss.fill(std::nullopt);
}

// Without a loaded map, or with either unit flying, the path is clear and its elevation 0.
// PathElevation means nothing before this has run.
bool DetectionAttempt::CheckLineOfSight()
{
    if (m_lineOfSight) return *m_lineOfSight;
    bool clear = true;
    m_pathElevation = 0;
    if (!m_sensing->IsFlying() && !m_target->IsFlying()) {
        if (const Map* map = CurrentMap(); map && map->IsLoaded()) {
            const bool facility = m_sensing->TypeLetter() == 'F' || m_target->TypeLetter() == 'F';
            clear = facility ? map->CoastLineOfSight(m_sensing->location, m_target->location)
                             : map->SeaLineOfSight(m_sensing->location, m_target->location);
            // The terrain test runs only if the coast or sea test passed; a blocked path leaves
            // the elevation at 0.
            if (clear) {
                double height = 0;
                clear = map->TerrainLineOfSight(m_target->location, height, m_sensing->location,
                                                m_sensing->GetSensorHeight(), m_target->GetSensorHeight());
                m_pathElevation = clear ? height * 10.0 : 0.0;
            }
        }
    }
    m_lineOfSight = clear;
    return clear;
}

// Codes repeat in threes: 1 to 3 give 1 to 3, and 4 starts again at 1. The heavier of the two ends
// counts.
std::int32_t DetectionAttempt::PrecipitationIntensity()
{
    if (!m_precipitation) {
        const auto p = [](const Unit& u) {
            const std::int32_t code = u.GetPrecipitationCode();
            return code == 0 ? 0 : ((code - 1) % 3) + 1;
        };
        m_precipitation = std::max(p(*m_sensing), p(*m_target));
    }
    return *m_precipitation;
}

std::int32_t DetectionAttempt::SeaState()
{
    if (!m_seaState) m_seaState = std::max<std::int32_t>(m_sensing->weather.seaState, m_target->weather.seaState);
    return *m_seaState;
}

bool DetectionAttempt::InIce()
{
    if (!m_inIce) {
        const Map* map = CurrentMap();
        m_inIce = map && map->IsLoaded() && (map->IsIce(m_sensing->location) || map->IsIce(m_target->location));
    }
    return *m_inIce;
}

// Only the last mask asked for is cached. Records are merged by their largest level, then the
// least jammed band decides: level 20 on band 0 and nothing on band 1 give 20 for mask 0x1 but
// -32767 for 0x3. Mask bits above 11 are ignored.
std::int32_t DetectionAttempt::JammingLevel(std::uint32_t bandMask)
{
    if (m_jam.valid && m_jam.mask == bandMask) return m_jam.value;
    std::int32_t levels[ECMRec::kLevels];
    std::fill(std::begin(levels), std::end(levels), -32767);
    for (const ECMRec* e = m_sensing->ecmList.First(); e; e = IDListOf<ECMRec>::Next(e)) e->CollectLevels(0xFFF, levels);
    std::int32_t result = 32767;
    for (int i = 0; i < 12; ++i)
        if (bandMask & (1u << i)) result = std::min(result, levels[i]);
    m_jam = {bandMask, result, true};
    return result;
}

Contact* DetectionAttempt::SideContact()
{
    // The optional separates "not looked up" from "no contact", so a null result is cached as
    // well.
    if (!m_sideContact) {
        Network* net = m_sensing->networkId != 0 ? FindNetwork(m_sensing->networkId) : nullptr;
        m_sideContact = net ? net->FindContact(m_target->GetId()) : nullptr;
    }
    return *m_sideContact;
}

// A contact last detected 599 ago is fresh, one 600 ago is not. The answer is kept, so a detection
// recorded later in the same attempt does not alter it.
bool DetectionAttempt::ContactFresh()
{
    if (!m_fresh) {
        const Contact* c = SideContact();
        const Arena* world = CurrentWorld();
        const std::uint32_t now = world ? world->GameTime() : 0;
        m_fresh = c && now - c->lastDetectionTime < 600;
    }
    return *m_fresh;
}

std::int32_t DetectionAttempt::LightCondition()
{
    if (!m_light) {
        // An installed source wins over the calendar; with neither source nor world the answer is
        // 1, daylight.
        if (g_light) m_light = g_light(*m_target);
        else m_light = CurrentWorld() ? static_cast<std::int32_t>(LightConditionAt(m_target->location)) : 1;
    }
    return *m_light;
}

std::int32_t DetectionAttempt::ConvergenceZone()
{
    if (!m_cz) {
        std::int32_t cz = 0;
        if (m_sonar) {
            cz = static_cast<std::int32_t>(m_sonar->GetConvergenceZone(static_cast<std::uint32_t>(m_range)));
            // Called for its side effect: it fills m_pathElevation, which the next test reads.
            CheckLineOfSight();
            // Elevations are negative below the surface. Where the path rises above the bottom
            // depth the zone from the sonar data is discarded: with a bottom of -3000, a path at
            // -150 gives -1 and one at -500 gives 0.
            if (m_pathElevation > m_sonar->BottomDepth()) cz = m_pathElevation >= -180.0 ? -1 : 0;
        }
        m_cz = cz;
    }
    return *m_cz;
}

std::int32_t DetectionAttempt::Reverberation()
{
    if (!m_reverb) m_reverb = m_sonar ? m_sonar->GetIceNoise(static_cast<std::uint32_t>(SeaState()), InIce()) : 60;
    return *m_reverb;
}

std::int32_t DetectionAttempt::AmbientNoise(int band)
{
    band = std::clamp(band, 0, 4);
    if (!m_ambient[band]) {
        // The wetter end counts, on RainIndex's scale and not that of PrecipitationIntensity.
        const std::int32_t rain = std::max(RainIndex(m_sensing->GetPrecipitationCode()), RainIndex(m_target->GetPrecipitationCode()));
        m_ambient[band] =
            m_sonar ? m_sonar->GetAmbientNoise(static_cast<std::uint32_t>(SeaState()), static_cast<std::uint32_t>(rain), band, true) : 0;
    }
    return *m_ambient[band];
}

// Adds a type allowance to signature and speed noise, then caps the sum at 249: 230 on an 'S' unit
// makes 265 and is cut to 249.
std::int32_t DetectionAttempt::TargetNoise()
{
    if (!m_targetNoise) {
        Unit& t = *m_target;
        std::int32_t n = t.GetPassiveSonarSignature(AspectAngle(), 0) + t.GetSpeedNoise();
        if (t.TypeLetter() == 'S') n += 35;
        else if (t.TypeLetter() == 'U') {
            const Propulsion* p = t.CurrentPropulsion();
            n += (p && p->setting == 1) ? 35 : 45;
        }
        m_targetNoise = std::min(n, 249);
    }
    return *m_targetNoise;
}

// Unlike TargetNoise this adds no type allowance, does not go below 0, and lets a louder emission
// in the band replace the hull noise. The masks do not follow bit order, so band numbers cannot be
// turned into bits by shifting.
std::int32_t DetectionAttempt::TargetLevel(int band)
{
    static constexpr std::uint32_t kMasks[5] = {0x8000000, 0x1000000, 0x10000000, 0x2000000, 0x4000000};
    band = std::clamp(band, 0, 4);
    if (!m_targetLevel[band]) {
        Unit& t = *m_target;
        const std::int32_t s = std::max<std::int32_t>(0, t.GetPassiveSonarSignature(AspectAngle(), 0) + t.GetSpeedNoise());
        const std::int32_t e = t.GetMaxEmissionLevel(kMasks[band]);
        m_targetLevel[band] = std::min(std::max(s, e), 249);
    }
    return *m_targetLevel[band];
}

// Without sonar data the loss is 249, the same as the cap on target levels, so no target level
// exceeds it.
std::int32_t DetectionAttempt::PropagationLoss(int band)
{
    band = std::clamp(band, 0, 4);
    if (!m_loss[band])
        m_loss[band] = m_sonar ? static_cast<std::int32_t>(m_sonar->FindLossIndex(static_cast<std::uint32_t>(m_range), band)) : 249;
    return *m_loss[band];
}
