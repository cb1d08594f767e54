// The kit's default event map, hot-key map and palette map, and their searches.
#include <vector>

#include "uikit/UIWindowObject.h"
#include "uikit/KitPaletteTable.h"

namespace {
// Builds three lookup tables, each on its first use, and searches event and palette tables by
// object kind. The builders append a row of kind -1, which is where the searches stop. Both
// searches prefer a row of the asked kind, then the fallback kinds in array order. The event and
// hot-key tables stay fixed once built, while the palette rows sit in one shared vector that can
// be edited in place or rebuilt.
constexpr std::int32_t kKey = 10, kMouse = 30;

std::vector<UI_EVENT_MAP> BuildEventMap()
{
    std::vector<UI_EVENT_MAP> m;
    auto row = [&](int kind, int logical, int type, std::initializer_list<int> raws) {
        // Every row gets modifiers 0, and the search compares modifiers exactly, so an event
        // carrying any other modifiers value matches none of these rows.
        for (int raw : raws) m.push_back({static_cast<std::int16_t>(kind), logical, type, raw, 0});
    };
    // Every object.
    row(18, 1002, kKey, {0x1C0D});
    row(18, 1010, kKey, {0x011B});
    row(18, 1001, kMouse, {0x0000});
    row(18, 1003, kMouse, {0x1100, 0x1101, 0x1102, 0x1103, 0x3300});  // a press, with Shift or Ctrl too
    row(18, 1004, kMouse, {0x0100, 0x0300});
    row(18, 1005, kMouse, {0x1000, 0x1200});
    row(18, 1050, kKey, {0x48E0, 0x4800});
    row(18, 1051, kKey, {0x50E0, 0x5000});
    row(18, 1052, kKey, {0x4BE0, 0x4B00});
    row(18, 1053, kKey, {0x4DE0, 0x4D00});
    row(18, 1054, kKey, {0x0F00, 0x5900});
    row(18, 1055, kKey, {0x0F09});
    row(18, 1006, kMouse, {0x2200});
    row(18, 1007, kMouse, {0x0200});
    row(18, 1008, kMouse, {0x2000});
    // One-line text fields.
    row(13, 1107, kKey, {0x6200});
    // These raw codes also appear under kind 18 as 1003. A lookup for kind 13 returns 1101 all the
    // same, because the exact kind beats a fallback wherever its row stands.
    row(13, 1101, kMouse, {0x1100, 0x1101, 0x1102, 0x1103});
    row(13, 1102, kMouse, {0x0100});
    row(13, 1103, kMouse, {0x1000});
    row(13, 1104, kKey, {0x6300});
    row(13, 1127, kKey, {0x92E0, 0x9200});
    row(13, 1105, kKey, {0x6500});
    row(13, 1119, kKey, {0x0E08});
    row(13, 1108, kKey, {0x53E0});
    row(13, 1110, kKey, {0x9300, 0x93E0});
    row(13, 1115, kKey, {0x7300, 0x73E0, 0x9B00});
    row(13, 1116, kKey, {0x7400, 0x74E0, 0x9D00});
    row(13, 1117, kKey, {0x47E0, 0x7700, 0x77E0});
    row(13, 1118, kKey, {0x4FE0, 0x7500, 0x75E0});
    row(13, 1114, kKey, {0x52E0});
    row(13, 1058, kKey, {0x49E0});
    row(13, 1059, kKey, {0x51E0});
    // Windows.
    row(1007, 1058, kKey, {0x49E0});
    row(1007, 1059, kKey, {0x51E0});
    row(1007, 1056, kKey, {0x47E0});
    row(1007, 1057, kKey, {0x4FE0});
    row(1007, 1013, kKey, {0x6E00});
    row(1007, 1014, kKey, {0x6F00});
    row(1007, -25, kKey, {0x6C00});
    row(1007, 1540, kKey, {0x6300});
    row(1007, -511, kKey, {0x6100});
    // Multi-line text.
    row(15, 1056, kKey, {0x7700, 0x77E0});
    row(15, 1057, kKey, {0x7500, 0x75E0});
    row(15, 1114, kKey, {0x52E0});
    // The window manager: a right press brings a window forward like a left one.
    row(2002, 1003, kMouse, {0x2200});
    row(2002, 1004, kMouse, {0x0200});
    row(2002, 1005, kMouse, {0x2000});
    row(2002, -11, kKey, {0x6B00});
    row(2002, 1040, kKey, {0x6D00, 0x9400});
    row(2002, 1013, kKey, {0x6E00});
    row(2002, 1014, kKey, {0x6F00});
    // Must stay the last row: the search has no length to go by, and rows after it would never be
    // reached.
    m.push_back({-1, 0, 0, 0, 0});
    return m;
}

std::vector<UI_EVENT_MAP> BuildHotKeyMap()
{
    std::vector<UI_EVENT_MAP> m;
    auto row = [&](int logical, int raw) { m.push_back({18, logical, kKey, raw, 0}); };
    for (int raw : {0x3400, 0x3920}) row(kHotKeySystem, raw);
    for (int raw : {0x8200, 0x4A00, 0x7000}) row(kHotKeyMinimize, raw);
    for (int raw : {0x8300, 0x4E00, 0x7100}) row(kHotKeyMaximize, raw);
    const char* const rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    const int firstScan[] = {0x10, 0x1E, 0x2C};
    // The codes run on along each string, so the order of the letters matters: 'q' gets 0x1000 and
    // 'p', at index 9, gets 0x1900.
    for (int r = 0; r < 3; ++r)
        for (int i = 0; rows[r][i]; ++i) row(rows[r][i], (firstScan[r] + i) << 8);
    // Digits 1 to 9 take 0x7800 to 0x8000 in steps of 0x100; zero follows 9 at 0x8100, hence its
    // own row.
    for (int d = 1; d <= 9; ++d) row('0' + d, 0x7800 + (d - 1) * 0x100);
    row('0', 0x8100);
    m.push_back({-1, 0, 0, 0, 0});
    return m;
}

std::vector<UI_PALETTE_MAP> BuildPaletteMap()
{
    struct Row {
        int kind, state, fg, bg;
    };
    // Order matters within a kind: the search returns the first row of the asked kind whose mask
    // bits are all set in the state. A 0x00 row matches any state, so it has to follow its kind's
    // other rows. The very first row is also the result when nothing matches.
    constexpr Row rows[] = {
        {18, 0x04, 1, 15},   {18, 0x00, 1, 15},   {2, 0x24, 1, 7},     {2, 0x04, 1, 7},     {2, 0x21, 1, 7},
        {2, 0x00, 1, 7},     {2106, 0x24, 1, 15}, {2106, 0x04, 1, 15}, {2106, 0x30, 7, 15}, {2106, 0x10, 7, 15},
        {2106, 0x21, 1, 15}, {2106, 0x00, 1, 15}, {1007, 0x00, 1, 15}, {1001, 0x00, 1, 15}, {23, 0x00, 1, 15},
        {15, 0x00, 1, 15},   {1005, 0x00, 7, 7},  {1009, 0x00, 1, 7},  {2105, 0x00, 1, 15}, {11, 0x30, 1, 15},
        {11, 0x10, 1, 15},   {1, 0x01, 4, 4},     {1, 0x00, 1, 1},     {17, 0x01, 1, 15},   {17, 0x00, 1, 15},
        {8, 0x01, 1, 7},     {8, 0x00, 1, 7},     {1006, 0x01, 1, 7},  {1006, 0x00, 1, 7},  {7, 0x09, 1, 7},
        {7, 0x01, 1, 7},     {7, 0x00, 1, 7},     {2100, 0x00, 7, 1},  {2101, 0x00, 15, 15}, {2102, 0x00, 7, 7},
        {2103, 0x00, 8, 8},  {2104, 0x00, 1, 1},
    };
    std::vector<UI_PALETTE_MAP> m;
    for (const Row& r : rows) m.push_back({static_cast<std::int16_t>(r.kind), r.state, UI_PALETTE{1, r.fg, r.bg, 15, 1, r.fg, r.bg}});
    m.push_back({-1, 0, UI_PALETTE{}});
    return m;
}
}  // namespace

