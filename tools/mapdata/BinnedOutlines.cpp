/*
 * Loads outlines that a netCDF file stores as flat arrays and hands them over as absolute points
 * grouped by bin. ReadBinnedOutlines checks the header counts first, because they size the arrays
 * read after them, then walks bins, segments and points in file order and gives up at the first
 * count that does not fit. NcFile keeps the last status and message, so the caller can chain reads
 * and ask for the error once. BinAt later finds a bin by arithmetic alone, relying on the row and
 * column order in which the reader fills the bins.
 */
#include "tools/mapdata/BinnedOutlines.h"

#include <netcdf.h>

#include <algorithm>

namespace mapdata {
namespace {
constexpr std::int32_t kDegree = 245760;
constexpr std::int32_t kBin = 10 * kDegree;
constexpr std::int64_t kFraction = 65535;  // a bin side in point units

// Wraps one open file. Once a read fails, status_ stays off NC_NOERR until another read is tried,
// so callers stop at the first false and then take Error().
class NcFile {
public:
    explicit NcFile(const std::string& path) : path_(path) { status_ = nc_open(path.c_str(), NC_NOWRITE, &id_); }
    ~NcFile() {
        if (status_ == NC_NOERR) nc_close(id_);
    }
    // The object holds a netCDF id, and two copies would both close it.
    NcFile(const NcFile&) = delete;
    NcFile& operator=(const NcFile&) = delete;
    bool ok() const { return status_ == NC_NOERR; }
    std::string Error() const { return path_ + ": " + error_ + (status_ != NC_NOERR ? nc_strerror(status_) : ""); }

