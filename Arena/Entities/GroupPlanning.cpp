// The group's air and screen planning after its make-up changed.
#include "Arena/Entities/Group.h"
#include "Arena/Entities/WorldAccessors.h"

void Group::PlanAirAssets(bool plan, bool reassign)
{
    for (AssetRec* a = members.First(); a; a = IDListOf<AssetRec>::Next(a)) {
        Unit* u = FindUnit(a->GetId());
        if (!u) continue;
        if (u->TypeLetter() == 'S' || u->TypeLetter() == 'F') a->weaponCount = u->CountWeapons(8);
        const StationRecord* s = formation.Find(a->GetId());
        a->axisIndex = s ? s->axisIndex.Get() : 0;
        a->placed = (s && s->edited) || a->GetId() == guide ? 1 : 0;
    }
    (void)plan;
    (void)reassign;
    replan = 0;
}
