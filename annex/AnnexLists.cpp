/*
 * Owns the global database lists, fills them from a folder of .dat files and derives further data
 * from them. LoadAllAnnexes creates the lists, reads the files in index order and then reports
 * references that lead nowhere; PostProcessAnnexes works on the loaded records afterwards. The
 * Find functions are the way in for lookups and give null while a list does not exist. Hooks let
 * other parts of the program supply range figures, external models and error display, and an unset
 * hook is passed over.
 */
#include "annex/AnnexLists.h"


#include <fstream>
#include <iterator>

#include "annex/AnnexTypes.h"
#include "annex/AnnexSettings.h"
#include "annex/CrossReference.h"
#include "common/DiagnosticHandlers.h"
#include "common/GameErrors.h"
#include "annex/DiskAnnexLists.h"
#include "platform/Paths.h"
#include "zephlib/Logger.h"

// The country list is an object and exists from the start; the others are pointers that stay null
// until CreateAllAnnexes.
AnnexList<Country> CountryAnnex;
AnnexList<AnnexAirFacility>* AirFacilityAnnex = nullptr;
AnnexList<AnnexComm>* CommAnnex = nullptr;
AnnexList<AnnexFacility>* FacilityAnnex = nullptr;
AnnexList<AnnexFuelStorage>* FuelAnnex = nullptr;
AnnexList<AnnexInstallation>* InstallationAnnex = nullptr;
AnnexList<AnnexLoadout>* LoadoutAnnex = nullptr;
AnnexList<AnnexMount>* MountAnnex = nullptr;
AnnexList<AnnexMount>* MagazineAnnex = nullptr;
AnnexList<AnnexPlane>* PlaneAnnex = nullptr;
AnnexList<AnnexPropulsion>* PropulsionAnnex = nullptr;
AnnexList<AnnexSensor>* SensorAnnex = nullptr;
AnnexList<AnnexShip>* ShipAnnex = nullptr;
AnnexList<AnnexSub>* SubAnnex = nullptr;
AnnexList<AnnexWeapon>* WeaponAnnex = nullptr;
AnnexList<WeaponRec>* WeaponRecAnnex = nullptr;
AnnexList<AnnexWarhead>* WarheadAnnex = nullptr;

// Must stay in the order of AnnexFileIndex, because LoadAllAnnexes casts the position in this
// table to that type.
const std::array<const char*, kAnnexFileCount> kAnnexFileNames = {
    "country.dat", "airfacil.dat", "comm.dat",    "facility.dat", "fuel.dat",   "installa.dat",
    "loadout.dat", "mount.dat",    "magazine.dat", "plane.dat",   "propuls.dat", "sensor.dat",
    "ship.dat",    "sub.dat",      "weapon.dat",   "weaprec.dat", "warhead.dat",
};

std::function<void(const std::string&)> AnnexProgressSink = [](const std::string& line) {
    if (!DebugLogName().empty()) *Logger::GetInstance(DebugLogName()) << line << "\n";
};
std::function<void(const std::string&)> AnnexNonfatalErrorHook;
std::function<void()> LoadExternalPlaneModelsHook;
std::function<void()> LoadExternalWeaponModelsHook;
std::function<void(const std::string&)> AnnexPassPhraseHook;
std::function<std::uint16_t(const AnnexPlane&, std::uint16_t)> ComputeRangeHook;
std::function<void(AnnexPlane&)> ComputePerformanceRangesHook;

void LogAnnexProgress(const std::string& text)
{
    // The sink can be replaced, even by an empty function, and calling an empty std::function
    // throws.
    if (AnnexProgressSink) AnnexProgressSink(" Loading: " + text);
}

