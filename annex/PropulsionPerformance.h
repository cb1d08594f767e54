#pragma once
// One entry of a propulsion plant's speed-by-altitude table: (throttle setting, altitude band).
#include <cstdint>

class ByteReader;
class ByteWriter;

struct PropulsionPerformance {
    double maxAltitude_10m = 0;  ///< tens of metres, negative below the surface
    double minAltitude_10m = 0;
    std::uint16_t speed_kt = 0;  ///< 0: no speed at this setting in this band

    /// Altitudes as f64 when `doubles`, else as i16 (older databases); not scaled.
    void Read(ByteReader& r, bool doubles);
    void Write(ByteWriter& w) const;
    bool operator==(const PropulsionPerformance&) const = default;
};
