// The ini reader over a file: sections, keys, whole-file search, numbers and the key list.
#include "FuzzTarget.h"
#include "common/IniFile.h"

// Writes the input to a file and puts it through the reader's lookups, with no check on the
// values: the run only has to finish. The last loop looks up every key name the file itself
// supplies.
ORVANEL_FUZZ_TARGET(data, size)
{
    const std::string path = FuzzWriteFile("fuzzed.ini", FuzzBytes(data, size));
    IniFile ini(path);
    std::string value;
    ini.GetString("Game", "Name", value);
    ini.GetString("Missing,Game", "Speed", value, 8);
    ini.GetString("ALL", "PropertyName1", value);
    // Four characters cannot hold a value such as "Northern Waters", so this exercises the
    // fixed-buffer form's limit.
    char small[4];
    ini.GetString("Game", "Name", small, sizeof small, ',');
    ini.GetLong("Game", "Count");
    for (const std::string& key : ini.GetKeyNames()) ini.GetString("ALL", key, value);
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    return {
        {"game", "[Game]\r\nName=Northern Waters\r\nSpeed=12\r\nCount=-42\r\n\r\n[Other]\r\nKey=value, more\r\n"},
        {"unix-lines", "; comment\n[game]\nname = spaced\ncount=12abc\n[ALL]\nPropertyName1=x\n"},
        {"no-sections", "Name=alone\nCount=7\n"},
    };
}
