// The close-to-attack offer on the memory display: the player's attack order out of reach asks the
// staff question; yes orders an intercept of the selection against the targets, no and a question
// closed unanswered only drop the offer. Which records qualify, the client's order to its server, and
// the sample scenario's destroyers meeting the question against the Red boat's contact.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Arena/Components/CloseToAttack.h"
#include "Arena/GameFile.h"
#include "Arena/Session.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/AttackEvents.h"
#include "MISSION/InterceptMission.h"
#include "Math/NavMath.h"
#include "MISSION/MissionBuild.h"
#include "MISSION/MissionSettings.h"
#include "MISSION/OperationsManager.h"
#include "MPLR/GameEventSender.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexWeapon.h"
#include "common/ByteReader.h"
#include "common/DialogSpec.h"
#include "common/GameErrors.h"
#include "gameui/DialogWindow.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/StaffWindow.h"
#include "gameui/Game2UI.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "support/AnnexTestData.h"
#include "support/SampleFixture.h"
#include "support/SampleWorld.h"
#include "support/TempFolder.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"
#include "uikit/UIButton.h"
#include "uikit/UIWindowManager.h"

namespace {
namespace id = annexdata::id;
constexpr std::int32_t kNm = 4096;

class CloseToAttackTest : public WorldFixture {
public:
    static Staff_Window* Question()
    {
        for (UI_WINDOW_OBJECT* o = InterfaceWindowManager()->First(); o; o = UIW_WINDOW::Next(o))
            if (auto* w = dynamic_cast<Staff_Window*>(o)) return w;
        return nullptr;
    }
    /// Every open question is closed without an answer.
    static void CloseQuestions()
    {
        while (Staff_Window* w = Question()) {
            InterfaceWindowManager()->RemoveWindow(w);
            delete w;
        }
    }
    /// The dialogs and questions left open closed, the screens taken down and the selection cleared.
    static void CloseScreens()
    {
        while (CancelOpenDialog()) {
        }
        CloseQuestions();
        DestroyInterface();
        SetSelectedUnitIds({});
    }

protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        annexdata::FillFixtureAnnexes();
        annexdata::AddShipFixtureRecords();
        annexdata::AddAttackFixtureRecords();
        MakeSession().fileVersion = testunit::CurrentFileVersion();
        InitMissionParameterDefaults();
        for (std::uint16_t w : {id::kSsm, id::kGun}) FindAnnexWeapon(w)->weaponFlags &= ~0x2001u;
        World().Sides().AddSide(1);
        World().Sides().AddSide(2);
        World().Sides().SetCurrentSide(1);
        side = FindSide(1);
        ASSERT_TRUE(CreateDisplayAndDevices(library, input, InterfaceSettings{}).displayReady);
        SetGameMessageListener([this](const std::string& t) { messages.push_back(t); });
    }
    void TearDown() override
    {
        SetGameMessageListener(nullptr);
        CloseScreens();
        ClearCloseToAttackOffers();
        missions::SetBuild(missions::Build::Game);
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }
    void Pump()
    {
        bool taken = true;
        for (int i = 0; i < 200 && taken; ++i) ProcessNextUIEvent(&taken);
    }
    /// The player's destroyer (1) and a hostile one 3000 nm north, beyond every weapon, seen in network 3.
    void Place()
    {
        auto& s = *static_cast<Ship*>(World().Units().Insert(std::make_unique<Ship>(1, id::kDestroyer)));
        s.SetLocation(LatLonPoint(0, 0));
        s.sideId = 1;
        auto& t = *static_cast<Ship*>(World().Units().Insert(std::make_unique<Ship>(2, id::kDestroyer)));
        t.SetLocation(LatLonPoint(3000 * kNm, 0));
        t.sideId = 2;
        Network* net = World().Networks().Insert(std::make_unique<Network>(3));
        s.JoinNetwork(net, 0);
        net->AddContact(std::make_unique<Contact>(t, 1));
        World().SetCurrentNetworkId(3);
        side->operations.AssignUnit(1, OperationsManager::kNoMission);
    }
    /// The player's attack order of the destroyer on the hostile one.
    void Order()
    {
        AttackEvent order;
        order.attackers = {1};
        order.targets = {2};
        EXPECT_FALSE(order.HandleEvent());
        Pump();
    }
    /// Presses the question's button ("~Yes" or "~No") and lets the window close.
    void Answer(const char* button)
    {
        Staff_Window* w = Question();
        ASSERT_NE(w, nullptr);
        for (UI_WINDOW_OBJECT* o = w->First(); o; o = UIW_WINDOW::Next(o))
            if (auto* b = dynamic_cast<UIW_BUTTON*>(o); b && b->GetText() && Plain(b->GetText()) == Plain(button)) {
                UI_EVENT select(UIEventCode::Select);
                b->CallUserFunction(select, 1002);
                Pump();
                return;
            }
        FAIL() << "no button " << button;
    }
    /// A button's text without its hot-key mark (the kit shows '~' as '&').
    static std::string Plain(std::string text)
    {
        std::erase(text, '~');
        std::erase(text, '&');
        return text;
    }
    std::vector<std::uint16_t> Intercepts() const
    {
        std::vector<std::uint16_t> ids;
        for (const std::uint16_t m : side->operations.MissionIds())
            if (dynamic_cast<InterceptMissionRec*>(side->operations.FindMission(m))) ids.push_back(m);
        return ids;
    }
    static std::vector<std::uint16_t> Ids(const IDRecList& list)
    {
        std::vector<std::uint16_t> ids;
        for (IDRec* e = list.First(); e; e = IDRecList::Next(e)) ids.push_back(e->GetId());
        return ids;
    }
    MemoryGraphics library;
    ScriptedInputSource input;
    Side* side = nullptr;
    std::vector<std::string> messages;
};

