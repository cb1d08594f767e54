/*
 * Keeps the images of one map symbol set in memory, one owned copy per slot. The table pairs each
 * slot with its resource in either set and is built on first use. Selecting a set frees the old
 * images, walks the table to the end row and copies what loads, and drawing code then asks for a
 * slot's bytes.
 */
#include "gameui/SymbolSets.h"

#include <array>
#include <memory>

#include "common/ResourceLoader.h"

namespace {
std::array<std::unique_ptr<std::string>, kSymbolSlots> g_images;
int g_currentSet = 0;

std::array<SymbolSetRow, kSymbolSlots + 1> BuildTable()
{
    std::array<SymbolSetRow, kSymbolSlots + 1> t{};
    // Slots without a shared image use the project's own resource numbers.
    for (int s = 0; s < kSymbolSlots; ++s) t[s] = {s, 0x20100u + s, 0x20200u + s};
    // From here on single slots and runs overwrite the numbers filled in above, so the general
    // loop has to come first.
    t[0] = {0, 0x20000, 0x20045};
    t[1] = {1, 0x20001, 0x20046};
    t[7] = {7, 0x20027, 0x20027};
    const std::uint32_t shared[5] = {0x20029, 0x2002A, 0x2002B, 0x20027, 0x20028};
    for (int i = 0; i < 5; ++i) t[72 + i] = {72 + i, shared[i], shared[i]};
    // Four groups of slots repeat the same eight pairs.
    const std::uint32_t first[8] = {0x2002C, 0x2002D, 0x2002E, 0x2002F, 0x20030, 0x20031, 0x20032, 0x20034};
    const std::uint32_t second[8] = {0x20059, 0x2005B, 0x2005C, 0x2005D, 0x2005E, 0x2005F, 0x20060, 0x2005A};
    for (int group : {13, 33, 44, 64})
        for (int i = 0; i < 8; ++i) t[group + i] = {group + i, first[i], second[i]};
    t[kSymbolSlots] = {666, 0, 0};
    return t;
}
}  // namespace

const SymbolSetRow* SymbolSetTable()
{
    static const auto table = BuildTable();
    return table.data();
}

void FreeSymbolSet()
{
    for (auto& image : g_images) image.reset();
    g_currentSet = 0;  // nothing loaded: the next selection loads again
}

int CurrentSymbolSet()
{
    return g_currentSet;
}

int SelectSymbolSet(int set)
{
    // Numbers other than 1 and 2 also count as nothing to do and keep the images.
    if (set == 0 || set == g_currentSet || (set != 1 && set != 2)) return 1;
    // Freeing sets the current set to 0, so the new number is stored only afterwards.
    FreeSymbolSet();
    g_currentSet = set;
    for (const SymbolSetRow* row = SymbolSetTable(); row->slot != 666; ++row) {
        const std::uint32_t id = set == 1 ? row->set1 : row->set2;
        const std::string* bytes = ResourceLoader::LoadBytes(id);
        if (!bytes) continue;
        // The bytes are copied because the resource is released next.
        if (!bytes->empty()) g_images[row->slot] = std::make_unique<std::string>(*bytes);
        ResourceLoader::Free(id);
    }
    return 0;
}

const std::string* SymbolImage(int slot)
{
    return slot >= 0 && slot < kSymbolSlots ? g_images[slot].get() : nullptr;
}
