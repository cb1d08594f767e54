/*
 * Gives aircraft records the class ids of outside damage models and then loads those classes.
 * LoadExternalPlaneModels supplies the table names and two callbacks to ReadExternalModelTable,
 * which hands out the default class first and the junction rows second, so a row for one aircraft
 * replaces the default. The distinct classes it met go on to LoadModelClasses.
 */
#include "Arena/Entities/PlaneModels.h"

#include <algorithm>

#include "Arena/Entities/Plane.h"
#include "Arena/Entities/PlaneDamageModel.h"
#include "Arena/Entities/SignatureExtension.h"
#include "Arena/ProgramSettings.h"
#include "annex/AnnexLists.h"
#include "common/ClassManager.h"
#include "common/IniFile.h"
#include "database/IDatabase.h"
#include "platform/ComError.h"
#include "platform/Guid.h"

std::string ExternalModelFolder()
{
    // An empty program folder stays empty, with no slash added, so file names are then used as
    // they stand.
    std::string folder = Program().programFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

namespace {

// Keeps the order of first meeting and drops repeats, so LoadModelClasses asks for each class
// once.
void Remember(std::vector<ClassId>& set, const ClassId& cls)
{
    if (std::find(set.begin(), set.end(), cls) == set.end()) set.push_back(cls);
}

}  // namespace

std::vector<ClassId> ReadExternalModelTable(const ExternalModelTable& table, const std::function<void(const ClassId&)>& assignAll,
                                            const std::function<bool(std::uint16_t, const ClassId&)>& assignOne)
{
    std::vector<ClassId> classes;
    const std::string folder = ExternalModelFolder();
    IniFile ini(folder + table.iniName);
    if (ini.GetStatus() == IniStatus::OpenFailed) return classes;
    std::string junction, model;
    if (!ini.GetString("TABLES", "Junction", junction) || !ini.GetString("TABLES", "Model", model)) return classes;
    if (junction.empty() || model.empty()) return classes;
    const std::int32_t defaultId = ini.GetLong("DEFAULT", "ModelID");

    DatabaseSpecification spec;
    spec.SetName(table.databaseName);
    spec.SetProvider("File Name=" + folder + table.dataLinkName);
    SmartPointer<IDatabase> db = IDatabase::GetDatabase(spec);
    if (!db || !db->IsOpen()) return classes;
    try {
        // Table names come from a file: they reach the SQL only quoted.
        const std::string quotedModel = QuoteSqlIdentifier(model), quotedJunction = QuoteSqlIdentifier(junction);
        SmartPointer<IRecordSet> rs;
        // A default id that is 0 or absent from the ini file means no default: records without a
        // junction row are then left untouched.
        if (defaultId != 0 && defaultId != IniFile::kMissingInteger) {
            db->Query("SELECT * FROM " + quotedModel + " WHERE ID = " + std::to_string(defaultId), rs);
            std::string text;
            if (rs && rs->HasRecord() && rs->GetString("ModelCLSID", text))
                if (const auto guid = plat::GuidFromString(text)) {
                    const ClassId cls = ClassIdFromGuid(*guid);
                    Remember(classes, cls);
                    assignAll(cls);
                }
        }
        db->Query(" SELECT * FROM " + quotedJunction + " a INNER JOIN " + quotedModel + " b ON a.ModelID = b.ID", rs);
        for (bool row = rs && rs->HasRecord(); row; row = rs->MoveNext()) {
            std::string text;
            std::int64_t id = 0;
            // Skipping a row still advances the record set, because MoveNext sits in the loop
            // header.
            if (!rs->GetString("ModelCLSID", text) || !rs->GetInt64(table.idColumn, id)) continue;
            const auto guid = plat::GuidFromString(text);
            // The id must fit 16 bits before the cast below; 65537 would otherwise turn into 1 and
            // change another record.
            if (!guid || id <= 0 || id > 0xFFFF) continue;
            const ClassId cls = ClassIdFromGuid(*guid);
            // The class is noted before the record is looked up, so it is loaded later even if no
            // record has this id.
            Remember(classes, cls);
            assignOne(static_cast<std::uint16_t>(id), cls);
        }
    } catch (const plat::ComError&) {
        // A table or column that is not there: what was assigned so far stays.
    }
    return classes;
}

void LoadModelClasses(const std::vector<ClassId>& classes)
{
    // Results are not examined, so the loop goes on to the next class whatever the cache returned
    // for this one; each local factory pointer ends with its turn.
    for (const ClassId& cls : classes) {
        plat::ComPtr<plat::IClassFactory> factory;
        ClassManager::GetClassFactory(GuidFromClassId(cls), factory);
    }
    plat::ComPtr<plat::IClassFactory> signature;
    ClassManager::GetClassFactory(CLSID_SignatureExtension, signature);
}

void LoadExternalPlaneModels()
{
    const ExternalModelTable table{"DMPlaneExternal.ini", "DMPlaneExternal.udl", "ZNT_DMAirExternal", "PlaneID"};
    const auto classes = ReadExternalModelTable(
        table,
        [](const ClassId& cls) {
            if (PlaneAnnex) PlaneAnnex->ForEach([&cls](AnnexPlane& p) { p.SetExternalDamageModel(cls); });
        },
        [](std::uint16_t id, const ClassId& cls) {
            AnnexPlane* p = FindAnnexPlane(id);
            if (p) p->SetExternalDamageModel(cls);
            return p != nullptr;
        });
    LoadModelClasses(classes);
}
