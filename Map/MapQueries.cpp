// Land, ice and elevation at a position.
#include <cmath>

#include "Map/Map.h"
#include "common/DiagnosticHandlers.h"
#include "common/ResourceLoader.h"

using mapgrid::kDegree;
using mapgrid::kHalfDegree;

namespace {
// A tile without outlines of the kind (or whose reference points all lack a state) follows its centre.
bool CentreRule(const TerrainGrid& grid, std::uint8_t kind, std::int32_t north, std::int32_t west) {
    const LatLonPoint centre(north * kDegree - kHalfDegree, west * kDegree + kHalfDegree);
    if (kind == KindBit(MapKind::Ice)) return grid.IcePackTest(centre) == 1;
    return grid.CellValue(centre) >= 0;
}
}  // namespace

bool Map::IsInKind(std::uint8_t kind, const LatLonPoint& p) const {
    if (!IsLoaded() || !Contains(p)) return false;
    const std::int32_t lat = p.latitude, lon = p.longitude;
    // On a whole-degree line: north of the equator the tile to the north, else the one to the south;
    // on a meridian west of Greenwich the tile to the west, else the one to the east.
    const std::int32_t north = lat / kDegree + (lat > 0 ? 1 : 0);
    std::int32_t west = lon / kDegree - (lon < 0 ? 1 : 0);
    LatLonPoint at(p);
    // On the 180-degree meridian the rule names a tile past it: take the same tile from the other side.
    if (west < -180) {
        west += 360;
        at.longitude = static_cast<std::int32_t>(std::int64_t{lon} + 360LL * kDegree);
    } else if (west > 179) {
        west -= 360;
        at.longitude = static_cast<std::int32_t>(std::int64_t{lon} - 360LL * kDegree);
    }
    const int t = FindTile(static_cast<std::int16_t>(north), static_cast<std::int16_t>(west), kind);
    if (t < 0) return CentreRule(*grid_, kind, north, west);
    const MapTile& tile = tiles_[static_cast<std::size_t>(t)];
    int in = 0, out = 0;
    for (int column = 0; column < 3 && in < 5 && out < 5; ++column)
        for (int row = 0; row < 3; ++row) {
            const LatLonPoint ref(north * kDegree - row * kHalfDegree, west * kDegree + column * kHalfDegree);
            const int state = kind == KindBit(MapKind::Ice) ? grid_->IcePackTest(ref)
                                                            : static_cast<int>(grid_->CellValue(ref));
            if (state == 0) continue;  // no information at this point
            const bool even = tile.CountCrossings(kind, at, ref, false) % 2 == 0;
            if ((state > 0) == even) ++in;
            else ++out;
            if (in == 5 || out == 5) break;
        }
    if (in + out == 0) {
        if (tile.TakeNoVoteReport())
            ReportError(ResourceLoader::Load(mapres::kNoVotingPoint) + " Tile (" + std::to_string(north) + ", " +
                        std::to_string(west) + ") follows its centre.");
        return CentreRule(*grid_, kind, north, west);
    }
    return in > out;  // a tie is out
}

float Map::GetElevation(const LatLonPoint& p) const {
    if (!IsLoaded() || !Contains(p)) return 0.0f;
    auto e = static_cast<std::int16_t>(std::trunc(grid_->InterpolatedElevation(p)));
    if (IsLand(p)) {
        if (e < 0) e = 0;
    } else if (e >= 0) {
        e = -1;
    }
    return static_cast<float>(e);
}
