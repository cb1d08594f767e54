#pragma once
// Least form of the game's dialog specifications: a layout id, a title, typed items in the order they
// were added, the OK and cancel callbacks and the placement. Showing one makes it the open dialog,
// which the dialog window (and tests) confirm or cancel. The game user interface grows it into windows.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

/// One entry of a dialog list: its text, value and data, and a sub-list (the emitters of an ARM).
struct DialogListItem {
    std::string text;
    std::uint32_t value = 0;
    std::shared_ptr<void> data;
    bool selected = false;
    std::vector<DialogListItem> sub;
};

struct DialogSpec {
    using Callback = std::function<void(DialogSpec&)>;
    std::vector<std::vector<DialogListItem>> lists;  ///< list items, in the order added
    Callback close;
    std::uint32_t layout = 0;
    std::string title;
    std::vector<bool> checks;  ///< check items, in the order added
    Callback ok;
    Callback cancel;
    int left = 0, top = 0;
};

std::unique_ptr<DialogSpec> NewDialogSpec(std::uint32_t layout, DialogSpec::Callback ok);
void AddCheckItem(DialogSpec& spec, bool ticked);
/// Adds a list item (its entries); the index of the list.
std::size_t AddListItem(DialogSpec& spec, std::vector<DialogListItem> entries);
/// Makes the dialog the open one at (left, top) with its title, replacing any open dialog.
void ShowDialog(std::unique_ptr<DialogSpec> spec, int left, int top, const std::string& title);
/// The open dialog, null when none.
DialogSpec* OpenDialog();
/// OK: the callback sees the edited items; the dialog closes. False when none is open.
bool ConfirmOpenDialog();
bool CancelOpenDialog();
