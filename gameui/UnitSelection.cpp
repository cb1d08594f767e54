/*
 * Keeps one selection list behind the global UI lock; reading returns a copy, so callers never
 * hold the shared list.
 */
#include "gameui/Game2UI.h"

#include "uikit/GlobalUILock.h"

namespace {
std::vector<std::uint16_t>& Selection()
{
    static std::vector<std::uint16_t> ids;
    return ids;
}
}  // namespace

std::vector<std::uint16_t> SelectedUnitIds()
{
    ThreadSafe guard(GlobalUILock());
    return Selection();
}

void SetSelectedUnitIds(std::vector<std::uint16_t> ids)
{
    ThreadSafe guard(GlobalUILock());
    Selection() = std::move(ids);
}
