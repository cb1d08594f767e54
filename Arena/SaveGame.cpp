/*
 * Passes each save to the one installed writer; an empty std::function gives false instead.
 */
#include "Arena/SaveGame.h"

namespace {
SaveGameWriter& Writer()
{
    static SaveGameWriter writer;
    return writer;
}
}  // namespace

void SetSaveGameWriter(SaveGameWriter writer) { Writer() = std::move(writer); }

bool SaveGame(const std::string& path) { return Writer() ? Writer()(path) : false; }
