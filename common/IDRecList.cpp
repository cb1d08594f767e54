/*
 * Copies the ids of the selected units into a new list the caller owns.
 */
#include "common/IDRecList.h"

#include "gameui/Game2UI.h"

std::unique_ptr<IDRecList> SelectionToIDRecList()
{
    auto list = std::make_unique<IDRecList>();
    for (std::uint16_t id : SelectedUnitIds()) list->Insert(std::make_unique<IDRec>(id));
    return list;
}
