#pragma once
// The two map symbologies: 77 slots, each an image resource of set 1 and of set 2. The loaded images
// are what the map windows and the legend draw.
#include <cstdint>
#include <string>

constexpr int kSymbolSlots = 77;

struct SymbolSetRow {
    int slot;
    std::uint32_t set1, set2;
};
/// 77 rows and an end row with slot 666.
const SymbolSetRow* SymbolSetTable();

/// 1 when nothing was done (the set is current already, or 0); else frees the current images and loads
/// the set (a missing resource leaves its slot empty) and returns 0.
int SelectSymbolSet(int set);
/// Frees the images; no set is current afterwards.
void FreeSymbolSet();
int CurrentSymbolSet();
/// The loaded bytes of a slot; null when empty or out of range.
const std::string* SymbolImage(int slot);

/// Walks a symbol image's strokes: `step(dx, dy, penDown)` for each move in the image's units. A
/// (-128, n) pair lifts or lowers the pen, (-128, -127) ends the list; a list without its end pair
/// stops at the resource's end.
template <class Step>
void ForEachSymbolStroke(const std::string& strokes, Step step)
{
    bool down = true;
    for (std::size_t i = 0; i + 1 < strokes.size(); i += 2) {
        const int dx = static_cast<signed char>(strokes[i]), dy = static_cast<signed char>(strokes[i + 1]);
        if (dx == -128 && dy == -127) return;
        if (dx == -128) {
            down = !down;
            continue;
        }
        step(dx, dy, down);
    }
}
