/*
 * Turns database entries into labelled plain-text reports, either one entry to a file or a whole
 * list into one file. Control starts in PrintEntryReport or PrintAnnex, which look the command
 * code up in kReports, open the file and pass the stream with each id to PrintThrough. That calls
 * the edit hook of the entry's type, and the spec built there is laid out by the matching report
 * function. Those functions read the spec by fixed position, so they must stay in step with the
 * order in which the hooks fill it. A null annex list counts as an empty one.
 */
#include "editor/database/AnnexReports.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "annex/AnnexLists.h"
#include "editor/database/RecordEntries.h"
#include "common/GameErrors.h"
#include "gameui/MessageWindow.h"
#include "platform/Paths.h"
#include "uikit/GlobalUILock.h"

namespace {

// The round brackets matter: with braces the initializer-list constructor would win and give a
// string of two characters instead of 73.
const std::string kRule(73, '=');

// The leading newlines keep reports apart when PrintAnnex writes many of them into one file.
void Begin(std::ostream& out) { out << "\n\n" << kRule << "\n"; }

// Members of a list that are chosen and name something, one per line after a TAB, then an empty line.
void SelectedBlock(std::ostream& out, const DialogList& list)
{
    // A member with id 0 is left out even when chosen, so a list with no other choice yields just
    // the closing newline.
    for (const dialog_list_member& m : list)
        if (m.Selected() && m.id != 0) out << '\t' << m.text << '\n';
    // This newline does two jobs. After a label that has already ended its line it makes an empty
    // line; after a label still open, such as "General Armor", with nothing chosen, it merely ends
    // that line.
    out << '\n';
}

// The entries a record refers to (the current list of a pair), chosen or not.
void AllBlock(std::ostream& out, const DialogList& list)
{
    // The selection is not tested, because membership of this list is already what makes an entry
    // part of the record.
    for (const dialog_list_member& m : list)
        if (m.id != 0) out << '\t' << m.text << '\n';
    out << '\n';
}

// The spec carries 16-bit fields as signed, so values above 32767 arrive negative: 40000 is held
// as -25536 and this turns it back into 40000. Fields that can really be negative are printed
// without it.
std::uint16_t U16(std::int16_t v) { return static_cast<std::uint16_t>(v); }

// Writes three consecutive values from n on as bow, side and stern, so the caller passes a pointer
// to the first of them and two more must follow.
void SignatureRow(std::ostream& out, const char* label, const std::int16_t* n, bool padBow)
{
    out << label;
    // Only the bow value is padded, since a stream width lasts for one insertion. The values 7, 12
    // and 3 give four spaces and "7", then "12" and "3", each after four spaces.
    if (padBow) out << std::setw(5) << std::right << n[0] << std::setw(0);
    else out << n[0];
    out << "    " << n[1] << "    " << n[2] << '\n';
}

// A stored real in tens of metres as metres: whole values print as integers.
std::string Metres(double tens)
{
    std::ostringstream text;
    // Twelve significant digits hide binary rounding noise, and the default format drops trailing
    // zeros: 30 gives "300 m" and 3.05 gives "30.5 m".
    text << std::setprecision(12) << tens * 10;
    return text.str() + " m";
}

// One row per entry type, joining the two commands that print it. The prefix names the file of a
// single entry, while annexFile and message serve the whole-list print.
struct Report {
    const char* prefix;
    const char* annexFile;
    const char* message;
    int printCode;
    int annexCode;
};

// printCode is also the key of the switches in PrintThrough and IdsOf, so a new type needs a row
// here and a case in both. Without the cases its id list would be empty and nothing would be
// printed.
constexpr Report kReports[] = {
    {"SEN", "SENSANNX.TXT", "Writing Sensor # ", 10035, 10053},
    {"WEP", "WEAPANNX.TXT", "Writing Weapon # ", 10038, 10056},
    {"PLN", "PLANANNX.TXT", "Writing Plane # ", 10043, 10061},
    {"SUB", "SUBANNX.TXT", "Writing Sub # ", 10044, 10062},
    {"SHP", "SHIPANNX.TXT", "Writing Ship # ", 10046, 10064},
    {"FCT", "FCTYANNX.TXT", "Writing Facility # ", 10047, 10065},
};

// The type's hook in its print form, and the ids of its list.
bool PrintThrough(int printCode, std::uint16_t id, std::ostream& out)
{
    // The hook runs before the lookup, so the result tells whether the id is in the loaded list
    // and not whether the writing succeeded. Write errors show in the stream's state, which the
    // callers test after closing it.
    switch (printCode) {
    case 10035: EditSensorEntry(id, &out); return SensorAnnex && SensorAnnex->Find(id);
    case 10038: EditWeaponEntry(id, &out); return WeaponAnnex && WeaponAnnex->Find(id);
    case 10043: EditPlaneEntry(id, &out); return PlaneAnnex && PlaneAnnex->Find(id);
    case 10044: EditSubEntry(id, &out); return SubAnnex && SubAnnex->Find(id);
    case 10046: EditShipEntry(id, &out); return ShipAnnex && ShipAnnex->Find(id);
    case 10047: EditFacilityEntry(id, &out); return FacilityAnnex && FacilityAnnex->Find(id);
    default: return false;
    }
}

std::vector<std::uint16_t> IdsOf(int printCode)
{
    // Generic because each annex list has its own type. The result is a vector by value, so a
    // caller can loop over it while hooks run without holding on to the list itself.
    auto ids = [](auto* list) { return list ? list->Ids() : std::vector<std::uint16_t>{}; };
    switch (printCode) {
    case 10035: return ids(SensorAnnex);
    case 10038: return ids(WeaponAnnex);
    case 10043: return ids(PlaneAnnex);
    case 10044: return ids(SubAnnex);
    case 10046: return ids(ShipAnnex);
    case 10047: return ids(FacilityAnnex);
    default: return {};
    }
}

// Goes through IdsOf so that one function serves each type by code; an unknown code or a null list
// has no ids and gives false. It builds the whole id vector and scans it, which suits a single
// print but not a call per entry.
bool Exists(int printCode, std::uint16_t id)
{
    for (std::uint16_t e : IdsOf(printCode))
        if (e == id) return true;
    return false;
}

bool OpenReportFile(std::ofstream& out, const std::string& name)
{
    const std::string path = plat::ResolveCaseInsensitive(name);
    // Truncation empties an existing report, so callers do their checks on code and id before
    // coming here.
    out.open(path, std::ios::out | std::ios::trunc);
    if (!out) {
        std::error_code ignored;
        // The error_code form does not throw. If the absolute path cannot be worked out it comes
        // back empty, and the message falls back to the path as resolved.
        const std::filesystem::path where = std::filesystem::absolute(path, ignored);
        ReportNonfatalError("Cannot create the report file " + (where.empty() ? path : where.string()));
        return false;
    }
    return true;
}

}  // namespace

