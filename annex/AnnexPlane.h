#pragma once
// Aircraft class of the platform database ("plane.dat"), with the figures derived after loading
// (ranges, performance table) that air operations and the displays read.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "annex/AnnexFields.h"
#include "annex/AnnexFormat.h"
#include "annex/AspectSignature.h"
#include "annex/AnnexArcEntry.h"

using ClassId = std::array<std::uint8_t, 16>;

/// A loadout the class can carry, with the class's range when carrying it (derived, not stored).
struct LoadoutRange {
    std::uint16_t id = 0;
    std::uint16_t range_nm = 0;
    bool operator==(const LoadoutRange&) const = default;
};

class AnnexPlane {
public:
    void Read(ByteReader& r, const AnnexFormat& f);
    void Write(ByteWriter& w) const;
    const char* Check() const { return nullptr; }
    /// Model number, a blank and the name.
    std::string FullTitle() const;
    void SetExternalDamageModel(const ClassId& cls) { externalDamageModel = cls; }

    std::uint16_t id = 0;
    TypeCode typeCode{};
    AspectSignature visual, infrared, radar;
    AnnexIdList propulsion;
    AnnexArcList sensors;
    AnnexArcList mounts;
    std::vector<LoadoutRange> loadouts;  ///< stored as a plain id list
    AnnexIdList comms;
    AnnexIdList fuelStorage;
    std::uint16_t length_dm = 0;
    std::uint16_t span_dm = 0;
    std::uint32_t weight_kg = 0;
    std::uint8_t crew = 0;
    std::uint8_t unloadedAirToAir_10ths = 0;
    std::uint8_t loadedAirToAir_10ths = 0;
    std::uint32_t planeFlags = 0;
    std::uint16_t climbRate_mps = 0;  ///< one byte in databases before 3.10.0.12
    std::uint16_t textIndex = 0;
    std::uint16_t pictureIndex = 0;
    std::string name;
    std::string modelNumber;
    std::uint8_t airThreat = 0, surfaceThreat = 0, subThreat = 0, strikeThreat = 0;
    std::uint32_t dataVersion = 0;

    // Derived after loading; never stored.
    std::uint16_t range_nm = 0;                ///< with no loadout
    std::array<std::uint16_t, 16> tableSpeed_kt{};
    std::array<std::uint16_t, 16> tableRange_nm{};
    std::array<double, 16> tableAltitude_m{};  ///< upper altitude of each entry
    std::optional<ClassId> externalDamageModel;
};
