// The clients' update body: what changed in the world since the previous update, for receiver bit 2.
#include <algorithm>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/Components/Attacks.h"
#include "Arena/Components/Mount.h"
#include "Arena/LocalPlayer.h"
#include "Arena/ScenarioHeader.h"
#include "Arena/Session.h"
#include "Arena/TimeCompression.h"
#include "common/ClientDelta.h"
#include "gameui/SideSelection.h"
#include "scenario/Side.h"
#include "sensors/Network.h"
#include "zephlib/MPCriticalSection.h"

namespace {
LocalPlayerSource g_localPlayer = nullptr;

/// The last step of an update read: a player (never a spectator) looks at its flagship's network.
void FollowFlagshipsNetwork(Arena& world)
{
    std::uint16_t sideId = 0;
    if (!g_localPlayer || !g_localPlayer(sideId)) return;
    Side* side = world.Sides().Find(sideId);
    if (!side) return;
    const Unit* flagship = world.Units().Find(side->operations.CurrentUnit());
    if (!flagship) return;
    if (const Network* n = world.Networks().Find(flagship->networkId.Get())) {
        world.SetCurrentNetworkId(n->GetId());
        return;
    }
    // No such network: the network of the current side's selected unit, as for a null network.
    Side* current = world.Sides().GetCurrentSide();
    const Unit* u = current && current->operations.CurrentUnit() ? world.Units().Find(current->operations.CurrentUnit()) : nullptr;
    world.SetCurrentNetworkId(u ? u->networkId.Get() : 0);
}
}  // namespace

void SetLocalPlayerSource(LocalPlayerSource source) { g_localPlayer = source; }

bool Arena::WriteCycleUpdate(ByteWriter& w)
{
    constexpr MemberChangeTracker::TrackSet mask = kClientChannel;
    ThreadSafe guard(m_session.WorldLock());
    // Whole records written now (new elements, lists written whole) stop being new for the clients.
    struct WriteState {
        Session& s;
        explicit WriteState(Session& session) : s(session)
        {
            s.recordChannelMask = mask;
            s.ioMode = Session::IoMode::ReadingOrSaving;
        }
        ~WriteState()
        {
            s.recordChannelMask = 0;
            s.ioMode = Session::IoMode::Idle;
        }
    } state(m_session);

    w.u32(gameTime);
    if (!m_sides.WriteClientChanges(w, mask)) return false;
    w.u16(timeCompression);
    // A sensor the clients never had cannot travel in the id lists of the sensor form: its unit goes
    // whole again, among the new units.
    // A unit's words are reset after its platform part attached its lists, so a mark may sit in the
    // platform part under an unmarked word 11: the unit counts as changed (and a new one is cleaned).
    for (Unit* u = m_units.First(); u; u = IDListOf<Unit>::Next(u)) {
        TreeListBase* node = u;
        // Mounts and attacks hold plain numbers: compared here with what the clients were last sent.
        for (Mount* m = u->mounts.First(); m; m = IDListOf<Mount>::Next(m)) m->NoteClientChanges(mask);
        for (Mount* m = u->magazines.First(); m; m = IDListOf<Mount>::Next(m)) m->NoteClientChanges(mask);
        for (PendingAttack* p = u->pendingAttacks.First(); p; p = IDListOf<PendingAttack>::Next(p)) p->NoteClientChanges(mask);
        for (ActualAttack* a = u->actualAttacks.First(); a; a = IDListOf<ActualAttack>::Next(a)) a->NoteClientChanges(mask);
        if (!(node->NewFlags() & mask) && u->HoldsUnsentSensor(mask)) node->SetNewFlags(node->NewFlags() | mask);
        if (!(node->Tracker().Word(Unit::kPlatformPart) & mask) && u->changeTracker.IsChanged(mask))
            ClientDeltaWriter::MarkForReceivers(node->Tracker(), mask, Unit::kPlatformPart);
    }
    if (!m_units.WriteClientChanges(w, mask)) return false;
    if (!m_networks.WriteClientChanges(w, mask)) return false;
    m_tracker.Clear(mask);
    return w.ok();
}

bool Arena::ReadCycleUpdate(ByteReader& r)
{
    ThreadSafe guard(m_session.WorldLock());
    struct ReadState {
        Session& s;
        explicit ReadState(Session& session) : s(session) { s.ioMode = Session::IoMode::ReadingOrSaving; }
        ~ReadState() { s.ioMode = Session::IoMode::Idle; }
    } state(m_session);
    // New records in an update are always in the current saved-game format, whatever file the world
    // was first read from.
    m_session.fileVersion = ScenarioHeader::GameFormatVersion();
    // Change maps are read into the records' trackers: a world never bound gets them sized here.
    if (m_tracker.WordCount() == 0) BindChangeTracking(0);

    const std::uint32_t time = r.u32();
    if (!r.ok()) return false;
    SetGameTime(time);
    if (!m_sides.ReadClientChanges(r)) return false;
    const std::uint16_t compression = r.u16();
    if (!r.ok()) return false;
    SetTimeCompression(compression);
    TimeCompression().stopped = compression == 0 ? 1 : 0;
    if (!m_units.ReadClientChanges(r)) return false;
    // A network the client did not hold shows in the side window's lists.
    std::vector<std::uint16_t> held;
    for (const Network* n = m_networks.First(); n; n = IDListOf<Network>::Next(n)) held.push_back(n->GetId());
    std::sort(held.begin(), held.end());
    const bool read = m_networks.ReadClientChanges(r);
    for (const Network* n = m_networks.First(); n; n = IDListOf<Network>::Next(n)) {
        if (!std::binary_search(held.begin(), held.end(), n->GetId())) {
            RefreshSideWindow();
            break;
        }
    }
    if (!read || !r.ok()) return false;
    FollowFlagshipsNetwork(*this);
    return true;
}
