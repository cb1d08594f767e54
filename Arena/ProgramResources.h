#pragma once
// The start-up check of the resource files the configuration names (ResDirCount, ResDir1..n): every
// folder is searched for .RES files and their file ids read. Status 0 usable, 1 no files (or a file
// that does not open), 2 the same file id twice. The program's resource loader takes this over once
// it reads resources; until then the program only needs to know the files are there.
#include <cstdint>
#include <string>
#include <vector>

class IniFile;

struct ResourceFileEntry {
    std::uint16_t fileId = 0;
    std::string path;
};

/// Scans the configured folders (the working folder when ResDirCount is missing or below 1), logging
/// to logName. Returns the status; `files` receives what was found in order.
int ScanResourceFiles(IniFile& ini, const std::string& sections, const std::string& programFolder,
                      const std::string& logName, std::vector<ResourceFileEntry>* files = nullptr);
