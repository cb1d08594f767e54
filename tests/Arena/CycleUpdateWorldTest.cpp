// The clients' update body over a scripted world of 1,000 units and 50 updates, the replay recording
// running beside it: after every update no mark of the clients' bit is left, so an update written at
// once after it is the empty body; the replay frames are byte for byte those of the same run recorded
// alone.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Arena/Components/Attacks.h"
#include "Arena/ScenarioHeader.h"
#include "Map/Threat_Poly.h"
#include "scenario/Side.h"
#include "sensors/Network.h"
#include "support/LargeWorld.h"
#include "support/WorldFixture.h"

namespace {
constexpr MemberChangeTracker::TrackSet kClients = Arena::kClientChannel;
constexpr int kUnits = 1000, kUpdates = 50;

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
    /// The scripted run: the world bound for the replay alone or for the clients too (an update after
    /// every frame, each checked); the replay frames written.
    std::vector<std::string> Run(bool clients)
    {
        MakeSession(true).fileVersion = ScenarioHeader::GameFormatVersion();
        largeworld::Populate(World(), kUnits, 35);
        Side& blue = *World().Sides().Find(1);
        ReferencePoint* point = blue.AddReferencePoint(DegPoint(5, 5));
        const LatLonPoint corners[3] = {DegPoint(1, 1), DegPoint(2, 1), DegPoint(1, 2)};
        blue.threats.Zones().Insert(std::make_unique<Threat_Poly>(corners, 3, 7, 1u));
        World().SetTimeCompression(15);
        World().BindChangeTracking(clients ? 3 : 1);
        EXPECT_NE(point, nullptr);

        std::vector<std::string> frames;
        const std::uint16_t plane = kUnits + 1;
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
            if (step == 20) World().Units().Erase(World().Units().Find(500));  // destroyed and removed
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
}  // namespace
