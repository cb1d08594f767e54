/*
 * Builds the plain text of the database sheets and the short titles and status lines for classes,
 * mounts and sensors. A sheet finds its record by id, first in the lists in memory and then in a
 * second set read from disk, and remembers which one answered, so that the ids inside the record
 * are looked up in the same set. It then adds labelled lines and, for most kinds, a description
 * resource at the kind's base number plus the record's text index. An unknown class gives an empty
 * result, while a missing description only leaves a note in the sheet.
 */
#include "gameui/TextSheets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "Arena/Components/Mount.h"
#include "annex/AnnexLists.h"
#include "annex/DiskAnnex.h"
#include "common/GameErrors.h"
#include "common/ResourceLoader.h"

namespace {

// Bases of the description resources. A record's textIndex is added to its kind's base, so a ship
// with textIndex 5 reads 0x400005.
constexpr std::uint32_t kShipTexts = 0x400000, kSubTexts = 0x410000, kPlaneTexts = 0x420000, kWeaponTexts = 0x430000,
                        kSensorTexts = 0x450000, kFacilityTexts = 0x460000;

/// Which list set the lookups of one sheet read: the one its record was found in.
struct ListSet {
    // Written by the class lookup or by the loadout sheet. False reads the lists in memory, true
    // reads the second set.
    bool disk = false;