const UI_EVENT_MAP* KitEventMap()
{
    static const std::vector<UI_EVENT_MAP> map = BuildEventMap();
    return map.data();
}

const UI_EVENT_MAP* KitHotKeyMap()
{
    static const std::vector<UI_EVENT_MAP> map = BuildHotKeyMap();
    return map.data();
}

namespace {
// Not const, unlike the other two tables, because the editing and reset functions below change
// this same vector.
std::vector<UI_PALETTE_MAP>& PaletteRows()
{
    static std::vector<UI_PALETTE_MAP> map = BuildPaletteMap();
    return map;
}
}  // namespace

const UI_PALETTE_MAP* KitPaletteMap()
{
    return PaletteRows().data();
}

UI_PALETTE_MAP* EditableKitPaletteMap() { return PaletteRows().data(); }
// Leaves out the end row, so a loop over this count cannot overwrite the terminator.
std::size_t KitPaletteMapCount() { return PaletteRows().size() - 1; }
// The assignment replaces the vector's storage, so table and palette pointers obtained earlier
// must be fetched again afterwards.
void ResetKitPaletteMap() { PaletteRows() = BuildPaletteMap(); }

int MatchEventMap(const UI_EVENT_MAP* table, const UI_EVENT& event, int kind, const int fallback[4])
{
    const int type = static_cast<int>(event.type);
    // A type above 99 counts as already logical and passes through unchanged: 1003 stays 1003.
    if (type > 99 || !table) return type;
    const std::int32_t raw = event.rawCode & 0xFFFF;
    int best = type, bestRank = 4;
    for (const UI_EVENT_MAP* row = table; row->kind != -1; ++row) {
        if (row->rawCode != raw || row->eventType != type || row->modifiers != event.modifiers) continue;
        if (row->kind == kind) return row->logicalValue;
        // Only ranks better than the best so far are tried, so an earlier fallback kind replaces a
        // later one, and between rows of the same kind the first wins. With no match at all the
        // event's own type is returned.
        for (int i = 0; i < bestRank; ++i)
            if (row->kind == fallback[i]) {
                best = row->logicalValue;
                bestRank = i;
                break;
            }
    }
    return best;
}

