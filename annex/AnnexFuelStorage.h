#pragma once
// One tank of one fuel kind ("fuel.dat").
#include <cstdint>

#include "annex/AnnexFormat.h"

class ByteReader;
class ByteWriter;

class AnnexFuelStorage {
public:
    void Read(ByteReader& r, const AnnexFormat& f);
    void Write(ByteWriter& w) const;
    const char* Check() const;

    std::uint16_t id = 0;
    std::uint32_t fuelKind = 0;  ///< FuelKind 0 to 9
    std::uint32_t capacity = 0;
    std::uint32_t dataVersion = 0;
};
