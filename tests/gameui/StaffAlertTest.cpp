// Staff alerts by category, the "ExecutiveOfficerBoxAppears" mask and the player's view: the window,
// the sound, the message-log line and the after-action line, read from the call recorder.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/GameSettings.h"
#include "Arena/UserOptions.h"
#include "gameui/Game2UIRecorder.h"
#include "gameui/PlayerMessages.h"
#include "scenario/SideManager.h"
#include "sensors/Network.h"
#include "support/WorldFixture.h"

namespace {

// Sends alerts through ShowStaffAlert and checks which interface calls come out. The fixture
// builds a world with sides 1 and 2 and network 5, and makes side 1 and network 5 the player's
// view. A listener appends each interface call to calls, which Count and Sound then search. The
// choice of sound is also checked alone, through StaffAlertSound, which needs no world.
class StaffAlertTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        MakeSession();
        World().Sides().AddSide(1, "Blue");
        World().Sides().AddSide(2, "Red");
        World().Sides().SetCurrentSide(1);
        World().Networks().Insert(std::make_unique<Network>(5));
        World().SetCurrentNetworkId(5);
        SetUICallListener([this](const UICallRecord& r) { calls.push_back(r); });
    }
    void TearDown() override
    {
        // The listener's lambda holds this fixture's address, so it is removed before the fixture
        // is destroyed.
        SetUICallListener(nullptr);
        Game().executiveOfficerBoxAppears = 0xFFFF;
        WorldFixture::TearDown();
    }
    std::vector<UICallRecord> calls;
    int Count(UICall kind) const
    {
        int n = 0;
        for (const auto& c : calls) n += c.call == kind;
        return n;
    }
    // Gives the first recorded sound, or 0 when there is none, the value the case table uses for
    // silence.
    std::uint32_t Sound() const
    {
        for (const auto& c : calls)
            if (c.call == UICall::Sound) return c.value;
        return 0;
    }
};

TEST_F(StaffAlertTest, CategoryMaskAndViewDecideWindowSoundAndLines)
{
    struct Case {
        const char* what;
        std::uint16_t category, mask, side, network;
        std::uint8_t letter;
        bool window;
        std::uint32_t sound;  // 0: none
        bool line;
    };
    // The mask governs the window alone: 0xFFEF lacks bit 0x010, so that alert opens no window but
    // still sounds and writes its line. Category 0x100 opens one even with mask 0. Side 0 and
    // network 0 pass the view check, while side 2 or network 6 stops all three outputs.
    const Case cases[] = {
        {"status, bit on", 0x010, 0xFFFF, 1, 5, 'S', true, 0x7000B, true},
        {"status, bit off", 0x010, 0xFFEF, 1, 5, 'S', false, 0x7000B, true},
        {"always, mask 0", 0x100, 0x0000, 0, 0, 'S', true, 0x7000B, true},
        {"contact ship", 0x004, 0x0004, 1, 5, 'S', true, 0x80002, true},
        {"contact second sound, sub", 0x080, 0x0080, 1, 5, 'U', true, 0x80009, true},
        {"contact detail", 0x008, 0x0008, 1, 0, 'A', true, 0x7000B, true},
        {"contact, facility letter", 0x004, 0x0004, 1, 5, 'F', true, 0x7000B, true},
        {"contact air group, mask off", 0x004, 0x0000, 1, 5, 'A', false, 0x80000, true},
        {"aircraft load", 0x020, 0x0020, 1, 5, 'P', true, 0x7000B, true},
        {"other side", 0x100, 0xFFFF, 2, 5, 'S', false, 0, false},
        {"other network", 0x010, 0xFFFF, 1, 6, 'S', false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        Game().executiveOfficerBoxAppears = c.mask;
        ShowStaffAlert("Alert text", c.network, c.side, 7, c.category, c.letter);
        EXPECT_EQ(Count(UICall::StaffWindow), c.window ? 1 : 0);
        EXPECT_EQ(Sound(), c.sound);
        EXPECT_EQ(Count(UICall::MessageLine), c.line ? 1 : 0);
    }
}

TEST_F(StaffAlertTest, OtherSidesAlertsGoToTheAfterActionLogOnlyWhenItIsOn)
{
    SetUserOption(UserOptionId::AALog, false);
    ShowStaffAlert("Red's alert", 0, 2, 0, 0x100, 'S');
    EXPECT_EQ(Count(UICall::AfterActionLog), 0);
    SetUserOption(UserOptionId::AALog, true);
    ShowStaffAlert("Red's alert", 0, 2, 0, 0x100, 'S');
    // Switched off before the ASSERT below, which leaves the test on failure and would otherwise
    // keep the option on for later tests.
    SetUserOption(UserOptionId::AALog, false);
    ASSERT_EQ(Count(UICall::AfterActionLog), 1);
    EXPECT_EQ(calls.back().text, "Red's alert");
    EXPECT_EQ(Count(UICall::StaffWindow), 0);
}

TEST(StaffAlertSound, TableByLetterAndCategory)
{
    // The letter picks a pair and the category picks within it: 'U' gives 0x80008 for 0x004 and
    // 0x80009 for 0x080. Letters without a pair, such as 'F', give 0x7000B, as do categories 0x010
    // and 0x008 whatever the letter.
    const struct {
        std::uint8_t letter;
        std::uint32_t first, second;
    } rows[] = {{'A', 0x80000, 0x80001}, {'S', 0x80002, 0x80003}, {'P', 0x80004, 0x80005}, {'W', 0x80006, 0x80007},
                {'U', 0x80008, 0x80009}, {'G', 0x8000A, 0x8000B}, {'F', 0x7000B, 0x7000B}, {' ', 0x7000B, 0x7000B}};
    for (const auto& r : rows) {
        EXPECT_EQ(StaffAlertSound(0x004, r.letter), r.first) << r.letter;
        EXPECT_EQ(StaffAlertSound(0x080, r.letter), r.second) << r.letter;
        EXPECT_EQ(StaffAlertSound(0x010, r.letter), 0x7000Bu) << r.letter;
        EXPECT_EQ(StaffAlertSound(0x008, r.letter), 0x7000Bu) << r.letter;
    }
}

}  // namespace
