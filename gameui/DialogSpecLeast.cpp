#include "gameui/DialogSpecLeast.h"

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
