#pragma once
// Start-up load of the platform database through its signature, from the .DAT files or the
// enciphered container, and the container payload's layout.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "annex/AnnexFormat.h"
#include "annex/AnnexLists.h"
#include "annex/SecureAnnexLoad.h"

class AnnexDatabaseSource;
class AnnexSecureFile;
class ByteWriter;

/// Reads a container payload (header, CountryFileVersion, country list, sixteen lists in load
/// order) into the lists, which must exist. `listOffsets` receives where each list's count
/// starts, `format` the payload's format. False with the reason at the first damaged part.
bool ReadContainerPayload(std::string_view payload, std::string& error,
                          std::array<std::size_t, kAnnexFileCount>* listOffsets = nullptr,
                          AnnexFormat* format = nullptr);
/// Writes the payload of the lists as they stand, as ReadContainerPayload reads it;
/// `listOffsets` receives where each list's count starts.
void WriteContainerPayload(ByteWriter& w, std::array<std::size_t, kAnnexFileCount>* listOffsets = nullptr);

/// After a save: on-demand loads read the payload just saved (so they see the lists as saved,
/// not the files of the earlier load), and the records loaded on demand before are dropped.
void UseSavedAnnexPayload(std::string payload, const std::array<std::size_t, kAnnexFileCount>& listOffsets);

/// Removes every record of the seventeen lists (the lists that exist stay).
void EmptyAllAnnexes();

/// The program's container object for that database folder; created on first use (its path
/// logged). A different folder gets a fresh object.
AnnexSecureFile& GetAnnexSecureFile(const std::string& annexDir);
/// The same for the configured database folder (AnnexDir()).
AnnexSecureFile& GetAnnexSecureFile();

/// Hands the menu bar its database state (the game's interface installs it) after a load.
extern std::function<void(bool locked)> SetMenuBarDatabaseStateHook;
/// Raised on a signature that does not match (default: the core's fatal-error report).
extern std::function<void(const std::string& text)> AnnexFatalErrorHook;
/// The lock state handed over by the last successful load.
bool AnnexDatabaseLocked();

/// Where on-demand loads read the loaded database from (null before a successful load).
AnnexDatabaseSource* AnnexSourceInUse();

/// The start-up load from `annexDir` (file names appended directly). True when a database was
/// loaded; `error` (when given) says why not.
bool LoadAllAnnexesSecure(const std::string& annexDir, AnnexLoaderBuild build = AnnexLoaderBuild::Game,
                          std::string* error = nullptr);
/// The start-up load from the configured database folder (AnnexDir()).
bool LoadAllAnnexesSecure(AnnexLoaderBuild build = AnnexLoaderBuild::Game, std::string* error = nullptr);

/// The editor build's load takes the folder's edit lock through this (installed by the editor's
/// tools); false: another editor holds it, the database loads all the same but cannot be saved.
extern std::function<bool(const std::string& annexDir)> TakeDatabaseEditLockHook;