const UI_PALETTE* MatchPaletteMap(const UI_PALETTE_MAP* table, int state, int kind, const int fallback[4])
{
    if (!table) return nullptr;
    const UI_PALETTE* best = &table[0].palette;
    int bestRank = 10;
    for (const UI_PALETTE_MAP* row = table; row->kind != -1; ++row) {
        // True when the state has every bit the mask asks for; extra state bits do no harm. State
        // 0x04 fails mask 0x24, since 0x20 is missing, but passes 0x04 and 0x00.
        const bool contained = (row->stateMask & ~state) == 0;
        if (row->kind == kind && contained) return &row->palette;
        const int kinds[5] = {kind, fallback[0], fallback[1], fallback[2], fallback[3]};
        for (int i = 0; i < 5; ++i) {
            if (row->kind != kinds[i]) continue;
            // Lower is better: a fallback's masked match beats its any-state row, and both beat
            // later fallbacks. With state 0x04 and fallback[0] equal to 2, the row {2, 0x04} ranks
            // 2 and {2, 0x00} ranks 3. Rank 10 never wins, as bestRank starts there.
            const int rank = row->stateMask == 0 ? 2 * i + 1 : (contained ? 2 * i : 10);
            if (rank < bestRank) {
                best = &row->palette;
                bestRank = rank;
            }
            break;
        }
    }
    return best;
}