std::string TenthsText(std::int32_t tenths)
{
    // Widened to 64 bits so that the lowest 32-bit value can be negated without overflow.
    const std::int64_t v = tenths;
    const std::int64_t a = v < 0 ? -v : v;
    // The sign is written on its own because the whole part loses it below one: -7 has a whole
    // part of 0 and must give "-0.7".
    return (v < 0 ? "-" : "") + std::to_string(a / 10) + "." + std::to_string(a % 10);
}

void PrintSensorReport(const DialogSpec& s, std::ostream& out)
{
    // The spec must have a sensor's layout: the code reads lists up to l[4] and numbers up to
    // n[10] through bare pointers, with no check on their sizes.
    const DialogList* l = s.lists.data();
    const std::int16_t* n = s.numbers.data();
    Begin(out);
    out << "Sensor Annex ID           : " << s.data << '\n';
    out << "Version Number            : " << s.bigNumbers[0] << '\n';
    out << "Sensor Name               : " << s.strings[0].text << '\n';
    out << "Sensor Type               : " << '\n';
    SelectedBlock(out, l[2]);
    out << "ECM Type                  : " << '\n';
    SelectedBlock(out, l[4]);
    // The near limit is n[8] in yards and the far limit n[7] in nautical miles, so the higher
    // index prints first: 500 and 20 give "500 yd - 20nm.".
    out << "Range                     : " << U16(n[8]) << " yd - " << U16(n[7]) << "nm." << '\n';
    // These ratings are printed signed, as are the signal and passive values below; through U16 a
    // rating of -5 would show as 65531.
    out << "Active RD   Search        : " << n[2] << '\n';
    out << "            Track         : " << n[3] << '\n';
    out << "Active Signal Search      : " << n[0] << '\n';
    out << "              Illuminate  : " << n[1] << '\n';
    out << "Maximum number of Tracks  : " << U16(n[5]) << '\n';
    out << "Passive RD                : " << n[4] << '\n';
    out << "Search Frequencies        : " << '\n';
    SelectedBlock(out, l[0]);
    out << "Illumination Frequencies  : " << '\n';
    SelectedBlock(out, l[1]);
    out << "Contact Resolution        : " << U16(n[9]) << " yds in range" << '\n';
    // Held in tenths of a degree and signed: 15 prints as "1.5 degrees".
    out << "                            " << TenthsText(n[10]) << " degrees in bearing" << '\n';
    out << "Search Type/Information   : " << '\n';
    SelectedBlock(out, l[3]);
}

