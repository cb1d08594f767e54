#pragma once
// Two database commands that write text files into the database folder: "embedsig.h", the data
// signature as C arrays for a later build to compile in, and the five name-to-id lists.
#include <string>

inline constexpr const char* kEmbeddedSignatureFile = "embedsig.h";
inline constexpr const char* kSignatureInvalidText = "Database signature was not found or is invalid.";
inline constexpr const char* kIdListFiles[] = {"FacilityID.txt", "PlaneID.txt", "ShipID.txt", "SubID.txt",
                                               "WeaponID.txt"};

/// The header's text for these signature bytes (byte k goes to array k mod 4 + 1).
std::string EmbeddedSignatureText(const std::string& signatureBytes);

/// "Create Embedded Signature": only a signature that verifies is exported; otherwise the message
/// above and nothing written. A file that cannot be written is reported with its path. True when
/// "embedsig.h" was written.
bool CreateEmbeddedSignature();

/// "Dump ID Lists": facilities by name; aircraft, ships, submarines and weapons by model number,
/// a blank when there is one, and name; sorted, first entry of a key only, each file written
/// whole. True when all five were written; each failure is reported with its path.
bool DumpIdLists();
