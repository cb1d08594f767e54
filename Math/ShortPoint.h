#pragma once
// A pair of 16-bit values (whole degrees of latitude and longitude for map tile corners).
#include <cstdint>

#include "common/Datatype.h"

class ShortPoint {
public:
    ShortPoint() = default;
    ShortPoint(std::int16_t lat, std::int16_t lon) : latitude(lat), longitude(lon) {}

    Datatype<std::int16_t> latitude;
    Datatype<std::int16_t> longitude;
};