void PrintShipReport(const DialogSpec& s, std::ostream& out)
{
    // Needs a ship's layout, with lists up to l[20] and numbers up to n[27].
    const DialogList* l = s.lists.data();
    const std::int16_t* n = s.numbers.data();
    Begin(out);
    out << "Ship Annex ID           : " << s.data << '\n';
    out << "Ship Version Number     : " << s.bigNumbers[2] << '\n';
    out << "Ship Name               : " << s.strings[2].text << ' ' << s.strings[1].text << '\n';
    out << "Ship Type               : " << s.strings[0].text << ' ';
    // The label line is still open here, so the first chosen type lands on it after a tab, and
    // further ones go on lines of their own. The armour blocks below work the same way.
    SelectedBlock(out, l[0]);
    out << '\n';
    out << "General Armor           : ";
    SelectedBlock(out, l[1]);
    out << "Engineering Armor       : ";
    SelectedBlock(out, l[2]);
    out << "Bridge Armor            : ";
    SelectedBlock(out, l[3]);
    out << "Sensor Armor            : ";
    SelectedBlock(out, l[4]);
    out << "Displacement            : " << s.bigNumbers[0] << " tons" << '\n';
    out << "Damage Points           : " << U16(n[0]) << '\n';
    // U16 comes before the tenths are split, so a length held as -25536 prints as "4000.0 m" and
    // not as a negative one.
    out << "Length                  : " << TenthsText(U16(n[16])) << " m" << '\n';
    out << "Crew                    : " << U16(n[17]) << '\n';
    out << "Maximum Sea State       : " << U16(n[18]) << '\n';
    out << "Fuel Transfer Rate         : " << U16(n[19]) << " tons/minute per station" << '\n';
    out << "Troop Capacity          : " << U16(n[20]) << '\n';
    out << "Cargo Capacity          : " << s.bigNumbers[1] << '\n';
    out << "Text Index              : " << U16(n[21]) << '\n';
    out << "Picture Index           : " << U16(n[22]) << '\n';
    out << "Detection Signatures         bow     side    stern" << '\n';
    // Signatures start at n + 1 because n[0] holds the damage points; each row takes the next
    // three numbers.
    SignatureRow(out, "Passive Sonar  ", n + 1, true);
    SignatureRow(out, "Active Sonar   ", n + 4, true);
    SignatureRow(out, "Visual         ", n + 7, true);
    SignatureRow(out, "Infra-red      ", n + 10, true);
    SignatureRow(out, "Radar          ", n + 13, true);
    // Each index is the current list of a pair, hence the steps of two. The order of the rows is
    // the order in the report, so it can be changed without touching the indices.
    const std::pair<const char*, int> lists[] = {
        {"Air Facilities          : ", 5}, {"Propulsion              : ", 7}, {"Sensors                 : ", 9},
        {"Mounts                  : ", 11}, {"Communications          : ", 13}, {"Fuel Storage            : ", 15},
        {"Magazines               : ", 17},
    };
    for (const auto& [label, k] : lists) {
        out << label << '\n';
        AllBlock(out, l[k]);
    }
    out << "Ship Flags              : " << '\n';
    // Ship flags are spread over two lists, so they print as two blocks under one label, each
    // closed by its own newline.
    SelectedBlock(out, l[19]);
    SelectedBlock(out, l[20]);
    out << "Air Threat Level        : " << U16(n[23]) << '\n';
    out << "Surface Threat Level    : " << U16(n[24]) << '\n';
    out << "Sub Threat Level        : " << U16(n[25]) << '\n';
    out << "Strike Threat Level     : " << U16(n[26]) << '\n';
    out << "Missile Defense         : " << U16(n[27]) << '\n';
}

