// Sonobuoys leave a mount one drop at a time, each a weapon unit that joins its line.
#include "Arena/Components/FireWeapons.h"
#include "Arena/Components/Mount.h"
#include "Arena/Components/Weapon.h"
#include "Arena/Entities/Unit.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexWeapon.h"
#include "navigation/PathPoint.h"
#include "sensors/SensorStateEvent.h"

bool Mount::DeploySonobuoy(WeaponRec& entry, std::uint8_t count, const LatLonPoint& position, std::uint32_t sensorState,
                           std::uint16_t lineId)
{
    auto* carrier = dynamic_cast<Unit*>(owner);
    const AnnexWeapon* w = FindAnnexWeapon(entry.weaponId);
    if (!carrier || !w || w->weaponType != weapon::kSonobuoy || count == 0 || entry.count == 0) return false;
    auto* point = new PathPoint;
    point->SetLocation(position);
    point->SetAltitude(carrier->altitude.Get());
    point->UpdateProjection();
    if (sensorState != 1) {
        auto* order = new SensorStateEvent;
        order->requestedState = sensorState;
        order->unitId.SetRaw(carrier->GetId());
        point->AddEvent(order);
    }
    // The line rides in the weapon's fourth value (its designated sensor for other weapons).
    return FireWeapons(nullptr, *this, entry, lineId, count, static_cast<std::uint8_t>(carrier->sideId), point) > 0;
}