TEST_F(CloseToAttackTest, YesOrdersAnInterceptOfTheSelectionAgainstTheTargets)
{
    Place();
    SetSelectedUnitIds({1, 50});  // 50 is gone by the answer
    Order();
    ASSERT_NE(Question(), nullptr) << "the order out of reach asks";
    EXPECT_EQ(OpenDialog(), nullptr) << "no Attack Dialog while the question is open";
    ASSERT_EQ(CloseToAttackOffers().Count(), 1u);
    const CloseToAttack& offer = *CloseToAttackOffers().First();
    EXPECT_EQ(Ids(offer.attackers), (std::vector<std::uint16_t>{1}));
    EXPECT_EQ(Ids(offer.targets), (std::vector<std::uint16_t>{2}));
    Answer("~Yes");
    EXPECT_EQ(CloseToAttackOffers().Count(), 0u);
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Ordering intercept."), messages.end());
    EXPECT_EQ(SelectedUnitIds(), (std::vector<std::uint16_t>{1})) << "the vanished unit left the selection";
    const std::vector<std::uint16_t> made = Intercepts();
    ASSERT_EQ(made.size(), 1u);
    auto* m = static_cast<InterceptMissionRec*>(side->operations.FindMission(made[0]));
    EXPECT_EQ(m->TargetIds(), (std::vector<std::uint16_t>{2}));
    EXPECT_EQ(side->operations.MissionOf(1), made[0]) << "the selected destroyer joins";
    EXPECT_EQ(FindNetwork(3)->FindContact(2)->lastDetectionTime.Get(), World().GameTime()) << "the target stamped as seen";
}

TEST_F(CloseToAttackTest, NoOrAQuestionClosedUnansweredOnlyDropsTheOffer)
{
    Place();
    SetSelectedUnitIds({1});
    Order();
    Answer("~No");
    EXPECT_EQ(CloseToAttackOffers().Count(), 0u);
    EXPECT_TRUE(Intercepts().empty());
    EXPECT_EQ(std::find(messages.begin(), messages.end(), "Ordering intercept."), messages.end());
    EXPECT_EQ(side->operations.MissionOf(1), OperationsManager::kNoMission);
    // Closed without an answer (Esc, the window manager going): the same.
    Order();
    ASSERT_EQ(CloseToAttackOffers().Count(), 1u);
    CloseQuestions();
    EXPECT_EQ(CloseToAttackOffers().Count(), 0u);
    EXPECT_TRUE(Intercepts().empty());
    // A late or stale answer finds no offer and does nothing.
    CloseToAttackAnswer(1, true);
    CloseToAttackAnswer(-4, true);
    EXPECT_TRUE(Intercepts().empty());
    EXPECT_EQ(std::find(messages.begin(), messages.end(), "Ordering intercept."), messages.end());
    // The session ends with the question open: the offer goes with its world, and the yes given
    // afterwards finds nothing to answer.
    Order();
    ASSERT_EQ(CloseToAttackOffers().Count(), 1u);
    MakeSession().fileVersion = testunit::CurrentFileVersion();
    EXPECT_EQ(CloseToAttackOffers().Count(), 0u);
    Answer("~Yes");
    EXPECT_EQ(std::find(messages.begin(), messages.end(), "Ordering intercept."), messages.end());
}