void PrintPlaneReport(const DialogSpec& s, std::ostream& out)
{
    // Needs an aircraft's layout, with lists up to l[12] and numbers up to n[20].
    const DialogList* l = s.lists.data();
    const std::int16_t* n = s.numbers.data();
    Begin(out);
    out << "Aircraft AnnexID            : " << s.data << '\n';
    out << "Version Number              : " << s.bigNumbers[1] << '\n';
    out << "Aircraft Name               : " << s.strings[2].text << ' ' << s.strings[1].text << '\n';
    out << "Type                        : " << s.strings[0].text << '\n';
    out << "Detection Signatures      bow     side    stern" << '\n';
    // Here the signatures begin at n[0], and the bow value is not padded, unlike in the other
    // reports.
    SignatureRow(out, "Visual Signature        ", n + 0, false);
    SignatureRow(out, "IR Signature            ", n + 3, false);
    SignatureRow(out, "Radar Signature         ", n + 6, false);
    const std::pair<const char*, int> lists[] = {
        {"Propulsion                  : ", 0}, {"Sensors                     : ", 2}, {"Mounts                      : ", 4},
        {"Loadouts                    : ", 6}, {"Comm                        : ", 8}, {"Fuel                        : ", 10},
    };
    for (const auto& [label, k] : lists) {
        out << label << '\n';
        AllBlock(out, l[k]);
    }
    out << "Length                      : " << TenthsText(U16(n[9])) << " m" << '\n';
    out << "Span                        : " << TenthsText(U16(n[10])) << " m" << '\n';
    out << "Weight                      : " << s.bigNumbers[0] << " kg" << '\n';
    out << "Crew                        : " << U16(n[11]) << '\n';
    // The pair prints n[13] before n[12], and both keep their sign: 25 and -5 in that order give
    // "2.5 / -0.5".
    out << "ATA Rating                  : " << TenthsText(n[13]) << " / " << TenthsText(n[12]) << '\n';
    out << "Plane Flags                 : " << '\n';
    SelectedBlock(out, l[12]);
    out << "Climb Rate                  : " << U16(n[14]) << " m/s" << '\n';
    out << "Text Index                  : " << U16(n[15]) << '\n';
    out << "Picture Index               : " << U16(n[16]) << '\n';
    out << "Air Threat Level            : " << U16(n[17]) << '\n';
    out << "Surface Threat Level        : " << U16(n[18]) << '\n';
    out << "Sub Threat Level            : " << U16(n[19]) << '\n';
    out << "Strike Threat Level         : " << U16(n[20]) << '\n';
}

void PrintSubReport(const DialogSpec& s, std::ostream& out)
{
    // Needs a submarine's layout, with lists up to l[12] and numbers up to n[24].
    const DialogList* l = s.lists.data();
    const std::int16_t* n = s.numbers.data();
    Begin(out);
    out << "Sub Annex ID            : " << s.data << '\n';
    out << "Version Number          : " << s.bigNumbers[1] << '\n';
    out << "Sub Name                : " << s.strings[2].text << ' ' << s.strings[1].text << '\n';
    out << "Subtype                 : " << s.strings[0].text << '\n';
    out << "Signatures                   bow     side   stern" << '\n';
    SignatureRow(out, "Passive Sonar  ", n + 1, true);
    SignatureRow(out, "Active Sonar   ", n + 4, true);
    // The step from n + 4 to n + 8 is deliberate arithmetic: the active sonar row ends at n[6],
    // and n[7] holds the damage points printed further down.
    SignatureRow(out, "Visual         ", n + 8, true);
    SignatureRow(out, "Infra-red      ", n + 11, true);
    SignatureRow(out, "Radar          ", n + 14, true);
    // Depth is held as a negative number of tens of metres. It is negated in 32 bits, where even
    // -32768 has a positive counterpart, and the literal zero does the multiplying: -30 prints as
    // "300 m".
    out << "Maximum Depth           : " << -static_cast<std::int32_t>(n[0]) << "0 m" << '\n';
    out << "Displacement            : " << s.bigNumbers[0] << " tons" << '\n';
    out << "Damage Points           : " << U16(n[7]) << '\n';
    out << "Length                  : " << TenthsText(U16(n[17])) << '\n';
    out << "Crew                    : " << U16(n[18]) << '\n';
    out << "Text Index              : " << U16(n[19]) << '\n';
    out << "Picture Index           : " << U16(n[20]) << '\n';
    const std::pair<const char*, int> lists[] = {
        {"Propulsion              : ", 0}, {"Sensors                 : ", 2}, {"Mounts                  : ", 4},
        {"Magazines               : ", 6}, {"Comm                    : ", 8}, {"Fuel                    : ", 10},
    };
    for (const auto& [label, k] : lists) {
        out << label << '\n';
        AllBlock(out, l[k]);
    }
    out << "Sub Flags               : " << '\n';
    SelectedBlock(out, l[12]);
    out << "Air Threat Level        : " << U16(n[21]) << '\n';
    out << "Surface Threat Level    : " << U16(n[22]) << '\n';
    out << "Sub Threat Level        : " << U16(n[23]) << '\n';
    out << "Strike Threat Level     : " << U16(n[24]) << '\n';
}

