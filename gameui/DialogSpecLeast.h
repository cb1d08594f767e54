#pragma once
// Least form of the game's dialog specifications: a layout id, a title, typed items in the order they
// were added, the OK and cancel callbacks and the placement. Showing one makes it the open dialog,
// which the dialog window (and tests) confirm or cancel. The game user interface grows it into windows.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gameui/dialog_list_member.h"

/// A one-line text item: a field of `size` bytes (the last one its terminator). A masked field
/// shows a mask character per typed character, and its text is wiped when the item goes.
struct DialogStringItem {
    std::size_t size = 0;
    std::string text;
    bool masked = false;
    DialogStringItem() = default;
    DialogStringItem(std::size_t fieldSize, std::string preset, bool mask)
        : size(fieldSize), text(std::move(preset)), masked(mask) {}
    DialogStringItem(DialogStringItem&& other) noexcept;
    DialogStringItem& operator=(DialogStringItem&& other) noexcept;
    DialogStringItem(const DialogStringItem&) = delete;
    DialogStringItem& operator=(const DialogStringItem&) = delete;
    ~DialogStringItem() { Wipe(); }
    /// What the field shows.
    std::string Shown() const { return masked ? std::string(text.size(), kMaskCharacter) : text; }
    /// Overwrites the text's bytes, then empties it.
    void Wipe();
    static constexpr char kMaskCharacter = '*';
};

struct DialogSpec {
    using Callback = std::function<void(DialogSpec&)>;
    Callback close;
    std::uint32_t layout = 0;
    std::string title;
    std::vector<bool> checks;  ///< check items, in the order added
    std::vector<DialogList> lists;  ///< list items, in the order added; the spec owns them
    std::vector<DialogStringItem> strings;  ///< text items, in the order added
    std::string prompt;  ///< the line shown above the items
    bool modal = false;
    Callback ok;
    Callback cancel;
    int left = 0, top = 0;
};

std::unique_ptr<DialogSpec> NewDialogSpec(std::uint32_t layout, DialogSpec::Callback ok);
void AddCheckItem(DialogSpec& spec, bool ticked);
/// Appends a text item of a `fieldSize`-byte field.
void AddStringItem(DialogSpec& spec, std::size_t fieldSize, std::string preset = {}, bool masked = false);
/// Shows a prompted, possibly modal, dialog of a layout (the prompt above its items).
void ShowDialog(const std::string& prompt, std::uint32_t layout, std::unique_ptr<DialogSpec> spec, bool modal);
/// Appends a list item; the spec takes the list over.
void AddListDialData(DialogSpec& spec, DialogList list);
/// Makes the dialog the open one at (left, top) with its title, replacing any open dialog.
void ShowDialog(std::unique_ptr<DialogSpec> spec, int left, int top, const std::string& title);
/// The open dialog, null when none.
DialogSpec* OpenDialog();
/// OK: the callback sees the edited items; the dialog closes. False when none is open.
bool ConfirmOpenDialog();
bool CancelOpenDialog();
