// The seventeen .dat files of the platform database, loaded as the game loads them, with one file
// replaced by the input (byte 0 picks which, in load order), then the load's reference checks; and the
// editors' loads of single classes from the same files; after a load, the editor's closure over every
// platform and its four cross-reference sets (no files).
#include "FuzzAnnex.h"
#include "annex/AnnexDatabaseSource.h"
#include "annex/DiskAnnex.h"
#include "editor/database/AnnexClosure.h"
#include "editor/database/EditorCrossReferences.h"

namespace {

void CloseAndCrossReference()
{
    AnnexIdSets sets;
    auto seed = [&](AnnexKind kind, const std::vector<std::uint16_t>& ids) {
        for (std::uint16_t id : ids) sets.Set(kind).Insert(std::make_unique<IDRec>(id));
    };
    seed(AnnexKind::Ship, ShipAnnex->Ids());
    seed(AnnexKind::Sub, SubAnnex->Ids());
    seed(AnnexKind::Plane, PlaneAnnex->Ids());
    seed(AnnexKind::Facility, FacilityAnnex->Ids());
    seed(AnnexKind::Installation, InstallationAnnex->Ids());
    CloseAnnexIdSets(sets, true);
    BuildCommCrossReference();
    FillSensorCrossReferences();
    FillWeaponCrossReferences();
    BuildWeaponRecCrossReference();
    DialogList members;
    for (std::uint16_t id : {0, 1, 2, 65535}) {
        CollectSensorReferences(id, members);
        CollectWeaponCarriers(id, members);
    }
    (void)SensorNumText();
    (void)WeaponNumText();
}

}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    const std::string& folder = FuzzAnnexFolder();
    if (size == 0) return 0;
    const std::size_t which = data[0] % kAnnexFileCount;
    const std::string path = folder + kAnnexFileNames[which];
    const std::string original = annexdata::ReadBytes(path);
    annexdata::WriteBytes(path, std::string(FuzzBytes(data + 1, size - 1)));
    annexdata::ResetAnnexes();
    AnnexLoadResult result;
    if (LoadAllAnnexes(folder, &result)) {
        PostProcessAnnexes();
        CloseAndCrossReference();
    }
    annexdata::ResetAnnexes();
    // The editors read single classes and what they need from the same files, filtered by id.
    AnnexFileSource files(folder, nullptr);
    DiskAnnex disk(&files);
    for (const auto kind : {DiskAnnex::Kind::Ship, DiskAnnex::Kind::Sub, DiskAnnex::Kind::Plane,
                            DiskAnnex::Kind::Facility, DiskAnnex::Kind::Weapon})
        for (std::uint16_t id : {1, 2}) disk.Load(kind, id);
    annexdata::WriteBytes(path, original);
    annexdata::ResetAnnexes();
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    const std::string& folder = FuzzAnnexFolder();
    std::vector<FuzzSeed> seeds;
    for (std::size_t i = 0; i < kAnnexFileCount; ++i)
        seeds.push_back({kAnnexFileNames[i], std::string(1, static_cast<char>(i)) +
                                                 annexdata::ReadBytes(folder + kAnnexFileNames[i])});
    return seeds;
}
