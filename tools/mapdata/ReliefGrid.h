#pragma once
// Relief of the earth's surface (metres, negative below sea level) at every half-degree point, read from
// a 5-minute global netCDF grid of 4320 x 2161 values (longitudes 0 to 359.92, latitudes -90 to 90).
#include <cstdint>
#include <string>
#include <vector>

namespace mapdata {

class ReliefGrid {
public:
    static constexpr int kRows = 361;     ///< -90 to 90 degrees
    static constexpr int kColumns = 720;  ///< 0 to 359.5 degrees east

    bool Read(const std::string& path, std::string& error);
    /// Relief at a half-degree point (angle units; longitude -180..180).
    double At(std::int32_t lat, std::int32_t lon) const;
    /// A grid of one value everywhere (tests).
    void Fill(double metres) { metres_.assign(std::size_t{kRows} * kColumns, metres); }

private:
    std::vector<double> metres_;  ///< row 0 = 90 degrees south
};

}  // namespace mapdata
