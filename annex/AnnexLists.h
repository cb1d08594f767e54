#pragma once
// The seventeen platform-database lists, their files, and the plain load from a folder.
// Loading runs once on one thread before the simulation reads the lists; afterwards they are
// read-only (each lookup takes its list's lock).
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "annex/AnnexAirFacility.h"
#include "annex/AnnexComm.h"
#include "annex/AnnexFacility.h"
#include "annex/AnnexFormat.h"
#include "annex/AnnexFuelStorage.h"
#include "annex/AnnexInstallation.h"
#include "annex/AnnexList.h"
#include "annex/AnnexLoadout.h"
#include "annex/AnnexMount.h"
#include "annex/AnnexPlane.h"
#include "annex/AnnexPropulsion.h"
#include "annex/AnnexSensor.h"
#include "annex/AnnexShip.h"
#include "annex/AnnexSub.h"
#include "annex/AnnexWarhead.h"
#include "annex/AnnexWeapon.h"
#include "annex/Country.h"
#include "annex/WeaponRec.h"

/// Lives for the whole run.
extern AnnexList<Country> CountryAnnex;
// Null until CreateAllAnnexes; deleted by DeleteAllAnnexes. Declared in load order.
extern AnnexList<AnnexAirFacility>* AirFacilityAnnex;
extern AnnexList<AnnexComm>* CommAnnex;
extern AnnexList<AnnexFacility>* FacilityAnnex;
extern AnnexList<AnnexFuelStorage>* FuelAnnex;
extern AnnexList<AnnexInstallation>* InstallationAnnex;
extern AnnexList<AnnexLoadout>* LoadoutAnnex;
extern AnnexList<AnnexMount>* MountAnnex;
extern AnnexList<AnnexMount>* MagazineAnnex;
extern AnnexList<AnnexPlane>* PlaneAnnex;
extern AnnexList<AnnexPropulsion>* PropulsionAnnex;
extern AnnexList<AnnexSensor>* SensorAnnex;
extern AnnexList<AnnexShip>* ShipAnnex;
extern AnnexList<AnnexSub>* SubAnnex;
extern AnnexList<AnnexWeapon>* WeaponAnnex;
extern AnnexList<WeaponRec>* WeaponRecAnnex;
extern AnnexList<AnnexWarhead>* WarheadAnnex;

/// Load order of the files; index 0 is the country list (no header).
enum class AnnexFileIndex : std::uint8_t {
    Country = 0, AirFacility, Comm, Facility, Fuel, Installation, Loadout, Mount, Magazine, Plane,
    Propulsion, Sensor, Ship, Sub, Weapon, WeaponRec, Warhead,
};
constexpr std::size_t kAnnexFileCount = 17;
/// File names in load order, as the database folder holds them (matched ignoring case).
extern const std::array<const char*, kAnnexFileCount> kAnnexFileNames;

/// Creates the sixteen heap lists that are still null, empty.
void CreateAllAnnexes();
/// Deletes the sixteen heap lists with their records and sets each to null.
void DeleteAllAnnexes();

/// Reads one list (index in load order) from r into its global list; all or nothing.
/// Country: the list alone (CountryFileVersion is read by the caller).
/// With `stop`: ends between two records once it is set (false, "stopped").
bool ReadAnnexList(AnnexFileIndex which, ByteReader& r, const AnnexFormat& f, std::string* error = nullptr,
                   const std::atomic<bool>* stop = nullptr);
void WriteAnnexList(AnnexFileIndex which, ByteWriter& w);
/// A whole .dat file: the header (or CountryFileVersion) and the list.
void WriteAnnexFile(AnnexFileIndex which, ByteWriter& w);

struct AnnexLoadResult {
    std::string missingFile;             ///< set when a file could not be opened
    std::string failedFile;              ///< set when a file was damaged
    std::string error;                   ///< what was wrong with it
    std::vector<std::string> warnings;   ///< older files, dangling references, trailing bytes
};