    const AnnexPropulsion* Propulsion(std::uint16_t id) const
    {
        // The two sets are never mixed. With disk set, an id missing from the second set gives
        // null even if memory has a record of that number, since that one could belong to other
        // data. The lookups below follow the same rule.
        if (!disk) return FindAnnexPropulsion(id);
        const auto* l = ProgramDiskAnnex().Propulsion();
        return l ? l->Find(id) : nullptr;
    }
    const AnnexWeapon* Weapon(std::uint16_t id) const
    {
        if (!disk) return FindAnnexWeapon(id);
        const auto* l = ProgramDiskAnnex().Weapons();
        return l ? l->Find(id) : nullptr;
    }
    const AnnexWarhead* Warhead(std::uint16_t id) const
    {
        if (!disk) return FindAnnexWarhead(id);
        const auto* l = ProgramDiskAnnex().Warheads();
        return l ? l->Find(id) : nullptr;
    }
    const WeaponRec* Entry(std::uint16_t id) const
    {
        if (!disk) return FindWeaponRec(id);
        const auto* l = ProgramDiskAnnex().WeaponRecs();
        return l ? l->Find(id) : nullptr;
    }
    const AnnexAirFacility* AirFacility(std::uint16_t id) const
    {
        if (!disk) return FindAnnexAirFacility(id);
        const auto* l = ProgramDiskAnnex().AirFacilities();
        return l ? l->Find(id) : nullptr;
    }
};

/// The class in memory, else loaded on demand into the second set (which then becomes the active one).
template <class T>
const T* FindClass(std::uint16_t id, T* (*inMemory)(std::uint16_t), DiskAnnex::Kind kind,
                   const AnnexList<T>* (DiskAnnex::*list)() const, ListSet& set)
{
    // Cleared before the search, so a hit in memory leaves the caller's later lookups on the lists
    // in memory.
    set.disk = false;
    if (const T* rec = inMemory(id)) return rec;
    DiskAnnex& disk = ProgramDiskAnnex();
    // The result of the load is judged only by searching the list afterwards. A list that is
    // absent or lacks the id gives null.
    disk.Load(kind, id);
    const AnnexList<T>* l = (disk.*list)();
    const T* rec = l ? l->Find(id) : nullptr;
    if (rec) set.disk = true;
    return rec;
}

/// The record in memory, else in the second set, never loading.
template <class T>
const T* FindEquipment(std::uint16_t id, T* (*inMemory)(std::uint16_t), const AnnexList<T>* (DiskAnnex::*list)() const)
{
    // No ListSet is filled in here: the sheets that use this lookup read only the record itself
    // and follow no ids from it into other lists.
    if (const T* rec = inMemory(id)) return rec;
    const AnnexList<T>* l = (ProgramDiskAnnex().*list)();
    return l ? l->Find(id) : nullptr;
}

std::string Cut(const std::string& s, std::size_t n) { return s.size() > n ? s.substr(0, n) : s; }

/// First name field and a blank when it is not empty, then the name.
std::string Named(const std::string& first, const std::string& name)
{
    return first.empty() ? name : first + " " + name;
}

std::string Float(double v)
{
    // Default stream format: six significant digits and no trailing zeros, so 1500.0 gives "1500"
    // and 2.5 gives "2.5". Values from a million up would turn to exponent form.
    std::ostringstream s;
    s << v;
    return s.str();
}

/// The description resource's text (up to a zero byte, as the text view shows it); false when there
/// is none.
bool AppendDescription(std::string& out, std::uint32_t id)
{
    const std::string* bytes = ResourceLoader::LoadBytes(id);
    if (!bytes) return false;
    out.append(bytes->c_str());
    // Released only now that the text has been copied into the sheet.
    ResourceLoader::Free(id);
    return true;
}

std::uint16_t MaxSpeed(const AnnexIdList& propulsion, const ListSet& set)
{
    // The highest speed over every performance entry of every propulsion id in the list. Ids
    // without a record are skipped, and an empty list gives 0, which the weapon sheet takes as a
    // reason to leave the line out.
    std::uint16_t best = 0;
    for (std::uint16_t pid : propulsion)
        if (const AnnexPropulsion* p = set.Propulsion(pid))
            for (const PropulsionPerformance& e : p->performance) best = std::max(best, e.speed_kt);
    return best;
}

/// One space for each power of ten from `from` down to 10 that is above v.
std::string Filler(double v, std::int64_t from)
{
    // Makes up for the digits a number lacks, so that number and filler together have a fixed
    // width. With v 500 and from 10000, the powers 10000 and 1000 are above v and give two blanks:
    // three digits and two blanks fill five columns. A v of 5 gets four blanks, also five columns.
    std::string s;
    for (std::int64_t p = from; p >= 10; p /= 10)
        if (static_cast<double>(p) > v) s += ' ';
    return s;
}

// Neither pad function cuts: text as wide as the column or wider comes back unchanged and pushes
// the rest of the line to the right.
std::string PadLeft(const std::string& s, std::size_t width) { return s.size() >= width ? s : std::string(width - s.size(), ' ') + s; }
std::string PadRight(const std::string& s, std::size_t width) { return s.size() >= width ? s : s + std::string(width - s.size(), ' '); }

// A negative rate stands for its size times 30, so -4 shows as 120. The value is widened to int
// before the sign changes, so -128 gives 3840 without overflow.
std::string RateText(std::int8_t r) { return std::to_string(r >= 0 ? static_cast<int>(r) : -static_cast<int>(r) * 30); }

const char* RunwayText(std::uint32_t size)
{
    // Sizes are single bits, a larger bit being a larger class. Zero or a combination of bits
    // falls to "None.".
    switch (size) {
    case 1: return "Small Helo.";
    case 2: return "Medium Helo.";
    case 4: return "Large Helo.";
    case 8: return "STOL Aircraft.";
    case 16: return "Small Aircraft.";
    case 32: return "Medium Aircraft.";
    case 64: return "Large Aircraft.";
    case 128: return "Very Large Aircraft.";
    default: return "None.";
    }
}

int HangarFactor(std::uint32_t size)
{
    // Counted in halves of a small aircraft: 2 is one whole place and 3 is one and a half. The
    // facility sheet halves the sum once at the end, which keeps the halves from being lost for
    // each hangar.
    switch (size) {
    case 1: case 8: case 16: return 2;
    case 2: case 32: return 3;
    case 4: case 64: return 4;
    case 128: return 8;
    default: return 0;
    }
}

const char* MountStateText(std::uint32_t state, bool engaged)
{
    // The engaged flag matters only in state 2; the other states show the same word with or
    // without queued attacks.
    switch (state) {
    case 2: return engaged ? "ENGAGED" : "READY";
    case 3: return "PASSIVE";
    case 4: return "STANDBY";
    case 5: return "RELOADING";
    case 6: return "DAMAGED";
    case 7: return "DESTROYED";
    case 8: return "REPAIRED";
    default: return "--";
    }
}

void CopyCut(char* buffer, std::size_t length, const std::string& text)
{
    // A null buffer or a length of 0 is left alone, which also keeps length - 1 below from
    // wrapping around.
    if (!buffer || length == 0) return;
    // The whole buffer is zeroed and at most length - 1 characters are copied, so the result
    // always ends in a zero byte. A length of 32 keeps 31 characters.
    std::memset(buffer, 0, length);
    std::memcpy(buffer, text.data(), std::min(text.size(), length - 1));
}

}  // namespace

// --- tables ------------------------------------------------------------------------------------------

const char* SensorTypeText(std::uint32_t code)
{
    static const struct { std::uint32_t code; const char* text; } kTypes[] = {
        {0, "None"}, {1, "Radar"}, {2, "Visual"}, {3, "Infrared"}, {4, "Passive Sonar"}, {5, "Active/Passive Sonar"},
        {17, "Active-Only Sonar"}, {12, "Ranging Sonar"}, {6, "ESM"}, {7, "ECM"}, {8, "Semi-Active"}, {9, "MAD"},
        {10, "Radar Suite"}, {11, "Sonar Suite"}, {12, "Ranging Array Sonar"}, {13, "Active VDS"}, {14, "Passive VDS"},
        {15, "Towed Array Sonar"}, {16, "Laser Designator"},
    };
    // The search stops at the first row with the code, so the order of rows decides for a code
    // that is listed more than once.
    for (const auto& t : kTypes)
        if (t.code == code) return t.text;
    // The empty text marks an unknown code; the sensor sheet tests for it and writes a line of its
    // own.
    return "";
}

