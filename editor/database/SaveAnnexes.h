#pragma once
// SAVE ANNEXES: the edited platform database goes to disk as the enciphered container
// "annex.vkb", the sixteen .DAT lists, "country.dat", the pass-phrase file and the signature over
// the container, all written to temporaries first and renamed only when every one is on disk;
// then the eight sanity checks. A refused or failed save leaves every old file as it was.
#include <string>

#include "editor/database/SanityChecks.h"

/// Message log lines of a successful save.
inline constexpr const char* kWritingEncodedDatabaseText = "Writing encoded database. ";
inline constexpr const char* kEncodedDatabaseWrittenText = "Successfully completed encoded database write.";
/// A failure nobody foresaw inside the write (reported, the save fails).
inline constexpr const char* kEncryptedSaveErrorText = "Error while saving encrypted database.";
/// The pass-phrase file in the database folder.
inline constexpr const char* kPassPhraseFileName = "password";

struct SaveAnnexesResult {
    bool saved = false;          ///< every file replaced and the signature written
    SanityChecksResult checks;   ///< the checks run after a save
    std::string error;           ///< the refusal or failure as reported (empty when saved)
};

/// SAVE ANNEXES on the database folder (AnnexDir()) and its container object. Refused, with a
/// message and nothing written, when another editor holds the folder's edit lock, the container is
/// locked, a record fails its own check, or "annex.vkb" has no write bits. A file that cannot be
/// written or renamed is reported as "Error writing to <NAME>" and fails the save; the files
/// renamed before it get their old contents back.
SaveAnnexesResult SaveAnnexesReport();
/// The command's form: true when the database was saved.
bool SaveAnnexes();

/// The sixteen .DAT files and "country.dat" alone (no container, no signature, no checks), staged
/// and renamed together. False, with the file's message reported, when one cannot be written.
bool WriteAnnexDatFiles();

/// The first record of the lists that its own check refuses, as "ship 12: unknown ship type";
/// empty when every record passes.
std::string FirstRefusedRecord();
