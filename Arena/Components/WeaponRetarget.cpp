// Giving a weapon in flight a new target: an attack order that names only weapons already flying.
#include "Arena/Arena.h"
#include "Arena/Components/Weapon.h"
#include "Arena/Entities/WorldAccessors.h"
#include "gameui/GameErrors.h"
#include "gameui/SideSelectionLeast.h"
#include "navigation/PathPoint.h"
#include "sensors/Network.h"

namespace {
constexpr std::uint32_t kBearingOnlyLaunchPoint = 0x20000;
}  // namespace

bool Weapon::Retarget(std::vector<std::uint16_t>& ids, const LatLonPoint& point)
{
    Arena* world = CurrentWorld();
    Network* network = world != nullptr && networkId != 0 ? world->Networks().Find(networkId) : nullptr;
    for (auto it = ids.begin(); it != ids.end(); ++it) {
        Unit* target = FindUnit(*it);
        if (target == nullptr || target == this || target->sideId == sideId) continue;
        if (network != nullptr ? network->FindContact(*it) == nullptr : networkId != 0) continue;
        if (!CanEngage(*target, true)) continue;
        const std::uint16_t id = *it;
        ids.erase(it);
        AcquireTarget(id);
        return true;
    }
    if (!point.IsValid() || (weaponFlags & kBearingOnlyLaunchPoint) == 0) return false;
    DropTarget();
    ClearPath();
    auto* aim = new PathPoint();
    aim->location = point;
    aim->UpdateProjection();
    SetPath(aim);
    if (IsPlayerUnit(*this)) PostGameMessage(name + " retargetted on BOL point");
    return true;
}