const char* MountArcText(std::uint32_t arcs)
{
    static const struct { std::uint32_t code; const char* text; } kArcs[] = {
        {23, "SWF  ( 315 - 135 )   "}, {19, "SWF  ( 315 - 090 )   "}, {3, "SF   ( 000 - 090 )   "},
        {6, "S    ( 045 - 135 )   "}, {7, "SEF  ( 000 - 135 )   "}, {15, "SS   ( 000 - 180 )   "},
        {12, "SA   ( 090 - 180 )   "}, {14, "SEA  ( 045 - 180 )   "}, {140, "SWA  ( 090 - 225 )   "},
        {142, "SWA  ( 045 - 225 )   "}, {232, "PWA  ( 135 - 315 )   "}, {200, "PWA  ( 135 - 270 )   "},
        {224, "PEA  ( 180 - 315 )   "}, {192, "PA   ( 180 - 270 )   "}, {240, "PS   ( 180 - 360 )   "},
        {112, "PEF  ( 225 - 045 )   "}, {96, "P    ( 225 - 315 )   "}, {48, "PF   ( 270 - 360 )   "},
        {49, "PWF  ( 270 - 045 )   "}, {113, "PWF  ( 225 - 045 )   "}, {17, "FWDN ( 315 - 045 )   "},
        {51, "FWD  ( 270 - 090 )   "}, {119, "BOW  ( 225 - 135 )   "}, {102, "P&S  (45-135,225-315)"},
        {238, "STRN ( 045 - 315 )   "}, {204, "AFT  ( 090 - 270 )   "}, {136, "AFTN ( 135 - 225 )   "},
        {255, "360  ( 000 - 000 )   "},
    };
    // Only the low byte selects the text, and it must match a row exactly. The bits are 45-degree
    // sectors: bits 0 and 1 make 3, shown as 000 to 090, while bits 0 and 4 make 17, shown as 315
    // to 045. The first four characters are the short name that the mount status line cuts out.
    const std::uint32_t code = arcs & 0xFF;
    for (const auto& a : kArcs)
        if (a.code == code) return a.text;
    return "";
}

const char* TargetKindText(std::uint32_t bit)
{
    static const struct { std::uint32_t bit; const char* text; } kKinds[] = {
        {0x0, "Not a Target"}, {0x1, "Surface Vessel"}, {0x2, "Submarine"}, {0x4, "Aircraft"}, {0x8, "Missile"},
        {0x2000, "Air-to-Air Missile"}, {0x800, "Torpedo"}, {0x10, "Radar"}, {0x20, "Runway"}, {0x40, "Land Structure"},
        {0x80, "Hardened Structure"}, {0x100, "Soft Target"}, {0x200, "Hardened Target"}, {0x400, "Base"},
        {0x1000, "Mine"}, {0x2000, "AAM"},
    };
    // Expects one bit or 0, not a mask: a combination matches no row and gives an empty text. The
    // weapon sheet therefore calls this once for each bit that is set.
    for (const auto& k : kKinds)
        if (k.bit == bit) return k.text;
    return "";
}

// --- aircraft performance table ----------------------------------------------------------------------

