/*
 * Looks up station messages by number, preferring the resource text and using the English built in
 * here only when the resource lookup comes back empty.
 */
#include "Arena/Formation/StationTexts.h"

#include "gameui/ResourceLoader.h"

namespace {
const char* BuiltIn(std::uint32_t id)
{
    switch (id) {
    case stationtext::kUnknownKind: return "Unknown station kind in the formation.";
    case stationtext::kSprintImpossible: return "Screen ship cannot sprint to its station; it falls back to keep up.";
    }
    return "";
}
}  // namespace

std::string StationText(std::uint32_t id)
{
    std::string text = ResourceLoader::Load(id);
    return text.empty() ? BuiltIn(id) : text;
}