TEST_F(CloseToAttackTest, OnlyRecordsOutOfRangeAloneWhereClosingHelpsMakeAnOffer)
{
    using testunit::TestUnit;
    const auto add = [&](char letter, std::uint16_t unitId) {
        auto u = std::make_unique<TestUnit>(letter, unitId);
        u->sideId = letter == 'T' ? 2 : 1;
        World().Units().Insert(std::move(u));
    };
    add('S', 10);  // ship
    add('U', 11);  // submarine
    add('F', 12);  // facility
    add('P', 13);  // aircraft
    add('S', 20);  // target ship
    add('P', 21);  // target aircraft
    add('W', 22);  // target weapon
    struct Case {
        std::uint16_t attacker, target, status;
        bool offer;
    };
    for (const Case k : {Case{10, 20, 0x0400, true}, Case{10, 20, 0x1400, true}, Case{10, 20, 0x7400, true},
                         Case{10, 20, 0x0401, false}, Case{10, 20, 0x0800, false}, Case{10, 21, 0x0400, false},
                         Case{11, 22, 0x0400, false}, Case{12, 20, 0x0400, false}, Case{13, 21, 0x0400, true},
                         Case{13, 22, 0x0400, false}, Case{13, 20, 0x0400, true}, Case{10, 99, 0x0400, false}}) {
        AttackRec a;
        a.attackerId = k.attacker;
        a.targetId = k.target;
        a.status = k.status;
        EXPECT_EQ(OfferCloseToAttack({a}), k.offer) << k.attacker << " on " << k.target << " status " << std::hex << k.status;
        EXPECT_EQ(CloseToAttackOffers().Count(), k.offer ? 1u : 0u);
        EXPECT_EQ(Question() != nullptr, k.offer);
        CloseQuestions();
    }
    // Three records on two targets from one attacker: one offer, one attacker, two targets.
    std::vector<AttackRec> three(3);
    for (std::size_t i = 0; i < 3; ++i) {
        three[i].attackerId = 13;
        three[i].targetId = i == 2 ? 21 : 20;
        three[i].status = AttackStatus::kOutOfRange;
    }
    ASSERT_TRUE(OfferCloseToAttack(three));
    ASSERT_EQ(CloseToAttackOffers().Count(), 1u);
    EXPECT_EQ(Ids(CloseToAttackOffers().First()->attackers), (std::vector<std::uint16_t>{13}));
    EXPECT_EQ(Ids(CloseToAttackOffers().First()->targets), (std::vector<std::uint16_t>{20, 21}));
    CloseQuestions();
}

TEST_F(CloseToAttackTest, TheClientAsksItsServerAndStampsNothing)
{
    Place();
    SetSelectedUnitIds({1});
    TakeSentIntercepts();
    const std::uint32_t seenBefore = FindNetwork(3)->FindContact(2)->lastDetectionTime.Get();
    World().SetGameTime(World().GameTime() + 100);
    missions::SetBuild(missions::Build::Client);
    Order();
    Answer("~Yes");
    EXPECT_TRUE(Intercepts().empty()) << "the server makes the mission";
    EXPECT_EQ(FindNetwork(3)->FindContact(2)->lastDetectionTime.Get(), seenBefore);
    const std::vector<SentIntercept> sent = TakeSentIntercepts();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].sideId, 1);
    ByteReader r(sent[0].block);
    EXPECT_EQ(r.u16(), 1);
    EXPECT_EQ(r.u16(), 1) << "the interceptor";
    EXPECT_EQ(r.u16(), 1);
    EXPECT_EQ(r.u16(), 2) << "the target";
    EXPECT_TRUE(r.ok());
}

// The sample as the player meets it: a destroyer's order on the Red boat's contact ahead of the group finds
// its torpedoes out of range and asks.
class SampleCloseToAttack : public SampleFixture {
protected:
    void SetUp() override
    {
        SampleFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(CreateDisplayAndDevices(library, input, InterfaceSettings{}).displayReady);
    }
    void TearDown() override
    {
        CloseToAttackTest::CloseScreens();
        SampleFixture::TearDown();
    }
    MemoryGraphics library;
    ScriptedInputSource input;
};

