#include "gameui/PathOrders.h"

#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "navigation/PathPoint.h"

bool CheckUnitPath(const Unit&, const PathPoint*) { return true; }

void SetUnitPath(PathPoint* path, std::uint16_t unitId)
{
    Unit* u = FindUnit(unitId);
    if (!u) {
        PathPoint::DeletePath(path);
        return;
    }
    u->path.RemoveAll();
    if (path) u->path.Append(path);
    PathsChanged() = true;
}

PathPoint* GetUnitPathCopy(const Unit& unit)
{
    return PathPoint::CopyPath(const_cast<Unit&>(unit).path.First());
}
