#pragma once
// The world's shared underwater sound conditions: convergence-zone spacing, deep-water bottom depth,
// absorption per sonar band and the transmission-loss tables built from them. Held through a counted
// reference by the world and by every detection attempt that needs it.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/Datatype.h"

class ByteReader;
class ByteWriter;
class FormatVersion;

class SonarData {
public:
    static constexpr int kBands = 5;  // VLF, LF, MF-LF, MF, HF
    /// FindLossIndex's answer when the range lies beyond the deepest table row.
    static constexpr std::uint32_t kBeyondTables = 500;

    /// Defaults, tables built.
    SonarData();
    SonarData(const SonarData&) = delete;
    SonarData& operator=(const SonarData&) = delete;

    /// Zone number of a range (1/4096 nm) on the convergence-zone rings; 0 off the rings.
    std::uint32_t GetConvergenceZone(std::uint32_t range) const;
    /// Ambient noise (dB) of sea state and rain; band 0 is sea noise + 7.
    std::uint16_t GetAmbientNoise(std::uint32_t seaState, std::uint32_t rainIndex, int band, bool shallow) const;
    /// Reverberation level of active sonars; louder under ice.
    std::uint16_t GetIceNoise(std::uint32_t seaState, bool inIce) const;
    /// Range (1/4096 nm) at which the band loses `lossIndex` dB; the index is clamped to the tables.
    std::int32_t LossRange(std::int32_t lossIndex, int band) const;
    /// Loss (dB) the band has at `range`; kBeyondTables past the last rows.
    std::uint32_t FindLossIndex(std::uint32_t range, int band) const;
    void BuildLossTables();

    void Write(ByteWriter& w) const;
    /// Reads the record by the file's version; false (conditions unchanged) when it is cut short.
    bool Read(ByteReader& r, const FormatVersion& fileVersion);

    std::uint16_t ZoneSpacing() const { return zoneSpacing; }
    void SetZoneSpacing(std::uint16_t v) { zoneSpacing = v; }
    /// The editor's choice of conditions, kept in the three further values: ocean 0-5, season 0-2 and
    /// convergence-zone band 0-3 (3 the Mediterranean).
    std::uint32_t Ocean() const { return further[0]; }
    std::uint32_t Season() const { return further[1]; }
    std::uint32_t ZoneBand() const { return further[2]; }
    void SetOcean(std::uint32_t v) { further[0] = v; }
    void SetSeason(std::uint32_t v) { further[1] = v; }
    /// The band and its flag together.
    void SetZoneBand(std::uint32_t v)
    {
        further[2] = v;
        zoneBandFlag = v == 3 ? 1 : 0;
    }
    /// Set for the Mediterranean band: the convergence zones then serve one band more (not stored;
    /// follows the band after a load).
    std::uint8_t zoneBandFlag = 0;
    /// An index above the last band is ignored.
    void SetAbsorption(int band, float value)
    {
        if (band >= 0 && band < kBands) absorption[static_cast<std::size_t>(band)] = value;
    }
    void SetConvergenceDepth(double depth) { bottomDepth = depth; }
    double BottomDepth() const { return bottomDepth; }
    std::uint32_t SmallestLossIndex() const { return smallestLoss; }
    std::uint32_t LargestLossIndex() const { return largestLoss; }
    float Absorption(int band) const { return absorption[static_cast<std::size_t>(band)]; }
    std::uint32_t FurtherValue(int i) const { return further[static_cast<std::size_t>(i)]; }

private:
    Datatype<std::uint16_t> zoneSpacing;
    Datatype<double> bottomDepth;
    std::array<Datatype<std::uint32_t>, 3> further{};
    Datatype<std::uint32_t> smallestLoss;
    Datatype<std::uint32_t> largestLoss;
    std::array<Datatype<float>, kBands> absorption{};
    std::array<std::vector<std::int32_t>, kBands> m_lossTables;
};

using SonarDataRef = std::shared_ptr<SonarData>;
/// A new record with the defaults and its tables; the caller holds the counted reference.
SonarDataRef CreateSonarData();
