#pragma once
// A folder the game program can start in, made by the project's own writers: the configuration file,
// its template, the compiled resources (the .RES files, animation and intro files the build's resource
// compiler wrote), the fixture platform database with its signature.
#include <cstdint>
#include <string>
#include <vector>

#include "editor/database/SanityChecks.h"

namespace programdata {

/// A .RES file: the file id, then the entries' offset table and bytes (the resource compiler's writer).
std::string ResourceFileBytes(std::uint16_t fileId, const std::vector<std::string>& entries);
/// The build's compiled resources: RESOURCE/, ANIM/ and INTRO/ under this folder.
std::string CompiledDataDir();
/// Points the resource loader at the build's compiled .RES files, so the code's numbered texts read as
/// the game shows them; false when they are not usable. ResourceLoader::Shutdown forgets them again.
bool UseCompiledResources();
/// UseCompiledResources for the life of a test; the loader forgets the files afterwards.
class CompiledResources {
public:
    CompiledResources() : usable_(UseCompiledResources()) {}
    ~CompiledResources();
    CompiledResources(const CompiledResources&) = delete;
    CompiledResources& operator=(const CompiledResources&) = delete;
    bool Usable() const { return usable_; }

private:
    bool usable_;
};

struct IniKeys {
    bool runInWindow = true;
    int videoWidth = 640;
    int videoHeight = 480;
    std::string resDir = "RESOURCE";
    std::string animDir = "ANIM";
    std::string introDir = "INTRO";
    int sound = 0;  ///< the "Sound" bits; tests stay silent unless they test sound
    std::string annexDir = "ANNEX";
    std::string scenarioDir = "SCENARIO";
    std::string extra;  ///< more "Key=value" lines for [Orvanel3]
};
/// The configuration file's text.
std::string IniText(const IniKeys& keys);
/// The template: a preamble, "##", then the configuration with '@' for the program folder.
std::string TemplateText();

/// Writes everything into folder (ends with '/'): orvanel3.ini (unless withIni is false),
/// RESOURCE/default.ini with the compiled .RES files, ANIM/ and INTRO/, ANNEX/ with the fixture
/// database saved as the editor saves it (container, .DAT files, signature, the eight check
/// reports, the five ID lists), SCENARIO/. False when a file could not be written or copied.
/// `checks` receives the checks' finding counts.
bool WriteProgramFolder(const std::string& folder, const IniKeys& keys = {}, bool withIni = true,
                        SanityChecksResult* checks = nullptr);

}  // namespace programdata