namespace sheets {

std::string Tenths(std::int64_t value)
{
    // Division drops the sign when the whole part is 0, so the minus is added by hand: -5 gives
    // "-0.5". For -25 the whole part -2 carries the sign itself and the result is "-2.5".
    const std::int64_t whole = value / 10, digit = std::llabs(value % 10);
    return (value < 0 && whole == 0 ? "-" : "") + std::to_string(whole) + "." + std::to_string(digit);
}

void WriteAltitudeBands(std::string& out, const double bounds[4])
{
    // The first band starts at 0, and its text fills seven columns like the cells that follow.
    out += "\nAlt (m)    0-     ";
    // Each further band starts one meter above the bound before it and is written only if it has
    // an upper bound of its own. With bounds 1000 and 5000 this adds "1001-" and two blanks, and
    // the line below puts "1000 " and two blanks under the first band and "5000 " under the
    // second.
    for (int i = 0; i < 3; ++i)
        if (bounds[i + 1] != 0) out += Float(bounds[i] + 1) + "-" + Filler(bounds[i] + 1, 100000);
    out += "\n           ";
    for (int i = 0; i < 4; ++i) {
        if (bounds[i] == 0) continue;
        const auto whole = static_cast<std::int64_t>(bounds[i]);
        out += std::to_string(whole) + " ";
        if (i < 3 && bounds[i + 1] != 0) out += Filler(static_cast<double>(whole), 100000);
    }
    out += "\n";
}

void WriteSpeedRow(std::string& out, const char* rowName, const std::uint16_t speeds[4])
{
    out += rowName;
    out += "Kts ";
    for (int i = 0; i < 4; ++i) {
        if (speeds[i] != 0) out += std::to_string(speeds[i]) + " ";
        // The gap is written only when another speed follows. A speed of 450 takes three digits,
        // two fixed blanks and two of filler, which makes seven columns, the width of an altitude
        // cell.
        if (i < 3 && speeds[i + 1] != 0) out += " " + Filler(speeds[i], 10000);
    }
    out += "\n";
}

void WriteRangeRow(std::string& out, const char* rowName, const std::uint16_t ranges[4])
{
    out += rowName;
    out += "NM  ";
    for (int i = 0; i < 4; ++i) {
        // Whole-number division in 32 bits, rounded down: 900 shows as 1000 and 500 as 555. The
        // filler has to use this converted number, since it can have more digits than the stored
        // one.
        const std::uint32_t shown = 10u * ranges[i] / 9u;
        if (ranges[i] != 0) out += std::to_string(shown) + " ";
        if (i < 3 && ranges[i + 1] != 0) out += Filler(shown, 10000);
    }
    out += "\n";
}

void WriteEnduranceRow(std::string& out, const std::uint16_t ranges[4], const std::uint16_t speeds[4])
{
    out += "Endurance  ";
    for (int i = 0; i < 4; ++i) {
        std::int64_t amount = 0;
        // Both values must be set: a speed of 0 would divide by zero. Otherwise nothing is written
        // and amount stays 0, which asks for the widest gap below.
        if (ranges[i] != 0 && speeds[i] != 0) {
            // The digit after the point is the tens of the remaining minutes, as the sheet always showed.
            const auto m = static_cast<std::int64_t>(std::floor(ranges[i] * 66.6 / speeds[i]));
            // Below 90 the time stays in minutes. A range of 300 at 400 knots gives 49.95, cut to
            // "49 min"; a range of 600 gives 99, which is one hour and 39 minutes and shows as
            // "1.3 hr ".
            if (m < 90) {
                out += std::to_string(m) + " min";
                amount = m;
            } else {
                out += std::to_string(m / 60) + "." + std::to_string((m % 60) / 10) + " hr ";
                // Not a time but a value for the gap below: at least 100 here, so a text in hours
                // gets no extra blanks.
                amount = (m / 60) * 100;
            }
        }
        // One blank for each of 100, 10 and 1 above amount: 49 minutes gets one, an empty column
        // three.
        if (i < 3 && ranges[i + 1] != 0)
            for (std::int64_t p : {100, 10, 1})
                if (p > amount) out += ' ';
    }
    out += "\n";
}

}  // namespace sheets

// --- sheets ------------------------------------------------------------------------------------------

TextSheet ShipSheet(std::uint16_t id)
{
    ListSet set;
    // Fills in set as well, so this has to run before the speed lookup that reads it. It may load
    // the class from disk.
    const AnnexShip* s = FindClass<AnnexShip>(id, FindAnnexShip, DiskAnnex::Kind::Ship, &DiskAnnex::Ships, set);
    if (!s) return std::nullopt;
    std::string t = "Class: " + Named(s->modelNumber, s->name) + "\n";
    t += "Max Speed     : " + std::to_string(MaxSpeed(s->propulsion, set)) + " knots\n";
    t += "Displacement  : " + std::to_string(s->displacement_t) + " tons\n";
    t += "Damage Points : " + std::to_string(s->damagePoints) + " DP\n";
    // Stored in tenths: 1533 shows as "153.3 meters".
    t += "Length        : " + sheets::Tenths(s->length_dm) + " meters\n";
    t += "Crew          : " + std::to_string(s->crew) + "\n\n";
    // The index is put into the note so that the absent resource can be identified; the rest of
    // the sheet is still returned.
    if (!AppendDescription(t, kShipTexts + s->textIndex))
        t += "Ship Text Resource " + std::to_string(s->textIndex) + " Not Found!\n";
    return t;
}

TextSheet SubSheet(std::uint16_t id)
{
    ListSet set;
    const AnnexSub* s = FindClass<AnnexSub>(id, FindAnnexSub, DiskAnnex::Kind::Sub, &DiskAnnex::Subs, set);
    if (!s) return std::nullopt;
    std::string t = "Class Name   : " + Named(s->modelNumber, s->name) + "\n";
    t += "Max Speed    : " + std::to_string(MaxSpeed(s->propulsion, set)) + " knots\n";
    t += "Displacement : " + std::to_string(s->displacement_t) + " tons\n";
    t += "Damage Pts   : " + std::to_string(s->damagePoints) + " DP\n";
    t += "Length       : " + sheets::Tenths(s->length_dm) + " meters\n";
    t += "Crew         : " + std::to_string(s->crew) + "\n";
    // Stored in steps of 10 meters and shown with its sign turned: 30 gives -300. Subtracting from
    // 0 rather than negating keeps a depth of 0 from printing as "-0".
    t += "Max Depth    : " + Float(0 - s->maxDepth_10m * 10.0) + " meters\n\n";
    if (!AppendDescription(t, kSubTexts + s->textIndex)) t += "Submarine Text Resource Not Found!";
    return t;
}

