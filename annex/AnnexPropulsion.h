#pragma once
// Engine plant of the platform database ("propuls.dat") with its performance table.
#include <array>
#include <cstdint>
#include <string>

#include "annex/AnnexFormat.h"
#include "annex/PropulsionPerformance.h"

class AnnexPropulsion {
public:
    static constexpr int kSettings = 4;  ///< throttle settings; 1 cruise, 2 full, 3 flank
    static constexpr int kBands = 4;     ///< altitude bands

    void Read(ByteReader& r, const AnnexFormat& f);
    void Write(ByteWriter& w) const;
    const char* Check() const;
    const PropulsionPerformance& Entry(int setting, int band) const { return performance[kBands * setting + band]; }

    std::uint16_t id = 0;
    std::uint32_t primaryKind = 0;    ///< PropulsionKind
    std::uint32_t secondaryKind = 0;  ///< boost engine, 0 for none
    std::array<double, 4> fuelRates{};     ///< per altitude band; u16 before format 3.10.0.16
    std::array<double, 4> boostFactors{};  ///< u16 before format 3.10.0.16
    std::array<double, 4> reheatFigures{}; ///< from format 3.10.0.16
    std::array<PropulsionPerformance, 16> performance{};
    std::uint16_t textIndex = 0;
    std::string name;
    std::uint32_t dataVersion = 0;
};
