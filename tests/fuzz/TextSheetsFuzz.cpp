// The platform display's text sheets and class texts over a database whose one .dat file (byte 0
// picks which, in load order) is the input: every sheet and title of every record id, loaded or not.
#include "FuzzAnnex.h"
#include "gameui/TextSheets.h"

// The input takes the place of one annex file on disk for the length of a run. The file's own
// bytes are kept in memory, the annexes are reset and loaded from the changed folder, and the
// sheets are asked for only if that load succeeds. Both the file and the annexes are put back at
// the end.
ORVANEL_FUZZ_TARGET(data, size)
{
    const std::string& folder = FuzzAnnexFolder();
    if (size == 0) return 0;
    const std::size_t which = data[0] % kAnnexFileCount;
    const std::string path = folder + kAnnexFileNames[which];
    const std::string original = annexdata::ReadBytes(path);
    annexdata::WriteBytes(path, std::string(FuzzBytes(data + 1, size - 1)));
    annexdata::ResetAnnexes();
    if (LoadAllAnnexes(folder)) {
        PostProcessAnnexes(false, false);
        // One pooled id list goes to every sheet, so a ship's id is also asked of the weapon
        // sheet; 0 and 65535 add the ends of the 16-bit range.
        std::vector<std::uint16_t> ids = {0, 65535};
        for (const auto& list : {ShipAnnex->Ids(), SubAnnex->Ids(), PlaneAnnex->Ids(), FacilityAnnex->Ids(), WeaponAnnex->Ids(),
                                 SensorAnnex->Ids(), MountAnnex->Ids(), LoadoutAnnex->Ids()})
            ids.insert(ids.end(), list.begin(), list.end());
        char title[32];
        for (std::uint16_t id : ids) {
            for (auto sheet : {ShipSheet, SubSheet, PlaneSheet, FacilitySheet, WeaponSheet, SensorSheet, MountSheet, LoadoutSheet})
                (void)sheet(id);
            GetShipClassTitle(title, id, sizeof title);
            GetSubClassTitle(title, id);
            GetPlaneClassTitle(title, id);
            GetFacilityClassTitle(title, id);
            GetWeaponClassTitle(title, id);
            SensorRoleText(id, title, sizeof title);
        }
    }
    // This runs after a failed load too. A return added above it would leave the input in the
    // folder for the next run.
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
