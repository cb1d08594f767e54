#pragma once
// Makes small SQLite database files through the ODBC driver, and data-link files naming them.
#include <string>
#include <vector>

namespace fixture {

/// Creates (or extends) the SQLite file at `path` by running `statements`. Throws plat::ComError.
void MakeDatabase(const std::string& path, const std::vector<std::string>& statements);

/// UTF-16LE with BOM, as the platform's data-link editor writes them.
std::string Utf16Udl(const std::string& connectionString);
/// UTF-8 without BOM.
std::string Utf8Udl(const std::string& connectionString);

}  // namespace fixture
