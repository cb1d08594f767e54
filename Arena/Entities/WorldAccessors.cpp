/*
 * Gives the rest of the program access to the running world by id, and stores and loads event
 * lists. Nearly every accessor starts from CurrentWorld and fetches it anew on each call, so no
 * pointer to a replaced world is kept here. When the world is absent the lookups answer null, 0 or
 * false. Adding or removing queued events takes a different route on a client build, where the
 * request is sent out instead of touching the local queue.
 */
#include "Arena/Entities/WorldAccessors.h"

#include <string>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/Unit.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexShip.h"
#include "Event/CreateEvent.h"
#include "Event/GameEventManager.h"
#include "MISSION/MissionBuild.h"
#include "MPLR/GameEventSender.h"
#include "common/GameErrors.h"
#include "scenario/SideManager.h"
#include "sensors/Network.h"

// Null both when there is no session and when the session has no arena yet, so callers need only
// one test.
Arena* CurrentWorld()
{
    Session* s = CurrentSession();
    return s ? s->arena.get() : nullptr;
}

Unit* FindUnit(std::uint16_t unitId)
{
    Arena* w = CurrentWorld();
    return w ? w->Units().Find(unitId) : nullptr;
}

// Units hold plain pointers into the database lists, which would dangle once a list is replaced.
// The ship list itself may be absent, and then every ship's record becomes null. Units that are
// neither ships nor planes are skipped.
void RefindUnitDatabaseRecords()
{
    Arena* w = CurrentWorld();
    if (!w) return;
    for (Unit* u = w->Units().First(); u; u = IDListOfFileMgr<Unit>::Next(u)) {
        if (auto* ship = dynamic_cast<Ship*>(u)) ship->classRecord = ShipAnnex ? ShipAnnex->Find(ship->databaseId) : nullptr;
        else if (auto* plane = dynamic_cast<Plane*>(u)) plane->planeRecord = FindAnnexPlane(plane->databaseId);
    }
}

Network* FindNetwork(std::uint16_t networkId)
{
    Arena* w = CurrentWorld();
    return w ? w->Networks().Find(networkId) : nullptr;
}

Network* GetCurrentNetwork()
{
    Arena* w = CurrentWorld();
    return w ? w->Networks().Find(w->CurrentNetworkId()) : nullptr;
}

void SetCurrentNetwork(Network* network)
{
    Arena* w = CurrentWorld();
    if (!w) return;
    if (network) {
        w->SetCurrentNetworkId(network->GetId());
        return;
    }
    const Side* side = GetCurrentSide();
    // A current unit id of 0 means none is selected. An id that no longer finds a unit also ends
    // in network 0.
    const Unit* u = side && side->operations.CurrentUnit() ? FindUnit(side->operations.CurrentUnit()) : nullptr;
    w->SetCurrentNetworkId(u ? u->networkId.Get() : 0);
}

Side* FindSide(std::uint16_t sideId)
{
    Arena* w = CurrentWorld();
    return w ? w->Sides().Find(sideId) : nullptr;
}

Side* GetCurrentSide()
{
    Arena* w = CurrentWorld();
    return w ? w->Sides().GetCurrentSide() : nullptr;
}

const char* GetSideName(std::uint16_t sideId)
{
    const Side* s = FindSide(sideId);
    // The pointer belongs to the side's own string, so it is good only while that side exists and
    // its name is unchanged.
    return s ? s->name.c_str() : nullptr;
}

RandomGen* GetArenaRandomGen()
{
    Arena* w = CurrentWorld();
    return w ? &w->Random() : nullptr;
}

std::uint16_t RandomRoll(std::uint16_t n)
{
    RandomGen* g = GetArenaRandomGen();
    if (!g || n == 0) return 0;
    // The 64-bit product keeps the high part that a 32-bit one would lose. A draw of 0x80000000
    // with n = 6 gives 3, and the largest draw gives 5, so n itself is never reached. When n is 0
    // the generator is not advanced.
    return static_cast<std::uint16_t>((static_cast<std::uint64_t>(g->NextRaw()) * n) >> 32);
}

void ScheduleEvent(GameEvent* event)
{
    // A client's world is the server's: what it would queue goes there instead.
    if (missions::GetBuild() == missions::Build::Client) return SendGameEvent(event);
    if (Arena* w = CurrentWorld()) w->Events().Schedule(event, true);
    else delete event;
}

// Unlike scheduling, this has no client branch and works on the local queue. Without a world it
// does nothing, and the event stays with the caller.
void CancelEvent(GameEvent* event)
{
    if (Arena* w = CurrentWorld()) w->Events().Remove(event, true);
}

