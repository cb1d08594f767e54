#include "gameui/PaletteFile.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "gameui/GameErrors.h"
#include "gameui/ProgramPalettes.h"
#include "platform/Paths.h"
#include "zephlib/Logger.h"

namespace {
std::string g_path;
std::string g_name;
bool g_changed = false;
void (*g_apply)(const std::uint8_t*) = nullptr;
constexpr std::size_t kPaletteBytes = 256 * 4;

void Log(const std::string& line)
{
    if (!DebugLogName().empty()) *Logger::GetInstance(DebugLogName()) << line << "\n";
}
}  // namespace

bool OpenPaletteFile(const std::string& path)
{
    g_path = path;
    const std::string native = plat::ToNativePath(path);
    std::ifstream in(native, std::ios::binary);
    if (!in) {
        std::error_code ec;
        const bool exists = std::filesystem::exists(native, ec);
        Log("Palette file " + path + (exists ? " cannot be read" : " not found") + ": the built-in colours are used.");
        return false;
    }
    const std::size_t cut = path.find_last_of("\\/");
    g_name = cut == std::string::npos ? path : path.substr(cut + 1);
    std::string bytes;
    char buffer[kPaletteBytes + 1];
    in.read(buffer, sizeof buffer);
    bytes.assign(buffer, static_cast<std::size_t>(in.gcount()));
    if (!ReadPaletteColors(bytes))
        Log("Palette file " + path + " holds " + (bytes.size() > kPaletteBytes ? "more" : std::to_string(bytes.size())) +
            " bytes, not a colour table of " + std::to_string(kPaletteBytes) + ": the built-in colours are used.");
    return true;
}

const std::string& CurrentPaletteName() { return g_name; }

bool ReadPaletteColors(const std::string& bytes)
{
    if (bytes.size() != kPaletteBytes) return false;
    std::memcpy(ProgramPalette().data(), bytes.data(), kPaletteBytes);
    return true;
}

void SetPaletteApplyHook(void (*apply)(const std::uint8_t* rgbx)) { g_apply = apply; }

void LoadDefaultPalette()
{
    if (g_apply) g_apply(ProgramPalette().data());
}

void MarkPaletteChanged() { g_changed = true; }

bool SavePaletteFile()
{
    if (!g_changed || g_path.empty()) return false;
    std::ofstream out(plat::ToNativePath(g_path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(ProgramPalette().data()), kPaletteBytes);
    g_changed = false;
    return static_cast<bool>(out);
}

void ResetPaletteFile()
{
    g_path.clear();
    g_name.clear();
    g_changed = false;
}
