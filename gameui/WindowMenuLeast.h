#pragma once
// The window menu's entries for the open windows, kept until the menu bar shows them: the main map
// first ("~0 " and its title), zoom maps 1000-1008 numbered ("~N "), other windows by title.
#include <cstdint>
#include <string>
#include <vector>

struct WindowMenuEntry {
    int windowId = 0;
    std::string text;
};

/// The entry text of a window id and title.
std::string WindowMenuEntryText(int windowId, const std::string& title);
/// Appends the window's entry (a window renews its entry by removing it first).
void AddWindowMenuEntry(int windowId, const std::string& title);
/// Removes the first entry with that id; nothing when there is none.
void RemoveWindowMenuEntry(int windowId);
const std::vector<WindowMenuEntry>& WindowMenuEntries();