TextSheet PlaneSheet(std::uint16_t id)
{
    ListSet set;
    const AnnexPlane* p = FindClass<AnnexPlane>(id, FindAnnexPlane, DiskAnnex::Kind::Plane, &DiskAnnex::Planes, set);
    if (!p) return std::nullopt;
    std::string t = "Model      : " + Named(p->modelNumber, p->name) + "\n";
    t += "Max Speed  : " + std::to_string(MaxSpeed(p->propulsion, set)) + " knots\n";
    t += "Length     : " + sheets::Tenths(p->length_dm) + " meters\n";
    t += "Span       : " + sheets::Tenths(p->span_dm) + " meters\n";
    t += "Weight     : " + std::to_string(p->weight_kg) + " kg\n";
    t += "Crew       : " + std::to_string(p->crew) + "\n";
    t += "Climb Rate : " + std::to_string(p->climbRate_mps) + " m/s at SL\n";
    t += "Defensive Air-to-Air\n";
    t += "  Unloaded : " + sheets::Tenths(p->unloadedAirToAir_10ths) + "\n";
    t += "  Loaded   : " + sheets::Tenths(p->loadedAirToAir_10ths) + "\n\n";
    t += "Performance:";
    static const char* const kRows[] = {"Loiter ", "Cruise ", "Full   ", "Reheat "};
    // True until one row has been written. That row gets the endurance line and always brings its
    // altitude header, whatever previous holds.
    bool first = true;
    double previous[4] = {};
    for (int row = 0; row < 4; ++row) {
        double bounds[4];
        std::uint16_t speeds[4], ranges[4];
        for (int b = 0; b < 4; ++b) {
            // The tables are flat, with four bands for each of the four rows: band 2 of the cruise
            // row, row 1, is at index 6.
            bounds[b] = p->tableAltitude_m[4 * row + b];
            speeds[b] = p->tableSpeed_kt[4 * row + b];
            ranges[b] = p->tableRange_nm[4 * row + b];
        }
        // A row without any altitude bound is not in use. Skipping it leaves first and previous
        // alone, so the next row still compares with the last one written.
        if (bounds[0] == 0 && bounds[1] == 0 && bounds[2] == 0 && bounds[3] == 0) continue;
        // The header is repeated only when the bands differ from those of the row above, so rows
        // with equal bands share one header.
        if (first || !std::equal(bounds, bounds + 4, previous)) sheets::WriteAltitudeBands(t, bounds);
        sheets::WriteSpeedRow(t, kRows[row], speeds);
        // Depends on the first row written, not on its name: if loiter has no bands, cruise shows
        // its endurance instead of its range.
        if (first) sheets::WriteEnduranceRow(t, ranges, speeds);
        else sheets::WriteRangeRow(t, kRows[row], ranges);
        std::copy(bounds, bounds + 4, previous);
        first = false;
    }
    t += "\n\n";
    if (!AppendDescription(t, kPlaneTexts + p->textIndex)) t += "Plane Text Resource Not Found!";
    return t;
}

TextSheet FacilitySheet(std::uint16_t id)
{
    ListSet set;
    const AnnexFacility* f =
        FindClass<AnnexFacility>(id, FindAnnexFacility, DiskAnnex::Kind::Facility, &DiskAnnex::Facilities, set);
    if (!f) return std::nullopt;
    std::uint32_t runway = 0, hangar = 0;
    for (std::uint16_t aid : f->airFacilities) {
        // Looked up in the set that held the facility; an id without a record adds nothing to
        // either figure.
        const AnnexAirFacility* a = set.AirFacility(aid);
        if (!a) continue;
        // The low byte is the size bit and the rest is the number held: 0x0310 is size 16 with 3
        // places.
        const std::uint32_t size = a->sizeAndCapacity & 0xFF, held = a->sizeAndCapacity >> 8;
        // These types count towards the runway. As a larger bit is a larger class, the maximum is
        // the biggest aircraft that any of them takes.
        if ((a->type >= 1 && a->type <= 4) || a->type == 6) runway = std::max(runway, size);
        if (a->type == 5 || a->type == 8) hangar += held * static_cast<std::uint32_t>(HangarFactor(size));
    }
    std::string t = "Class         : " + f->name + "\n";
    t += "Damage Points : " + std::to_string(f->damagePoints) + " DP\n";
    // The sum is in half places, so it is halved and rounded down: three places of size 32 give 3
    // * 3 = 9, shown as 4.
    t += "Hangar Space  : " + std::to_string(hangar / 2) + " small aircraft.\n";
    t += std::string("Runway Length : ") + RunwayText(runway) + "\n\n";
    if (!AppendDescription(t, kFacilityTexts + f->textIndex)) t += "Facility Text Resource Not Found!";
    return t;
}

