// The editors' saves: the file as named, a scenario unless its name ends in ".SAV" (a saved game, the
// current side's), without the empty data-link networks; the database entries the units use are
// recorded afresh at each save and forgotten again once written.
#include <strings.h>

#include "Arena/GameFile.h"
#include "editor/scenario/AnnexUsageSets.h"

namespace {
std::string AsNamed(const std::string& path) { return path; }

bool NotSavedGame(const std::string& target)
{
    const auto slash = target.find_last_of("/\\");
    const auto dot = target.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return true;
    return strcasecmp(target.c_str() + dot, ".SAV") != 0;
}
}  // namespace

const GameFileVariant& EditorGameFiles()
{
    static const GameFileVariant editor{AsNamed, NotSavedGame, true, ComputeAnnexUsageSets, true, true};
    return editor;
}
