/*
 * Runs the threat type dialog from opening to its effect on the world. A test puts its target in
 * global state, either a selected unit id or a chain of edited points, opens the dialog, ticks
 * boxes from a bit mask and confirms or cancels. The outcome is then read from the unit's flags,
 * the side's zone list, the edited points or the messages the listener collected. With a sender
 * installed, the same steps produce calls to it and leave the world as it was. Selection and
 * edited points outlive a test body, so the fixture clears them.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Arena/Arena.h"
#include "common/DialogSpec.h"
#include "gameui/DialogWindow.h"
#include "gameui/Game2UIThreats.h"
#include "common/GameErrors.h"
#include "gameui/SideSelection.h"
#include "gameui/ThreatTypeDialog.h"
#include "navigation/PathPoint.h"
#include "scenario/SideManager.h"
#include "support/ProgramTestData.h"
#include "support/SideTestData.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {
using sidetest::Chain;
using sidetest::Deg;

class ThreatDialogTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        MakeSession();
        side = World().Sides().AddSide(1, "Blue");
        World().Sides().SetCurrentSide(side);
        SetGameMessageListener([this](const std::string& m) { messages.push_back(m); });
    }
    void TearDown() override
    {
        CancelOpenDialog();
        FreeEditedThreatPoints();
        SetSelectedUnitId(0);
        SetSelectedThreatZoneId(0);
        SetThreatEditFailed(false);
        // The listener captures this fixture, so it has to go before messages is destroyed.
        SetGameMessageListener(nullptr);
        WorldFixture::TearDown();
    }
    // Takes a mask in bit order and sets the boxes in dialog order. A failed ASSERT here returns
    // only from Tick, so the calling test carries on with its next line.
    void Tick(std::uint32_t mask)
    {
        ASSERT_NE(OpenDialog(), nullptr);
        const auto boxes = ThreatMaskToBoxes(mask);
        OpenDialog()->checks.assign(boxes.begin(), boxes.end());
    }
    Side* side = nullptr;
    std::vector<std::string> messages;
};

TEST_F(ThreatDialogTest, BoxesFollowTheDialogOrder)
{
    // Indices count from zero: bit 0 is box 0, but bit 28 is box 1, bit 31 is box 25 and bit 27 is
    // box 31. These fixed pairs matter because the round trip below would also pass with a wrong
    // order used in both directions.
    EXPECT_EQ(ThreatMaskToBoxes(0x00000001)[0], true);
    EXPECT_EQ(ThreatMaskToBoxes(0x10000000)[1], true);
    EXPECT_EQ(ThreatMaskToBoxes(0x80000000)[25], true);
    EXPECT_EQ(ThreatMaskToBoxes(0x08000000)[31], true);
    std::mt19937 gen(5);
    for (int i = 0; i < 200; ++i) {
        const std::uint32_t m = gen();
        EXPECT_EQ(ThreatMaskFromBoxes(ThreatMaskToBoxes(m)), m);
    }
}

TEST_F(ThreatDialogTest, UnitModeEditsTheAvoidedMask)
{
    auto u = std::make_unique<testunit::TestUnit>('S', 4);
    u->sideId.SetRaw(1);
    u->navigationFlags.SetRaw(0xF0000FFF);
    World().Units().Insert(std::move(u));
    SetSelectedUnitId(4);
    OpenThreatTypeDialog();
    ASSERT_NE(OpenDialog(), nullptr);
    EXPECT_EQ(OpenDialog()->title, "Select Applicable Threat Types");
    EXPECT_EQ(OpenDialog()->layout, kThreatTypeDialogLayout);
    EXPECT_EQ(OpenDialog()->left, 30);
    EXPECT_EQ(ThreatMaskFromBoxes([&] {
                  std::array<bool, 32> b{};
                  // The copy has no bound of its own, so checks must not hold more than the 32
                  // entries of b.
                  std::copy(OpenDialog()->checks.begin(), OpenDialog()->checks.end(), b.begin());
                  return b;
              }()),
              0xF0000FFFu);
    // Shares no bit with the starting 0xF0000FFF, so the result tells replacing from merging: a
    // merge would leave 0xF0F00FFF.
    Tick(0x00F00000);
    ASSERT_TRUE(ConfirmOpenDialog());
    EXPECT_EQ(World().Units().Find(4)->navigationFlags.Get(), 0x00F00000u);
    EXPECT_EQ(OpenDialog(), nullptr);
}

TEST_F(ThreatDialogTest, ZoneModeNeedsAnEditedOutline)
{
    const programdata::CompiledResources texts;  // the wording the game shows
    ASSERT_TRUE(texts.Usable());
    // With neither a unit nor an outline set there is nothing to edit, and no dialog opens.
    OpenThreatTypeDialog();
    EXPECT_EQ(OpenDialog(), nullptr);
    SetEditedThreatPoints(Chain({Deg(0, 0), Deg(1, 0), Deg(1, 1)}));
    OpenThreatTypeDialog();
    ASSERT_NE(OpenDialog(), nullptr);
    EXPECT_EQ(OpenDialog()->title, "Select Threat Zone Types");
    Tick(0x10);
    ASSERT_TRUE(ConfirmOpenDialog());
    ASSERT_NE(side->threats.Zones().Find(1), nullptr);
    EXPECT_EQ(side->threats.Zones().Find(1)->TypeMask(), 0x10u);
    EXPECT_FALSE(ThreatEditFailed());
}

TEST_F(ThreatDialogTest, ANeutralOnlyZoneIsRefusedAndItsPointsFreed)
{
    SetEditedThreatPoints(Chain({Deg(0, 0), Deg(1, 0), Deg(1, 1)}));
    OpenThreatTypeDialog();
    Tick(threatmask::kNeutral);
    // Confirming answers true even though the zone is refused; the refusal shows only in the
    // message, the freed chain and the empty zone list.
    ASSERT_TRUE(ConfirmOpenDialog());
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], "Neutral Zones can only be created in the scenario editor.");
    EXPECT_EQ(EditedThreatPoints(), nullptr);
    EXPECT_EQ(side->threats.Zones().Count(), 0u);
}

TEST_F(ThreatDialogTest, RetypingWithZeroDeletesAndCancelFreesThePoints)
{
    PathPoint* pts = Chain({Deg(0, 0), Deg(1, 0), Deg(1, 1)});
    // Zone id 0 asks for a new zone and the answer is its id. The call leaves the chain with the
    // caller, which is why pts can be handed to the edit state below.
    EXPECT_EQ(Game2UI::SetThreatPoly(0x10, 0, pts, 0), 1);
    EXPECT_EQ(GetThreatPolyTypeMask(0, 1), 0x10u);
    // Three corners plus the closing point.
    EXPECT_EQ(GetThreatPoly(0, 1)->points.size(), 4u);
    EXPECT_FALSE(GetThreatPoly(2, 1).has_value());
    SetEditedThreatPoints(pts);
    SetSelectedThreatZoneId(1);
    OpenThreatTypeDialog();
    EXPECT_EQ(OpenDialog()->checks[2], true);  // box 3 is bit 4
    // An empty mask on an existing zone removes it.
    Tick(0);
    ASSERT_TRUE(ConfirmOpenDialog());
    EXPECT_EQ(side->threats.Zones().Find(1), nullptr);
    EXPECT_TRUE(ThreatEditFailed());  // the retype answered 0

    SetEditedThreatPoints(Chain({Deg(0, 0), Deg(1, 0), Deg(1, 1)}));
    OpenThreatTypeDialog();
    ASSERT_TRUE(CancelOpenDialog());
    EXPECT_EQ(EditedThreatPoints(), nullptr);

    // Id 0 means create and mask 0 means delete, so the two together name no action and are
    // refused.
    EXPECT_EQ(Game2UI::SetThreatPoly(0, 0, nullptr, 0), 0);
    EXPECT_EQ(messages.back(), "Game2UI::SetThreatPoly : id == 0, aType == 0.  Not legal");
}

TEST_F(ThreatDialogTest, TheClientSendsInsteadOfActing)
{
    std::vector<std::uint32_t> sent;
    ThreatDialogSender sender;
    // Each call is packed into one number: unit 4 with mask 0x20 gives 0x40020. The zone call
    // gives 0x10 for the mask, 0 for a new zone, 0x100 for points present and 0x1000 for side 1,
    // together 0x1110.
    sender.changeUnitThreats = [&](std::uint16_t unit, std::uint32_t mask) { sent.push_back(unit * 0x10000u + mask); };
    sender.setThreatPoly = [&](std::uint32_t mask, std::uint16_t zone, const PathPoint* pts, std::uint16_t s) {
        sent.push_back(mask + zone + (pts ? 0x100u : 0u) + s * 0x1000u);
    };
    SetThreatDialogSender(sender);
    auto u = std::make_unique<testunit::TestUnit>('S', 4);
    u->sideId.SetRaw(1);
    World().Units().Insert(std::move(u));
    SetSelectedUnitId(4);
    OpenThreatTypeDialog();
    Tick(0x20);
    ConfirmOpenDialog();
    SetSelectedUnitId(0);
    SetEditedThreatPoints(Chain({Deg(0, 0), Deg(1, 0), Deg(1, 1)}));
    OpenThreatTypeDialog();
    Tick(0x10);
    ConfirmOpenDialog();
    // The callbacks refer to the local sent and TearDown does not remove them, so they must be
    // taken out before this test returns.
    SetThreatDialogSender({});
    EXPECT_EQ(sent, (std::vector<std::uint32_t>{0x40020, 0x1110}));
    EXPECT_EQ(World().Units().Find(4)->navigationFlags.Get(), 0u);  // the server decides
    EXPECT_EQ(side->threats.Zones().Count(), 0u);
}

TEST_F(ThreatDialogTest, ValidatingAProposedOutline)
{
    struct Case { std::vector<LatLonPoint> pts; bool ok; };
    const Case cases[] = {
        {{Deg(0, 0), Deg(1, 0), Deg(1, 1)}, true},
        {{Deg(0, 0), Deg(1, 0)}, false},
        {{Deg(0, 0), Deg(1, 1), Deg(1, 0), Deg(0, 1)}, false},  // a bow tie
        {{Deg(0, 0), Deg(1, 0), Deg(1, 1), Deg(0, 1)}, true},
    };
    for (const Case& c : cases) {
        // In the bow tie the edge from (0, 0) to (1, 1) meets the edge from (1, 0) to (0, 1) at
        // (0.5, 0.5). The fourth case has the same corners in ring order and passes.
        PathPoint* p = Chain(c.pts);
        EXPECT_EQ(ValidateThreatPolygon(p), c.ok) << c.pts.size();
        PathPoint::DeletePath(p);
    }
    // One message for each of the two refused outlines.
    EXPECT_EQ(messages.size(), 2u);
}

TEST_F(ThreatDialogTest, PickingThroughTheSide)
{
    PathPoint* pts = Chain({Deg(0.5, 0.5), Deg(1, 0.5), Deg(1, 1)});
    Game2UI::SetThreatPoly(0x10, 0, pts, 1);
    PathPoint::DeletePath(pts);
    // The two corners span 0 to 2 both ways and enclose the triangle. The answer is the bare zone
    // id, or 0 for no hit.
    EXPECT_EQ(PickThreatPolygon(Deg(0, 2), Deg(2, 0), 0, 0), 1);
    EXPECT_EQ(PickThreatPolygon(Deg(5, 6), Deg(6, 5), 0, 0), 0);
    EXPECT_EQ(PickThreatPolygon(Deg(0, 2), Deg(2, 0), 0, 7), 0);
}
}  // namespace
