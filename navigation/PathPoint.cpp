#include "navigation/PathPoint.h"

#include "Arena/Entities/WorldAccessors.h"

PathPoint::~PathPoint() = default;

PathPoint* PathPoint::CopyPath(const PathPoint* first)
{
    PathPoint* head = nullptr;
    PathPoint* tail = nullptr;
    for (const PathPoint* p = first; p; p = p->Next()) {
        auto* copy = new PathPoint;
        copy->location = p->location;
        copy->mapX = p->mapX.Get();
        copy->mapY = p->mapY.Get();
        copy->mapPointStale = p->mapPointStale.Get();
        copy->SetAltitude(p->altitude);
        copy->terrainStale = p->terrainStale;
        for (const GameEvent* e = p->events.First(); e; e = e->Next())
            if (GameEvent* c = e->Clone()) copy->events.Append(c);
        if (tail) LinkedList<PathPoint>::AppendChain(copy, tail);
        else head = copy;
        tail = copy;
    }
    return head;
}

void PathPoint::DeletePath(PathPoint* first)
{
    PathPoint* p = LinkedList<PathPoint>::GetFirst(first);
    while (p) {
        PathPoint* next = p->Next();
        delete p;
        p = next;
    }
}

void PathPoint::Write(ByteWriter& w) const
{
    Q7Position::Write(w);
    WriteEventList(events, w);
}

bool PathPoint::Read(ByteReader& r)
{
    return Q7Position::Read(r) && ReadEventList(r, events);
}

bool IsLegalPoint(int, const LatLonPoint&, std::uint16_t, std::uint32_t) { return true; }
