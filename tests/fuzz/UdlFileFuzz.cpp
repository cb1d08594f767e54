// A data-link file (.udl, UTF-16LE or UTF-8) and the ODBC string made from what it holds, following
// "File Name=" to another .udl as a database specification does.
#include "FuzzTarget.h"
#include "platform/DataLink.h"

ORVANEL_FUZZ_TARGET(data, size)
{
    const std::string path = FuzzWriteFile("fuzzed.udl", FuzzBytes(data, size));
    std::string connection, error, odbc;
    if (plat::DataLink::ReadFile(path, connection, error)) plat::DataLink::ToOdbc(connection, FuzzFolder(), odbc, error);
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    auto utf16 = [](const std::string& text) {
        std::string out("\xFF\xFE", 2);
        for (char c : text) out += std::string{c, '\0'};
        return out;
    };
    const std::string lines = "[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n";
    return {
        {"utf16-sqlite", utf16(lines + "Provider=MSDASQL.1;Data Source=game.db\r\n")},
        {"utf8-driver", lines + "Driver={SQLite3};Database=c:\\data\\units.db\n"},
        {"file-name", lines + "File Name=fuzzed.udl\n"},
    };
}
