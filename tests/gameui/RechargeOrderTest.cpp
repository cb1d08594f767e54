// The battery recharge order on submarines of the annex fixture: the lines it posts, the snorkel depth a
// boat without an air-independent plant is sent to, and the nuclear boat's refusal.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/Sub.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/EventTypes.h"
#include "gameui/Game2UIAccess.h"
#include "common/GameErrors.h"
#include "navigation/PathOrderEvents.h"
#include "support/AnnexTestData.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {
namespace id = annexdata::id;

// The order is tried on real Sub objects in the world, with its effects read from three places:
// the lines returned, the boat's recharging flag and the depth orders in the event queue.
class RechargeOrderTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        annexdata::FillFixtureAnnexes();
        annexdata::AddShipFixtureRecords();
        RegisterVesselClasses();
        MakeSession().fileVersion = testunit::CurrentFileVersion();
    }
    void TearDown() override
    {
        // The empty entries take the place of what RegisterVesselClasses put in for ships and
        // submarines.
        RegisterUnitClass('S', {});
        RegisterUnitClass('U', {});
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }
    Sub& AddSub(std::uint16_t unitId, std::uint16_t classId)
    {
        auto boat = std::make_unique<Sub>(unitId, classId);
        // The boat starts well below the snorkel depth of -20, so an order to go there is a real
        // change.
        boat->altitude = -100;
        // The world owns the boat from here on. The cast is sound because the object just inserted
        // is a Sub.
        return *static_cast<Sub*>(World().Units().Insert(std::move(boat)));
    }
    /// The depths of the depth orders queued for the unit.
    static std::vector<double> DepthOrders(std::uint16_t unitId)
    {
        std::vector<double> depths;
        // A null start gives the first depth event, and passing the last one found goes on behind
        // it. The event code is what makes the cast below valid.
        for (GameEvent* e = FindNextEvent(nullptr, Code(EventType::SetAlt)); e; e = FindNextEvent(e, Code(EventType::SetAlt)))
            if (e->GetUnitId() == unitId) depths.push_back(static_cast<SetAltEvent*>(e)->Altitude());
        return depths;
    }
    static std::vector<std::string> Toggle(Sub& boat, const char*& refusal)
    {
        std::vector<std::string> lines;
        for (const char* l : ToggleBatteryRecharge(boat, refusal)) lines.emplace_back(l);
        return lines;
    }
};
}  // namespace

TEST_F(RechargeOrderTest, DieselBoatSnorkelsAndStopsAgain)
{
    Sub& boat = AddSub(1, id::kDieselSub);
    ASSERT_EQ(boat.aipEndurance, 0u);
    // It starts out non-null so the test can see that an accepted order sets it to null.
    const char* refusal = "unset";
    EXPECT_EQ(Toggle(boat, refusal), (std::vector<std::string>{"Battery recharge started", "Coming to snorkel depth"}));
    EXPECT_EQ(refusal, nullptr);
    EXPECT_TRUE(boat.recharging);
    EXPECT_EQ(DepthOrders(1), std::vector<double>{-20.0});

    EXPECT_EQ(Toggle(boat, refusal), std::vector<std::string>{"Battery recharge stopped"});
    EXPECT_FALSE(boat.recharging);
    // The queue still holds the one order from the first press; a second one would make the list
    // longer.
    EXPECT_EQ(DepthOrders(1), std::vector<double>{-20.0}) << "stopping keeps the depth";
}

TEST_F(RechargeOrderTest, AirIndependentBoatKeepsItsDepth)
{
    Sub& boat = AddSub(2, id::kDieselSub);
    // The class is the same diesel one as before; the nonzero endurance alone changes the outcome.
    boat.aipEndurance = 36000;
    const char* refusal = nullptr;
    EXPECT_EQ(Toggle(boat, refusal), (std::vector<std::string>{"Battery recharge started", "Switching to AIP system"}));
    EXPECT_TRUE(boat.recharging);
    EXPECT_TRUE(DepthOrders(2).empty());
}

// Under way and at rest (no plant running) alike.
TEST_F(RechargeOrderTest, NuclearBoatIsRefusedAndUnchanged)
{
    for (std::uint16_t speed : {5, 0}) {
        SCOPED_TRACE(speed);
        // Each pass needs a unit id of its own in the same world: 8 under way and 3 at rest.
        const auto unitId = static_cast<std::uint16_t>(3 + speed);
        Sub& boat = AddSub(unitId, id::kNuclearSub);
        if (speed) boat.SetSpeed(speed, boat.altitude, false);
        const char* refusal = nullptr;
        EXPECT_TRUE(Toggle(boat, refusal).empty());
        ASSERT_NE(refusal, nullptr);
        EXPECT_STREQ(refusal, "Can't toggle recharge for a nuclear-powered submarine!");
        EXPECT_FALSE(boat.recharging);
        EXPECT_TRUE(DepthOrders(unitId).empty());
    }
}
