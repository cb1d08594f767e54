#pragma once
// Data-link files (.udl) and the translation of ADO connection strings into ODBC ones.
#include <string>

namespace plat {

class DataLink {
public:
    /// The connection string a .udl holds: UTF-16LE with BOM or UTF-8 text; lines starting with
    /// '[' or ';' are skipped, the first other line is the string. False when unreadable or absent.
    static bool ReadFile(const std::string& path, std::string& connectionString, std::string& error);

    /// ODBC connection string for an ADO one: "File Name=" is followed to its .udl; a string naming
    /// "Driver=" or "DSN=" passes unchanged; "Data Source=<file>" opens that file with the SQLite
    /// driver (relative to `baseFolder`). False with `error` set when nothing usable is named.
    static bool ToOdbc(const std::string& adoString, const std::string& baseFolder, std::string& odbc,
                       std::string& error);

    /// The SQLite ODBC driver: the setting ORVANEL_SQLITE_ODBC_DRIVER, else the Debian library path
    /// when present (in any multiarch folder), else the driver name registered with odbcinst ("SQLite3").
    static std::string SqliteDriver();

    /// `value` as an ODBC attribute value: braced, with '}' doubled, when it needs it.
    static std::string QuoteOdbcValue(const std::string& value);
};

}  // namespace plat
