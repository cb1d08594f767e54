// Cut and scrambled copies of real streams: every reader must refuse or accept them cleanly, never
// read past its bytes, and leave its list consistent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Arena/CurrentSession.h"
#include "common/PropertySet.h"
#include "common/GameErrors.h"
#include "ScrambledStreams.h"
#include "TestRecords.h"

namespace {

// Makes a fresh session current for each test and counts game messages instead of showing them.
// TearDown must take both away again, because the session and the captured counter die with the
// fixture.
class DamagedStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        session.state = Session::kStateConstructed;
        SetCurrentSession(&session);
        SetGameMessageListener([this](const std::string&) { ++messages; });
    }
    void TearDown() override
    {
        SetGameMessageListener(nullptr);
        SetCurrentSession(nullptr);
    }

    Session session;
    int messages = 0;
};

// Fills the caller's list with vessels 1 to 6 and returns its written form. The list stays filled,
// so a test can go on changing it and still hold the bytes of the state before.
std::string StartState(TestVesselList& list)
{
    for (std::uint16_t id = 1; id <= 6; ++id)
        list.Insert(new TestVessel(id, id * 10, static_cast<std::uint16_t>(id * 30), "ship" + std::to_string(id)));
    ByteWriter w;
    EXPECT_TRUE(list.Write(w));
    return w.Data();
}

}  // namespace

TEST_F(DamagedStreamTest, WholeListReads)
{
    TestVesselList source;
    const std::string bytes = StartState(source);
    ReadCutAndScrambled(bytes, [](const std::string& s) {
        TestVesselList list;
        ByteReader r(s);
        const bool ok = list.Read(r);
        EXPECT_TRUE(list.CheckConsistency());
        // A scrambled count must not create more vessels than there are bytes to read them from.
        EXPECT_LE(list.Count(), s.size());
        if (!ok) {
            EXPECT_FALSE(r.Error().empty());
        }
        return ok;
    });
}

TEST_F(DamagedStreamTest, ChangeRecordPlayback)
{
    MemberChangeTracker owner;
    owner.Reset(1);
    TestVesselList world;
    // Written before any edit, so each replica below begins from the state that the recorded
    // changes start from.
    const std::string start = StartState(world);
    world.Tracker().SetParent(&owner, 1, 0);
    world.ResetTracking(1);
    session.state = Session::kStateLoaded;
    world.Insert(new TestVessel(9, 5, 6, "late"));
    world.Find(2)->speed = -77;
    world.Find(3)->name = "renamed";
    world.Find(4)->heading = 99;
    // Vessel 4 is changed and then erased within one frame, so the record has to cope with both
    // for the same id.
    world.Erase(world.Find(4));
    world.Erase(world.Find(5));
    ByteWriter w;
    ASSERT_TRUE(world.Record(w));
    const std::string frame = w.Data();

    session.replayPlayback = 1;
    // Both directions begin from the start state. Backward playback therefore meets a list that
    // lacks vessel 9 and still holds 4 and 5, and must refuse or accept that without breaking the
    // list.
    for (bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "forward" : "backward");
        ReadCutAndScrambled(frame, [&](const std::string& s) {
            MemberChangeTracker replayOwner;
            replayOwner.Reset(1);
            TestVesselList replica;
            ByteReader startReader(start);
            EXPECT_TRUE(replica.Read(startReader));
            replica.Tracker().SetParent(&replayOwner, 0, 0);
            replica.ResetTracking(0);
            ByteReader r(s);
            const bool ok = replica.Playback(r, forward);
            EXPECT_TRUE(replica.CheckConsistency());
            if (!ok) {
                EXPECT_FALSE(r.Error().empty());
            }
            // Bytes left over count as a refusal, even when Playback itself succeeds.
            return ok && r.Left() == 0;
        });
    }
}

TEST_F(DamagedStreamTest, PropertySetStreamForm)
{
    auto set = AdoptSmart<PropertySet>(new PropertySet);
    set->SetName("Damaged.Set");
    set->SetInteger("damaged.count", 12);
    set->SetReal("damaged.range", 2.5);
    set->SetString("damaged.text", "words");
    // A property with no value and, below, a reference to no set join the plain values, so their
    // stream forms get damaged too.
    set->DeclareProperty("damaged.marker");
    set->SetPropertySet("damaged.ref", SmartPointer<PropertySet>());
    ByteWriter w;
    ASSERT_TRUE(set->WriteBinary(w));
    ReadCutAndScrambled(w.Data(), [](const std::string& s) {
        auto read = AdoptSmart<PropertySet>(new PropertySet);
        ByteReader r(s);
        const bool ok = read->ReadBinary(r);
        // The set's own validity must agree with the result, so a caller may check either one.
        EXPECT_EQ(ok, read->IsValid());
        EXPECT_LE(read->Items().size(), s.size());
        return ok;
    });
}
