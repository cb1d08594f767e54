/*
 * Loads a relief grid from netCDF, thins it to half-degree points and looks single points up by
 * angle. Read fills metres_ as one flat array of rows, each running east from 0 degrees. At turns
 * an angle into an index of that array and gives 0.0 until Read or Fill has filled it.
 */
#include "tools/mapdata/ReliefGrid.h"

#include <netcdf.h>

#include <cmath>

namespace mapdata {
namespace {
constexpr std::int32_t kHalfDegree = 122880;
}

bool ReliefGrid::Read(const std::string& path, std::string& error) {
    int id = 0, var = 0, ndims = 0;
    int status = nc_open(path.c_str(), NC_NOWRITE, &id);
    if (status != NC_NOERR) {
        error = path + ": " + nc_strerror(status);
        return false;
    }
    int dims[2] = {0, 0};
    size_t ny = 0, nx = 0;
    std::vector<float> values(std::size_t{kRows} * kColumns);
    status = nc_inq_varid(id, "ROSE", &var);
    if (status == NC_NOERR) status = nc_inq_varndims(id, var, &ndims);
    // dims has room for two ids, so a variable of another rank must skip this call.
    if (status == NC_NOERR && ndims == 2) status = nc_inq_vardimid(id, var, dims);
    if (status == NC_NOERR && ndims == 2) status = nc_inq_dimlen(id, dims[0], &ny);
    if (status == NC_NOERR && ndims == 2) status = nc_inq_dimlen(id, dims[1], &nx);
    if (status == NC_NOERR && (ndims != 2 || ny != 2161 || nx != 4320)) {
        nc_close(id);
        error = path + ": ROSE is not a 2161 x 4320 grid";
        return false;
    }
    if (status == NC_NOERR) {
        // Every sixth value: the half-degree points.
        const size_t start[2] = {0, 0}, count[2] = {kRows, kColumns};
        // Row 360 reads source row 2160, the last one; column 719 reads 4314.
        const ptrdiff_t stride[2] = {6, 6};
        status = nc_get_vars_float(id, var, start, count, stride, values.data());
    }
    nc_close(id);
    if (status != NC_NOERR) {
        error = path + ": ROSE: " + nc_strerror(status);
        return false;
    }
    metres_.assign(values.size(), 0.0);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // NaN compares false with 12000, so it needs its own test.
        if (!std::isfinite(values[i]) || std::fabs(values[i]) > 12000) {
            error = path + ": relief value " + std::to_string(values[i]) + " at " + std::to_string(i) + " is out of range";
            return false;
        }
        metres_[i] = values[i];
    }
    return true;
}

double ReliefGrid::At(std::int32_t lat, std::int32_t lon) const {
    const std::int64_t row = (std::int64_t{lat} + 180LL * kHalfDegree) / kHalfDegree;
    std::int64_t column = std::int64_t{lon} / kHalfDegree;
    // West longitudes wrap: -180 degrees gives -360, then column 360, the same as +180.
    if (column < 0) column += kColumns;
    // Column 720, a full turn, is let through and folds to column 0 below.
    if (row < 0 || row >= kRows || column < 0 || column > kColumns || metres_.empty()) return 0.0;
    return metres_[static_cast<std::size_t>(row * kColumns + column % kColumns)];
}

}  // namespace mapdata
