/*
 * Keeps one list of menu entries in the order they were added, each with its text fixed at that
 * moment, so a changed title shows only after removing and adding again.
 */
#include "gameui/WindowMenuLeast.h"

#include <algorithm>

namespace {
// UI thread only, under the global UI lock.
std::vector<WindowMenuEntry>& Entries()
{
    static std::vector<WindowMenuEntry> entries;
    return entries;
}
}  // namespace

std::string WindowMenuEntryText(int windowId, const std::string& title)
{
    if (windowId == 10) return "~0 " + title;
    // Id 1000 gives "~1 " and 1008 gives "~9 "; from 1009 on the title stands alone.
    if (windowId >= 1000 && windowId <= 1008) return "~" + std::to_string(windowId - 999) + " " + title;
    return title;
}

void AddWindowMenuEntry(int windowId, const std::string& title)
{
    Entries().push_back({windowId, WindowMenuEntryText(windowId, title)});
}

void RemoveWindowMenuEntry(int windowId)
{
    auto& entries = Entries();
    auto it = std::find_if(entries.begin(), entries.end(), [&](const WindowMenuEntry& e) { return e.windowId == windowId; });
    if (it != entries.end()) entries.erase(it);
}

const std::vector<WindowMenuEntry>& WindowMenuEntries() { return Entries(); }