GameEvent* FindNextEvent(GameEvent* previous, std::uint8_t type)
{
    Arena* w = CurrentWorld();
    return w ? w->Events().FindNext(previous, type) : nullptr;
}

GameEvent* FindNextUnitEvent(std::uint8_t type, GameEvent* previous, std::uint16_t unitId)
{
    Arena* w = CurrentWorld();
    return w ? w->Events().FindNextOfUnit(previous, type, unitId) : nullptr;
}

void RemoveUnitEvents(std::uint8_t type, std::uint16_t unitId)
{
    // Note the order: this function takes the type first, while both calls below take the unit id
    // first. The two are integers, so a swap would compile silently.
    if (missions::GetBuild() == missions::Build::Client) return SendRemoveUnitEvents(unitId, type);
    if (Arena* w = CurrentWorld()) w->Events().RemoveUnitEvents(unitId, type);
}

bool HasUnitEventOfType92(std::uint16_t unitId) { return FindNextUnitEvent(92, nullptr, unitId) != nullptr; }

bool GetGameDateTime(StartDate& out)
{
    const Arena* w = CurrentWorld();
    if (!w) return false;
    const GameDateTime& now = w->CurrentDate();
    out.word = w->GetStartDate().word;
    out.year = static_cast<std::uint8_t>(now.YearsSince1900());
    // The game date counts months from 0 and the output from 1. The year is stored as an offset
    // from 1900 in one byte, so 1985 becomes 85 and 2155 is the last that fits.
    out.month = static_cast<std::uint8_t>(now.Month() + 1);
    out.day = static_cast<std::uint8_t>(now.Day());
    out.hour = static_cast<std::uint8_t>(now.Hour());
    out.minute = static_cast<std::uint8_t>(now.Minute());
    out.second = static_cast<std::uint8_t>(now.Second());
    return true;
}

void CopyEventList(const ListOf<GameEvent>* from, ListOf<GameEvent>* to)
{
    static const std::string contact = "the support contact named in the program's documentation";
    if (!from) RaiseFatalError("CopyEventList ->  from is NULL.  Please report this error to " + contact);
    if (!to) RaiseFatalError("CopyEventList ->  to is NULL.  Please report this error to " + contact);
    // The two lists must be different ones: appending to the list being walked would keep giving
    // the loop new copies to visit.
    for (const GameEvent* e = from->First(); e; e = e->Next())
        if (GameEvent* copy = e->Clone()) to->Append(copy);
}

bool WriteEventList(const ListOf<GameEvent>& list, ByteWriter& w)
{
    // The count is checked and written before any event, so a list too long for 16 bits leaves no
    // partial event data behind.
    if (!w.count16(list.Count(), "event list")) return false;
    for (const GameEvent* e = list.First(); e; e = e->Next()) e->Write(w);
    return w.ok();
}

bool ReadEventList(ByteReader& r, ListOf<GameEvent>& list, const FormatVersion& fileVersion, bool readingScenario)
{
    const std::uint16_t n = r.u16();
    // Each event takes at least its type byte, so a count larger than the bytes left is refused
    // before anything is created.
    if (!r.CheckCount(n, 1, "event list")) return false;
    ListOf<GameEvent> read;  // deletes what it holds when the list is refused
    for (std::uint16_t i = 0; i < n; ++i) {
        const std::uint8_t type = r.u8();
        if (!r.ok()) return false;
        auto e = CreateEvent(type);
        if (!e) {
            r.Fail("event " + std::to_string(i) + " of " + std::to_string(n) + ": unknown type " + std::to_string(type));
            return false;
        }
        // An event is read in full even if it is dropped below, because its fields must be
        // consumed to reach the next type byte. A dropped event is freed when e goes out of scope.
        e->Read(r, fileVersion);
        if (!r.ok()) return false;
        if (type == Code(EventType::SetTimeCompression)) continue;  // a list never changes the clock
        if (type == Code(EventType::FixNetwork) && readingScenario) continue;
        read.Append(e.release());
    }
    // Reached only when every event was read. Each one is unlinked from the temporary list before
    // it joins the target, and taking from the head keeps the stream order.
    while (GameEvent* e = read.First()) {
        read.Remove(e);
        list.Append(e);
    }
    return true;
}

bool ReadEventList(ByteReader& r, ListOf<GameEvent>& list)
{
    const Session* s = CurrentSession();
    // Without a session, a default version is used and no scenario filtering takes place.
    if (!s) return ReadEventList(r, list, FormatVersion(), false);
    return ReadEventList(r, list, s->fileVersion, s->ioMode == Session::IoMode::ReadingScenario);
}
