#pragma once
// A named place grouping facilities at given positions ("installa.dat"); bases are built from it.
#include <cstdint>
#include <string>
#include <vector>

#include "annex/AnnexFormat.h"

class ByteReader;
class ByteWriter;

/// A facility of an installation: AnnexFacility id and position (1/4096 arc-minute).
struct FacilityPlacement {
    std::uint16_t id = 0;
    std::int32_t latitude = 0;
    std::int32_t longitude = 0;
    bool operator==(const FacilityPlacement&) const = default;
};

class AnnexInstallation {
public:
    void Read(ByteReader& r, const AnnexFormat& f);
    void Write(ByteWriter& w) const;
    const char* Check() const { return nullptr; }

    std::uint16_t id = 0;
    std::vector<FacilityPlacement> facilities;  ///< u16 count, then 10 bytes each
    std::int32_t latitude = 0;
    std::int32_t longitude = 0;
    std::string name;
    std::uint32_t dataVersion = 0;
};
