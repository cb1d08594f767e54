/*
 * Keeps a short list of marks and paints them on the map windows. MarkPointOnMap and
 * MarkUnitOnMaps choose the place and symbol, AddMark stamps the mark with the game time and asks
 * for a redraw, and DrawMapMarks later filters the shared list for one window. Drawing removes
 * nothing, since several windows may have to show the same mark.
 */
#include "gameui/MapMarks.h"

#include <algorithm>

#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Map/MapDraw.h"
#include "Map/Map.h"
#include "Map/Map_Window.h"
#include "MPLR/GameEventSender.h"
#include "gameui/Game2UI.h"
#include "gameui/Game2UIRecorder.h"
#include "gameui/SideSelection.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"

namespace {
constexpr std::int32_t kPointColour = 24;
constexpr std::uint32_t kShown_s = Map_Window::kThrottle_s;

std::vector<MapMark>& Marks()
{
    static std::vector<MapMark> marks;
    return marks;
}

std::uint32_t Now()
{
    const Arena* world = CurrentWorld();
    return world ? world->GameTime() : 0;
}

void AddMark(const LatLonPoint& at, int symbol, bool mainOnly)
{
    const std::uint32_t now = Now();
    // Marks stamped later than now go as well, as when the clock has moved back. A mark exactly
    // kShown_s old still stays.
    std::erase_if(Marks(), [now](const MapMark& m) { return now < m.madeAt_s || now - m.madeAt_s > kShown_s; });
    Marks().push_back(MapMark{at, symbol, mainOnly, now});
    RecordUICall(UICall::MapMark, static_cast<std::uint32_t>(symbol));
    ScreenChanged();
}

bool IsMapWindowId(std::uint16_t id) { return id == Map_Window::kMainMapId || (id >= 1000 && id <= 9999) || id >= 30000; }
}  // namespace

void MarkPointOnMap(const LatLonPoint& position)
{
    if (position.IsValid()) AddMark(position, 5, true);
}

void MarkUnitOnMaps(std::uint16_t id)
{
    if (id == 0) return;
    // A hosted game has no maps of its own: its players' maps show the hit.
    if (SendUnitHitToClients(id)) return;
    // A contact wins over the unit, so the star appears where the player's network places it. The
    // unit's own position is used only when it belongs to that network.
    Network* net = GetCurrentNetwork();
    LatLonPoint at;
    if (Contact* c = net ? net->FindContact(id) : nullptr) {
        if (c->Area()) return;  // no single place to show
        at = c->location;
    } else if (Unit* u = FindUnit(id); u && IsInPlayerNetwork(id)) {
        at = u->location;
    }
    if (at.IsValid()) AddMark(at, 6, false);
}

const std::vector<MapMark>& PendingMapMarks() { return Marks(); }
void ClearMapMarks() { Marks().clear(); }

void DrawMapMarks(Map_Window& window)
{
    if (Marks().empty() || !IsMapWindowId(window.numberId) || window.IsMinimized()) return;
    const Map* map = CurrentMap();
    if (!map || !map->Projection()) return;
    const std::uint32_t now = Now();
    for (const MapMark& m : Marks()) {
        // The list is pruned only when a mark is added, so expired ones can still be in it and
        // have to be skipped here.
        if (now < m.madeAt_s || now - m.madeAt_s > kShown_s) continue;
        if (m.mainMapOnly && window.numberId != Map_Window::kMainMapId) continue;
        XYPoint xy;
        map->ToMapXY(m.at, xy);
        MapDraw::DrawPointOfInterest(m.symbol, &window, m.symbol == 6 ? MapDraw::kStarColour : kPointColour, xy);
    }
}
