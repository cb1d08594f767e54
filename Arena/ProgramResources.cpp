/*
 * Builds the list of .RES files from the configured folders, or from the working directory when no
 * folder count is set, then checks the list as a whole. A file is known by its path and the ID in
 * its first two bytes. A folder or file that cannot be used does not stop the scan; the returned
 * status tells of an empty list (1) or clashing IDs (2).
 */
#include "Arena/ProgramResources.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "common/IniFile.h"
#include "common/fixpath.h"
#include "zephlib/Logger.h"

namespace {
void Log(const std::string& logName, const std::string& text)
{
    if (!logName.empty()) *Logger::GetInstance(logName) << text;
}

bool HasResExtension(const std::string& name)
{
    // On a shorter name size() - 4 would wrap around and substr would throw.
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return ext == ".RES";
}

void AddDirectory(const std::string& folder, const std::string& logName, std::vector<ResourceFileEntry>& files)
{
    std::vector<std::string> names;
    std::error_code ec;
    // The error-code overloads make an unreadable folder end the loop instead of throwing.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && HasResExtension(it->path().filename().string())) names.push_back(it->path().filename().string());
    // Directory order is unspecified; sorting keeps the list and the logged clashes repeatable.
    std::sort(names.begin(), names.end());
    if (names.empty()) {
        Log(logName, "Resource file not found in " + folder + "\n");
        return;
    }
    for (const std::string& name : names) {
        // The two are joined as they stand, so folder must already end in its separator.
        const std::string path = (folder + name).substr(0, 255);
        std::ifstream in(path, std::ios::binary);
        unsigned char id[2];
        if (!in || !in.read(reinterpret_cast<char*>(id), 2)) {
            Log(logName, "Unable to open " + path + " for reading.  Reason Unknown\n");
            continue;
        }
        // Low byte first: 0x34 0x12 gives ID 0x1234.
        files.push_back({static_cast<std::uint16_t>(id[0] | (id[1] << 8)), path});
    }
}
}  // namespace

int ScanResourceFiles(IniFile& ini, const std::string& sections, const std::string& programFolder,
                      const std::string& logName, std::vector<ResourceFileEntry>* out)
{
    std::vector<ResourceFileEntry> files;
    std::int32_t count = ini.GetLong(sections, "ResDirCount");
    // A missing, zero or negative count selects the working directory; 250 is cut to 99.
    if (count == IniFile::kMissingInteger || count < 1) count = 0;
    count = std::min<std::int32_t>(count, 99);
    char cwd[256];
    std::string folder = getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" : programFolder;
    if (count == 0) {
        AddDirectory(folder, logName, files);
    }
    for (std::int32_t k = 1; k <= count; ++k) {
        const std::string key = "ResDir" + std::to_string(k);
        std::string value;
        if (ini.GetString(sections, key, value, 255))
            folder = value;
        else
            Log(logName, key + " not found in Orvanel3.INI\n");
        // FixPath works on a copy, so folder keeps the text as configured for a following key that
        // is missing.
        std::string checked = folder;
        if (FixPath(checked, programFolder)) AddDirectory(checked, logName, files);
    }
    int status = 0;
    if (files.empty()) {
        Log(logName, "No Resource Files Found!\n\n");
        status = 1;
    }
    // Each pair is compared, so three files sharing an ID log three clashes. Clashing files stay
    // in the list, and out receives it whatever the status.
    for (std::size_t i = 0; i < files.size(); ++i)
        for (std::size_t j = i + 1; j < files.size(); ++j)
            if (files[i].fileId == files[j].fileId) {
                Log(logName, "Resource Loader Error!   Duplicate .RES file IDs found.\n");
                Log(logName, "Resource file: " + files[i].path + " has ID# " + std::to_string(files[i].fileId) + "\n");
                Log(logName, "Resource file: " + files[j].path + " has ID# " + std::to_string(files[j].fileId) + "\n");
                status = 2;
            }
    if (out) *out = files;
    return status;
}
