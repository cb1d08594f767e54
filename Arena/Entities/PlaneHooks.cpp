#include "Arena/Entities/PlaneHooks.h"

#include "Arena/Components/Weapon.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexWeapon.h"

void InstallAircraftAndWeaponModels()
{
    RegisterUnitClass('W', [] { return std::make_unique<Weapon>(); });
    ComputeInterceptInfoHook = ComputeWeaponInterceptInfo;
}