void PrintFacilityReport(const DialogSpec& s, std::ostream& out)
{
    // Needs a facility's layout, with lists up to l[14] and numbers up to n[16].
    const DialogList* l = s.lists.data();
    const std::int16_t* n = s.numbers.data();
    Begin(out);
    out << "Facility Annex ID       : " << s.data << '\n';
    out << "Facility Version Number : " << s.bigNumbers[0] << '\n';
    out << "Facility Name           : " << s.strings[0].text << '\n';
    out << "General Armor           : ";
    // The armour lists stand in the opposite order to a ship's: general armour is l[1] and sensor
    // armour l[0].
    SelectedBlock(out, l[1]);
    out << "Sensor Armor            : ";
    SelectedBlock(out, l[0]);
    out << "Damage Points           : " << U16(n[10]) << '\n';
    out << "Text Index              : " << U16(n[9]) << '\n';
    out << "Detection Signatures         bow     side    stern" << '\n';
    SignatureRow(out, "Visual         ", n + 0, true);
    SignatureRow(out, "Infra-red      ", n + 3, true);
    SignatureRow(out, "Radar          ", n + 6, true);
    // Fuel at index 12 is printed before magazines at index 10, so the indices do not rise
    // steadily; keep each label with its own number when editing.
    const std::pair<const char*, int> lists[] = {
        {"Air Facilities          : ", 2}, {"Sensors                 : ", 4}, {"Mounts                  : ", 6},
        {"Communications          : ", 8}, {"Fuel Storage            : ", 12}, {"Magazines               : ", 10},
    };
    for (const auto& [label, k] : lists) {
        out << label << '\n';
        AllBlock(out, l[k]);
    }
    out << "Facility Flags          : " << '\n';
    SelectedBlock(out, l[14]);
    out << "Air Threat Level        : " << U16(n[12]) << '\n';
    out << "Surface Threat Level    : " << U16(n[13]) << '\n';
    out << "Sub Threat Level        : " << U16(n[14]) << '\n';
    out << "Strike Threat Level     : " << U16(n[15]) << '\n';
    out << "Missile Defense         : " << U16(n[16]) << '\n';
}