    /// A one-dimensional variable of `expected` values (any count when expected < 0).
    template <class T>
    bool Get(const char* name, std::vector<T>& out, long expected) {
        int var = 0, ndims = 0, dim = 0;
        size_t length = 0;
        // Assigning status_ inside the condition stops at the first failing call and keeps its
        // code for Error().
        if ((status_ = nc_inq_varid(id_, name, &var)) != NC_NOERR ||
            (status_ = nc_inq_varndims(id_, var, &ndims)) != NC_NOERR)
            return Fail(std::string("variable ") + name + ": ");
        if (ndims != 1) return Fail(std::string("variable ") + name + " is not one-dimensional");
        if ((status_ = nc_inq_vardimid(id_, var, &dim)) != NC_NOERR || (status_ = nc_inq_dimlen(id_, dim, &length)) != NC_NOERR)
            return Fail(std::string("variable ") + name + ": ");
        if (expected >= 0 && length != static_cast<size_t>(expected))
            return Fail(std::string("variable ") + name + " holds " + std::to_string(length) + " values, not " +
                        std::to_string(expected));
        // Bounds the allocation below when the caller gave no expected count or took it from the
        // file.
        if (length > 50'000'000) return Fail(std::string("variable ") + name + " is implausibly large");
        out.assign(length, T{});
        // An empty variable is a valid result, for example a file without segments, and needs no
        // read.
        if (length == 0) return true;
        // The size of T picks the netCDF call, which converts the stored type to the one in
        // memory. Any T that is not 4 or 2 bytes wide is read as signed bytes, so only integer
        // types fit here.
        if constexpr (sizeof(T) == 4) status_ = nc_get_var_int(id_, var, reinterpret_cast<int*>(out.data()));
        else if constexpr (sizeof(T) == 2) status_ = nc_get_var_short(id_, var, reinterpret_cast<short*>(out.data()));
        else status_ = nc_get_var_schar(id_, var, reinterpret_cast<signed char*>(out.data()));
        return status_ == NC_NOERR || Fail(std::string("variable ") + name + ": ");
    }
    // Reads the value as an array of length one. On failure value keeps what it had.
    bool Scalar(const char* name, int& value) {
        std::vector<std::int32_t> v;
        if (!Get(name, v, 1)) return false;
        value = v[0];
        return true;
    }
    // Returns false so that a caller can return it directly. A netCDF code already in status_ is
    // kept; a fault found by our own checks gets NC_EINVAL, so that ok() turns false as well.
    bool Fail(std::string why) {
        error_ = std::move(why);
        if (status_ == NC_NOERR) status_ = NC_EINVAL;
        return false;
    }

private:
    std::string path_;
    std::string error_;
    int id_ = 0;
    int status_ = NC_NOERR;
};

// Scales 0..65535 onto the whole bin side, both ends included, so that 65535 gives exactly the
// south or west edge of the next bin and pieces meet there. The product needs 64 bits. Adding half
// the divisor rounds to nearest: a stored -32768 is 32768, which gives 1228819 units, just over 5
// degrees.
GeoPt Absolute(const BinnedBin& bin, std::int16_t lonFraction, std::int16_t latFraction) {
    // Fractions are unsigned 16-bit values stored signed.
    const std::int64_t x = static_cast<std::uint16_t>(lonFraction), y = static_cast<std::uint16_t>(latFraction);
    return GeoPt{static_cast<std::int32_t>(bin.south + (y * kBin + kFraction / 2) / kFraction),
                 static_cast<std::int32_t>(bin.west + (x * kBin + kFraction / 2) / kFraction)};
}
}  // namespace

// Needs bins filled by ReadBinnedOutlines. A point on a line between bins goes to the bin south or
// east of it. Latitude 45.5, longitude -0.5 gives east 359.5, column 35, row 4 and so index 179.
// The clamp matters at the south pole, where the row would come out as 18.
const BinnedBin& BinnedOutlines::BinAt(std::int32_t lat, std::int32_t lon) const {
    std::int64_t east = lon < 0 ? std::int64_t{lon} + 360LL * kDegree : lon;  // 0..360 degrees
    const int column = static_cast<int>(std::clamp<std::int64_t>(east / kBin, 0, kColumns - 1));
    const int row = static_cast<int>(std::clamp<std::int64_t>((90LL * kDegree - lat) / kBin, 0, kRows - 1));
    return bins[static_cast<std::size_t>(row * kColumns + column)];
}

bool ReadBinnedOutlines(const std::string& path, BinnedKind kind, BinnedOutlines& out, std::string& error) {
    NcFile f(path);
    if (!f.ok()) {
        error = f.Error();
        return false;
    }
    int binMinutes = 0, nx = 0, ny = 0, nBins = 0, nSegments = 0, nPoints = 0;
    if (!f.Scalar("Bin_size_in_minutes", binMinutes) || !f.Scalar("N_bins_in_360_longitude_range", nx) ||
        !f.Scalar("N_bins_in_180_degree_latitude_range", ny) || !f.Scalar("N_bins_in_file", nBins) ||
        !f.Scalar("N_segments_in_file", nSegments) || !f.Scalar("N_points_in_file", nPoints)) {
        error = f.Error();
        return false;
    }
    // The negative counts must be refused here, since Get takes a negative expected count as "any
    // length".
    if (binMinutes != 600 || nx != BinnedOutlines::kColumns || ny != BinnedOutlines::kRows || nBins != nx * ny ||
        nSegments < 0 || nPoints < 0) {
        error = path + ": not a file of 36 x 18 bins of 10 degrees";
        return false;
    }
    std::vector<std::int32_t> firstSegment, firstPoint, shoreWord;
    std::vector<std::int16_t> segmentCount, nodes, nodesGrounded, borderPoints, borderLevel, lonFraction, latFraction;
    std::vector<std::int8_t> antarctic;
    // The chain stops at the first failure, so Error() names the variable that failed.
    bool ok = f.Get("Id_of_first_segment_in_a_bin", firstSegment, nBins) && f.Get("N_segments_in_a_bin", segmentCount, nBins) &&
              f.Get("Id_of_first_point_in_a_segment", firstPoint, nSegments) &&
              f.Get("Relative_longitude_from_SW_corner_of_bin", lonFraction, nPoints) &&
              f.Get("Relative_latitude_from_SW_corner_of_bin", latFraction, nPoints);
    if (ok && kind == BinnedKind::Shoreline)
        ok = f.Get("Embedded_node_levels_in_a_bin", nodes, nBins) && f.Get("Embedded_node_levels_in_a_bin_ANT", nodesGrounded, nBins) &&
             f.Get("Embedded_npts_levels_exit_entry_for_a_segment", shoreWord, nSegments) &&
             f.Get("Embedded_ANT_flag", antarctic, nSegments);
    if (ok && kind == BinnedKind::Border)
        ok = f.Get("N_points_for_a_segment", borderPoints, nSegments) && f.Get("Hierarchial_level_of_a_segment", borderLevel, nSegments);
    if (!ok) {
        error = f.Error();
        return false;
    }

    // From here on out is overwritten, so after a false return it may be partly filled and must
    // not be used.
    out.bins.assign(static_cast<std::size_t>(nBins), BinnedBin{});
    std::int64_t expectedFirst = 0;
    for (int b = 0; b < nBins; ++b) {
        BinnedBin& bin = out.bins[static_cast<std::size_t>(b)];
        const int row = b / nx, column = b % nx;
        bin.south = (90 - 10 * (row + 1)) * kDegree;
        // Columns count east from Greenwich: column 17 starts at 170 degrees, column 18 at -180,
        // column 35 at -10.
        bin.west = (column < 18 ? 10 * column : 10 * column - 360) * kDegree;
        if (kind == BinnedKind::Shoreline)
            for (int k = 0; k < 4; ++k) {
                // Each corner level takes three bits, SW highest: 520 is 512 + 8, so SW and NE are
                // 1 and the others 0.
                bin.corners[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>((nodes[static_cast<std::size_t>(b)] >> (9 - 3 * k)) & 7);
                bin.cornersGrounded[static_cast<std::size_t>(k)] =
                    static_cast<std::uint8_t>((nodesGrounded[static_cast<std::size_t>(b)] >> (9 - 3 * k)) & 7);
            }
        const std::int64_t first = firstSegment[static_cast<std::size_t>(b)], count = segmentCount[static_cast<std::size_t>(b)];
        // Bins list their segments in order, each bin's after the previous one's.
        if (count < 0 || first < 0 || (count > 0 && first != expectedFirst) || first + count > nSegments) {
            error = path + ": bin " + std::to_string(b) + " names segments " + std::to_string(first) + " + " +
                    std::to_string(count) + " of " + std::to_string(nSegments);
            return false;
        }
        // Empty bins do not move the expected start, so their first id only has to lie in range.
        if (count > 0) expectedFirst = first + count;
        for (std::int64_t s = first; s < first + count; ++s) {
            const auto si = static_cast<std::size_t>(s);
            std::int64_t n = 0;
            BinnedSegment seg;
            if (kind == BinnedKind::Shoreline) {
                // The point count is in the bits from 9 up and the level in bits 6 to 8: 2624
                // means 5 points at level 1. The unsigned type keeps the shift from bringing in
                // sign bits.
                const std::uint32_t word = static_cast<std::uint32_t>(shoreWord[si]);
                n = word >> 9;
                seg.level = static_cast<std::uint8_t>((word >> 6) & 7);
                seg.antarcticIceFront = antarctic[si] != 0;
            } else {
                n = borderPoints[si];
                seg.level = static_cast<std::uint8_t>(std::clamp<int>(borderLevel[si], 0, 255));
            }
            const std::int64_t p0 = firstPoint[si];
            // The last segment has no successor, so the total point count closes it.
            const std::int64_t next = s + 1 < nSegments ? firstPoint[si + 1] : nPoints;
            // Point counts must match the gaps between the segments' first points.
            if (n < 2 || p0 < 0 || p0 + n != next || next > nPoints) {
                error = path + ": segment " + std::to_string(s) + " has " + std::to_string(n) + " points from " +
                        std::to_string(p0) + ", the next segment starts at " + std::to_string(next);
                return false;
            }
            seg.points.reserve(static_cast<std::size_t>(n));
            for (std::int64_t p = p0; p < p0 + n; ++p)
                seg.points.push_back(Absolute(bin, lonFraction[static_cast<std::size_t>(p)], latFraction[static_cast<std::size_t>(p)]));
            const auto [lo, hi] = std::minmax_element(seg.points.begin(), seg.points.end(),
                                                      [](const GeoPt& a, const GeoPt& b) { return a.lat < b.lat; });
            // lo and hi point into seg.points, so they are read before the segment is moved into
            // the bin.
            seg.minLat = lo->lat;
            seg.maxLat = hi->lat;
            bin.segments.push_back(std::move(seg));
        }
    }
    // With the order check above, equality here proves that each segment belongs to exactly one
    // bin.
    if (expectedFirst != nSegments) {
        error = path + ": the bins name " + std::to_string(expectedFirst) + " of " + std::to_string(nSegments) + " segments";
        return false;
    }
    return true;
}

}  // namespace mapdata
