#pragma once
// One sensing unit looking at one target at one moment: the range at once, the bearing and the
// directional angles when a sensor first asks (most attempts end at a range gate), every environmental
// and tactical term on first request, cached for the attempt's life (and, where it does not depend on
// direction, across Reverse).
#include <array>
#include <cstdint>
#include <optional>

#include "Math/LatLonPoint.h"

#include "sensors/SonarData.h"

class Contact;
class Unit;

class DetectionAttempt {
public:
    static constexpr std::int32_t kDegree = 245760;
    static constexpr std::int32_t kTurn = 360 * kDegree;

    DetectionAttempt(Unit& sensing, Unit& target, bool tracking);
    DetectionAttempt(const DetectionAttempt&) = delete;
    DetectionAttempt& operator=(const DetectionAttempt&) = delete;

    /// The target becomes the sensing unit.
    void Reverse();
    /// Clear path between the two (flying units always); the path elevation in metres is kept.
    bool CheckLineOfSight();

    Unit& Sensing() const { return *m_sensing; }
    Unit& Target() const { return *m_target; }
    bool Tracking() const { return m_tracking; }
    std::int32_t Range() const { return m_range; }
    std::int32_t Bearing() const { return EnsureBearing(); }
    std::int32_t RangeNm() const { return m_range / 4096; }
    std::int32_t BearingDegrees() const { return EnsureBearing() / kDegree; }
    std::int32_t AspectAngle() const { return EnsureDirectional().aspect; }
    std::int32_t ElevationAngle() const { return EnsureDirectional().elevation; }
    std::uint16_t SectorBit() const { return EnsureDirectional().sector; }
    std::int32_t LogRange() const { return m_logRange; }
    bool WithinHorizon() const { return m_withinHorizon; }
    bool WithinThreeQuarterHorizon() const { return m_withinThreeQuarter; }
    bool WithinExtendedHorizon() const { return m_withinExtended; }
    /// (3 x (HA + HB)) / 4, the visual model's reach.
    std::int32_t ThreeQuarterHorizon() const { return m_threeQuarter; }
    double PathElevation() const { return m_pathElevation; }
    const SonarData* Sonar() const { return m_sonar.get(); }

    // Cached terms.
    std::int32_t PrecipitationIntensity();
    std::int32_t SeaState();
    bool InIce();
    /// Smallest, over the bands of the mask, of the largest level the sensing unit's jamming
    /// records hold there; 32767 for an empty mask, -32767 where nobody jams.
    std::int32_t JammingLevel(std::uint32_t bandMask);
    Contact* SideContact();
    bool ContactFresh();
    std::int32_t LightCondition();
    std::int32_t ConvergenceZone();
    std::int32_t Reverberation();
    std::int32_t AmbientNoise(int band);
    std::int32_t TargetNoise();
    std::int32_t TargetLevel(int band);
    std::int32_t PropagationLoss(int band);

    /// Folds an angle into 0..360 degrees (0 stays 0, whole positive turns become 360).
    static std::int32_t Fold(std::int64_t a);
    /// Folds into -180..+180 degrees.
    static std::int32_t FoldSigned(std::int64_t a);
    /// 100 x log10 i rounded, i = 0..99 (0 for 0).
    static std::int32_t Log100(std::uint32_t i);
    /// 100 x log10(range) - 34 as the attempt computes it.
    static std::int32_t LogRangeOf(std::int32_t range);
    /// Sector bit of a relative bearing.
    static std::uint16_t SectorOf(std::int32_t relative);

private:
    struct Directional {
        std::int32_t aspect = 0, elevation = 0;
        std::uint16_t sector = 0;
    };
    std::int32_t EnsureBearing() const;
    const Directional& EnsureDirectional() const;

    Unit* m_sensing;
    Unit* m_target;
    bool m_tracking;
    LatLonPoint m_from, m_to;  // the two positions the attempt was made between
    std::int32_t m_range = 0, m_logRange = 0, m_threeQuarter = 0;
    mutable std::optional<std::int32_t> m_bearing;
    mutable std::optional<Directional> m_directional;
    bool m_withinHorizon = false, m_withinThreeQuarter = false, m_withinExtended = false;
    std::optional<bool> m_lineOfSight;
    double m_pathElevation = 0;
    SonarDataRef m_sonar;

    std::optional<std::int32_t> m_precipitation, m_seaState, m_light, m_cz, m_reverb, m_targetNoise;
    std::optional<bool> m_inIce, m_fresh;
    std::optional<Contact*> m_sideContact;
    std::array<std::optional<std::int32_t>, 5> m_ambient, m_targetLevel, m_loss;
    struct JamCache {
        std::uint32_t mask = 0;
        std::int32_t value = 0;
        bool valid = false;
    } m_jam;
};

/// Light condition at the target: 1 daylight, 2 darkness, 4 twilight; the world's calendar by
/// default, a source of the caller's when installed (tests).
using LightConditionSource = std::int32_t (*)(const Unit& target);
void SetLightConditionSource(LightConditionSource source);
