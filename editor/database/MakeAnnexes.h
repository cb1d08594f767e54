#pragma once
// The reduced database export: the entries marked in "Select Annex Entries" are closed over every
// reference between records, copied out of the loaded database into lists of their own, and written
// as sixteen .DAT files into the export folder, with nine text lists of the text and picture index
// numbers those entries use in the working folder. The loaded database is not changed.
#include <array>
#include <cstddef>
#include <string>

#include "annex/AnnexLists.h"
#include "common/WorldIdSets.h"

struct DialogSpec;

/// The export's selection: the last export's closed selection, grown by dataset merges.
AnnexIdSets& ExportIdSets();

/// The reduced database between the copy and the write, one list per kind.
struct ExportAnnexLists {
    AnnexList<AnnexAirFacility> airFacilities;
    AnnexList<AnnexComm> comms;
    AnnexList<AnnexFacility> facilities;
    AnnexList<AnnexFuelStorage> fuels;
    AnnexList<AnnexInstallation> installations;
    AnnexList<AnnexLoadout> loadouts;
    AnnexList<AnnexMount> mounts;
    AnnexList<AnnexMount> magazines;
    AnnexList<AnnexPlane> planes;
    AnnexList<AnnexPropulsion> propulsions;
    AnnexList<AnnexSensor> sensors;
    AnnexList<AnnexShip> ships;
    AnnexList<AnnexSub> subs;
    AnnexList<AnnexWeapon> weapons;
    AnnexList<WeaponRec> weaponRecs;
    AnnexList<AnnexWarhead> warheads;
};
ExportAnnexLists& TheExportAnnexLists();

/// The nine index sets, in the order their files are written.
enum class ResourceIndex : std::uint8_t { ShipText = 0, ShipPicture, PlaneText, PlanePicture, SubText, SubPicture, MountText, SensorText, WeaponText };
constexpr std::size_t kResourceIndexCount = 9;
/// "shiptext.id", "shippic.id", ... in that order.
extern const std::array<const char*, kResourceIndexCount> kResourceIndexFileNames;
struct ResourceIndexSets {
    std::array<IDRecList, kResourceIndexCount> sets;
    IDRecList& Set(ResourceIndex i) { return sets[static_cast<std::size_t>(i)]; }
};
ResourceIndexSets& TheResourceIndexSets();

/// The .DAT files of the export in the order they are copied and written (Mount before Magazine).
struct ExportFile {
    AnnexKind kind;
    const char* name;
};
extern const std::array<ExportFile, 16> kExportFiles;

/// Adds every id of `source` that `target` lacks, in ascending order.
void MergeIdSet(IDRecList& target, IDRecList& source);
/// The sixteen sets of the scenario last read or saved (the world's usage sets) into ExportIdSets.
void MergeUsageSetsIntoExport();

/// The folder the .DAT files go to: ini "ExportDir", else "TEMP/" in the program folder.
std::string ExportFolder();

// The steps of an export, in order.
/// Empties the export lists, then copies every loaded record whose id its kind's set holds.
void ReloadExportLists();
/// The text and picture indexes of the exported ships, planes, subs, mounts, sensors and weapons; a
/// closed id without a record is reported ("Ship Not Found in Annex!" ...). Ends with the write.
void CollectResourceIndexes();
/// The nine files in the working folder: each index in ascending order and CR LF, then one NUL.
/// A file that cannot be written is reported with its path; the others are still written.
void WriteResourceIndexFiles();
/// The sixteen files in the export folder (created when missing), in the database's own layout.
/// A folder that cannot be made or a file that cannot be written is reported once with its path.
void WriteExportDatFiles();

/// The &Ok of "Select Annex Entries": the marked ships, subs, planes, facilities and installations
/// become the export's selection, closed with the installation pass, then the steps above.
void MakeAnnexes(DialogSpec& spec);
