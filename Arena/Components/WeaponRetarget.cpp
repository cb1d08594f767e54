// Giving a weapon in flight a new target: an attack order that names only weapons already flying.
#include <algorithm>

#include "Arena/Arena.h"
#include "Arena/Components/Weapon.h"
#include "Arena/Entities/WorldAccessors.h"
#include "common/GameErrors.h"
#include "gameui/Game2UI.h"
#include "navigation/PathPoint.h"
#include "sensors/Network.h"

namespace {
// Turns a weapon in flight to a new target or to a bare point. RetargetChoice only looks: it gives
// a unit id, 0 for the point, or nothing when neither will do. Retarget then acts on that answer.
constexpr std::uint32_t kBearingOnlyLaunchPoint = 0x20000;
}  // namespace

std::optional<std::uint16_t> Weapon::RetargetChoice(const std::vector<std::uint16_t>& ids, const LatLonPoint& point)
{
    Arena* world = CurrentWorld();
    Network* network = world != nullptr && networkId != 0 ? world->Networks().Find(networkId) : nullptr;
    for (const std::uint16_t id : ids) {
        Unit* target = FindUnit(id);
        if (target == nullptr || target == this || target->sideId == sideId) continue;
        // A networked weapon may take only contacts its network holds. If the network itself
        // cannot be found, every id is passed over; a weapon without a network needs no contact.
        if (network != nullptr ? network->FindContact(id) == nullptr : networkId != 0) continue;
        if (!CanEngage(*target, true)) continue;
        return id;
    }
    if (!point.IsValid() || (weaponFlags & kBearingOnlyLaunchPoint) == 0) return std::nullopt;
    return 0;
}

bool Weapon::Retarget(std::vector<std::uint16_t>& ids, const LatLonPoint& point)
{
    const std::optional<std::uint16_t> choice = RetargetChoice(ids, point);
    if (!choice) return false;
    if (*choice != 0) {
        // The chosen id leaves the caller's list; the others stay.
        ids.erase(std::find(ids.begin(), ids.end(), *choice));
        AcquireTarget(*choice);
        return true;
    }
    // With a target still held, the flight step would steer at it instead of the point.
    DropTarget();
    ClearPath();
    auto* aim = new PathPoint();
    aim->location = point;
    aim->UpdateProjection();
    SetPath(aim);
    if (IsPlayerUnit(*this)) PostGameMessage(name + " retargetted on BOL point");
    return true;
}