TextSheet WeaponSheet(std::uint16_t id)
{
    ListSet set;
    const AnnexWeapon* w = FindClass<AnnexWeapon>(id, FindAnnexWeapon, DiskAnnex::Kind::Weapon, &DiskAnnex::Weapons, set);
    if (!w) return std::nullopt;
    std::string t = "Weapon Name : " + Named(w->modelNumber, w->name) + "\n";
    // Figures that are 0 are left out of this sheet instead of being shown as 0, here and in the
    // lines for size, weight and climb.
    if (const std::uint16_t speed = MaxSpeed(w->propulsion, set); speed != 0)
        t += "Max Speed   : " + std::to_string(speed) + " knots\n";
    if (w->length_dm != 0) t += "Length               : " + sheets::Tenths(w->length_dm) + " meters\n";
    if (w->span_dm != 0) t += "Span                 : " + sheets::Tenths(w->span_dm) + " meters\n";
    if (w->weight_kg != 0) t += "Weight               : " + std::to_string(w->weight_kg) + " kg\n";
    // For weapon type 0x800 the stored targets are replaced by the radar bit alone. This mask then
    // decides both which hit lines appear and what the target list shows.
    const std::uint32_t m = w->weaponType == 0x800 ? 0x10u : w->legalTargets;
    // The mask holds the surface and land target bits but not radar, 0x10. A radar target brings
    // these lines only if a surface value is stored, and the air lines below only if an air value
    // is, so an anti-radar weapon shows the figures it has.
    if ((m & 0x1FE3) != 0 || ((m & 0x10) != 0 && w->surfaceHitNear_pct != 0)) {
        t += "Surface % Hit (Near) : " + std::to_string(w->surfaceHitNear_pct) + "\n";
        t += "              (Far)  : " + std::to_string(w->surfaceHitFar_pct) + "\n";
    }
    if ((m & 0x200C) != 0 || ((m & 0x10) != 0 && w->airToAirNear != 0)) {
        // Air values are stored 30 below the percentage shown: 20 gives 50.
        t += "Air     % Hit (Near) : " + std::to_string(w->airToAirNear + 30) + "\n";
        t += "              (Far)  : " + std::to_string(w->airToAirFar + 30) + "\n";
    }
    if (w->climbRate_mps != 0) t += "Climb Rate           : " + std::to_string(w->climbRate_mps) + " m/s at SL\n";
    std::string warhead;
    // The order matters: a special warhead hides name and rating. Otherwise a weapon with kind bit
    // 0x2 shows the name of its first warhead of that kind, and the rest show their rating.
    if (w->HasSpecialWarhead()) {
        warhead = "NUCLEAR";
    } else if (w->GetWarheadKinds() & 0x2) {
        for (std::uint16_t hid : w->warheads)
            if (const AnnexWarhead* h = set.Warhead(hid); h && (h->kind & 0x2)) {
                warhead = Cut(h->name, 31);
                break;
            }
        // Reached when no listed warhead of the kind was found or its name is empty; the rating
        // keeps the line from ending blank.
        if (warhead.empty()) warhead = std::to_string(w->GetWarheadRating()) + " DP";
    } else {
        warhead = std::to_string(w->GetWarheadRating()) + " DP";
    }
    t += "Warhead              : " + warhead + "\n";
    t += "Range (Maximum)      : " + sheets::Tenths(w->maxLaunchRange_dnm) + " nm\n";
    t += "      (Minimum)      : " + sheets::Tenths(w->minLaunchRange_dnm) + " nm\n";
    t += "Legal Targets \n";
    // Goes from the lowest bit up, one line each. The shifted 1 is unsigned, so bit 31 is well
    // defined.
    for (int bit = 0; bit < 32; ++bit)
        if (m & (1u << bit)) t += std::string("\t") + TargetKindText(1u << bit) + "\n";
    t += "\n";
    if (!AppendDescription(t, kWeaponTexts + w->textIndex)) t += "Weapon Text Resource NotFound!";
    return t;
}

TextSheet SensorSheet(std::uint16_t id)
{
    // Searches only what is already loaded, so a sensor in neither set gives no sheet and starts
    // no load.
    const AnnexSensor* s = FindEquipment<AnnexSensor>(id, FindAnnexSensor, &DiskAnnex::Sensors);
    if (!s) return std::nullopt;
    std::string t = "Sensor Name : " + s->name + "\n";
    const char* type = SensorTypeText(s->sensorType);
    if (*type) t += std::string("Type        : ") + type + "\n";
    else t += "Unknown sensor type!\n";
    t += "Max Range   : " + std::to_string(s->maxRange_nm) + " nm\n";
    t += "Capabilities: \n";
    static const struct { std::uint32_t bit; const char* text; } kCapabilities[] = {
        {0x1, "Surface Search"}, {0x2, "Air Search"}, {0x4, "Air Intercept"}, {0x400, "Airborne LD/SD"},
        {0x8, "Sub Search"}, {0x10, "Range Information"}, {0x20, "Bearing Information"},
        {0x40, "Altitude Information"}, {0x80, "IFF Information"}, {0x100, "Classification"},
        {0x200, "Backscatter"}, {0x800, "Narrowband Sonar"},
    };
    // The lines follow the order of the table, not of the bits: 0x400 comes right after the other
    // air bits. Bits without a row are passed over.
    for (const auto& c : kCapabilities)
        if (s->searchType & c.bit) t += std::string("   ") + c.text + "\n";
    t += "\n";
    if (!AppendDescription(t, kSensorTexts + s->textIndex)) t += "Sensor Text Resource Not Found!\n";
    return t;
}

