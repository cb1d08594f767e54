#pragma once
// Weapon class of the platform database ("weapon.dat") with the questions weapon allocation,
// air operations and damage resolution ask of it. Caches fill on first use and are safe to
// fill from several game threads at once.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "annex/AnnexFields.h"
#include "annex/AnnexFormat.h"
#include "annex/AnnexPlane.h"
#include "annex/AspectSignature.h"
#include "annex/AnnexArcEntry.h"

/// Figures from flying a temporary weapon once after loading.
struct InterceptInfo {
    std::uint16_t cruiseSpeed_kt = 0;
    std::uint32_t totalFuel = 0;
    std::uint16_t sprintSpeed_kt = 0;
    std::uint32_t sprintEndurance = 0;
    std::uint8_t sprintFaster = 0;
    std::uint8_t computed = 0;
    std::uint8_t valid = 0;
};

/// Weapons carrying weapons through payload warheads nest no deeper than this; no real weapon
/// comes near it, and a deeper chain is refused rather than walked.
constexpr std::size_t kMaxPayloadDepth = 32;

class AnnexWeapon {
public:
    AnnexWeapon() = default;
    AnnexWeapon(const AnnexWeapon&) = delete;
    AnnexWeapon& operator=(const AnnexWeapon&) = delete;

    void Read(ByteReader& r, const AnnexFormat& f);
    void Write(ByteWriter& w) const;
    const char* Check() const;
    std::string FullTitle() const;

    bool CanTarget(std::uint32_t targetBits) const;
    /// Strongest warhead: 65535 for a nuclear one; capacity x number otherwise (saturating
    /// below 65535); a weapon-carrying warhead rates as the weapon it carries. Payloads nested
    /// deeper than kMaxPayloadDepth weapons count as nothing (see PayloadNestsTooDeep).
    std::uint16_t GetWarheadRating() const;
    /// True when a chain of payload weapons from this one goes deeper than kMaxPayloadDepth; the
    /// load reports such weapons.
    bool PayloadNestsTooDeep() const;
    std::uint16_t GetTargetRating(std::uint32_t targetBits) const;
    bool HasSpecialWarhead() const;
    std::uint32_t GetWarheadKinds() const;
    /// True for the weapons drawn from magazines when aircraft are armed.
    bool IsPayloadWeapon() const;
    std::uint32_t GetDisplayTargets(bool decoyFlag) const;
    std::uint16_t GetCruiseSpeedAtAltitude(double altitude_m) const;
    std::uint16_t GetSprintSpeedAtAltitude(double altitude_m) const;
    /// Recomputes the two derived class bits of weaponFlags from the warheads.
    void ClassifyWarheads();
    /// Missiles and torpedoes take their figures from the unit-model hook; others are marked invalid.
    void ComputeInterceptInfo();
    void SetExternalDamageModel(const ClassId& cls) { externalDamageModel = cls; }
    void SetExternalAttackModel(const ClassId& cls) { externalAttackModel = cls; }
    /// Forgets cached ratings (after the warhead or weapon list changed).
    void ResetCaches() const;

    std::uint16_t id = 0;
    std::uint32_t legalTargets = 0;  ///< TargetType bits
    std::uint32_t weaponType = 0;    ///< WeaponType
    AnnexIdList warheads;
    AspectSignature passiveSonar, activeSonar, visual, infrared, radar;
    AnnexIdList propulsion;
    AnnexArcList sensors;
    AnnexIdList comms;
    AnnexIdList fuelStorage;
    std::uint16_t length_dm = 0;
    std::uint16_t span_dm = 0;
    std::uint16_t weight_kg = 0;
    std::uint16_t textIndex = 0;
    std::uint8_t terminalTrajectory = 0;
    double cruiseAltitude_10m = 0;  ///< i16 before format 3.10.0.14
    std::uint8_t waypoints = 0;
    std::uint8_t surfaceHitNear_pct = 0;
    std::uint8_t surfaceHitFar_pct = 0;
    std::int8_t airToAirNear = 0;  ///< air hit chance is 30 + this, in percent
    std::int8_t airToAirFar = 0;
    std::uint16_t maxLaunchSpeed_kt = 0;
    std::uint16_t minLaunchSpeed_kt = 0;
    std::uint32_t maxLaunchRange_dnm = 0;  ///< tenths of a nautical mile
    std::uint16_t minLaunchRange_dnm = 0;
    double maxLaunchAltitude_10m = 0;
    double minLaunchAltitude_10m = 0;
    std::uint8_t maxSeparation_10m = 0;
    std::string name;
    std::string modelNumber;
    std::uint8_t airThreat = 0, surfaceThreat = 0, subThreat = 0, strikeThreat = 0;
    AnnexIdList directors;
    std::uint32_t weaponFlags = 0;
    std::uint16_t climbRate_mps = 0;
    std::uint16_t animationIndex = 0;
    std::uint16_t linkedWeapon = 0;
    std::int8_t spareByte = 0;
    double maxTargetAltitude_10m = 0;  ///< from annex version 1
    double minTargetAltitude_10m = 0;
    std::uint16_t maxTargetSpeed_kt = 0;
    std::uint32_t dataVersion = 0;

    // Not stored.
    std::optional<ClassId> externalDamageModel;
    std::optional<ClassId> externalAttackModel;
    InterceptInfo intercept;

private:
    struct RatingWalk;
    std::int32_t ComputeWarheadRating(RatingWalk& walk, bool& complete) const;

    mutable std::atomic<std::int32_t> m_warheadRating{-1};
    mutable std::atomic<bool> m_payloadTooDeep{false};
    mutable std::atomic<std::size_t> m_payloadHeight{0};  ///< weapons in its longest payload chain, itself included
    mutable std::array<std::atomic<std::int32_t>, 4> m_targetRatings{-1, -1, -1, -1};
};

/// Filled by the unit model: flies a temporary weapon of the class and sets its intercept figures.
/// Until then missiles and torpedoes keep launch altitudes as stored and no intercept figures.
extern std::function<void(AnnexWeapon&)> ComputeInterceptInfoHook;
