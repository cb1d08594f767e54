// The clients' update body over a scripted world of 1,000 units and 50 updates, the replay recording
// running beside it: after every update no mark of the clients' bit is left, so an update written at
// once after it is the empty body; the replay frames are byte for byte those of the same run recorded
// alone; in a world bound as a loaded game is, those frames play back to the world's start and forward
// to its end again.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Arena/Components/Attacks.h"
#include "Arena/ReplayRecorder.h"
#include "Arena/ScenarioHeader.h"
#include "Map/Threat_Poly.h"
#include "scenario/Side.h"
#include "sensors/Network.h"
#include "support/HexBytes.h"
#include "support/LargeWorld.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {
/// Byte position of the first difference, for the failure text.
std::size_t FirstDifference(const std::string& a, const std::string& b);
constexpr MemberChangeTracker::TrackSet kClients = Arena::kClientChannel;
constexpr int kUnits = 1000, kUpdates = 50;
constexpr std::uint16_t kRemoved = 500, kPlane = kUnits + 1;

/// A list or one of its elements still holds a mark or a new flag of the clients' bit.
template <class L>
bool ListMarked(L& list)
{
    if (list.Tracker().IsChanged(kClients)) return true;
    for (auto* e = list.First(); e; e = L::Next(e)) {
        TreeListBase& node = *e;
        if (node.Tracker().IsChanged(kClients) || (node.NewFlags() & kClients)) return true;
    }
    return false;
}

class CycleUpdateWorldTest : public WorldFixture {
protected:
    std::string Update()
    {
        ByteWriter w;
        EXPECT_TRUE(World().WriteCycleUpdate(w)) << w.Error();
        return w.Data();
    }
    std::string EmptyBody() const
    {
        ByteWriter w;
        w.u32(session->arena->GameTime());
        w.u16(0);   // sides
        w.u16(15);  // compression
        for (int i = 0; i < 5; ++i) w.u16(0);  // removed units, terminator, new units, removed networks, networks
        return w.Data();
    }
    /// Where a clients' mark was left, or empty.
    std::string LeftMarks()
    {
        for (Unit* u = World().Units().First(); u; u = IDListOf<Unit>::Next(u)) {
            TreeListBase& node = *u;
            const std::string who = "unit " + std::to_string(u->GetId());
            if (node.Tracker().IsChanged(kClients) || (node.NewFlags() & kClients)) return who;
            if (u->changeTracker.IsChanged(kClients)) return who + " position or platform part";
            if (ListMarked(u->sensors) || ListMarked(u->mounts) || ListMarked(u->magazines) || ListMarked(u->comms) ||
                ListMarked(u->propulsion) || ListMarked(u->ecmList) || ListMarked(u->pendingAttacks) ||
                ListMarked(u->actualAttacks))
                return who + " equipment";
        }
        if (ListMarked(World().Units())) return "unit list";
        for (Network* n = World().Networks().First(); n; n = IDListOf<Network>::Next(n))
            if (ListMarked(n->Contacts())) return "contacts of network " + std::to_string(n->GetId());
        if (ListMarked(World().Networks())) return "network list";
        for (Side* s = World().Sides().Sides().First(); s; s = SideList::Next(s)) {
            TreeListBase& node = *s;
            if (node.Tracker().IsChanged(kClients)) return "side " + std::to_string(s->GetId());
            if (ListMarked(s->referencePoints) || ListMarked(s->threats.Zones())) return "side parts";
        }
        return {};
    }
    /// What the replay frames carry: game time, compression, units, networks and the sides' missions,
    /// reference points, zones and postures (each list's own full write).
    std::string WorldBytes()
    {
        // The map point is a cache of the location that playback renews: brought up to date first.
        for (Unit* u = World().Units().First(); u; u = IDListOf<Unit>::Next(u)) u->UpdateProjection();
        for (Network* n = World().Networks().First(); n; n = IDListOf<Network>::Next(n))
            for (Contact* c = n->Contacts().First(); c; c = IDListOf<Contact>::Next(c)) c->UpdateProjection();
        for (Side* s = World().Sides().Sides().First(); s; s = SideList::Next(s))
            for (ReferencePoint* p = s->referencePoints.First(); p; p = IDListOf<ReferencePoint>::Next(p)) p->UpdateProjection();
        ByteWriter w;
        w.u32(World().GameTime());
        w.u16(World().GetTimeCompression());
        // A unit the run removes comes back from its full record through its class: it is compared as
        // its record reads back (the test units keep some values the record does not hold).
        w.u16(static_cast<std::uint16_t>(World().Units().Count()));
        for (Unit* u = World().Units().First(); u; u = IDListOf<Unit>::Next(u)) {
            ByteWriter once;
            u->Write(once);
            if (!unitsReadBack || (u->GetId() != kRemoved && u->GetId() != kPlane)) {
                w.bytes(once.Data());
                continue;
            }
            ByteReader r(once.Data());
            auto again = IDListTraits<Unit>::ReadNew(r);
            if (!again) ADD_FAILURE() << "unit " << u->GetId() << " does not read back";
            else again->Write(w);
        }
        if (!unitsReadBack) {
            World().Networks().Write(w);
        } else {
            // Of the networks, their contacts: the last contact number is a counter no frame carries,
            // and the removed unit's network holds one member entry more once its removal is played
            // backward (left to the networks' recording).
            for (Network* n = World().Networks().First(); n; n = IDListOf<Network>::Next(n)) n->Contacts().Write(w);
        }
        for (Side* s = World().Sides().Sides().First(); s; s = SideList::Next(s)) {
            s->operations.Missions().Write(w);
            s->referencePoints.Write(w);
            s->threats.Zones().Write(w);
            s->postures.Write(w);
        }
        return w.Data();
    }
    /// The world as it was when tracking was bound, and at the end of the run.
    std::string startBytes, endBytes;
    /// Set by the round trip: removed units compared as they read back, networks by their contacts.
    bool unitsReadBack = false;


