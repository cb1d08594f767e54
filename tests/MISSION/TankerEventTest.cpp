// Air-to-air refuelling: the receiver closes on the tanker, takes fuel once per clock second within a
// mile at the tanker's altitude, and both are released with the tanker's promise settled.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Arena/Entities/Plane.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/CreateEvent.h"
#include "MISSION/TankerEvent.h"
#include "Math/NavMath.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexPlane.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "gameui/PlayerMessages.h"
#include "navigation/PathOrderEvents.h"
#include "scenario/SideManager.h"
#include "sensors/Network.h"
#include "support/AnnexTestData.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {

namespace id = annexdata::id;
constexpr std::uint32_t kAvFuel = TankerEvent::kAviationFuel;

// Tanker and receiver start at the same position and altitude, so a transfer can begin at once and
// each test changes just the condition it is about. Events are handled by direct calls, without
// the clock running.
class TankerEventTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        // The annex entries must exist before the fighter can be looked up and its ranges worked
        // out from them. They are kept outside the fixture, so TearDown resets them.
        annexdata::FillFixtureAnnexes();
        InstallAircraftAndWeaponModels();
        AnnexPlane& fighter = *FindAnnexPlane(id::kFighter);
        fighter.range_nm = ComputeRange(fighter, 0);
        for (auto& l : fighter.loadouts) l.range_nm = ComputeRange(fighter, l.id);
        ComputePerformanceTable(fighter);
        MakeSession().fileVersion = testunit::CurrentFileVersion();
        World().Sides().AddSide(1, "Blue");
        World().Sides().SetCurrentSide(1);
        World().Networks().Insert(std::make_unique<Network>(5));
        World().SetCurrentNetworkId(5);
        // At compression 1 a handling stands for one second and moves 50 units, the figure most of
        // the tests count on.
        World().SetTimeCompression(1);
        SetGameMessageListener([this](const std::string& t) { messages.push_back(t); });
        tanker = &AddPlane(70, "Texaco");
        tanker->planeFlags = tanker->planeFlags | Plane::kCentrelineDrogue;
        receiver = &AddPlane(71, "Viper");
        // The receiver gives up 2000 units first; with full tanks there would be no room and the
        // order would end at once.
        receiver->TakeFuel(2000, kAvFuel, false);
    }
    void TearDown() override
    {
        // The listener holds a pointer to this fixture and has to go before the fixture does.
        SetGameMessageListener(nullptr);
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }
    Plane& AddPlane(std::uint16_t unitId, const std::string& name)
    {
        auto p = std::make_unique<Plane>(id::kFighter, unitId, id::kAirToAir);
        p->sideId = 1;
        p->networkId = 5;
        p->name = name;
        p->SetLocation(LatLonPoint{0, 0});
        p->SetAltitude(12000.0);
        FindNetwork(5)->AddMember(unitId);
        return *static_cast<Plane*>(World().Units().Insert(std::move(p)));
    }
    // Fuel on board is worked out as capacity less free space, so the tests measure what really
    // moved and not what the event says it moved.
    static std::int32_t Held(Unit& u) { return u.GetFuelCapacity(kAvFuel) - u.GetFuelSpace(kAvFuel); }
    /// A latitude north of the tanker at exactly that range (1/4096 nm).
    static std::int32_t LatitudeAtRange(std::int32_t range)
    {
        // The search goes up one unit at a time and stops at the first latitude whose range is not
        // below the one asked for. It ends at 1 << 20 units, about 256 nm, and then gives -1.
        for (std::int32_t lat = 0; lat < 1 << 20; ++lat)
            if (NavMath::RangeFromTo(LatLonPoint{0, 0}, LatLonPoint{lat, 0}) >= range) return lat;
        return -1;
    }
    /// The event, made by the order, taken off the queue to be handled by the test.
    std::unique_ptr<TankerEvent> Order(std::uint32_t amount)
    {
        // Making the event already adds its amount to the tanker's fuelCommitted, and destroying
        // it takes off what is still owed. Taking it off the queue changes neither, so the
        // returned pointer owns both the event and its promise.
        auto* e = new TankerEvent(amount, receiver->GetId(), tanker->GetId());
        ScheduleEvent(e);
        CancelEvent(e);
        return std::unique_ptr<TankerEvent>(e);
    }
    std::size_t Count(const std::string& part) const
    {
        return static_cast<std::size_t>(std::count_if(messages.begin(), messages.end(),
                                                       [&](const std::string& m) { return m.find(part) != std::string::npos; }));
    }
    std::vector<std::string> messages;
    Plane* tanker = nullptr;
    Plane* receiver = nullptr;
};

