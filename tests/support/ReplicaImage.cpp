/*
 * Turns a world into a byte string that tests can compare. Of writes the clock, sides,
 * compression, units and networks as change records, with the session switched for the duration
 * into a state that writes every member. OfReadBack saves the world, reads the bytes into a
 * temporary session and calls Of on that copy. Both hold the world's lock while they write from
 * it, and both put back the session settings they change.
 */
#include "support/ReplicaImage.h"

#include <memory>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/ScenarioHeader.h"
#include "Arena/Session.h"
#include "common/ByteWriter.h"
#include "common/MemberChangeTracker.h"
#include "scenario/Side.h"
#include "sensors/Network.h"
#include "zephlib/MPCriticalSection.h"

namespace replicaimage {
std::string Of(Arena& world)
{
    constexpr MemberChangeTracker::TrackSet mask = MemberChangeTracker::kEveryMemberChannel;
    Session& session = world.GetSession();
    ThreadSafe guard(session.WorldLock());
    // Restores the mask and the mode in its destructor, so an exception from a writer cannot leave
    // them changed. It is declared after the guard and therefore destroyed first, while the lock
    // is still held.
    struct WriteState {
        Session& s;
        MemberChangeTracker::TrackSet channels = s.recordChannelMask;
        Session::IoMode mode = s.ioMode;
        explicit WriteState(Session& session) : s(session)
        {
            s.recordChannelMask = mask;
            s.ioMode = Session::IoMode::ReadingOrSaving;
        }
        ~WriteState()
        {
            s.recordChannelMask = channels;
            s.ioMode = mode;
        }
    } state(session);
    MemberChangeTracker::EveryMemberMarked everything;
    ByteWriter w;
    // The update body's order: clock, sides, compression, units, networks.
    w.u32(world.GameTime());
    world.Sides().WriteClientChanges(w, mask);
    w.u16(world.GetTimeCompression());
    world.Units().WriteClientChanges(w, mask);
    world.Networks().WriteClientChanges(w, mask);
    return w.Data();
}

std::string OfReadBack(Arena& world)
{
    Session& session = world.GetSession();
    ByteWriter w;
    {
        ThreadSafe guard(session.WorldLock());
        const Session::IoMode mode = session.ioMode;
        session.ioMode = Session::IoMode::ReadingOrSaving;
        for (Unit* u = world.Units().First(); u; u = IDListOf<Unit>::Next(u)) u->UpdateProjection();
        const bool written = world.Sides().Write(w) && world.Units().Write(w) && world.Networks().Write(w);
        // Put back before the error return below, so a failed save leaves the mode as it was.
        session.ioMode = mode;
        if (!written) return "the world does not save: " + w.Error();
    }
    Session* was = CurrentSession();
    auto copy = std::make_unique<Session>();
    // The bytes were written just now, so they are read as the current format.
    copy->fileVersion = ScenarioHeader::GameFormatVersion();
    copy->ioMode = Session::IoMode::ReadingOrSaving;
    SetCurrentSession(copy.get());
    Arena& again = *copy->arena;
    ByteReader r(w.Data());
    std::string image;
    // Reads in the order of the writes above; the first failure stops the chain and its text is
    // returned in place of an image.
    if (again.Sides().Read(r) && again.Units().Read(r) && again.Networks().Read(r) && r.ok()) {
        copy->ioMode = Session::IoMode::Idle;
        // The clock and the compression are not among the saved parts, yet Of writes them, so they
        // are copied by hand.
        again.SetGameTime(world.GameTime());
        again.SetTimeCompression(world.GetTimeCompression());
        // Sized as a client's world is: its trackers' words are the bitmaps' counts.
        again.BindChangeTracking(0);
        image = Of(again);
    } else {
        image = "the world does not read back: " + r.Error();
    }
    // The copy is destroyed while it is still the current session, and the earlier one returns
    // afterwards. `again` must not be used from here on.
    copy.reset();
    SetCurrentSession(was);
    return image;
}
}  // namespace replicaimage
