#pragma once
// Radio, data link or wire of the platform database ("comm.dat").
#include <cstdint>
#include <string>

#include "annex/AnnexFormat.h"

class ByteReader;
class ByteWriter;

class AnnexComm {
public:
    void Read(ByteReader& r, const AnnexFormat& f);
    void Write(ByteWriter& w) const;
    const char* Check() const;

    std::uint16_t id = 0;
    std::uint16_t commType = 1;  ///< CommType
    std::uint32_t commFlags = 0;
    std::uint16_t range = 0;
    std::uint16_t textIndex = 0;
    std::string name = "NO DATALINK";
    std::uint8_t channels = 0;
    std::uint32_t dataVersion = 0;
};
