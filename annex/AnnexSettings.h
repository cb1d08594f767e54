#pragma once
// Program-wide settings of the platform database. The start-up fills them from the program's
// configuration before the database loads; the argument-free loaders read them.
#include <string>

/// The database folder ("AnnexDir"): file names are appended to it directly, so it normally
/// ends with a separator. Empty until set (the current folder). Setting it also points the
/// program's database signature at the folder.
void SetAnnexDir(std::string dir);
std::string AnnexDir();

/// The container cipher key ("AnnexKey"): empty selects the built-in key.
void SetAnnexCipherKey(std::string key);
std::string AnnexCipherKey();
