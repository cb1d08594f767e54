/*
 * Answers route requests at once where it can and queues the rest for a search in steps. When
 * Submit returns true, the caller still owns the request; otherwise the queue owns it until Step
 * hands it to Game2Nav::ReturnPath or CancelUnitRequests deletes it. m_current is a borrowed
 * pointer, so it is set again whenever requests are cancelled or loaded. Queue order is the order
 * of turns, and Write and Read preserve it.
 */
#include "navigation/Navigator.h"

#include <memory>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Map/Map.h"
#include "common/ClearUnitPathState.h"
#include "gameui/Game2UI.h"
#include "common/GameErrors.h"
#include "navigation/NavThreats.h"
#include "navigation/Navigate.h"

Navigator* CurrentNavigator()
{
    Session* s = CurrentSession();
    return s ? s->navigator.get() : nullptr;
}

bool Navigator::Submit(Nav_Path* request)
{
    if (!request) return true;
    request->state = 0;
    // RequestNavigationEvent supplies the two ends as waypoints and leaves start and goal unset,
    // so this first state has to run before the checks below read those fields.
    request->RunState();
    const Map* map = CurrentMap();
    if (!map || !map->Contains(request->goal)) {
        request->mode = Nav_Path::kRefused;
        request->state = Nav_Path::kStateFinished;
        return true;
    }
    if (navthreats::SegmentCrossesThreat(request->threatManager, request->threatMask, request->start, request->goal)) {
        if (IsPlayerUnit(request->unitId)) PostGameMessage("Navigator::Requested Path was impossible because of threat zones");
        request->mode = Nav_Path::kRefused;
        request->state = Nav_Path::kStateFinished;
        return true;
    }
    if (!Navigate::ValidPoint(request->goal, request->movementType)) {
        if (IsPlayerUnit(request->unitId)) PostGameMessage("Navigator: Requested Path was illegal (e.g., ship in land)");
        request->mode = Nav_Path::kRefused;
        request->state = Nav_Path::kStateFinished;
        return true;
    }
    request->RunState();
    if (request->mode == Nav_Path::kFoundFirst || request->mode == Nav_Path::kFoundSecond) {
        request->state = Nav_Path::kStateFinished;
        return true;
    }
    // ReturnPathEvent cuts the list back to two waypoints before it searches the other way, so it
    // relies on this point coming after start and goal.
    request->waypoints.Append(new WayPoint(request->probe.position));
    m_queue.Append(request);
    return false;
}

bool Navigator::Step()
{
    ++m_steps;
    m_current = m_queue.First();
    if (!m_current) return true;
    Nav_Path* request = m_current;
    request->RunState();
    // The request is unlinked in both cases. With A, B, C queued and A unfinished, the order
    // becomes B, C, A; a finished A is out of the list before ReturnPath takes it over.
    m_queue.Remove(request);
    if (request->state == Nav_Path::kStateFinished) {
        m_current = m_queue.First();
        Game2Nav::ReturnPath(request);
    } else {
        m_queue.Append(request);
    }
    return false;
}

void Navigator::CancelUnitRequests(std::uint16_t unitId)
{
    Nav_Path* p = m_queue.First();
    while (p) {
        Nav_Path* next = p->Next();
        if (p->unitId == unitId) {
            m_queue.Remove(p);
            delete p;
        }
        p = next;
    }
    // The old value may point at a request deleted above.
    m_current = m_queue.First();
}

bool Navigator::Write(ByteWriter& w)
{
    if (!w.count16(m_queue.Count(), "Navigator")) return false;
    for (const Nav_Path* p = m_queue.First(); p; p = p->Next()) p->Write(w);
    return w.ok();
}

bool Navigator::Read(ByteReader& r)
{
    Session* s = CurrentSession();
    return Read(r, s ? s->fileVersion : ScenarioHeader::GameFormatVersion());
}

bool Navigator::Read(ByteReader& r, const FormatVersion& fileVersion)
{
    const std::uint16_t count = r.u16();
    if (!r.CheckCount(count, ListOfTraits<Nav_Path>::kMinRecordBytes, "Navigator")) return false;
    // Requests collect here first, so a damaged third record frees the two already read and leaves
    // the queue as it was.
    std::vector<std::unique_ptr<Nav_Path>> read;
    for (std::uint16_t i = 0; i < count; ++i) {
        auto p = std::make_unique<Nav_Path>();
        if (!p->Read(r, fileVersion)) {
            if (r.ok()) r.Fail("Navigator: damaged path request");
            return false;
        }
        read.push_back(std::move(p));
    }
    for (auto& p : read) m_queue.Append(p.release());
    m_current = m_queue.First();
    if (Arena* world = CurrentWorld()) {
        for (Unit* u = world->Units().First(); u; u = IDListOf<Unit>::Next(u)) {
            bool planning = false;
            // The scan covers the whole queue, including requests that were there before the load,
            // and stops at the first match.
            for (const Nav_Path* p = m_queue.First(); p && !planning; p = p->Next()) planning = p->unitId == u->GetId();
            MarkUnitPlanning(*u, planning);
        }
    }
    return true;
}