TextSheet MountSheet(std::uint16_t id)
{
    // Found like a sensor, without loading. This sheet has no description part, so no resource is
    // read.
    const AnnexMount* m = FindEquipment<AnnexMount>(id, FindAnnexMount, &DiskAnnex::Mounts);
    if (!m) return std::nullopt;
    std::string t = "Mount Name   : " + m->name + "\n";
    t += "Rate Of Fire : " + RateText(m->rateOfFire) + "\n";
    t += "Capacity     : " + std::to_string(m->capacity) + "\n";
    return t;
}

TextSheet LoadoutSheet(std::uint16_t id)
{
    ListSet set;
    const AnnexLoadout* l = FindAnnexLoadout(id);
    if (!l) {
        // Falls back to a list the second set already holds, without loading it. The flag is set
        // only on a hit, so entries and weapons below come from the loadout's own set.
        const auto* disk = ProgramDiskAnnex().Loadouts();
        l = disk ? disk->Find(id) : nullptr;
        set.disk = l != nullptr;
    }
    // Unlike the other sheets, an unknown id still gives a text, so the caller never gets an empty
    // result here.
    if (!l) return std::string("Internal fuel and stores only");
    std::string t = " Weapon/Store           Quan.";
    for (std::uint16_t rid : l->weaponRecs) {
        const WeaponRec* e = set.Entry(rid);
        if (!e) {
            // A bad entry is reported and skipped, so the remaining weapons and the ready time
            // still appear.
            ReportNonfatalError("Loadout error: weapon list corrupt");
            continue;
        }
        const AnnexWeapon* w = set.Weapon(e->weaponId);
        if (!w) {
            ReportNonfatalError("Loadout error: weapon record corrupt.");
            continue;
        }
        // Names are aligned to the right in 28 columns and counts in 3. A longer name is not cut
        // to fit and moves its count.
        t += "\n" + PadLeft(Named(Cut(w->modelNumber, 31), w->name), 28) + "  " + PadLeft(std::to_string(e->count), 3);
    }
    t += "\n Ready Time: " + std::to_string(l->readyTime_min) + " minutes";
    return t;
}

// --- class texts -------------------------------------------------------------------------------------

bool GetShipClassTitle(char* buffer, std::uint16_t id, std::size_t length)
{
    // Emptied before the search, so a caller that ignores the false result still finds an empty
    // string. The other title functions do the same.
    CopyCut(buffer, length, "");
    ListSet set;
    // Can load the class from disk and so change the active second set, even though only a title
    // is wanted.
    const AnnexShip* s = FindClass<AnnexShip>(id, FindAnnexShip, DiskAnnex::Kind::Ship, &DiskAnnex::Ships, set);
    if (!s) return false;
    const std::string code = Cut(TypeCodeText(s->typeCode), 5);
    // A class without a type code gets no leading blank. The whole title is then cut to the
    // buffer, so a long name loses its end and not the code.
    CopyCut(buffer, length, (code.empty() ? "" : code + " ") + Named(s->modelNumber, s->name));
    return true;
}

bool GetSubClassTitle(char* buffer, std::uint16_t id)
{
    // No length is passed, so the caller's buffer must have room for 32 bytes, all of which are
    // written.
    CopyCut(buffer, 32, "");
    ListSet set;
    const AnnexSub* s = FindClass<AnnexSub>(id, FindAnnexSub, DiskAnnex::Kind::Sub, &DiskAnnex::Subs, set);
    if (!s) return false;
    const std::string code = Cut(TypeCodeText(s->typeCode), 5);
    CopyCut(buffer, 32, (code.empty() ? "" : code + " ") + Named(s->modelNumber, s->name));
    return true;
}

bool GetPlaneClassTitle(char* buffer, std::uint16_t id)
{
    CopyCut(buffer, 32, "");
    // Searches memory only: a plane class found just in the second set returns false here,
    // although its sheet can be shown.
    const AnnexPlane* p = FindAnnexPlane(id);
    if (!p) return false;
    const std::string code = Cut(TypeCodeText(p->typeCode), 5);
    CopyCut(buffer, 32, (code.empty() ? "" : code + " ") + Named(p->modelNumber, p->name));
    return true;
}

