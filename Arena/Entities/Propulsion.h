#pragma once
// One propulsion plant of a unit: primary and optional secondary engine, and a table of four throttle
// settings by four altitude bands giving the speed reachable there. It chooses the setting for a
// requested speed, the power drawn, and the fuel a step burns; the fuel storages hold the fuel.
#include <array>
#include <cstdint>
#include <memory>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/Datatype.h"
#include "common/IDListTraits.h"
#include "common/MemberChangeTracker.h"
#include "common/TreeListBase.h"

#include "annex/AnnexTypes.h"

/// Engine kind codes as the unit model stores them (u32 PropulsionKind; 512 is the group plant).
namespace engine {
constexpr std::uint32_t Code(PropulsionKind k) { return static_cast<std::uint32_t>(k); }
constexpr std::uint32_t kElectric = Code(PropulsionKind::Electric), kAirIndependent = Code(PropulsionKind::AirIndependent),
                        kDiesel = Code(PropulsionKind::Diesel), kGasTurbine = Code(PropulsionKind::GasTurbine),
                        kSteam = Code(PropulsionKind::Steam), kNuclear = Code(PropulsionKind::Nuclear),
                        kRocket = Code(PropulsionKind::Rocket), kTurboprop = Code(PropulsionKind::Turboprop),
                        kTurbojet = Code(PropulsionKind::Turbojet), kGroup = 512,
                        kHeloTurboshaft = Code(PropulsionKind::HelicopterTurboshaft),
                        kMissileCoast = Code(PropulsionKind::MissileCoast),
                        kTorpedoEngine = Code(PropulsionKind::TorpedoEngine), kTurbofan = Code(PropulsionKind::Turbofan);
}  // namespace engine

/// ThrottleSetting: -1 off, 0 idle, 1 cruise, 2 full, 3 flank/reheat.
namespace throttle {
constexpr std::int16_t kOff = -1, kIdle = 0, kCruise = 1, kFull = 2, kFlank = 3;
}

/// One altitude band of one throttle setting, with its own tracker (members 0 max, 1 min, 2 speed).
class PropulsionBand {
public:
    virtual ~PropulsionBand() = default;
    virtual void SetChangeTracking(MemberChangeTracker* parent, std::uint32_t mode, std::uint32_t index);
    bool Contains(double x) const { return minAltitude <= x && x <= maxAltitude; }
    bool Degenerate() const { return minAltitude == maxAltitude; }
    void WriteChanges(ByteWriter& w);
    void PlaybackChanges(ByteReader& r, bool forward);
    void Write(ByteWriter& w) const;
    /// oldForm: two i16 altitudes times 10, then the speed.
    void Read(ByteReader& r, bool oldForm);

    Datatype<double> maxAltitude;
    Datatype<double> minAltitude;
    Datatype<std::uint16_t> bandSpeed;
    MemberChangeTracker tracker;
};

class Propulsion : public TreeList<Propulsion> {
public:
    static constexpr const char* kListTypeName = "Propulsion";
    static constexpr int kSettings = 4, kBands = 4;
    static constexpr std::uint32_t kMembers = 23;

    explicit Propulsion(std::uint32_t kind = 0);
    /// From the platform database record; an unknown id leaves an entry of kind 0.
    static std::unique_ptr<Propulsion> FromDatabase(std::uint16_t recordId);

    int SelectSetting(int requested, double x);
    std::uint16_t MaxSpeed(double x) const;
    const PropulsionBand* CurrentBand(double x) const;
    std::uint8_t CurrentBandIndex(double x) const;
    /// 0 when no band of the current setting holds x or the reference speed is 0.
    double PowerFactor(std::uint16_t v, bool useSecondary, double x) const;
    std::uint32_t PrimaryFuelUse(std::uint32_t seconds, double x) const;
    std::uint32_t SecondaryFuelUse(std::uint32_t seconds, double x) const;
    /// -1 for a setting out of range, no band at x, or a band speed of 0.
    int FuelPerMile(std::uint32_t s, double x) const;
    void ResetFuelFlags();
    void MarkFuelAvailable(std::uint32_t fuelKind);
    bool PrimaryUsable(double x) const;
    bool UpperSettingsAllowed(double x) const;

    static std::uint32_t PrimaryFuelKind(std::uint32_t engineKind);
    static bool BurnsFuel(std::uint32_t engineKind, std::uint32_t fuelKind);
    /// Closes the gap between band b and the band before it (both rules when `both`).
    static void CloseGap(PropulsionBand& band, const PropulsionBand& before, bool both);

    void Write(ByteWriter& w) const;
    /// The record; layouts older than the session's file version where it says so. False, reader failed,
    /// on a short record.
    bool Read(ByteReader& r);

    // Change stream.
    void Record(ByteWriter& w) override;
    void WriteClientChanges(ByteWriter& w, TrackSet mask) override;
    void ReadClientChanges(ByteReader& r) override;
    int Playback(ByteReader& r, bool forward) override;
    void BindTracker(TrackSet mask) override;

    PropulsionBand& Band(int s, int b) { return performance[kBands * s + b]; }
    const PropulsionBand& Band(int s, int b) const { return performance[kBands * s + b]; }
    /// First band of setting s holding x, or -1.
    int FindBand(int s, double x) const;

    std::uint32_t primaryKind = 0;
    std::uint32_t secondaryKind = 0;
    Datatype<std::uint32_t> reserved;
    Datatype<double> powerFactor;
    Datatype<double> basePlantFactor;
    Datatype<std::uint8_t> primaryFuelled;
    Datatype<std::uint8_t> secondaryFuelled;
    Datatype<std::uint8_t> airIndependentFuelled;
    std::uint8_t canHover = 0;
    std::array<PropulsionBand, 16> performance;
    std::array<double, 4> fuelRate{};
    std::array<double, 4> boostFactor{};
    std::array<double, 4> reheatFigure{};
    Datatype<std::int16_t> setting;
    std::uint16_t databaseId = 0;

private:
    int Off();
};

template <>
struct IDListTraits<Propulsion> : IDListDefaultTraits<Propulsion> {
    static constexpr std::size_t kMinRecordBytes = 2;
    static std::unique_ptr<Propulsion> ReadNew(ByteReader& r)
    {
        auto e = std::make_unique<Propulsion>();
        if (!e->Read(r)) return nullptr;
        return e;
    }
};
