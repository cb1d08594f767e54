/*
 * Turns a country's service records into dialog lists for one year. Class lists pair each class id
 * in service with a name looked up in the annex list of its kind, while unit lists take the names
 * from the class's own unit records. The functions named after a kind merely fix the kind or
 * forward their arguments.
 */
#include "editor/database/ServiceLists.h"

#include <optional>

#include "annex/AnnexLists.h"
#include "annex/DiskAnnexLists.h"

namespace {

std::string Cut31(const std::string& s) { return s.size() > 31 ? s.substr(0, 31) : s; }

// Gives no text when the list is not loaded or has no entry with the id, which lets the caller
// leave the class out.
template <class T>
std::optional<std::string> ClassText(const AnnexList<T>* list, std::uint16_t id)
{
    const T* rec = list ? list->Find(id) : nullptr;
    if (!rec) return std::nullopt;
    // The test is made per record type at compile time, so a type without modelNumber still
    // compiles: its first branch is discarded and the name alone is used, cut to 31 characters.
    if constexpr (requires { rec->modelNumber; })
        return EntryDisplayName(rec->modelNumber, rec->name);
    else
        return Cut31(rec->name);
}

std::optional<std::string> ClassText(CountryClassKind kind, std::uint16_t id)
{
    switch (kind) {
    case CountryClassKind::Ship: return ClassText(ShipAnnex, id);
    case CountryClassKind::Sub: return ClassText(SubAnnex, id);
    case CountryClassKind::Plane: return ClassText(PlaneAnnex, id);
    case CountryClassKind::Facility: return ClassText(FacilityAnnex, id);
    case CountryClassKind::Installation: return ClassText(InstallationAnnex, id);
    }
    // Reached when kind holds a value outside the cases above; the class is then skipped like one
    // without an entry.
    return std::nullopt;
}

}  // namespace

DialogList ListClassesInService(const std::vector<ClassServiceRecord>& classes, CountryClassKind kind, std::uint16_t year)
{
    DialogList out;
    for (const ClassServiceRecord& c : classes) {
        if (!c.InService(year)) continue;
        const auto text = ClassText(kind, c.id);
        if (!text) continue;
        dialog_list_member m;
        m.text = *text;
        m.id = c.id;
        out.push_back(std::move(m));
    }
    return out;
}

DialogList ListShipClassesInService(const std::vector<ClassServiceRecord>& c, std::uint16_t y) { return ListClassesInService(c, CountryClassKind::Ship, y); }
DialogList ListPlaneClassesInService(const std::vector<ClassServiceRecord>& c, std::uint16_t y) { return ListClassesInService(c, CountryClassKind::Plane, y); }
DialogList ListSubClassesInService(const std::vector<ClassServiceRecord>& c, std::uint16_t y) { return ListClassesInService(c, CountryClassKind::Sub, y); }
DialogList ListFacilityClassesInService(const std::vector<ClassServiceRecord>& c, std::uint16_t y) { return ListClassesInService(c, CountryClassKind::Facility, y); }
DialogList ListInstallationClassesInService(const std::vector<ClassServiceRecord>& c, std::uint16_t y) { return ListClassesInService(c, CountryClassKind::Installation, y); }

// New members go behind whatever out already holds, since it is not cleared here.
void ListUnitNamesInService(const std::vector<ClassServiceRecord>& classes, std::uint16_t classId, std::uint16_t year,
                            DialogList& out)
{
    for (const ClassServiceRecord& c : classes) {
        if (c.id != classId) continue;
        for (const UnitServiceRecord& u : c.units) {
            if (!u.InService(year)) continue;
            // No id is set, as a unit has only a name here; the Add Unit chain carries the class
            // id in the dialog's value instead.
            dialog_list_member m;
            m.text = Cut31(u.unitName);
            out.push_back(std::move(m));
        }
        break;  // the first class with the id, as a lookup by id finds it
    }
    // Added outside the loop, so the list has a selected member even when the class is missing or
    // has no unit in service.
    dialog_list_member enter;
    enter.text = " ENTER NAME";
    enter.state = 1;
    out.push_back(std::move(enter));
}

void ListShipUnitNamesInService(const std::vector<ClassServiceRecord>& c, std::uint16_t id, std::uint16_t y, DialogList& out) { ListUnitNamesInService(c, id, y, out); }
void ListSubUnitNamesInService(const std::vector<ClassServiceRecord>& c, std::uint16_t id, std::uint16_t y, DialogList& out) { ListUnitNamesInService(c, id, y, out); }