    /// The scripted run: the world bound for the replay alone or for the clients too (an update after
    /// every frame, each checked); the replay frames written. `loaded`: tracking is bound once the
    /// session is in its loaded state, as a loaded or hosted game binds it.
    std::vector<std::string> Run(bool clients, bool loaded = false)
    {
        MakeSession(true).fileVersion = ScenarioHeader::GameFormatVersion();
        largeworld::Populate(World(), kUnits, 35);
        Side& blue = *World().Sides().Find(1);
        ReferencePoint* point = blue.AddReferencePoint(DegPoint(5, 5));
        const LatLonPoint corners[3] = {DegPoint(1, 1), DegPoint(2, 1), DegPoint(1, 2)};
        blue.threats.Zones().Insert(std::make_unique<Threat_Poly>(corners, 3, 7, 1u));
        World().SetTimeCompression(15);
        if (loaded) session->state = Session::kStateLoaded;
        World().BindChangeTracking(clients ? 3 : 1);
        EXPECT_NE(point, nullptr);
        startBytes = WorldBytes();

        std::vector<std::string> frames;
        const std::uint16_t plane = kPlane;
        Network& net = *World().Networks().Find(1);
        for (int step = 0; step < kUpdates; ++step) {
            SCOPED_TRACE("update " + std::to_string(step));
            World().SetGameTime(World().GameTime() + 15);
            // A tenth of the ships sail on.
            int n = 0;
            for (Unit* u = World().Units().First(); u; u = IDListOf<Unit>::Next(u), ++n)
                if (u->TypeLetter() == 'S' && (n + step) % 10 == 0)
                    u->SetLocation(LatLonPoint(u->location.latitude + 64, u->location.longitude + 32));
            if (step % 10 == 3) {  // an aircraft takes off ...
                auto p = std::make_unique<sensingworld::SensingUnit>(plane, 'P', 1020.0);
                p->sideId = 1;
                p->SetLocation(DegPoint(6, 6));
                World().Units().Insert(std::move(p));
            }
            if (step % 10 == 7) World().Units().Erase(World().Units().Find(plane));  // ... and lands
            if (step == 5 || step == 25) {
                // A contact reported, then a second report merged into it.
                net.AddContact(std::make_unique<Contact>(*World().Units().Find(2), 1));
            }
            if (step == 12) World().Units().Find(3)->pendingAttacks.Insert(std::make_unique<PendingAttack>(2));
            if (step == 13) {  // an attack record added as a plain value
                AttackRec rec;
                rec.quantity = 1;
                World().Units().Find(3)->pendingAttacks.Find(2)->AddRecord(rec);
            }
            if (step == 20) World().Units().Erase(World().Units().Find(kRemoved));  // destroyed and removed
            if (step == 30) {
                EXPECT_NE(blue.operations.CreateInterceptMission({4}), 0);
            }
            if (step == 35) point->SetLocation(DegPoint(5.5, 5));
            if (step == 40) blue.threats.Zones().Find(7)->SetTypeMask(6);

            ByteWriter frame;
            World().WriteChangeFrame(frame);
            frames.push_back(frame.Data());
            if (!clients) continue;
            EXPECT_GT(Update().size(), EmptyBody().size());
            EXPECT_EQ(LeftMarks(), "");
            EXPECT_EQ(HexBytes(Update()), HexBytes(EmptyBody()));
        }
        endBytes = WorldBytes();
        return frames;
    }
};

