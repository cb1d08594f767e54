// Colour scheme files (*.pal, pal.bin): schemes of 115 records of 37 bytes read one after another into
// the kit's and the map's colour tables. Whatever the bytes, reading stops at the first record the file
// does not hold whole; a scheme read whole writes back to the same colours.
#include "FuzzTarget.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "gameui/PaletteFile.h"
#include "gameui/ProgramPalettes.h"
#include "uikit/KitPaletteTable.h"
#include "uikit/UIWindowObject.h"

ORVANEL_FUZZ_TARGET(data, size)
{
    ResetKitPaletteMap();
    ByteReader r(FuzzBytes(data, size));
    // pal.bin holds five schemes; more are read the same way.
    for (int k = 0; k < 6 && r.ok(); ++k) {
        if (!ReadPaletteColors(r)) break;
        ByteWriter w;
        WritePaletteColors(w);
        FuzzCheck(w.Data().size() == PaletteSchemeRecords() * kPaletteRecordBytes, "a scheme writes 115 records");
        ByteReader back(w.Data());
        FuzzCheck(ReadPaletteColors(back), "a written scheme reads back whole");
        ByteWriter again;
        WritePaletteColors(again);
        FuzzCheck(again.Data() == w.Data(), "a scheme read back holds the same colours");
    }
    for (int i = 0; i < kMapColorCount; ++i) {
        const UI_PALETTE& p = MapColorTable()[static_cast<std::size_t>(i)];
        FuzzCheck(p.colorForeground >= 0 && p.colorForeground < 256 && p.colorBackground >= 0 && p.colorBackground < 256,
                  "map colours stay display colours");
    }
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    ResetKitPaletteMap();
    ByteWriter one;
    WritePaletteColors(one);
    std::string five;
    for (int k = 0; k < 5; ++k) {
        ScreenBackgroundPalette().colorBackground = 10 * k;
        ByteWriter w;
        WritePaletteColors(w);
        five += w.Data();
    }
    ScreenBackgroundPalette().colorBackground = 0;
    return {
        {"default-pal", one.Data()},
        {"pal-bin", five},
        {"short", one.Data().substr(0, 1000)},
    };
}