void PrintWeaponReport(const DialogSpec& s, std::ostream& out)
{
    // Needs a weapon's layout, with lists up to l[14], numbers up to n[36] and reals up to d[4].
    const DialogList* l = s.lists.data();
    const std::int16_t* n = s.numbers.data();
    const double* d = s.reals.data();
    Begin(out);
    out << "Weapon Annex ID : " << s.data << '\n';
    out << "Version Number  : " << s.bigNumbers[1] << '\n';
    out << "WeaponName      : " << s.strings[1].text << ' ' << s.strings[0].text << '\n';
    out << "Weapon Type     : ";
    SelectedBlock(out, l[1]);
    out << "Weapon Flags    : ";
    SelectedBlock(out, l[14]);
    out << "Legal Targets   : " << '\n';
    SelectedBlock(out, l[0]);
    // The row order differs from the list order, with fuel at index 10 printed second. Only the
    // even index of each pair is used.
    const std::pair<const char*, int> lists[] = {
        {"Payload         : ", 2}, {"Fuel            : ", 10}, {"Propulsion      : ", 4},
        {"Sensors         : ", 6}, {"Comm            : ", 8},  {"Directors       : ", 12},
    };
    for (const auto& [label, k] : lists) {
        out << label << '\n';
        AllBlock(out, l[k]);
    }
    out << "Signatures        bow     side    stern" << '\n';
    SignatureRow(out, "Passive Sonar  ", n + 0, true);
    SignatureRow(out, "Active Sonar   ", n + 3, true);
    SignatureRow(out, "Visual         ", n + 6, true);
    SignatureRow(out, "Infra-red      ", n + 9, true);
    SignatureRow(out, "Radar          ", n + 12, true);
    out << "Length           : " << TenthsText(U16(n[15])) << " m" << '\n';
    out << "Span             : " << TenthsText(U16(n[16])) << " m" << '\n';
    out << "Weight           : " << U16(n[17]) << " kg" << '\n';
    out << "TextIndex        : " << U16(n[18]) << '\n';
    out << "Term. Traj.      : " << U16(n[19]) << '\n';
    // Altitudes come from the reals and not the 16-bit numbers, so parts of ten metres survive:
    // 1.25 prints as "12.5 m".
    out << "Cruise Altitude  : " << Metres(d[0]) << '\n';
    out << "Waypoints        : " << U16(n[20]) << '\n';
    out << "Surface Near Ph  : " << U16(n[21]) << '\n';
    out << "Surface Far Ph   : " << U16(n[22]) << '\n';
    // Both ratings are whole signed numbers here, while the aircraft report shows its ratings in
    // tenths.
    out << "Near ATA Rating  : " << n[23] << '\n';
    out << "Far ATA Rating   : " << n[24] << '\n';
    out << "Max Launch Speed : " << U16(n[25]) << " kt" << '\n';
    out << "Min Launch Speed : " << U16(n[26]) << " kt" << '\n';
    // Held in tenths of a nautical mile in a wide number: 1255 prints as "125.5 nm".
    out << "Max Launch Range : " << s.bigNumbers[0] / 10 << "." << s.bigNumbers[0] % 10 << " nm" << "\n";
    out << "Min Launch Range : " << TenthsText(U16(n[27])) << " nm" << '\n';
    out << "Max Launch Alt   : " << Metres(d[1]) << '\n';
    out << "Min Launch Alt   : " << Metres(d[2]) << '\n';
    // This value sits at n[36], after all the other numbers used, although it prints among the
    // launch limits.
    out << "Max Target Speed : " << U16(n[36]) << " kt" << '\n';
    out << "Max Target Alt   : " << Metres(d[3]) << '\n';
    out << "Min Target Alt   : " << Metres(d[4]) << '\n';
    // Held in tens of metres and multiplied by writing a zero after it: 25 prints as "250 m".
    out << "Max Separation   : " << U16(n[28]) << "0 m" << '\n';
    out << "Air Threat Level : " << U16(n[29]) << '\n';
    out << "Surface Threat   : " << U16(n[30]) << '\n';
    out << "Sub Threat Level : " << U16(n[31]) << '\n';
    out << "Strike Threat    : " << U16(n[32]) << '\n';
    out << "Climb Rate       : " << U16(n[33]) << " m" << '\n';
    out << "Animation Index  : " << U16(n[34]) << '\n';
}

std::string EntryReportFileName(int code, std::uint16_t id)
{
    // Matches the single-entry code only, so a whole-list code gives an empty name.
    // PrintEntryReport takes that as the sign of an unknown command.
    for (const Report& r : kReports)
        if (r.printCode == code) return std::string(r.prefix) + std::to_string(id) + ".TXT";
    return {};
}

bool PrintEntryReport(int code, std::uint16_t id)
{
    const std::string name = EntryReportFileName(code, id);
    // All three tests come before the file is opened; otherwise a request for an id that does not
    // exist would empty or create a report file.
    if (name.empty() || id == 0 || !Exists(code, id)) return false;
    std::ofstream out;
    if (!OpenReportFile(out, name)) return false;
    PrintThrough(code, id, out);
    // Output is buffered, so a full disk may show only when close flushes the rest. Testing the
    // stream after closing catches this as well as earlier write errors.
    out.close();
    if (!out) {
        ReportNonfatalError("Error writing to " + name);
        return false;
    }
    return true;
}

bool PrintAnnex(int command)
{
    const Report* report = nullptr;
    // Found by the whole-list code; from here on the row's printCode drives both the ids and the
    // hook.
    for (const Report& r : kReports)
        if (r.annexCode == command) report = &r;
    if (!report) return false;
    std::ofstream out;
    if (!OpenReportFile(out, report->annexFile)) return false;
    // With no entries the loop does nothing, and the result is an empty file and true.
    for (std::uint16_t id : IdsOf(report->printCode)) {
        {
            // The inner braces end the lock's life after the message is posted, so it is not kept
            // through the hook call and the writing of the entry.
            ThreadSafe hold(GlobalUILock());
            PostToMessageWindow(report->message + std::to_string(id));
        }
        PrintThrough(report->printCode, id, out);
    }
    // Closed before the test for the same reason as in PrintEntryReport. Entries written before a
    // failure may remain in the file.
    out.close();
    if (!out) {
        ReportNonfatalError(std::string("Error writing to ") + report->annexFile);
        return false;
    }
    return true;
}
