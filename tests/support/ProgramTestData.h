#pragma once
// A folder the game program can start in, made by the project's own writers: the configuration file,
// its template, a resource file, the fixture platform database with its signature.
#include <cstdint>
#include <string>
#include <vector>

namespace programdata {

/// A .RES file: the file id, then the entries' offset table and bytes.
std::string ResourceFileBytes(std::uint16_t fileId, const std::vector<std::string>& entries);

struct IniKeys {
    bool runInWindow = true;
    int videoWidth = 640;
    int videoHeight = 480;
    std::string resDir = "RESOURCE";
    std::string annexDir = "ANNEX";
    std::string scenarioDir = "SCENARIO";
    std::string extra;  ///< more "Key=value" lines for [Orvanel3]
};
/// The configuration file's text.
std::string IniText(const IniKeys& keys);
/// The template: a preamble, "##", then the configuration with '@' for the program folder.
std::string TemplateText();

/// Writes everything into folder (ends with '/'): orvanel3.ini (unless withIni is false),
/// RESOURCE/default.ini, RESOURCE/shell.RES, ANNEX/ with the database and its signature,
/// SCENARIO/. False when a file could not be written.
bool WriteProgramFolder(const std::string& folder, const IniKeys& keys = {}, bool withIni = true);

}  // namespace programdata
