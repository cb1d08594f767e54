#pragma once
// The database menu's commands that store or export the database: the dispatcher of the menu hands
// these ids here, so the menu only maps items to ids.
#include <cstdint>

/// Command ids (the menu items' values) answered here.
enum class DatabaseFileCommand : std::int32_t {
    DumpIdLists = 1068,
    SaveAnnexes = 1071,
    UnlockSecureDatabase = 1072,
    SetSecureDatabasePassword = 1073,
    CreateEmbeddedSignature = 10087,
};

/// The closing report of a SAVE ANNEXES that did not save (after the save's own report of why).
inline constexpr const char* kSaveUnsuccessfulText =
    "Secure Database Save Unsuccessful, file is not writable or database is not edit-enabled";

/// Runs the command of that id: DumpIdLists; SaveAnnexes, reporting kSaveUnsuccessfulText when
/// it fails; the masked Unlock or Set dialog; CreateEmbeddedSignature. False for any other id
/// (nothing done), so the menu's dispatcher tries its other commands.
bool RunDatabaseFileCommand(std::int32_t commandId);

/// The closing report of a reload that did not load.
inline constexpr const char* kReloadUnsuccessfulText =
    "Secure Database Load Unsuccessful, file not present or not a secure database file";

/// Reload Database: loads the database folder again into new lists; only a load that succeeds
/// replaces the lists in use, a failed one leaves them as they were and reports
/// kReloadUnsuccessfulText. True when reloaded.
bool ReloadDatabaseCommand();

/// SAVE ANNEXES as the menu runs it: true when saved.
bool SaveAnnexesCommand();
