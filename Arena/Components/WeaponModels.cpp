// External damage and attack models of weapons, from the two model tables of the program folder.
#include "Arena/Components/Weapon.h"
#include "Arena/Entities/PlaneModels.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexWeapon.h"

// Reads the external damage-model and attack-model tables and puts the class ids they name on the
// weapon annex records. Both tables go through one loop that differs only in the setter, and the
// classes gathered from them are loaded together at the end.
void LoadExternalWeaponModels()
{
    struct Kind {
        ExternalModelTable table;
        void (AnnexWeapon::*set)(const ClassId&);
    };
    const Kind kinds[] = {
        {{"DMWeaponExternal.ini", "DMWeaponExternal.udl", "ZNT_DMWeaponExternal", "WeaponID"}, &AnnexWeapon::SetExternalDamageModel},
        {{"AttackModelExternal.ini", "AttackModelExternal.udl", "ZNT_AttackModelExternal", "WeaponID"},
         &AnnexWeapon::SetExternalAttackModel},
    };
    std::vector<ClassId> all;
    for (const Kind& k : kinds) {
        const auto classes = ReadExternalModelTable(
            k.table,
            [&k](const ClassId& cls) {
                if (WeaponAnnex) WeaponAnnex->ForEach([&](AnnexWeapon& w) { (w.*k.set)(cls); });
            },
            [&k](std::uint16_t id, const ClassId& cls) {
                AnnexWeapon* w = FindAnnexWeapon(id);
                // Returning false tells the table reader that no annex weapon has this id.
                if (w) (w->*k.set)(cls);
                return w != nullptr;
            });
        all.insert(all.end(), classes.begin(), classes.end());
    }
    // Loading waits until both tables are read, so one call covers all the classes.
    LoadModelClasses(all);
}