TEST_F(SampleCloseToAttack, ADestroyersOrderOnTheRedBoatAsksToCloseAndYesSendsIt)
{
    ASSERT_TRUE(LoadScenarioFile(path)) << (errors.empty() ? "" : errors.back());
    Arena& world = *CurrentWorld();
    world.SetCurrentNetworkId(sample::kBlueNetwork);
    SetSelectedUnitIds({sample::kDestroyerNorth});
    AttackEvent order;
    order.attackers = {sample::kDestroyerNorth};
    order.targets = {sample::kSubmarine};
    EXPECT_FALSE(order.HandleEvent());
    ASSERT_EQ(CloseToAttackOffers().Count(), 1u) << "the torpedoes are out of range alone";
    ASSERT_NE(CloseToAttackTest::Question(), nullptr);
    CloseToAttackAnswer(CloseToAttackOffers().First()->GetId(), true);
    Side* blue = world.Sides().Find(sample::kBlue);
    ASSERT_NE(blue, nullptr);
    InterceptMissionRec* m = nullptr;
    for (const std::uint16_t id : blue->operations.MissionIds())
        if (auto* made = dynamic_cast<InterceptMissionRec*>(blue->operations.FindMission(id))) m = made;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->TargetIds(), (std::vector<std::uint16_t>{sample::kSubmarine}));
    EXPECT_NE(m->FindUnitRec(sample::kDestroyerNorth), nullptr) << "the destroyer goes to intercept the boat";
    // It leaves the group's standing mission for the intercept: one mission holds it (Edit Missions lists
    // it there, and the group's formation no longer steers it).
    EXPECT_EQ(blue->operations.MissionOf(sample::kDestroyerNorth), m->Id());
    EXPECT_EQ(blue->operations.FindMission(OperationsManager::kNoMission)->units.Find(sample::kDestroyerNorth), nullptr);
    EXPECT_EQ(FindUnit(sample::kDestroyerNorth)->groupId, 0u) << "detached from the task group";

    // Played on: the destroyer stays on the intercept and closes on the boat.
    const auto range = [] {
        const Unit* dd = FindUnit(sample::kDestroyerNorth);
        const Unit* boat = FindUnit(sample::kSubmarine);
        return dd && boat ? NavMath::RangeFromTo(dd->location, boat->location) : -1;
    };
    const std::int32_t before = range();
    ASSERT_GT(before, 0);
    const std::uint16_t missionId = m->Id();
    world.SetTimeCompression(60);
    const std::uint32_t until = world.GameTime() + 10 * 60;
    std::uint32_t clock = 1000;
    for (int i = 0; i < 200000 && world.GameTime() < until; ++i) CurrentSession()->Cycle(clock += 250);
    ASSERT_GE(world.GameTime(), until);
    ASSERT_NE(FindUnit(sample::kDestroyerNorth), nullptr);
    MissionRec* still = blue->operations.FindMission(missionId);
    ASSERT_NE(still, nullptr) << "the intercept goes on";
    const MissionUnitRec* rec = still->FindUnitRec(sample::kDestroyerNorth);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->taskTarget.Get(), sample::kSubmarine) << "sent at the boat (task " << rec->task.Get() << ")";
    EXPECT_LT(range(), before) << "closer to the boat than when it was asked";
}

TEST_F(SampleCloseToAttack, TheMapsAttackPickLeavesNothingSelectedAndYesStillSendsTheAttacker)
{
    ASSERT_TRUE(LoadScenarioFile(path)) << (errors.empty() ? "" : errors.back());
    Arena& world = *CurrentWorld();
    world.SetCurrentNetworkId(sample::kBlueNetwork);
    // The attack button takes the selection as the attackers and empties it before the target is picked.
    SetSelectedUnitIds({});
    AttackEvent order;
    order.attackers = {sample::kDestroyerNorth};
    order.targets = {sample::kSubmarine};
    EXPECT_FALSE(order.HandleEvent());
    ASSERT_EQ(CloseToAttackOffers().Count(), 1u);
    CloseToAttackAnswer(CloseToAttackOffers().First()->GetId(), true);
    Side* blue = world.Sides().Find(sample::kBlue);
    InterceptMissionRec* m = nullptr;
    for (const std::uint16_t id : blue->operations.MissionIds())
        if (auto* made = dynamic_cast<InterceptMissionRec*>(blue->operations.FindMission(id))) m = made;
    ASSERT_NE(m, nullptr) << "an intercept, not one dropped for want of members";
    EXPECT_NE(m->FindUnitRec(sample::kDestroyerNorth), nullptr) << "the destroyer the player ordered";
    EXPECT_EQ(blue->operations.MissionOf(sample::kDestroyerNorth), m->Id());
}

}  // namespace
