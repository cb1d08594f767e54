#pragma once
// A geographic point: latitude then longitude, change-tracked, in angle units (1/4096 arc-minute;
// positive north and east). 0x7FFFFFFF marks an invalid coordinate; a default point is invalid.
#include <cstdint>

#include "common/Datatype.h"

class LatLonPoint {
public:
    static constexpr std::int32_t kInvalid = 0x7FFFFFFF;

    LatLonPoint() : latitude(kInvalid), longitude(kInvalid) {}
    LatLonPoint(std::int32_t lat, std::int32_t lon) : latitude(lat), longitude(lon) {}
    LatLonPoint(const LatLonPoint& o) : LatLonPoint() { *this = o; }
    /// Latitude then longitude, with change marking.
    LatLonPoint& operator=(const LatLonPoint& o)
    {
        latitude = o.latitude.Get();
        longitude = o.longitude.Get();
        return *this;
    }
    bool operator==(const LatLonPoint& o) const { return latitude == o.latitude && longitude == o.longitude; }
    bool operator!=(const LatLonPoint& o) const { return !(*this == o); }

    /// Users test validity on the latitude.
    bool IsValid() const { return latitude.Get() != kInvalid; }
    void SetInvalid()
    {
        latitude = kInvalid;
        longitude = kInvalid;
    }

    /// Two little-endian i32 into the raw values, marking nothing; unchanged on a short stream.
    bool Read(ByteReader& r);
    void Write(ByteWriter& w) const;

    Datatype<std::int32_t> latitude;
    Datatype<std::int32_t> longitude;
};