namespace {

// Keeps a list that already exists, together with its records.
template <class T>
void Create(AnnexList<T>*& list)
{
    if (!list) list = new AnnexList<T>();
}

// Resets the pointer as well, so that the Find functions give null and Create can build the list
// again.
template <class T>
void Delete(AnnexList<T>*& list)
{
    delete list;
    list = nullptr;
}

/// Calls f with the list of that index (a pointer to the list pointer for the heap lists).
template <class F>
decltype(auto) WithList(AnnexFileIndex which, F&& f)
{
    switch (which) {
    // Wraps the object in a pointer so that f sees the same kind of argument as for the heap
    // lists.
    case AnnexFileIndex::Country: {
        AnnexList<Country>* c = &CountryAnnex;
        return f(c);
    }
    case AnnexFileIndex::AirFacility: return f(AirFacilityAnnex);
    case AnnexFileIndex::Comm: return f(CommAnnex);
    case AnnexFileIndex::Facility: return f(FacilityAnnex);
    case AnnexFileIndex::Fuel: return f(FuelAnnex);
    case AnnexFileIndex::Installation: return f(InstallationAnnex);
    case AnnexFileIndex::Loadout: return f(LoadoutAnnex);
    case AnnexFileIndex::Mount: return f(MountAnnex);
    case AnnexFileIndex::Magazine: return f(MagazineAnnex);
    case AnnexFileIndex::Plane: return f(PlaneAnnex);
    case AnnexFileIndex::Propulsion: return f(PropulsionAnnex);
    case AnnexFileIndex::Sensor: return f(SensorAnnex);
    case AnnexFileIndex::Ship: return f(ShipAnnex);
    case AnnexFileIndex::Sub: return f(SubAnnex);
    case AnnexFileIndex::Weapon: return f(WeaponAnnex);
    case AnnexFileIndex::WeaponRec: return f(WeaponRecAnnex);
    case AnnexFileIndex::Warhead: return f(WarheadAnnex);
    }
    // Reached only with a value outside the enumeration; it gives the function a result on that
    // path too.
    AnnexList<Country>* c = &CountryAnnex;
    return f(c);
}

bool ReadFile(const std::string& path, std::string& bytes)
{
    // Binary mode keeps the bytes as stored. An empty file counts as read, and the header or count
    // check then turns it down.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Records which file failed and why, logs it even when the caller passed no result, and returns
// false so that a caller can return the call itself.
bool Fail(AnnexLoadResult* result, const std::string& file, const std::string& error)
{
    if (result) {
        result->failedFile = file;
        result->error = error;
    }
    LogAnnexProgress(file + ": " + error);
    return false;
}

void Warn(AnnexLoadResult* result, const std::string& text)
{
    if (result) result->warnings.push_back(text);
}

}  // namespace

// Safe to repeat, but not a reset: a second load reads into the filled lists, where an id read
// again replaces its record and ids absent from the new files remain.
void CreateAllAnnexes()
{
    Create(AirFacilityAnnex);
    Create(CommAnnex);
    Create(FacilityAnnex);
    Create(FuelAnnex);
    Create(InstallationAnnex);
    Create(LoadoutAnnex);
    Create(MountAnnex);
    Create(MagazineAnnex);
    Create(PlaneAnnex);
    Create(PropulsionAnnex);
    Create(SensorAnnex);
    Create(ShipAnnex);
    Create(SubAnnex);
    Create(WeaponAnnex);
    Create(WeaponRecAnnex);
    Create(WarheadAnnex);
}

// Record pointers handed out earlier are dead after this. The country list is not touched.
void DeleteAllAnnexes()
{
    Delete(AirFacilityAnnex);
    Delete(CommAnnex);
    Delete(FacilityAnnex);
    Delete(FuelAnnex);
    Delete(InstallationAnnex);
    Delete(LoadoutAnnex);
    Delete(MountAnnex);
    Delete(MagazineAnnex);
    Delete(PlaneAnnex);
    Delete(PropulsionAnnex);
    Delete(SensorAnnex);
    Delete(ShipAnnex);
    Delete(SubAnnex);
    Delete(WeaponAnnex);
    Delete(WeaponRecAnnex);
    Delete(WarheadAnnex);
}

bool ReadAnnexList(AnnexFileIndex which, ByteReader& r, const AnnexFormat& f, std::string* error, const std::atomic<bool>* stop)
{
    return WithList(which, [&](auto* list) {
        // A null list is reported as an error here, before any byte is taken from the reader.
        if (!list) {
            if (error) *error = "list not created";
            return false;
        }
        return list->ReadList(r, f, error, stop);
    });
}

void WriteAnnexList(AnnexFileIndex which, ByteWriter& w)
{
    WithList(which, [&](auto* list) {
        // A list that was never created is written as a zero count, which reads back as an empty
        // list.
        if (list)
            list->WriteList(w);
        else
            w.u16(0);
        return 0;
    });
}

void WriteAnnexFile(AnnexFileIndex which, ByteWriter& w)
{
    // The country file starts with its own version word in place of the common header.
    if (which == AnnexFileIndex::Country)
        w.u32(CountryFileVersion);
    else
        WriteAnnexHeader(w);
    WriteAnnexList(which, w);
}

// Reads both header parts in their required order. An old file is only reported, and the block is
// still read. Because Older is returned for a usable file, callers should go by error, which is
// set only on failure and must be empty on entry.
AnnexHeaderStatus ReadAnnexHeaders(ByteReader& r, std::string& error, bool* reportedOlder)
{
    AnnexHeaderStatus status = ReadAnnexHeader(r);
    switch (status) {
    case AnnexHeaderStatus::Later: error = kAnnexLaterText; return status;
    case AnnexHeaderStatus::Truncated: error = "header cut short"; return status;
    case AnnexHeaderStatus::Older:
        if (reportedOlder) *reportedOlder = true;
        // With a hook installed the notice goes there instead of to ReportError.
        if (AnnexNonfatalErrorHook)
            AnnexNonfatalErrorHook(kAnnexOlderText);
        else
            ReportError(kAnnexOlderText);
        break;
    default: break;
    }
    switch (const AnnexHeaderStatus block = ReadAnnexHeaderBlock(r)) {
    case AnnexHeaderStatus::BadFormat: error = kAnnexBadHeaderText; return block;
    case AnnexHeaderStatus::Truncated: error = "header cut short"; return block;
    default: break;
    }
    return status;
}

bool LoadAllAnnexes(AnnexLoadResult* result) { return LoadAllAnnexes(AnnexDir(), result); }

// The folder must end with its separator, because file names are joined straight onto it. The
// first failure ends the load, and lists read before it keep their new records.
bool LoadAllAnnexes(const std::string& folder, AnnexLoadResult* result)
{
    CreateAllAnnexes();
    for (std::size_t i = 0; i < kAnnexFileCount; ++i) {
        const auto which = static_cast<AnnexFileIndex>(i);
        const std::string path = plat::ResolveCaseInsensitive(folder + kAnnexFileNames[i]);
        std::string bytes;
        if (!ReadFile(path, bytes)) {
            // Only missingFile is set, not failedFile or error, so a caller can tell an absent
            // file from a damaged one.
            if (result) result->missingFile = kAnnexFileNames[i];
            return false;
        }
        LogAnnexProgress(path);
        ByteReader r{std::string_view(bytes)};
        std::string error;
        if (which == AnnexFileIndex::Country) {
            const std::uint32_t version = r.u32();
            if (!r.ok()) return Fail(result, kAnnexFileNames[i], "no file version");
            // The country file carries no format version, so the default, current format is used.
            if (!CountryAnnex.ReadList(r, AnnexFormat{}, &error)) return Fail(result, kAnnexFileNames[i], error);
            // Stored only once the records are in, so a failed read leaves the earlier word in
            // place.
            CountryFileVersion = version;
        } else {
            bool older = false;
            ReadAnnexHeaders(r, error, &older);
            if (older) Warn(result, std::string(kAnnexFileNames[i]) + ": " + kAnnexOlderText);
            if (!error.empty()) return Fail(result, kAnnexFileNames[i], error);
            AnnexFormat f = CurrentAnnexFormat();
            // Set here because this is a database load whatever AnnexesLoading says; this function
            // does not set that flag.
            f.loading = true;
            if (!ReadAnnexList(which, r, f, &error)) return Fail(result, kAnnexFileNames[i], error);
        }
        // Leftover bytes do not make the load fail, since the counted records were all read.
        if (r.Left() > 0)
            Warn(result, std::string(kAnnexFileNames[i]) + ": " + std::to_string(r.Left()) + " bytes after the last record");
        // The hooks run as soon as their own list is in. Files later in the table, such as
        // propuls.dat for planes or warhead.dat for weapons, are not read yet at that point.
        if (which == AnnexFileIndex::Plane && LoadExternalPlaneModelsHook) LoadExternalPlaneModelsHook();
        if (which == AnnexFileIndex::Weapon && LoadExternalWeaponModelsHook) LoadExternalWeaponModelsHook();
    }

    // Has to wait for the last file, because records refer to lists that are read after their own.
    // Problems become warnings and the load still succeeds.
    for (const std::string& problem : CheckAnnexReferences()) {
        LogAnnexProgress(problem);
        Warn(result, problem);
    }

    // Optional file: when it is absent or its first line is empty, the hook is not called.
    std::ifstream pass(plat::ResolveCaseInsensitive(folder + "password"));
    if (pass) {
        std::string line;
        std::getline(pass, line);
        // getline leaves the carriage return of a CRLF line ending in place where the platform
        // does not translate it.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 254) line.resize(254);
        if (!line.empty() && AnnexPassPhraseHook) AnnexPassPhraseHook(line);
    }
    return true;
}

namespace {

// A null list is skipped. ForEach holds the list's lock during f, and the weapon check looks up
// WeaponAnnex from inside its own walk, so the lock must allow re-entry by the same thread.
template <class T, class F>
void Each(const AnnexList<T>* list, F&& f)
{
    if (list) list->ForEach(f);
}

// Adds one line per dangling reference, for example "ship 12: sensor 340 missing".
void Need(std::vector<std::string>& out, const char* owner, std::uint16_t ownerId, const char* what,
          std::uint16_t id, bool found)
{
    if (!found)
        out.push_back(std::string(owner) + " " + std::to_string(ownerId) + ": " + what + " " + std::to_string(id) +
                      " missing");
}

}  // namespace

// Walks the lists that hold references and looks up each id in its target list. It changes no
// record, and an empty result means that no problem was found. If a target list was not created,
// every reference into it counts as missing.
std::vector<std::string> CheckAnnexReferences()
{
    // FindAnnexPropulsion is overloaded, so its bare name cannot be passed as an auto parameter;
    // the lambda picks the global-list form.
    const auto FindProp = [](std::uint16_t id) { return FindAnnexPropulsion(id); };
    std::vector<std::string> out;
    auto ids = [&](const char* owner, std::uint16_t ownerId, const char* what, const AnnexIdList& list, auto find) {
        for (auto id : list) Need(out, owner, ownerId, what, id, find(id) != nullptr);
    };
    auto arcs = [&](const char* owner, std::uint16_t ownerId, const char* what, const AnnexArcList& list, auto find) {
        for (const auto& e : list) Need(out, owner, ownerId, what, e.id, find(e.id) != nullptr);
    };
    // Platforms name the same kinds of equipment; each checks the lists its class has.
    auto platform = [&](const char* owner, const auto& p) {
        // The requires tests drop a check at compile time when the class lacks the member.
        // AnnexFacility, for example, has no propulsion or loadouts but does have magazines.
        if constexpr (requires { p.airFacilities; })
            ids(owner, p.id, "air facility", p.airFacilities, FindAnnexAirFacility);
        if constexpr (requires { p.propulsion; })
            ids(owner, p.id, "propulsion", p.propulsion, FindProp);
        arcs(owner, p.id, "sensor", p.sensors, FindAnnexSensor);
        arcs(owner, p.id, "mount", p.mounts, FindAnnexMount);
        if constexpr (requires { p.loadouts; })
            for (const auto& l : p.loadouts) Need(out, owner, p.id, "loadout", l.id, FindAnnexLoadout(l.id) != nullptr);
        ids(owner, p.id, "comm", p.comms, FindAnnexComm);
        ids(owner, p.id, "fuel storage", p.fuelStorage, FindAnnexFuelStorage);
        if constexpr (requires { p.magazines; })
            ids(owner, p.id, "magazine", p.magazines, FindAnnexMagazine);
    };
    Each(ShipAnnex, [&](const AnnexShip& s) { platform("ship", s); });
    Each(SubAnnex, [&](const AnnexSub& s) { platform("sub", s); });
    Each(PlaneAnnex, [&](const AnnexPlane& p) { platform("plane", p); });
    Each(FacilityAnnex, [&](const AnnexFacility& f) { platform("facility", f); });
    Each(InstallationAnnex, [&](const AnnexInstallation& in) {
        for (const auto& p : in.facilities)
            Need(out, "installation", in.id, "facility", p.id, FindAnnexFacility(p.id) != nullptr);
    });
    Each(WeaponAnnex, [&](const AnnexWeapon& w) {
        ids("weapon", w.id, "warhead", w.warheads, FindAnnexWarhead);
        ids("weapon", w.id, "propulsion", w.propulsion, FindProp);
        arcs("weapon", w.id, "sensor", w.sensors, FindAnnexSensor);
        ids("weapon", w.id, "comm", w.comms, FindAnnexComm);
        ids("weapon", w.id, "fuel storage", w.fuelStorage, FindAnnexFuelStorage);
        // Directors are looked up among the sensors; they have no list of their own.
        ids("weapon", w.id, "director", w.directors, FindAnnexSensor);
        // Zero means no linked weapon, so it is not looked up.
        if (w.linkedWeapon != 0) Need(out, "weapon", w.id, "linked weapon", w.linkedWeapon, FindAnnexWeapon(w.linkedWeapon) != nullptr);
        if (w.PayloadNestsTooDeep())
            out.push_back("weapon " + std::to_string(w.id) + ": payload weapons nest deeper than " +
                          std::to_string(kMaxPayloadDepth) + " levels; the deeper ones are ignored");
    });
    Each(WarheadAnnex, [&](const AnnexWarhead& h) {
        // For this kind of warhead, capacity holds the id of a weapon; for other kinds it is not
        // treated as a reference.
        if (h.kind == kDamageWeapon) Need(out, "warhead", h.id, "carried weapon", h.capacity, FindAnnexWeapon(h.capacity) != nullptr);
    });
    auto mountChecks = [&](const char* owner) {
        // The returned lambda outlives the call that made it, so owner is captured by value; out
        // belongs to the enclosing function and can be captured by reference.
        return [&out, owner](const AnnexMount& m) {
            for (auto id : m.sensors) Need(out, owner, m.id, "sensor", id, FindAnnexSensor(id) != nullptr);
            for (auto id : m.weaponRecs) Need(out, owner, m.id, "weapon record", id, FindWeaponRec(id) != nullptr);
        };
    };
    Each(MountAnnex, mountChecks("mount"));
    Each(MagazineAnnex, mountChecks("magazine"));
    Each(LoadoutAnnex, [&](const AnnexLoadout& l) {
        ids("loadout", l.id, "sensor", l.sensors, FindAnnexSensor);
        ids("loadout", l.id, "weapon record", l.weaponRecs, FindWeaponRec);
    });
    Each(WeaponRecAnnex, [&](const WeaponRec& rec) {
        Need(out, "weapon record", rec.id, "weapon", rec.weaponId, FindAnnexWeapon(rec.weaponId) != nullptr);
    });
    return out;
}

std::uint16_t ComputeRange(const AnnexPlane& plane, std::uint16_t loadoutId)
{
    // Without the hook the range is 0, which callers cannot tell from a computed 0.
    return ComputeRangeHook ? ComputeRangeHook(plane, loadoutId) : 0;
}

// Fills the plane's performance table from its first propulsion entry; further entries are not
// used.
void ComputePerformanceTable(AnnexPlane& plane)
{
    // Cleared first, so a plane without a known engine ends up with zeros and not with figures
    // from an earlier run.
    plane.tableSpeed_kt.fill(0);
    plane.tableRange_nm.fill(0);
    plane.tableAltitude_m.fill(0);
    const AnnexPropulsion* engine = plane.propulsion.empty() ? nullptr : FindAnnexPropulsion(plane.propulsion.front());
    if (!engine) return;
    for (std::size_t k = 0; k < 16; ++k) {
        // Altitudes are stored in steps of 10 m, so 1200 becomes 12000.0 m.
        plane.tableAltitude_m[k] = engine->performance[k].maxAltitude_10m * 10.0;
        plane.tableSpeed_kt[k] = engine->performance[k].speed_kt;
    }
    // Runs last, when speeds and altitudes are in place. Without the hook the range column stays
    // 0.
    if (ComputePerformanceRangesHook) ComputePerformanceRangesHook(plane);
}

// Needs all lists loaded, since the plane pass looks up engines. The flags cover only the dialog
// lists and cross references; weapon and plane figures are recomputed on each call.
void PostProcessAnnexes(bool buildDialogLists, bool buildCrossReferences)
{
    if (buildDialogLists) {
        LogAnnexProgress("Disk Annex Lists");
        BuildDiskAnnexLists();
    }
    if (buildCrossReferences) {
        LogAnnexProgress("Ship Cross References");
        BuildShipCrossReferences();
        LogAnnexProgress("Sub Cross References");
        BuildSubCrossReferences();
        LogAnnexProgress("Plane Cross References");
        BuildPlaneCrossReferences();
        LogAnnexProgress("Facility Cross References");
        BuildFacilityCrossReferences();
    }
    LogAnnexProgress("Weapon Intercept Info");
    if (WeaponAnnex)
        WeaponAnnex->ForEach([](AnnexWeapon& w) {
            w.ClassifyWarheads();
            w.ComputeInterceptInfo();
        });
    LogAnnexProgress("Plane Range Info");
    if (PlaneAnnex)
        PlaneAnnex->ForEach([](AnnexPlane& p) {
            // Loadout id 0 asks for the plane's own range. This and the loop below overwrite what
            // the records held, so ComputeRangeHook must be installed beforehand or the ranges
            // become 0.
            p.range_nm = ComputeRange(p, 0);
            for (auto& l : p.loadouts) l.range_nm = ComputeRange(p, l.id);
            ComputePerformanceTable(p);
        });
    LogAnnexProgress("Cross referencing complete.");
}

// Generates one finder per list. A missing list and an unknown id both give null. The list keeps
// ownership, so the pointer is good only until that record is replaced or removed or the list is
// deleted.
#define ANNEX_FIND(Fn, T, list)                            \
    T* Fn(std::uint16_t id) { return list ? list->Find(id) : nullptr; }
ANNEX_FIND(FindAnnexShip, AnnexShip, ShipAnnex)
ANNEX_FIND(FindAnnexSub, AnnexSub, SubAnnex)
ANNEX_FIND(FindAnnexPlane, AnnexPlane, PlaneAnnex)
ANNEX_FIND(FindAnnexFacility, AnnexFacility, FacilityAnnex)
ANNEX_FIND(FindAnnexInstallation, AnnexInstallation, InstallationAnnex)
ANNEX_FIND(FindAnnexWeapon, AnnexWeapon, WeaponAnnex)
ANNEX_FIND(FindAnnexWarhead, AnnexWarhead, WarheadAnnex)
ANNEX_FIND(FindAnnexMount, AnnexMount, MountAnnex)
ANNEX_FIND(FindAnnexMagazine, AnnexMount, MagazineAnnex)
ANNEX_FIND(FindAnnexLoadout, AnnexLoadout, LoadoutAnnex)
ANNEX_FIND(FindAnnexSensor, AnnexSensor, SensorAnnex)
ANNEX_FIND(FindAnnexComm, AnnexComm, CommAnnex)
ANNEX_FIND(FindAnnexPropulsion, AnnexPropulsion, PropulsionAnnex)
ANNEX_FIND(FindAnnexFuelStorage, AnnexFuelStorage, FuelAnnex)
ANNEX_FIND(FindAnnexAirFacility, AnnexAirFacility, AirFacilityAnnex)
ANNEX_FIND(FindWeaponRec, WeaponRec, WeaponRecAnnex)
#undef ANNEX_FIND

AnnexPropulsion* FindAnnexPropulsion(std::uint16_t id, const AnnexList<AnnexPropulsion>* list)
{
    // Searches the list passed in instead of the global PropulsionAnnex.
    return list ? list->Find(id) : nullptr;
}

// No null test is needed, because CountryAnnex is an object.
Country* FindCountry(std::uint16_t id) { return CountryAnnex.Find(id); }
