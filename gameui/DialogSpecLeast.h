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

struct DialogSpec {
    using Callback = std::function<void(DialogSpec&)>;
    Callback close;
    std::uint32_t layout = 0;
    std::string title;
    std::vector<bool> checks;  ///< check items, in the order added
    std::vector<DialogList> lists;  ///< list items, in the order added; the spec owns them
    Callback ok;
    Callback cancel;
    int left = 0, top = 0;
};

std::unique_ptr<DialogSpec> NewDialogSpec(std::uint32_t layout, DialogSpec::Callback ok);
void AddCheckItem(DialogSpec& spec, bool ticked);
/// Appends a list item; the spec takes the list over.
void AddListDialData(DialogSpec& spec, DialogList list);
/// Makes the dialog the open one at (left, top) with its title, replacing any open dialog.
void ShowDialog(std::unique_ptr<DialogSpec> spec, int left, int top, const std::string& title);
/// The open dialog, null when none.
DialogSpec* OpenDialog();
/// OK: the callback sees the edited items; the dialog closes. False when none is open.
bool ConfirmOpenDialog();
bool CancelOpenDialog();
