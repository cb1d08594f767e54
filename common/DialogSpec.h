#pragma once
// The dialog specifications of the dialog builder: a header, typed items in the order they were added,
// the accept, cancel and close callbacks and the placement. Showing one (ShowDialog, gameui/Game2UI.h)
// puts it in a Dialog_Window (gameui/DialogWindow) when the interface runs and its layout has a
// description; otherwise it is the open dialog without a window, which callers and tests confirm or
// cancel.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/dialog_list_member.h"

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

/// The kinds of dialog items, in the order the controls they bind to take them.
enum class DialogItemKind : std::uint8_t { Radio, Check, String, Number, List, BigNumber, Real };

/// A dialog's description: the header (layout, owner, value, immediate-list flag, accept and close
/// callbacks), then its items in the order they were added, one per bindable control of the layout.
/// Items live in one vector per kind; `order` keeps the order of adding across kinds.
struct DialogSpec {
    using Callback = std::function<void(DialogSpec&)>;
    Callback close;  ///< runs once when the spec is freed, accepted or not
    std::uint32_t layout = 0;
    void* owner = nullptr;  ///< the caller's object, read only by its callbacks
    std::uint32_t value = 0;  ///< the caller's datum, read only by its callbacks
    std::uint32_t data = 0;  ///< the edited record's id (the editors' entry windows) or the command's code
    bool immediate = false;  ///< list entries run the accept callback at once, leaving the dialog open
    std::string title;
    std::vector<bool> radios;  ///< radio items, in the order added
    std::vector<bool> checks;  ///< check items, in the order added
    std::vector<DialogList> lists;  ///< list items, in the order added; the spec owns them
    std::vector<DialogStringItem> strings;  ///< text items, in the order added
    std::vector<std::int16_t> numbers;  ///< number items (16-bit fields)
    std::vector<std::uint32_t> bigNumbers;  ///< big-number items (32-bit fields, used whole)
    std::vector<double> reals;  ///< real-number items
    std::vector<std::pair<DialogItemKind, std::size_t>> order;  ///< every item: its kind and index
    std::size_t cursor = 0;  ///< the item being bound or read back; 0 before every callback
    std::string prompt;  ///< the line shown above the items
    bool modal = false;
    Callback ok;
    Callback cancel;
    int left = 0, top = 0;
};

std::unique_ptr<DialogSpec> NewDialogSpec(std::uint32_t layout, DialogSpec::Callback ok);
/// The full header: layout, owner, value, accept and close callbacks (immediate-list flag off).
std::unique_ptr<DialogSpec> NewDialogSpec(std::uint32_t layout, void* owner, std::uint32_t value, DialogSpec::Callback ok,
                                          DialogSpec::Callback close);
/// A negative flag counts as set, like any other non-zero one.
void AddRadioItem(DialogSpec& spec, int selected);
void AddCheckItem(DialogSpec& spec, bool ticked);
/// Appends a text item of a `fieldSize`-byte field.
void AddStringItem(DialogSpec& spec, std::size_t fieldSize, std::string preset = {}, bool masked = false);
void AddNumberItem(DialogSpec& spec, std::int16_t value);
void AddBigNumberItem(DialogSpec& spec, std::uint32_t value);
void AddRealItem(DialogSpec& spec, double value);
/// Appends a list item; the spec takes the list over.
void AddListDialData(DialogSpec& spec, DialogList list);
inline void AddListItem(DialogSpec& spec, DialogList list) { AddListDialData(spec, std::move(list)); }
/// Runs the close callback (once), then deletes the spec and what its items own.
void FreeDialogSpec(std::unique_ptr<DialogSpec> spec);
/// The value of the n-th item in the order added, as an int: a flag, a number (a real truncated), a text's length, or a
/// list's first selected member (-1 without one). Beyond the last item: 0.
int DialogItemValue(const DialogSpec& spec, std::size_t n);