bool GetFacilityClassTitle(char* buffer, std::uint16_t id)
{
    CopyCut(buffer, 32, "");
    // Memory only, as for planes.
    const AnnexFacility* f = FindAnnexFacility(id);
    if (!f) return false;
    CopyCut(buffer, 32, Cut(f->name, 31));
    return true;
}

bool GetWeaponClassTitle(char* buffer, std::uint16_t id)
{
    CopyCut(buffer, 32, "");
    ListSet set;
    const AnnexWeapon* w = FindClass<AnnexWeapon>(id, FindAnnexWeapon, DiskAnnex::Kind::Weapon, &DiskAnnex::Weapons, set);
    if (!w) return false;
    CopyCut(buffer, 32, Named(w->modelNumber, w->name));
    return true;
}

// --- unit texts --------------------------------------------------------------------------------------

std::string MountStatusText(const Mount& mount, char ownerLetter, bool magazine)
{
    std::string t;
    // Kept outside the branch because the ready time at the end needs it; it stays null for
    // ordinary mounts and magazines.
    const AnnexLoadout* loadout = nullptr;
    // The flag decides what databaseId means: a loadout when set, otherwise a magazine or a mount
    // record, chosen by the caller's argument.
    if (mount.mountFlags & Mount::kFlagLoadout) {
        loadout = FindAnnexLoadout(mount.databaseId);
        std::uint32_t total = 0;
        for (const Mount::WeaponEntry& e : mount.weapons) total += e.count;
        t += PadRight(loadout ? loadout->name : std::string(), 33) + "       " + std::to_string(total);
    } else {
        const AnnexMount* rec = magazine ? FindAnnexMagazine(mount.databaseId) : FindAnnexMount(mount.databaseId);
        std::uint32_t loaded = 0;
        for (const Mount::WeaponEntry& e : mount.weapons) loaded += e.count;
        // Cut to 32 and padded to 33, so at least one blank stands before the next column. A
        // missing record leaves the column blank and keeps the line aligned.
        t += PadRight(rec ? Cut(rec->name, 32) : std::string(), 33);
        // Takes only the short name of the arc: "SWF  ( 315 - 135 )   " gives "SWF ", padded to
        // five columns.
        t += PadLeft(Cut(MountArcText(mount.arcs), 4), 5);
        t += PadLeft(std::to_string(loaded), 5) + "/";
        t += PadRight(std::to_string(mount.capacity), 7);
        t += PadRight(RateText(mount.rateOfFire), 6);
        // Engaged: weapons of pending attacks are queued on it.
        t += MountStateText(mount.state, mount.allocated != 0);
    }
    t += "\n";
    for (const Mount::WeaponEntry& e : mount.weapons) {
        // Entries that are used up or whose weapon is unknown get no line. The total above still
        // counts the unknown ones, so it can be more than the sum of the lines.
        if (e.count == 0) continue;
        const AnnexWeapon* w = FindAnnexWeapon(e.weaponId);
        if (!w) continue;
        t += "   " + PadRight(Cut(Named(w->modelNumber, w->name), 33), 34) + "     " + PadLeft(std::to_string(e.count), 5) +
             "/" + std::to_string(e.maxCount) + "\n";
    }
    // Only a loadout whose owner letter is 'P' shows a ready time, and a time of 0 is left out.
    // Without it, the line break below leaves an empty line.
    if (loadout && ownerLetter == 'P' && loadout->readyTime_min != 0)
        t += " Ready Time: " + std::to_string(loadout->readyTime_min);
    t += "\n";
    return t;
}

bool SensorRoleText(std::uint16_t sensorId, char* buffer, std::size_t length)
{
    // Emptied first, so the buffer also holds a valid string when the sensor is unknown. A null
    // buffer or a length of 0 is allowed and just asks whether the sensor exists.
    if (buffer && length) buffer[0] = '\0';
    const AnnexSensor* s = FindAnnexSensor(sensorId);
    if (!s) return false;
    // Stays empty for a known sensor without a role text; the function still returns true, so true
    // does not promise a text.
    const char* text = "";
    if (s->sensorType == 7) {
        text = "Offensive ECM";
    } else if (s->sensorType == 1 || s->sensorType == 10) {
        // The tests run in order of rank: a sensor that can track counts as fire control whatever
        // it searches for, and any air bit goes before the surface bit, so searchType 0x3 gives
        // "Air Search".
        text = s->maxTracks != 0                     ? "Fire Control or Illuminator"
               : (s->searchType & (0x2 | 0x4 | 0x400)) ? "Air Search"
               : (s->searchType & 0x1)                 ? "Surface Search"
                                                       : "";
    }
    if (buffer && length) {
        std::strncpy(buffer, text, length - 1);
        // strncpy writes no zero byte when the text fills the space, so the last byte is set by
        // hand.
        buffer[length - 1] = '\0';
    }
    return true;
}