/// Fields 1 to 7 of a .dat file or of the container payload. An older file is reported
/// (non-fatal; `reportedOlder` set); a header this program cannot read gives its status and
/// sets `error`.
AnnexHeaderStatus ReadAnnexHeaders(ByteReader& r, std::string& error, bool* reportedOlder = nullptr);

/// Loads the seventeen .dat files of `folder` (used verbatim as a prefix) into the lists.
/// False at the first file that is missing (the lists read so far keep their records) or
/// damaged (that file's list is left as it was). Creates the lists when needed.
bool LoadAllAnnexes(const std::string& folder, AnnexLoadResult* result = nullptr);
/// The same for the configured database folder (AnnexDir()).
bool LoadAllAnnexes(AnnexLoadResult* result = nullptr);

/// Ids that records name but their lists lack ("weapon 12: warhead 99 missing"), and weapons whose
/// payloads nest too deep.
std::vector<std::string> CheckAnnexReferences();

/// Post-processing after a successful load, each step logged: dialog lists, cross
/// references, weapon intercept info, plane range info.
void PostProcessAnnexes(bool buildDialogLists = true, bool buildCrossReferences = true);

/// Writes " Loading: " and the text as one line of the debug log.
void LogAnnexProgress(const std::string& text);
/// Where progress lines go; by default the program's debug log (DebugLogName()).
extern std::function<void(const std::string& line)> AnnexProgressSink;
/// Non-fatal reports of the loader ("Annex version older than Program version.").
extern std::function<void(const std::string& text)> AnnexNonfatalErrorHook;
/// Called after "plane.dat" and "weapon.dat" have been read (external model tables).
extern std::function<void()> LoadExternalPlaneModelsHook;
extern std::function<void()> LoadExternalWeaponModelsHook;
/// Receives the first line of the folder's "password" file when it is not empty.
extern std::function<void(const std::string& line)> AnnexPassPhraseHook;

/// Range of the class with that loadout (0: none). Needs the unit model: 0 until its hook is set.
std::uint16_t ComputeRange(const AnnexPlane& plane, std::uint16_t loadoutId);
/// Speeds and altitudes of the sixteen entries from the first propulsion; ranges from the hook.
void ComputePerformanceTable(AnnexPlane& plane);
extern std::function<std::uint16_t(const AnnexPlane&, std::uint16_t loadoutId)> ComputeRangeHook;
/// Fills tableRange_nm once speeds and altitudes are set.
extern std::function<void(AnnexPlane&)> ComputePerformanceRangesHook;

AnnexShip* FindAnnexShip(std::uint16_t id);
AnnexSub* FindAnnexSub(std::uint16_t id);
AnnexPlane* FindAnnexPlane(std::uint16_t id);
AnnexFacility* FindAnnexFacility(std::uint16_t id);
AnnexInstallation* FindAnnexInstallation(std::uint16_t id);
AnnexWeapon* FindAnnexWeapon(std::uint16_t id);
AnnexWarhead* FindAnnexWarhead(std::uint16_t id);
AnnexMount* FindAnnexMount(std::uint16_t id);
AnnexMount* FindAnnexMagazine(std::uint16_t id);
AnnexLoadout* FindAnnexLoadout(std::uint16_t id);
AnnexSensor* FindAnnexSensor(std::uint16_t id);
AnnexComm* FindAnnexComm(std::uint16_t id);
AnnexPropulsion* FindAnnexPropulsion(std::uint16_t id);
AnnexPropulsion* FindAnnexPropulsion(std::uint16_t id, const AnnexList<AnnexPropulsion>* list);
AnnexFuelStorage* FindAnnexFuelStorage(std::uint16_t id);
AnnexAirFacility* FindAnnexAirFacility(std::uint16_t id);
WeaponRec* FindWeaponRec(std::uint16_t id);
Country* FindCountry(std::uint16_t id);
