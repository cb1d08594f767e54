/*
 * Keeps at most one dialog specification open, with no window behind it. A caller builds a spec,
 * adds items, and hands it to a ShowDialog overload, which moves it into g_open. Confirming or
 * cancelling moves it out again and runs its callbacks. Showing a second dialog destroys the first
 * without running its callbacks.
 */
#include "gameui/DialogSpecLeast.h"

#include <cstring>

namespace {
std::unique_ptr<DialogSpec> g_open;
}

std::unique_ptr<DialogSpec> NewDialogSpec(std::uint32_t layout, DialogSpec::Callback ok)
{
    auto spec = std::make_unique<DialogSpec>();
    spec->layout = layout;
    spec->ok = std::move(ok);
    return spec;
}

DialogStringItem::DialogStringItem(DialogStringItem&& other) noexcept
    : size(other.size), text(other.text), masked(other.masked)
{
    // Copied, then wiped: a move would leave a short text's bytes in the other's inline buffer.
    other.Wipe();
}

DialogStringItem& DialogStringItem::operator=(DialogStringItem&& other) noexcept
{
    if (this != &other) {
        // The old text is overwritten first: assigning a shorter one would leave the old tail in
        // the buffer.
        Wipe();
        size = other.size;
        text = other.text;
        masked = other.masked;
        other.Wipe();
    }
    return *this;
}

void DialogStringItem::Wipe()
{
    // explicit_bzero is not optimised away like a memset before the free.
    if (!text.empty())
        explicit_bzero(text.data(), text.size());
    text.clear();
}

void AddStringItem(DialogSpec& spec, std::size_t fieldSize, std::string preset, bool masked)
{
    spec.strings.emplace_back(fieldSize, std::move(preset), masked);
}

void ShowDialog(const std::string& prompt, std::uint32_t layout, std::unique_ptr<DialogSpec> spec, bool modal)
{
    spec->prompt = prompt;
    spec->layout = layout;
    spec->modal = modal;
    g_open = std::move(spec);
}

void AddCheckItem(DialogSpec& spec, bool ticked) { spec.checks.push_back(ticked); }
void AddListDialData(DialogSpec& spec, DialogList list) { spec.lists.push_back(std::move(list)); }

void ShowDialog(std::unique_ptr<DialogSpec> spec, int left, int top, const std::string& title)
{
    spec->left = left;
    spec->top = top;
    spec->title = title;
    g_open = std::move(spec);
}

DialogSpec* OpenDialog() { return g_open.get(); }

bool ConfirmOpenDialog()
{
    // Taken out of g_open before the callbacks run, so a dialog shown from inside a callback lands
    // in the empty slot and stays open. This spec lives until the function returns.
    std::unique_ptr<DialogSpec> spec = std::move(g_open);
    if (!spec) return false;
    if (spec->ok) spec->ok(*spec);
    if (spec->close) spec->close(*spec);
    return true;
}

bool CancelOpenDialog()
{
    std::unique_ptr<DialogSpec> spec = std::move(g_open);
    if (!spec) return false;
    if (spec->cancel) spec->cancel(*spec);
    if (spec->close) spec->close(*spec);
    return true;
}
