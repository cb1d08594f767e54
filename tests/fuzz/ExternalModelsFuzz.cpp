// The external model tables' ini files as the program folder holds them ("DMPlaneExternal.ini" and the
// weapons' "AttackModelExternal.ini", both given the same bytes): their table names and default model
// id reach the model databases (small SQLite files with good and bad rows: a class id that is no class
// id, a plane or weapon that does not exist, a negative id).
#include <filesystem>

#include "FuzzTarget.h"
#include "../database/SqliteFixture.h"
#include "Arena/Components/Weapon.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/PlaneModels.h"
#include "Arena/ProgramSettings.h"
#include "annex/AnnexLists.h"
#include "common/ClassManager.h"
#include "platform/Com.h"
#include "support/AnnexTestData.h"

namespace {

void Prepare()
{
    static const bool ready = [] {
        plat::CoInitializeEx(nullptr, plat::COINIT_APARTMENTTHREADED);
        annexdata::FillFixtureAnnexes();
        Program().programFolder = FuzzFolder();
        const std::string db = FuzzFolder() + "DMPlaneExternal.db";
        std::filesystem::remove(db);
        fixture::MakeDatabase(db, {"CREATE TABLE Models (ID INTEGER, ModelCLSID TEXT)",
                                   "CREATE TABLE Junction (PlaneID INTEGER, ModelID INTEGER)",
                                   "INSERT INTO Models VALUES (1, '{5A1E0001-0001-4000-8000-000000000001}'), "
                                   "(2, 'not a class id'), (3, '{5A1E0001-0001-4000-8000-00000000000')",
                                   "INSERT INTO Junction VALUES (1, 1), (2, 2), (999, 1), (-5, 1), (3, 3)"});
        FuzzWriteFile("DMPlaneExternal.udl", fixture::Utf8Udl("Provider=SQLite;Data Source=" + db));
        const std::string attack = FuzzFolder() + "AttackModelExternal.db";
        std::filesystem::remove(attack);
        fixture::MakeDatabase(attack, {"CREATE TABLE Models (ID INTEGER, ModelCLSID TEXT)",
                                       "CREATE TABLE Junction (WeaponID INTEGER, ModelID INTEGER)",
                                       "INSERT INTO Models VALUES (1, '{5A1E0002-0001-4000-8000-000000000001}'), "
                                       "(2, 'not a class id')",
                                       "INSERT INTO Junction VALUES (2, 1), (3, 2), (999, 1), (-5, 1)"});
        FuzzWriteFile("AttackModelExternal.udl", fixture::Utf8Udl("Provider=SQLite;Data Source=" + attack));
        return true;
    }();
    (void)ready;
}

}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    Prepare();
    FuzzWriteFile("DMPlaneExternal.ini", FuzzBytes(data, size));
    LoadExternalPlaneModels();
    FuzzWriteFile("AttackModelExternal.ini", FuzzBytes(data, size));
    LoadExternalWeaponModels();
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    return {{"default-and-junction", "[TABLES]\nJunction=Junction\nModel=Models\n[DEFAULT]\nModelID=1\n"},
            {"no-default", "[TABLES]\r\nJunction=Junction\r\nModel=Models\r\n[DEFAULT]\r\nModelID=0\r\n"},
            {"quoted-names", "[TABLES]\nJunction=Junction\" ; DROP TABLE Models; --\nModel=Models\n"},
            {"missing-model", "[TABLES]\nJunction=Junction\n"}};
}
