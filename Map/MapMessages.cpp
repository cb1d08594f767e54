/*
 * Turns a numeric map message id into text. The installed source is asked first and an empty
 * answer falls through to a fixed table, whose last line covers unknown ids. One mutex guards the
 * source while it is called or replaced.
 */
#include "Map/MapMessages.h"

#include <mutex>

#include "Map/MapTypes.h"

namespace {
std::mutex gMutex;
MapTextSource gSource;

const char* BuiltIn(std::uint32_t id) {
    switch (id) {
        case mapres::kNoVotingPoint: return "Map: no reference point of the tile has a known land or water state.";
        case mapres::kBadTileList: return "Map: the scenario's tile list could not be read.";
        case mapres::kNoProjection: return "Map: the scenario names an unknown map projection.";
        case mapres::kNoCoastFile: return "Map: the coastline file could not be opened.";
        case mapres::kNoCountryFile: return "Map: the country border file could not be opened.";
        case mapres::kNoIceFile: return "Map: the ice edge file could not be opened.";
        case mapres::kNoTiles: return "Map: the map tiles could not be loaded.";
        case mapres::kBadTerrain: return "Map: the terrain grid could not be read.";
    }
    return "Map: unknown message.";
}
}  // namespace

std::string MapResourceText(std::uint32_t id) {
    {
        // The source runs with this lock held, so it must not call MapResourceText or
        // SetMapTextSource itself: the mutex is not recursive.
        std::lock_guard lock(gMutex);
        if (gSource) {
            std::string text = gSource(id);
            if (!text.empty()) return text;
        }
    }
    return BuiltIn(id);
}

void SetMapTextSource(MapTextSource source) {
    std::lock_guard lock(gMutex);
    gSource = std::move(source);
}