TEST_F(TankerEventTest, AReceiverWithinOneMileTakesFuelAndOneFurtherIsSentToTheTanker)
{
    const std::int32_t lat = LatitudeAtRange(4096);
    ASSERT_EQ(NavMath::RangeFromTo(LatLonPoint{0, 0}, LatLonPoint{lat, 0}), 4096);
    struct Case { std::int32_t lat; bool refuels; };
    // One mile is 4096 units and still counts as alongside; 4097 is the first range that does not.
    // The two cases sit on either side of that limit.
    for (const Case& c : {Case{lat, true}, Case{LatitudeAtRange(4097), false}}) {
        receiver->SetLocation(LatLonPoint{c.lat, 0});
        // A path left from before would make the second case's check for a new path pass by
        // itself.
        receiver->ClearPath();
        const std::int32_t before = Held(*receiver);
        auto e = Order(1000);
        const std::uint32_t now = World().GameTime();
        EXPECT_TRUE(e->HandleEvent());
        if (c.refuels) {
            EXPECT_EQ(Held(*receiver), before + 50);
            EXPECT_EQ(e->GetTime(), now + 1);
            EXPECT_EQ(e->Amount(), 950u);
            EXPECT_TRUE(receiver->Flags() & TankerEvent::kFlagRefuelling);
            EXPECT_EQ(Count("is now starting to refuel from"), 1u);
        } else {
            EXPECT_EQ(Held(*receiver), before);
            EXPECT_NE(receiver->path.First(), nullptr) << "sent to the tanker's position";
            EXPECT_GT(e->GetTime(), now);
            EXPECT_EQ(e->Amount(), 1000u);
        }
        // The tanker is marked as refuelling in both cases, even while the receiver is still on
        // its way.
        EXPECT_TRUE(tanker->Flags() & TankerEvent::kFlagRefuelling);
    }
}

TEST_F(TankerEventTest, AwayFromTheEquatorHalfAMileIsAlongside)
{
    // At 9.5N the cosine form of the great-circle range reads two miles or more for any short range.
    const LatLonPoint at{9 * 245760 + 122880, 2 * 245760};
    tanker->SetLocation(at);
    // 2048 units of latitude are half a mile, well inside the limit of 4096.
    receiver->SetLocation(LatLonPoint{at.latitude + 2048, at.longitude});
    receiver->ClearPath();
    const std::int32_t before = Held(*receiver);
    auto e = Order(1000);
    EXPECT_TRUE(e->HandleEvent());
    EXPECT_EQ(Held(*receiver), before + 50);
    EXPECT_EQ(receiver->path.First(), nullptr) << "alongside, not sent anywhere";
}

// The next handling comes as many seconds later as the compression says, so the amount grows with
// it: 50, 150 and 500 units for 1, 3 and 10. The flow per game second stays the same.
TEST_F(TankerEventTest, EachHandlingMovesFiftyUnitsPerGameSecondOfCompression)
{
    for (std::uint16_t c : {1, 3, 10}) {
        World().SetTimeCompression(c);
        // Fuel is taken out before each round so that even the 500 units of the last one fit and
        // no round ends early.
        receiver->TakeFuel(1000, kAvFuel, false);
        const std::int32_t before = Held(*receiver), tankerBefore = Held(*tanker);
        auto e = Order(2000);
        const std::uint32_t promisedBefore = tanker->fuelCommitted;
        EXPECT_TRUE(e->HandleEvent());
        EXPECT_EQ(Held(*receiver) - before, 50 * c);
        EXPECT_EQ(tankerBefore - Held(*tanker), 50 * c);
        EXPECT_EQ(tanker->fuelCommitted, promisedBefore - 50u * c);
        EXPECT_EQ(e->GetTime(), World().GameTime() + c);
    }
}

// The event does not give up over a difference in altitude. It orders the climb, asks to be
// handled again a second later and moves fuel once the altitudes agree.
TEST_F(TankerEventTest, ADifferentAltitudeGetsAClimbOrderAndNoFuelThatHandling)
{
    receiver->SetAltitude(3000.0);
    const std::int32_t before = Held(*receiver);
    auto e = Order(500);
    EXPECT_TRUE(e->HandleEvent());
    EXPECT_EQ(Held(*receiver), before);
    EXPECT_EQ(e->GetTime(), World().GameTime() + 1);
    EXPECT_NE(FindNextUnitEvent(Code(EventType::SetAlt), nullptr, receiver->GetId()), nullptr);
    // The altitude is set directly in place of flying the climb, and the same event is then
    // handled again.
    receiver->SetAltitude(12000.0);
    EXPECT_TRUE(e->HandleEvent());
    EXPECT_EQ(Held(*receiver), before + 50);
}

TEST_F(TankerEventTest, AFullReceiverEndsWithOneMessageAndThePromiseTakenOff)
{
    const std::int32_t room = receiver->GetFuelSpace(kAvFuel);
    // Exactly 30 units of room are left, less than the 50 of one handling: 30 stay in the receiver
    // and the other 20 return to the tanker.
    receiver->AddFuel(room - 30, kAvFuel);
    const std::int32_t tankerBefore = Held(*tanker);
    auto e = Order(500);
    EXPECT_EQ(tanker->fuelCommitted, 500u);
    EXPECT_FALSE(e->HandleEvent());
    EXPECT_EQ(receiver->GetFuelSpace(kAvFuel), 0);
    EXPECT_EQ(tankerBefore - Held(*tanker), 30) << "what did not fit went back";
    EXPECT_EQ(tanker->fuelCommitted, 0u);
    EXPECT_EQ(Count("has finished refueling"), 1u);
    EXPECT_FALSE(receiver->Flags() & TankerEvent::kFlagRefuelling);
    EXPECT_FALSE(tanker->Flags() & TankerEvent::kFlagRefuelling);
    // The promise was settled when the transfer ended, so destroying the event must not take it
    // off again. The figure is unsigned, and a second subtraction would wrap it round to a huge
    // number.
    e.reset();
    EXPECT_EQ(tanker->fuelCommitted, 0u);
    EXPECT_EQ(Count("has finished refueling"), 1u);
}

