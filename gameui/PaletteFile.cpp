/*
 * Moves colour schemes between files and the live tables of the screen background, the kit and the
 * map. Writing and reading walk those tables in the same order, and that order is the file format,
 * since records carry no identification. OpenPaletteFile remembers the start-up file, and
 * SavePaletteFile writes back to it only when a load or MarkPaletteChanged has set the changed
 * flag. The hardware palette is separate: it comes from a resource, goes into the program palette
 * table and is passed to a hook, which must be set before LoadDefaultPalette for the colours to
 * reach it.
 */
#include "gameui/PaletteFile.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/ProgramPalettes.h"
#include "common/ResourceLoader.h"
#include "platform/Paths.h"
#include "uikit/GlobalUILock.h"
#include "uikit/KitPaletteTable.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIWindowObject.h"
#include "zephlib/Logger.h"

namespace {
// Set only by OpenPaletteFile. Loading or saving another file leaves it alone, so SavePaletteFile
// still writes to the start-up file.
std::string g_path;
std::string g_name;
std::string g_folder;
std::string g_defaults;
bool g_changed = false;
void (*g_apply)(const std::uint8_t*) = nullptr;
constexpr std::uint32_t kHardwarePalette = 0x10008;
constexpr std::size_t kHardwarePaletteBytes = 4 + 768;
// A palette file of more than this many schemes is not one.
constexpr std::size_t kMaxPaletteFile = 64 * 1024;

void Log(const std::string& line)
{
    if (!DebugLogName().empty()) *Logger::GetInstance(DebugLogName()) << line << "\n";
}

void WriteRecord(ByteWriter& w, const UI_PALETTE& p)
{
    // One byte and nine 32-bit values make the 37 bytes of kPaletteRecordBytes. ReadRecord takes
    // the fields in the same order, so the two must change together.
    w.u8(32);
    w.i32(0);
    w.i32(0);
    w.i32(p.fillPattern);
    w.i32(p.colorBackground);
    w.i32(p.colorForeground);
    w.i32(p.bwBackground);
    w.i32(p.bwForeground);
    w.i32(p.grayScaleBackground);
    w.i32(p.grayScaleForeground);
}

// The record's values, or false when the stream ends inside it (nothing taken).
bool ReadRecord(ByteReader& r, UI_PALETTE& p)
{
    // Checked for the whole record at once, so a cut-off record is never half applied. The failed
    // reader also ends the loop in LoadDefaultPaletteSet.
    if (r.Left() < kPaletteRecordBytes) {
        r.bytes(kPaletteRecordBytes);  // fails the reader
        return false;
    }
    // The first three fields are read only to move past them.
    r.u8();
    r.i32();
    r.i32();
    // Filled apart from p, so that a rejected record leaves the current colours as they are.
    UI_PALETTE v;
    v.fillPattern = r.i32();
    v.colorBackground = r.i32();
    v.colorForeground = r.i32();
    v.bwBackground = r.i32();
    v.bwForeground = r.i32();
    v.grayScaleBackground = r.i32();
    v.grayScaleForeground = r.i32();
    // Colour numbers outside the display's 256 would index past its tables.
    auto colour = [](int c) { return c >= 0 && c < 256; };
    // A colour of 256 or a fill pattern of 16 rejects the whole record. The result is still true
    // because its 37 bytes are consumed and the next record starts in the right place.
    if (!colour(v.colorBackground) || !colour(v.colorForeground) || !colour(v.grayScaleBackground) ||
        !colour(v.grayScaleForeground) || v.fillPattern < 0 || v.fillPattern > 15)
        return true;  // read past, not applied
    p = v;
    return true;
}

std::string ReadFileBytes(const std::string& path, bool& opened)
{
    std::ifstream in(plat::ToNativePath(path), std::ios::binary);
    opened = static_cast<bool>(in);
    if (!in) return {};
    // Reading stops at 64 KB, however long the file is; the string is then shortened to the bytes
    // that really arrived.
    std::string bytes(kMaxPaletteFile, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

std::string FolderOf(const std::string& path)
{
    // Accepts both kinds of separator and keeps the last one: "pal\day.pal" gives "pal\", and a
    // bare file name gives an empty folder.
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// The new colours show at the next pass: a redisplay at the head of the kit's queue.
void Redisplay()
{
    if (UI_EVENT_MANAGER* events = InterfaceEventManager()) events->Put(UI_EVENT(UIEventCode::Redisplay), 0);
}
}  // namespace

std::size_t PaletteSchemeRecords() { return 1 + KitPaletteMapCount() + kSchemeMapColours; }

void WritePaletteColors(ByteWriter& w)
{
    // The screen record, the kit's table, then the map colours: ReadPaletteColors depends on
    // exactly this order.
    WriteRecord(w, ScreenBackgroundPalette());
    const UI_PALETTE_MAP* kit = EditableKitPaletteMap();
    for (std::size_t i = 0; i < KitPaletteMapCount(); ++i) WriteRecord(w, kit[i].palette);
    for (int i = 0; i < kSchemeMapColours; ++i) WriteRecord(w, MapColorTable()[static_cast<std::size_t>(i)]);
}

bool ReadPaletteColors(ByteReader& r)
{
    // Starts as a copy of the current palette, so a record that is read past writes the old values
    // back.
    UI_PALETTE screen = ScreenBackgroundPalette();
    if (!ReadRecord(r, screen)) return false;
    // Of the screen record only the pattern and the two colours count.
    ScreenBackgroundPalette().fillPattern = screen.fillPattern;
    ScreenBackgroundPalette().colorBackground = screen.colorBackground;
    ScreenBackgroundPalette().colorForeground = screen.colorForeground;
    UI_PALETTE_MAP* kit = EditableKitPaletteMap();
    for (std::size_t i = 0; i < KitPaletteMapCount(); ++i)
        if (!ReadRecord(r, kit[i].palette)) return false;
    for (int i = 0; i < kSchemeMapColours; ++i)
        if (!ReadRecord(r, MapColorTable()[static_cast<std::size_t>(i)])) return false;
    return true;
}

bool ReadPaletteColors(const std::string& bytes)
{
    ByteReader r(bytes);
    return ReadPaletteColors(r);
}

bool OpenPaletteFile(const std::string& path)
{
    // Remembered before the open is tried: when the file does not exist yet, SavePaletteFile can
    // still create it. The name and folder are set only once the file has opened.
    g_path = path;
    bool opened = false;
    const std::string bytes = ReadFileBytes(path, opened);
    if (!opened) {
        // The error code form of exists does not throw on a file system error. The answer only
        // chooses the wording of the log line.
        std::error_code ec;
        const bool exists = std::filesystem::exists(plat::ToNativePath(path), ec);
        Log("Palette file " + path + (exists ? " cannot be read" : " not found") + ": the built-in colours are used.");
        return false;
    }
    const std::size_t cut = path.find_last_of("\\/");
    g_name = cut == std::string::npos ? path : path.substr(cut + 1);
    g_folder = FolderOf(path);
    if (!ReadPaletteColors(bytes))
        Log("Palette file " + path + " holds " + std::to_string(bytes.size()) + " bytes, not a colour scheme of " +
            std::to_string(PaletteSchemeRecords() * kPaletteRecordBytes) + ": the colours it does not hold are kept.");
    return true;
}

const std::string& CurrentPaletteName() { return g_name; }
const std::string& PaletteFolder() { return g_folder; }

void LoadPaletteFile(const std::string& path)
{
    if (path.empty()) return;
    bool opened = false;
    const std::string bytes = ReadFileBytes(path, opened);
    if (!opened) {
        ThreadSafe guard(GlobalUILock());
        ReportNonfatalError("Could not open file. Palette not loaded.");
        return;
    }
    // The result is not looked at: a file that ends early still applies the records it holds, and
    // the scheme counts as changed.
    ReadPaletteColors(bytes);
    g_folder = FolderOf(path);
    // Makes the next SavePaletteFile write the loaded scheme into the start-up file.
    g_changed = true;
    Redisplay();
}

void SavePaletteAs(const std::string& path)
{
    if (path.empty()) return;
    // Opening already empties an existing file, before any record is written.
    std::ofstream out(plat::ToNativePath(path), std::ios::binary | std::ios::trunc);
    if (!out) {
        ThreadSafe guard(GlobalUILock());
        ReportNonfatalError("Could not open file. Palette not saved.");
        return;
    }
    // Only the folder is taken over. The start-up path and the changed flag stay, so saving a copy
    // here does not replace the later SavePaletteFile.
    g_folder = FolderOf(path);
    ByteWriter w;
    WritePaletteColors(w);
    out.write(w.Data().data(), static_cast<std::streamsize>(w.Data().size()));
}

void SetDefaultPalettesPath(const std::string& path) { g_defaults = path; }

bool LoadDefaultPaletteSet(int n)
{
    bool opened = false;
    const std::string bytes = ReadFileBytes(g_defaults, opened);
    if (!opened || n < 0) return false;
    // Schemes follow one another without an index, so one reader runs through all of them up to n
    // and each overwrites the one before. For n = 2, schemes 0 and 1 are applied first and scheme
    // 2 replaces them.
    ByteReader r(bytes);
    // Scheme n is the last one read; a file that ends early leaves the last one it held.
    for (int k = 0; k <= n && r.ok(); ++k) ReadPaletteColors(r);
    g_changed = true;
    return true;
}

void SetPaletteApplyHook(void (*apply)(const std::uint8_t* rgbx)) { g_apply = apply; }

void LoadDefaultPalette()
{
    const std::string* bytes = ResourceLoader::LoadBytes(kHardwarePalette);
    if (bytes && bytes->size() >= kHardwarePaletteBytes) {
        ProgramPaletteTable& p = ProgramPalette();
        for (int i = 0; i < 256; ++i) {
            // Widens three bytes per colour to four, after the 4 leading bytes. The green of
            // colour 5 is byte 4 + 15 + 1 = 20 of the resource and goes to index 21 of the table.
            for (int c = 0; c < 3; ++c) p[4 * i + c] = static_cast<std::uint8_t>((*bytes)[4 + 3 * i + c]);
            // In colour 0 this byte also tells ReducePalette that the values are still at full
            // scale; 254 or 255 there would mean already reduced.
            p[4 * i + 3] = 0;
        }
    } else {
        Log(std::string("Palette resource 0x10008 ") + (bytes ? "is short" : "is missing") + ": the built-in colours are used.");
    }
    if (bytes) ResourceLoader::Free(kHardwarePalette);
    // The hook gets the table in either case, with the resource's colours or the built-in ones.
    if (g_apply) g_apply(ProgramPalette().data());
}

void MarkPaletteChanged() { g_changed = true; }

bool SavePaletteFile()
{
    // False here means that there was nothing to write, either because no colour changed or
    // because no start-up path is known.
    if (!g_changed || g_path.empty()) return false;
    std::ofstream out(plat::ToNativePath(g_path), std::ios::binary | std::ios::trunc);
    ByteWriter w;
    WritePaletteColors(w);
    out.write(w.Data().data(), static_cast<std::streamsize>(w.Data().size()));
    g_changed = false;
    return static_cast<bool>(out);
}

void ResetPaletteFile()
{
    // Forgets the paths and the flag only; the colour tables and the apply hook stay as they are.
    g_path.clear();
    g_name.clear();
    g_folder.clear();
    g_defaults.clear();
    g_changed = false;
}
