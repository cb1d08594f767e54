// The program shell's readers of start-up input. Byte 0 (modulo 5) picks one: the configuration keys of
// an ini file, the command line (arguments split at zero bytes), the configuration template, a resource
// file and its entries, a palette file. Folder keys create the folders they name: every path-like value
// is confined to this process's fuzz folder first ('@' stands for it), so nothing is written elsewhere.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "Arena/IniConfig.h"
#include "Arena/ProgramSettings.h"
#include "FuzzTarget.h"
#include "common/DiagnosticHandlers.h"
#include "common/IniFile.h"
#include "gameui/PaletteFile.h"
#include "common/ResourceLoader.h"
#include "support/ProgramTestData.h"

namespace {

enum Reader : char { kIniKeys, kCommandLine, kTemplate, kResources, kPalette, kReaders };

struct Fatal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// An empty folder under the fuzz folder, ending with '/'.
std::string FreshFolder(const std::string& name)
{
    const std::string folder = FuzzFolder() + "/" + name + "/";
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    return folder;
}

/// The text with no way to name a folder outside `base`: '/' and ':' (and '\\' unless kept) become '_', ".."
/// becomes "._", and '@' becomes `base` (absolute, ending with '/'), the one way left to an absolute path.
std::string Confined(std::string_view text, const std::string& base, bool keepBackslash)
{
    std::string out;
    for (const char c : text) {
        if (c == '@') {
            if (!out.empty() && out.back() == '.') out.back() = '_';  // "./" would start in the current folder
            out += base;
        } else if (c == '/' || c == ':' || (c == '\\' && !keepBackslash)) {
            out += '_';
        } else if (c == '.' && !out.empty() && out.back() == '.') {
            out += '_';
        } else {
            out += c;
        }
    }
    return out;
}

void IniKeys(std::string_view bytes)
{
    ResetProgramSettings();
    Program().programFolder = FreshFolder("program");
    IniFile ini(FuzzWriteFile("orvanel3.ini", Confined(bytes, Program().programFolder, true)));
    IniResult result;
    CommandLineOptions options;
    ReadIniKeys(ini, "Orvanel3", result, options, IniServices{}, "");
}

void CommandLine(std::string_view bytes)
{
    ResetProgramSettings();
    const std::string base = FreshFolder("command");
    std::vector<std::string> args{"Orvanel3"};
    for (std::size_t at = 0; at <= bytes.size();) {
        const std::size_t end = std::min(bytes.find('\0', at), bytes.size());
        std::string arg(bytes.substr(at, end - at));
        at = end + 1;
        std::string lower = arg;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower.rfind("-affinity", 0) == 0) continue;  // would pin the fuzzing process itself
        args.push_back(Confined(arg, base, false));  // dot paths would start in the current folder
    }
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    CommandLineOptions options;
    ParseCommandLine(options, static_cast<int>(argv.size()), argv.data(), "");
}

void Resources(std::string_view bytes)
{
    const std::string folder = FreshFolder("resources");
    std::ofstream(folder + "fuzz.RES", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    IniFile ini(FuzzWriteFile("resources.ini", "[Orvanel3]\nResDirCount=1\nResDir1=" + folder + "\n"));
    if (ResourceLoader::Initialize(ini, "Orvanel3", folder, "") == ResourceLoader::kUsable && bytes.size() >= 2) {
        const std::uint32_t file = static_cast<std::uint8_t>(bytes[0]) | static_cast<std::uint8_t>(bytes[1]) << 8;
        for (std::uint32_t entry = 0; entry < 8; ++entry) {
            const std::uint32_t id = file << 16 | entry;
            const std::int32_t size = ResourceLoader::GetSize(id);
            const std::string* held = ResourceLoader::LoadBytes(id);
            if (held && static_cast<std::int32_t>(held->size()) != size) __builtin_trap();
            ResourceLoader::Load(id);
            if (held) ResourceLoader::Free(id);
            ResourceLoader::Free(id);  // one too many: logged, nothing else
            if (entry == 3) ResourceLoader::ReleaseUnused(0);
        }
        ResourceLoader::ReleaseUnused(1);
    }
    ResourceLoader::Shutdown();
}

}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    if (size == 0) return 0;
    static const bool quiet = [] {
        SetErrorHandler([](const std::string&) {});
        SetFatalErrorHandler([](const std::string& text) { throw Fatal(text); });
        return true;
    }();
    (void)quiet;
    const std::string_view bytes = FuzzBytes(data + 1, size - 1);
    try {
        switch (data[0] % kReaders) {
        case kIniKeys: IniKeys(bytes); break;
        case kCommandLine: CommandLine(bytes); break;
        case kTemplate: ExpandIniTemplate(std::string(bytes), "/w/"); break;
        case kResources: Resources(bytes); break;
        default: ReadPaletteColors(std::string(bytes)); break;
        }
    } catch (const Fatal&) {
        // A folder that can be neither entered nor created ends the program with its message.
    }
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    programdata::IniKeys keys;
    keys.extra = "MusicDir=.\\MUSIC\nIntroDir=@INTRO\nAnimDir=ANIM\nWindowScheme=.\\scheme.ws\nDefaultPursuitRadius=40\n";
    const char args[] = "-c300\0-f1234\0-Ncampaign\0-O@ATOut\0-r3\0-sSection\0-k\0scenario.scn";
    std::string palette;
    for (int i = 0; i < 256; ++i) palette += std::string{static_cast<char>(i), static_cast<char>(255 - i), 7, 0};
    return {
        {"ini-keys", std::string(1, kIniKeys) + programdata::IniText(keys)},
        {"command-line", std::string(1, kCommandLine) + std::string(args, sizeof args - 1)},
        {"template", std::string(1, kTemplate) + programdata::TemplateText()},
        {"resources", std::string(1, kResources) +
                          programdata::ResourceFileBytes(0x7B, {std::string("Orvanel 3\0", 10), "second", ""})},
        {"palette", std::string(1, kPalette) + palette},
    };
}
