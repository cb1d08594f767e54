#pragma once
// Ready-made selection lists naming every ship, sub, plane, facility and weapon class, in
// ascending id order, built once the database has loaded.
#include <string>
#include <vector>

#include "common/dialog_list_member.h"

enum class ButtonListKind : std::uint8_t { Ship = 0, Sub = 1, Plane = 2, Facility = 3, Weapon = 4 };

/// Builds the five lists from the main lists (replacing earlier ones).
void BuildDiskAnnexLists();
/// Frees the five lists; they read as not built again.
void DeleteDiskAnnexLists();
bool IsButtonListBuilt(ButtonListKind kind);
/// A snapshot of the list (empty when not built).
DialogList GetButtonList(ButtonListKind kind);

/// Appends a copy of every entry of the list to `out`. False, with nothing appended, when the
/// list has not been built yet (`error` then holds "Ship Button list is NULL" and the like).
bool CopyShipButtonList(DialogList& out, std::string* error = nullptr);
bool CopySubButtonList(DialogList& out, std::string* error = nullptr);
bool CopyPlaneButtonList(DialogList& out, std::string* error = nullptr);
bool CopyFacilityButtonList(DialogList& out, std::string* error = nullptr);
bool CopyWeaponButtonList(DialogList& out, std::string* error = nullptr);

/// The name a ship, sub, plane or weapon class is shown by: model number (cut to 31), a blank when
/// it is not empty, then the name (cut to 31).
std::string EntryDisplayName(const std::string& modelNumber, const std::string& name);
