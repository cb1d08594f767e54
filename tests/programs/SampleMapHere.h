#pragma once
// The sample's main map drawn in the test's own process as the game program draws it beside: the
// program folder's resources, the map settings the program reads from the sample's keys, and the
// palette's colours as the program's window shows them.
#include "Arena/GameSettings.h"
#include "common/IniFile.h"
#include "common/ResourceLoader.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/ProgramPalettes.h"
#include "gameui/SymbolSets.h"
#include "support/SampleFixture.h"
#include "support/SampleWorld.h"
#include "support/TempFolder.h"
#include "uikit/XWindowReader.h"

namespace samplemap {
/// 8-bit palette colour as the window shows it (six bits a channel, 63 shown as 255).
inline Rgb Shown(int slot)
{
    ProgramPaletteTable table{};
    FillBuiltInPalette(table);
    auto scale = [](int v) { return (v / 4) * 255 / 63; };
    return {scale(table[4 * slot]), scale(table[4 * slot + 1]), scale(table[4 * slot + 2])};
}
/// The palette slot of a map colour entry.
inline int SlotOf(int entry) { return MapColorTable()[entry].colorForeground; }

/// The program folder's resources for this process and the map settings of the sample's keys; false
/// when the resources are unusable.
inline bool UseSampleFolder(const TempFolder& folder)
{
    folder.Write("resources.ini", "[Orvanel3]\nResDirCount=1\nResDir1=" + folder.Dir() + "RESOURCE\n");
    IniFile ini(folder.File("resources.ini"));
    if (ResourceLoader::Initialize(ini, "Orvanel3", folder.Dir(), "") != ResourceLoader::kUsable) return false;
    Game().mapPreferences = (7 | 0x8 | 0x20 | 0x20000 | 0x2000000) | 0x18881u;
    Game().latLonIncrement = 5;
    Game().mapRangeRings = sample::kMapRangeRings;
    Game().symbolSet = 1;
    return true;
}
/// The interface, the symbols, the sample's session and database, the resources and the settings
/// taken down again.
inline void ReleaseSampleMap()
{
    DestroyInterface();
    FreeSymbolSet();
    sample::RemoveSample();
    ResourceLoader::Shutdown();
    ResetGameSettings();
}
}  // namespace samplemap
