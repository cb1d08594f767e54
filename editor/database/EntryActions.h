#pragma once
// What the select windows do with a chosen entry besides editing it: copy it under a new id,
// delete it (asking first when other entries use it), print it or show its cross reference.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/DialogSpec.h"
#include "common/WorldIdSets.h"

class AnnexShip;
class AnnexSub;
class AnnexPlane;
class AnnexFacility;
class AnnexWeapon;
class AnnexInstallation;
class AnnexLoadout;
class AnnexMount;

// A duplicate holds every member of its source (lists copied whole) except id and version.
std::unique_ptr<AnnexShip> DuplicateShipEntry(const AnnexShip& source);
std::unique_ptr<AnnexSub> DuplicateSubEntry(const AnnexSub& source);
std::unique_ptr<AnnexPlane> DuplicatePlaneEntry(const AnnexPlane& source);
std::unique_ptr<AnnexFacility> DuplicateFacilityEntry(const AnnexFacility& source);
std::unique_ptr<AnnexWeapon> DuplicateWeaponEntry(const AnnexWeapon& source);
std::unique_ptr<AnnexInstallation> DuplicateInstallationEntry(const AnnexInstallation& source);
std::unique_ptr<AnnexLoadout> DuplicateLoadoutEntry(const AnnexLoadout& source);
std::unique_ptr<AnnexMount> DuplicateMountEntry(const AnnexMount& source);

/// "COPY " and the first 26 characters of the source name (of at most 31 read).
std::string CopyEntryName(const std::string& sourceName);

/// The chosen id of a select window's spec: the first selected member's value, 0 when none.
std::uint16_t ChosenEntryId(const DialogSpec& spec);

/// Copy Entry (10074-10082): the chosen entry copied under its list's next free id and named by
/// CopyEntryName, then opened in its entry window. The new id; 0 when the entry is gone.
std::uint16_t CopyEntry(int code, std::uint16_t id);
void CopySelectedEntry(DialogSpec& spec);

/// The annex kind the select code (edit, delete, print, copy or cross-reference) works on.
bool AnnexKindOfCode(int code, AnnexKind& kind);
/// The entries that use an entry, directly or through others, per kind (the entry itself left out).
void EntryUsers(AnnexKind kind, std::uint16_t id, AnnexIdSets& users);
/// "Mount 2; Ship 3, 7" of the sets (six ids a kind, then "and N more"); empty when they are empty.
std::string EntryUsersText(AnnexIdSets& users);
/// Takes the entry out of its list; false when it is not there.
bool DeleteEntry(AnnexKind kind, std::uint16_t id);
/// The names of the open scenario's units (placed, or queued to come) whose classes reach the entry.
std::vector<std::string> ScenarioUnitsUsing(AnnexKind kind, std::uint16_t id);
/// Delete Entry (10017-10030, 10032, 10034): an entry no other entry and no unit of the open scenario
/// uses goes at once; otherwise the user is asked first, naming them, and it goes on &Ok (references
/// stay, the units lose their record). Nothing when it is gone.
void DeleteSelectedEntry(DialogSpec& spec);
/// The confirmation's text for an entry with users (entries, and the open scenario's units).
std::string DeleteQuestion(AnnexKind kind, std::uint16_t id, AnnexIdSets& users, const std::vector<std::string>& units = {});

/// Print Entry and the cross-reference views (10035-10073).
void PrintSelectedEntry(DialogSpec& spec);