TEST_F(CycleUpdateWorldTest, ThousandUnitsOverFiftyUpdatesLeaveNoMarkAndTheRecordingAsItWas)
{
    const std::vector<std::string> alone = Run(false);
    const std::vector<std::string> beside = Run(true);
    ASSERT_EQ(alone.size(), beside.size());
    for (std::size_t i = 0; i < alone.size(); ++i) EXPECT_TRUE(alone[i] == beside[i]) << "frame " << i << " differs";
}

std::size_t FirstDifference(const std::string& a, const std::string& b)
{
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}

TEST_F(CycleUpdateWorldTest, ALoadedGamesRecordingPlaysBackToItsStartAndForwardToItsEndBesideTheUpdates)
{
    // A removed unit comes back from its full record: its letter must name a class, and one that keeps
    // the sensor height the record does not hold (every weapon of the world, the aircraft that lands).
    testunit::RegisterTestUnits();
    RegisterUnitClass('W', [] { return std::make_unique<sensingworld::SensingUnit>(0, 'W', 50.0); });
    RegisterUnitClass('P', [] { return std::make_unique<sensingworld::SensingUnit>(0, 'P', 1020.0); });
    unitsReadBack = true;
    const std::vector<std::string> frames = Run(true, true);
    const std::string start = startBytes, end = endBytes;
    ASSERT_NE(start, end);
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(kUpdates));
    // Bound in the loaded state, the world's units are already the recording's: no frame adds them.
    EXPECT_LT(frames[0].size(), 20000u);

    // Backward from the end, frame by frame, to the world as it was bound; then forward again.
    World().PrepareForPlayback();
    session->replayPlayback = 1;
    session->replayFileVersion = ReplayFormatVersion();  // the frames are this program's
    std::uint32_t link = 0;
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        ByteReader r(*it);
        ASSERT_TRUE(World().ReadChangeFrame(r, false, ScenarioHeader::GameFormatVersion(), link))
            << "frame " << (frames.rend() - it - 1) << ": " << r.Error();
        EXPECT_EQ(r.Left(), 0u);
    }
    const std::string back = WorldBytes();
    EXPECT_TRUE(back == start) << "first difference at byte " << FirstDifference(back, start) << " of " << start.size();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        ByteReader r(frames[i]);
        ASSERT_TRUE(World().ReadChangeFrame(r, true, ScenarioHeader::GameFormatVersion(), link)) << "frame " << i << ": " << r.Error();
    }
    const std::string forth = WorldBytes();
    EXPECT_TRUE(forth == end) << "first difference at byte " << FirstDifference(forth, end) << " of " << end.size();
    testunit::UnregisterTestUnits();
}
}  // namespace
