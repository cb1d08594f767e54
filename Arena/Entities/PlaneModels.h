#pragma once
// External model tables: an ini file in the program folder names a junction table and a model table
// of an outside database reached through a data-link file; the rows give database records the class
// id of a model plug-in. Aircraft damage models, weapon damage models and weapon attack models share it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "annex/AnnexPlane.h"

struct ExternalModelTable {
    std::string iniName;      ///< "DMPlaneExternal.ini"
    std::string dataLinkName; ///< "DMPlaneExternal.udl"
    std::string databaseName; ///< "ZNT_DMAirExternal"
    std::string idColumn;     ///< junction column naming the record: "PlaneID" or "WeaponID"
};

/// Reads one table pair. `assignAll` gives every record the default class; `assignOne` gives one record
/// its class and answers false when no record has that id (the row is skipped). Returns the distinct
/// class ids met, in order; none when the ini file, its keys or the database are missing. Rows whose
/// class id text or record id is bad are skipped.
std::vector<ClassId> ReadExternalModelTable(const ExternalModelTable& table, const std::function<void(const ClassId&)>& assignAll,
                                            const std::function<bool(std::uint16_t, const ClassId&)>& assignOne);
/// Loads each plug-in class once through the class-factory cache, then the signature plug-in.
void LoadModelClasses(const std::vector<ClassId>& classes);
/// The program folder external model files are looked for in (ends with '/').
std::string ExternalModelFolder();
