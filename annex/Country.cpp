/*
 * Decides whether a unit or class serves in a given year, and moves a country between its stored
 * form and memory. Reading and writing mirror each other field by field: version and name, the
 * five class lists, then the id. Each class holds its units inline, ahead of its own id, so a
 * change to one direction needs the same change in the other.
 */
#include "annex/Country.h"

#include "annex/AnnexFields.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"

bool InServiceYears(std::uint16_t start, std::uint16_t end, std::uint16_t year)
{
    // With 1980 to 1995, the year 1995 still counts and 1996 does not. With 1980 and end 0, 1979
    // fails and 1996 passes.
    return year == 0 || (start <= year && (end == 0 || year <= end));
}

bool UnitServiceRecord::InService(std::uint16_t year) const { return InServiceYears(startYear, endYear, year); }
bool ClassServiceRecord::InService(std::uint16_t year) const { return InServiceYears(startYear, endYear, year); }

namespace {

// Smallest sizes, to test counts against the bytes left before allocating.
constexpr std::size_t kMinClassBytes = 2 + 2 + 2 + 2 + 2;  // name length, years, unit count, id
// Two empty strings of two length bytes each, then two years: 8 bytes.
constexpr std::size_t kMinUnitBytes = 2 + 2 + 2 + 2;

void ReadClassList(ByteReader& r, std::vector<ClassServiceRecord>& list)
{
    list.clear();
    const std::uint16_t n = r.u16();
    if (!r.CheckCount(n, kMinClassBytes, "class list")) return;
    for (std::uint16_t i = 0; i < n && r.ok(); ++i) {
        ClassServiceRecord c;
        c.className = ReadAnnexString(r);
        c.startYear = r.u16();
        c.endYear = r.u16();
        const std::uint16_t units = r.u16();
        // A refused unit count drops the class being read, while classes already finished stay in
        // the list.
        if (!r.CheckCount(units, kMinUnitBytes, "unit list")) return;
        for (std::uint16_t u = 0; u < units && r.ok(); ++u) {
            UnitServiceRecord rec;
            rec.unitName = ReadAnnexString(r);
            rec.pennant = ReadAnnexString(r);
            rec.startYear = r.u16();
            rec.endYear = r.u16();
            c.units.push_back(std::move(rec));
        }
        c.id = r.u16();
        list.push_back(std::move(c));
    }
}

void WriteClassList(ByteWriter& w, const std::vector<ClassServiceRecord>& list)
{
    if (!w.count16(list.size(), "classes in service")) return;
    for (const auto& c : list) {
        WriteAnnexString(w, c.className);
        w.u16(c.startYear);
        w.u16(c.endYear);
        if (!w.count16(c.units.size(), "units of a class")) return;
        for (const auto& u : c.units) {
            WriteAnnexString(w, u.unitName);
            WriteAnnexString(w, u.pennant);
            w.u16(u.startYear);
            w.u16(u.endYear);
        }
        w.u16(c.id);
    }
}

}  // namespace

void Country::Read(ByteReader& r, const AnnexFormat&)
{
    versionNumber = r.u32();
    name = ReadAnnexString(r);
    // The stored lists carry no tag for their kind; only their position tells ships from subs and
    // so on.
    for (auto& list : classes) ReadClassList(r, list);
    id = r.u16();
}

void Country::Write(ByteWriter& w) const
{
    w.u32(versionNumber);
    WriteAnnexString(w, name);
    for (const auto& list : classes) WriteClassList(w, list);
    w.u16(id);
}
