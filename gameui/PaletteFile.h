#pragma once
// Colour schemes and the files that hold them. A scheme is 115 records of 37 bytes: the screen
// background, the kit's 37 object colours in table order, then the first 77 map colours. Each record:
// fill character, attribute, mono attribute, fill pattern, the two 256-colour values (background,
// foreground), the two two-colour values and the two sixteen-colour values. The "Palette" file holds
// one scheme (read at start-up, written back at shutdown when it changed); the "DefaultPalettes" file
// holds the five schemes of the menu's default palettes. The hardware palette comes from resource
// 0x10008.
#include <cstddef>
#include <cstdint>
#include <string>

class ByteReader;
class ByteWriter;

constexpr std::size_t kPaletteRecordBytes = 37;
constexpr int kSchemeMapColours = 77;
/// Records of one scheme: the screen record, the kit's table, the map colours.
std::size_t PaletteSchemeRecords();

/// One scheme from the current tables.
void WritePaletteColors(ByteWriter& w);
/// One scheme into the current tables, record by record: a short stream leaves the colours it does
/// not reach. True when the whole scheme was read.
bool ReadPaletteColors(ByteReader& r);
bool ReadPaletteColors(const std::string& bytes);

/// Remembers the path and reads its scheme; false when it does not open (logged).
bool OpenPaletteFile(const std::string& path);
const std::string& CurrentPaletteName();
/// The menu's "Load Palette": a file that does not open is a non-fatal error; otherwise its folder
/// becomes the palette folder and the screen is redrawn.
void LoadPaletteFile(const std::string& path);
/// The menu's "Save Palette": the current scheme to the file.
void SavePaletteAs(const std::string& path);
const std::string& PaletteFolder();
/// The "DefaultPalettes" file; scheme n (from 0) of it is left applied.
void SetDefaultPalettesPath(const std::string& path);
bool LoadDefaultPaletteSet(int n);

/// The hardware palette from resource 0x10008 (4 bytes, then 256 red, green, blue triples); without
/// it the built-in colours stay (logged). Applied through the hook.
void LoadDefaultPalette();
void SetPaletteApplyHook(void (*apply)(const std::uint8_t* rgbx));
/// Marks the scheme changed; SavePaletteFile writes only then.
void MarkPaletteChanged();
/// True when the file was written.
bool SavePaletteFile();
void ResetPaletteFile();
