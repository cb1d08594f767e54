#pragma once
// The resource compiler: reads the manifests (*.rsm) of a source folder and writes the .RES files,
// animation files and intro files of the game into an output folder. Every file is read back with the
// game's own readers before it is moved into place; on any fault nothing is written and the fault
// names the source file and line.
//
// A manifest line is one of (blank lines and lines starting with '#' are skipped):
//   file <id> <NAME.RES>            starts a .RES file; the entries below belong to it
//   <index> text "<characters>"     a text (C escapes \n \t \\ \" \xHH; a zero byte is appended)
//   <index> hex <byte> <byte> ...   raw bytes in hexadecimal
//   <index> palette                 the program palette: 256 x (red, green, blue, 0)
//   <index> tone <hz> <ms> [<hz>]   unsigned 8-bit mono samples at 11025 Hz, optionally sliding
//   <index> pcx pixmap <file.pix>   a PCX picture from a text pixel map, in the program palette
//   <index> pcx drawn <kind> <variant> <width> <height>   a PCX picture from drawing code
//   <index> icon <file.pix>         a 32 x 32 icon: u16 width, u16 height, 768 palette bytes, pixels
//   <index> picture <file.pix>      a tool-bar picture of any size up to the limit, laid out as an icon
//   animation <folder> <file> <kind> <width> <height> <frames> <delay ms>   an animation file
//   wave <folder> <file> <hz> <ms> [<hz>]                                   a WAV file of a tone
//   help <id> <NAME.RES> <source>   a help book compiled from its hypertext source (HelpCompiler.h)
//   palettes <folder> <file> <palette>...   colour schemes written by the game's palette writer, each the
//                                   built-in one recoloured: standard, night, contrast, grey or desert
// Indexes without a line are entries of size 0. '@' has no special meaning in texts.
//
// A pixel map (.pix): "<width> <height>", then legend lines "<character> <palette index>", then a line
// "pixels" and height rows of width characters.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/rescomp/AnimationWriter.h"

namespace rescomp {

struct ResSource {
    std::uint16_t fileId = 0;
    std::string output;  ///< file name inside RESOURCE/
    std::string where;   ///< manifest and line that started it
    std::map<std::uint16_t, std::string> entries;
    std::map<std::uint16_t, std::string> entryWhere;
};

struct LooseFile {
    std::string folder, name;  ///< folder inside the output folder, file name
    std::string where;
    std::string bytes;
    bool animation = false;  ///< read back with the game's animation check
    int schemes = 0;         ///< colour schemes it holds, read back with the game's palette reader
};

struct CompiledSet {
    std::vector<ResSource> resFiles;
    std::vector<LooseFile> looseFiles;
};

/// The program palette's 256 (red, green, blue) triples, 0..255: entries 0-15 the colours the window
/// kit's colour numbers name, then ramps for pictures.
std::vector<std::uint8_t> ProgramPaletteRgb();
/// The named colour schemes (standard, night, contrast, grey, desert) one after another, as the game's
/// WritePaletteColors writes them; the game's tables are left as they were. False on an unknown name.
bool PaletteSchemeBytes(const std::vector<std::string>& names, std::string& bytes, std::string& fault);

/// Parses one manifest into set; dir is the folder its pixel maps are found in. False with the fault
/// ("<path>:<line>: <what>") on the first error.
bool ParseManifest(const std::string& path, const std::string& text, const std::string& dir, CompiledSet& set,
                   std::string& fault);
/// Every *.rsm of sourceDir, in name order; also checks that no file id or output name is used twice.
bool ReadSources(const std::string& sourceDir, CompiledSet& set, std::string& fault);
/// Entries of a .RES file by index, gaps as empty entries.
std::vector<std::string> EntryList(const ResSource& file);
/// Writes the set into outDir (RESOURCE/, and the loose files' folders) after reading every file back
/// from a staging folder; nothing is written on a fault.
bool WriteCompiledSet(const CompiledSet& set, const std::string& outDir, std::string& fault);
/// ReadSources then WriteCompiledSet.
bool Compile(const std::string& sourceDir, const std::string& outDir, std::string& fault);

}  // namespace rescomp
