/*
 * Fetches a numbered text from the resource loader and falls back to English wording compiled in
 * here when the loader gives an empty string.
 */
#include "gameui/SideTexts.h"

#include "gameui/ResourceLoader.h"

namespace {
const char* BuiltIn(std::uint32_t id)
{
    switch (id) {
    case sidetext::kMissingZoneForPoints: return "Threat zone: the point list ended before its last point.";
    case sidetext::kReplaceMissingZone: return "Threat zone to replace does not exist.";
    case sidetext::kRetypeMissingZone: return "Threat zone to change does not exist.";
    case sidetext::kZoneName: return "Threat Zone ";
    case sidetext::kZoneDialogTitle: return "Select Threat Zone Types";
    case sidetext::kUnnamedRefPoint: return "RefPt";
    case sidetext::kUnknownSide: return "Relation asked of a side that does not exist.";
    }
    // An unlisted id gives an empty string rather than null, because SideText builds a std::string
    // from this pointer.
    return "";
}
}  // namespace

std::string SideText(std::uint32_t id)
{
    std::string text = ResourceLoader::Load(id);
    return text.empty() ? BuiltIn(id) : text;
}
