#pragma once
// The classes and the unit names a country has in service in a given year, as the Add Unit dialogs
// offer them. Year 0 stands for any year.
#include <cstdint>
#include <vector>

#include "annex/Country.h"
#include "common/dialog_list_member.h"

/// One member per class of the list in service that year and present in the database list of its
/// kind, in list order: display name (facilities, installations: name), value the class id.
DialogList ListClassesInService(const std::vector<ClassServiceRecord>& classes, CountryClassKind kind, std::uint16_t year);
DialogList ListShipClassesInService(const std::vector<ClassServiceRecord>& classes, std::uint16_t year);
DialogList ListPlaneClassesInService(const std::vector<ClassServiceRecord>& classes, std::uint16_t year);
DialogList ListSubClassesInService(const std::vector<ClassServiceRecord>& classes, std::uint16_t year);
DialogList ListFacilityClassesInService(const std::vector<ClassServiceRecord>& classes, std::uint16_t year);
DialogList ListInstallationClassesInService(const std::vector<ClassServiceRecord>& classes, std::uint16_t year);

/// Appends the names (cut to 31) of the class's units in service that year, then " ENTER NAME",
/// selected; a class the list lacks gives that last member alone.
void ListUnitNamesInService(const std::vector<ClassServiceRecord>& classes, std::uint16_t classId, std::uint16_t year,
                            DialogList& out);
void ListShipUnitNamesInService(const std::vector<ClassServiceRecord>& classes, std::uint16_t classId,
                                std::uint16_t year, DialogList& out);
void ListSubUnitNamesInService(const std::vector<ClassServiceRecord>& classes, std::uint16_t classId,
                               std::uint16_t year, DialogList& out);
