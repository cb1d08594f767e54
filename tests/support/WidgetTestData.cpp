/*
 * Makes icon bytes and fills or empties the loader's symbol entries for widget tests.
 */
#include "support/WidgetTestData.h"

#include "common/ResourceLoader.h"
#include "gameui/SymbolSets.h"

std::string IconResourceBytes(std::uint8_t first)
{
    std::string bytes(772, static_cast<char>(0xEE));
    for (int i = 0; i < 32 * 32; ++i) bytes.push_back(static_cast<char>((first + i) & 0xFF));
    return bytes;
}

void RegisterSymbolImages(int set, int skipSlot)
{
    // The row with slot 666 ends the table and is not registered itself.
    for (const SymbolSetRow* row = SymbolSetTable(); row->slot != 666; ++row) {
        const std::uint32_t id = set == 1 ? row->set1 : row->set2;
        // A skipped slot is registered with an empty text, replacing whatever its id held.
        ResourceLoader::Register(id, row->slot == skipSlot ? std::string() : "set" + std::to_string(set) + ":" + std::to_string(id));
    }
}

void ForgetSymbolImages()
{
    // Clears both sets, whichever one was registered.
    for (const SymbolSetRow* row = SymbolSetTable(); row->slot != 666; ++row) {
        ResourceLoader::Register(row->set1, {});
        ResourceLoader::Register(row->set2, {});
    }
}
