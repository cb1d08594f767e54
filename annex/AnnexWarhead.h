#pragma once
// Warhead of the platform database ("warhead.dat"); weapons list their warheads by id.
#include <cstdint>
#include <string>

#include "annex/AnnexFormat.h"

class ByteReader;
class ByteWriter;

class AnnexWarhead {
public:
    void Read(ByteReader& r, const AnnexFormat& f);
    void Write(ByteWriter& w) const;
    const char* Check() const { return nullptr; }

    std::uint16_t id = 0;
    std::uint32_t kind = 0;      ///< DamageKind bits
    std::uint16_t capacity = 0;  ///< damage of one warhead; for kind 0x2 the id of the carried weapon
    std::uint16_t number = 0;    ///< 0 counts as one
    double damageRadius_nm = 0;  ///< from format 3.10.0.21
    double killRadius_nm = 0;
    std::uint16_t textIndex = 0;
    std::string name;
    std::uint32_t dataVersion = 0;
};