TEST_F(TankerEventTest, ATankerOwingAnotherReceiverStaysOnStation)
{
    Plane& second = AddPlane(72, "Cobra");
    second.SetLocation(LatLonPoint{LatitudeAtRange(40000), 0});
    second.TakeFuel(2000, kAvFuel, false);
    // This event is never scheduled. Making it is enough to promise 800, which together with the
    // 300 of the order below gives 1100.
    auto waiting = std::make_unique<TankerEvent>(800, second.GetId(), tanker->GetId());
    receiver->AddFuel(receiver->GetFuelSpace(kAvFuel) - 10, kAvFuel);
    auto e = Order(300);
    EXPECT_EQ(tanker->fuelCommitted, 1100u);
    EXPECT_FALSE(e->HandleEvent());
    e.reset();
    EXPECT_EQ(tanker->fuelCommitted, 800u);
    EXPECT_TRUE(tanker->Flags() & TankerEvent::kFlagRefuelling) << "still owed to the second receiver";
    // The second order given up: its promise goes back and the tanker is free.
    waiting.reset();
    EXPECT_EQ(tanker->fuelCommitted, 0u);
    EXPECT_FALSE(tanker->Flags() & TankerEvent::kFlagRefuelling);
}

// With 20 units left the tanker gives those 20 and the order ends. The 480 that can no longer be
// delivered are also struck from the promise.
TEST_F(TankerEventTest, ADryTankerEndsTheTransferAndItsPromise)
{
    tanker->TakeFuel(Held(*tanker) - 20, kAvFuel, false);
    const std::int32_t before = Held(*receiver);
    auto e = Order(500);
    EXPECT_FALSE(e->HandleEvent());
    EXPECT_EQ(Held(*receiver), before + 20);
    EXPECT_EQ(tanker->fuelCommitted, 0u);
    EXPECT_EQ(e->Amount(), 0u);
}

// Scheduling the second order removes the first from the queue and takes back its 400, so the
// tanker owes 250 and not 650.
TEST_F(TankerEventTest, ASecondOrderForTheReceiverReplacesTheFirstAndItsPromise)
{
    ScheduleEvent(new TankerEvent(400, receiver->GetId(), tanker->GetId()));
    EXPECT_EQ(tanker->fuelCommitted, 400u);
    ScheduleEvent(new TankerEvent(250, receiver->GetId(), tanker->GetId()));
    EXPECT_EQ(tanker->fuelCommitted, 250u);
    std::vector<TankerEvent*> queued;
    for (GameEvent* e = FindNextEvent(nullptr, Code(EventType::Tanker)); e; e = FindNextEvent(e, Code(EventType::Tanker)))
        queued.push_back(static_cast<TankerEvent*>(e));
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0]->Amount(), 250u);
}

TEST_F(TankerEventTest, AStoredRefuellingIsAlreadyPromisedAndCutRecordsFail)
{
    auto stored = std::make_unique<TankerEvent>();
    {
        ByteWriter bytes;
        bytes.u32(0);
        bytes.u16(receiver->GetId());
        bytes.u16(tanker->GetId());
        bytes.u32(600);
        ByteReader r(bytes.Data());
        stored->Read(r, testunit::CurrentFileVersion());
        ASSERT_TRUE(r.ok());
    }
    // The tanker's own saved figure already includes the stored order, which is why reading the
    // event must not add its 600 again.
    tanker->fuelCommitted = 600;  // saved with the tanker
    EXPECT_TRUE(stored->HandleEvent());
    EXPECT_EQ(tanker->fuelCommitted, 550u) << "the stored amount is not promised a second time";
    // One handling moved 50 and left 550 owed. Destroying the event takes off that remainder, so
    // the promise ends at 0.
    stored.reset();
    EXPECT_EQ(tanker->fuelCommitted, 0u) << "the handled event owns its promise";

    // A whole record is 4 + 2 + 2 + 4 = 12 bytes, so each length from 0 to 11 is too short and
    // must leave the reader in error.
    for (std::size_t cut = 0; cut < 12; ++cut) {
        ByteWriter bytes;
        bytes.u32(1);
        bytes.u16(2);
        bytes.u16(3);
        bytes.u32(4);
        const std::string data = bytes.Data().substr(0, cut);
        ByteReader r(data);
        TankerEvent e;
        e.Read(r, testunit::CurrentFileVersion());
        EXPECT_FALSE(r.ok()) << cut;
    }
}

}  // namespace
