#include "Map/Map.h"

#include "Arena/CurrentSession.h"
#include "Map/Cassini.h"
#include "Map/Miller_Cylindrical.h"

Map::Map(const Q7Rect& boundary, std::int32_t projectionId, const LatLonPoint& origin)
    : boundary_(boundary), projection_(CreateProjection(projectionId, origin)) {}

std::unique_ptr<MapProjection> Map::CreateProjection(std::int32_t projectionId, const LatLonPoint& origin) {
    switch (static_cast<ProjectionId>(projectionId)) {
        case ProjectionId::MillerCylindrical:
            return std::make_unique<Miller_Cylindrical>(origin);
        case ProjectionId::Cassini:
            return std::make_unique<Cassini>(origin);
    }
    return nullptr;
}

bool Map::Contains(const LatLonPoint& p) const {
    return projection_ ? projection_->RectContains(boundary_, p) : boundary_.Contains(p);
}

Map* CurrentMap() {
    Session* s = CurrentSession();
    return s ? s->map.get() : nullptr;
}

void Map::GetVisibleLatLonRect(const XYRect& view, Q7Rect& out) const {
    if (projection_) out = projection_->VisibleLatLonRect(view, boundary_);
}
