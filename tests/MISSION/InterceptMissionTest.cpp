// Intercept missions: the record and target list, creation against the shown network, acceptance,
// the end of the mission, the hand-back of references, and the kind's default parameter set.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MISSION/AirFacility.h"
#include "MISSION/InterceptMission.h"
#include "MISSION/MissionSettings.h"
#include "MISSION/OperationsManager.h"
#include "MISSION/PlaneRecRef.h"
#include "common/PropertySetManager.h"
#include "scenario/Side.h"
#include "support/TestUnit.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "../Arena/Formation/FormationFixture.h"

namespace {

class InterceptMissionTest : public formtest::FormationFixture {
protected:
    void SetUp() override
    {
        FormationFixture::SetUp();
        InitMissionParameterDefaults();
        side = FindSide(2);
        ASSERT_NE(side, nullptr);
        World().Networks().Insert(std::make_unique<Network>(8));
        World().SetCurrentNetworkId(8);
        net = FindNetwork(8);
    }
    /// An enemy ship and its contact of the category in the shown network.
    Contact& Target(std::uint16_t id, std::uint32_t category)
    {
        Ship& s = AddShip(id, At(sea, id * formtest::kNm, 0));
        auto c = std::make_unique<Contact>(s, 0);
        c->category = category;
        c->name = "Bandit";
        c->contactNumber = id;
        return *net->Contacts().Insert(std::move(c));
    }
    static std::string Written(MissionRec& m)
    {
        ByteWriter w;
        w.u16(m.kind);
        m.WriteRecord(w);
        return w.Data();
    }
    static std::unique_ptr<MissionRec> ReadBack(const std::string& bytes, std::string* error = nullptr)
    {
        ByteReader r(bytes);
        auto m = IDListTraits<MissionRec>::ReadNew(r);
        if (error) *error = r.Error();
        return m;
    }
    Side* side = nullptr;
    Network* net = nullptr;
};

TEST_F(InterceptMissionTest, CreationKeepsEveryIdButOnlyShownNonTorpedoContactsCount)
{
    Target(60, 0x4);
    Target(61, 0x800);  // a torpedo
    std::vector<std::uint16_t> given{60, 61, 99};
    InterceptMissionRec m("Intercept", &given, side);
    EXPECT_EQ(m.kind, 7);
    EXPECT_EQ(m.createCode, 8);
    EXPECT_EQ(m.flags.Get(), 0x80002402u);
    EXPECT_EQ(m.GetClaimBit(), 1u);
    EXPECT_EQ(m.parameters->GetName(), "MissionDefault_Intercept");
    EXPECT_EQ(m.TargetIds(), (std::vector<std::uint16_t>{60, 61, 99})) << "the mission's own list keeps them all";
    EXPECT_EQ(given, (std::vector<std::uint16_t>{60})) << "the caller's list is cleaned";
    EXPECT_EQ(m.targetTypes, 0x4u);
    // Against air targets no ship, base or land unit joins; anything else does.
    Ship& dd = AddShip(31, sea);
    EXPECT_FALSE(m.AcceptsUnit(31));
    EXPECT_TRUE(m.AcceptsUnit(500)) << "a unit that does not exist";
    m.targetTypes = 0x1;
    EXPECT_TRUE(m.AcceptsUnit(dd.GetId()));
    m.BuildDescription();
    EXPECT_EQ(m.description.value_or(""), "Intercept: Bandit60, Bandit61");
}

TEST_F(InterceptMissionTest, TheRecordKeepsTheTargetsAndABadCountFailsWithAReason)
{
    Target(60, 0x4);
    std::vector<std::uint16_t> given{62, 60};
    InterceptMissionRec m("Intercept", &given, side);
    std::string error;
    auto first = ReadBack(Written(m), &error);
    ASSERT_TRUE(first) << error;
    const std::string bytes = Written(*first);
    auto back = ReadBack(bytes, &error);
    ASSERT_TRUE(back) << error;
    auto* intercept = dynamic_cast<InterceptMissionRec*>(back.get());
    ASSERT_NE(intercept, nullptr);
    EXPECT_EQ(intercept->TargetIds(), (std::vector<std::uint16_t>{60, 62}));
    EXPECT_TRUE(Written(*back) == bytes);
    for (std::size_t cut = bytes.size() - 4; cut < bytes.size(); ++cut) EXPECT_FALSE(ReadBack(bytes.substr(0, cut))) << cut;
    // A count of 0xFFFF with two ids behind it: refused with the list's name.
    std::string bad = bytes;
    bad[bad.size() - 6] = '\xFF';
    bad[bad.size() - 5] = '\xFF';
    EXPECT_FALSE(ReadBack(bad, &error));
    EXPECT_NE(error.find("intercept targets"), std::string::npos) << error;
}

TEST_F(InterceptMissionTest, WithoutMembersOrTargetsTheMissionEnds)
{
    Target(60, 0x1);
    const std::uint16_t id = side->operations.CreateInterceptMission({60});
    auto* m = dynamic_cast<InterceptMissionRec*>(side->operations.FindMission(id));
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->IsValid()) << "no members yet";
    Ship& dd = AddShip(31, sea);
    dd.sideId = 2;
    ASSERT_TRUE(side->operations.AssignUnitToMission(31, id));
    EXPECT_TRUE(m->IsValid());
    m->RefreshTargets(net);
    EXPECT_EQ(m->flags & MissionRec::kEnded, 0u) << "its target is still there";
    World().Units().Erase(FindUnit(60));
    net->Contacts().Erase(net->FindContact(60));
    m->RefreshTargets(net);
    EXPECT_TRUE(m->TargetIds().empty());
    EXPECT_NE(m->flags & MissionRec::kEnded, 0u);
}

TEST_F(InterceptMissionTest, ReferencesAreHandedBackOnceAndAGoneHostStillLeaves)
{
    Target(60, 0x1);
    const std::uint16_t id = side->operations.CreateInterceptMission({60});
    MissionRec* m = side->operations.FindMission(id);
    ASSERT_NE(m, nullptr);
    auto s = std::make_unique<Ship>(50, annexdata::id::kCarrier);
    s->sideId = 2;
    Ship& cv = *static_cast<Ship*>(World().Units().Insert(std::move(s)));
    auto e = std::make_unique<PlaneRec>(1);
    e->hostId = 50;
    e->classId = annexdata::id::kFighter;
    e->count = 2;
    e->missionId = id;
    PlaneRec& entry = *cv.aircraft.Insert(std::move(e));
    m->AddPlaneRef(50, 1, 0);
    auto gone = std::make_unique<PlaneRecRef>(9);  // its host is gone
    gone->hostId = 77;
    gone->entryId = 3;
    gone->count = 1;
    gone->missionId = id;
    m->aircraft.Insert(std::move(gone));
    ASSERT_EQ(m->aircraft.Count(), 2u);
    m->LaunchAircraft();
    EXPECT_EQ(m->aircraft.Count(), 0u);
    EXPECT_EQ(entry.missionId.Get(), OperationsManager::kNoMission);
    MissionRec* none = side->operations.FindMission(OperationsManager::kNoMission);
    ASSERT_NE(none, nullptr);
    EXPECT_NE(none->FindPlaneRef(50, 1), nullptr);
    // Once per hold.
    m->AddPlaneRef(50, 1, 0);
    m->LaunchAircraft();
    EXPECT_EQ(m->aircraft.Count(), 1u);
}

TEST_F(InterceptMissionTest, TheDefaultSetSetsItsOwnValuesAndInheritsTheRest)
{
    SmartPointer<PropertySet> set;
    ASSERT_TRUE(GetPropertySet("MissionDefault_Intercept", set));
    struct Case {
        const char* key;
        std::int32_t value;
    };
    for (const Case k : {Case{"ReengageTime[Ignore][Aircraft]", 60}, Case{"ReengageTime[Engage][Aircraft]", 5},
                         Case{"ReengageTime[Shadow][Torpedo]", 120}, Case{"ReengageTime[Evade][Air-to-Air Missile]", 1},
                         Case{"ReengageTime[Investigate][Surface Vessel]", 45}, Case{"ReengageTime[Investigate][Missile]", 1},
                         Case{"ReengageTime[Engage][Mine]", 15}, Case{"MissionTargetPriority_TypeMatch", 10},
                         Case{"MissionTargetPriority[Torpedo]", 90}, Case{"MissionTargetPriority[Aircraft]", 80},
                         Case{"DefaultRadarIntermittanceStandbyDuration", 1800}, Case{"DefaultECMIntermittanceStandbyVariance", 60},
                         Case{"StandardAltitudeMode[Sub][Air]", 1}, Case{"StandardThrottle[Surface]", 0},
                         Case{"StandardThrottle[Sub]", 0},
                         // Inherited from the standard set.
                         Case{"MissionTargetPriority_TargetMatch", 100}, Case{"MissionTargetConcern", 0x3FFF},
                         Case{"MissionTargetPriority[Surface Vessel]", 10}}) {
        std::int32_t v = -1;
        EXPECT_TRUE(set->GetInteger(k.key, v)) << k.key;
        EXPECT_EQ(v, k.value) << k.key;
    }
    for (const char* target : {"None", "Surface", "Sub", "Air"}) {
        double altitude = 0;
        EXPECT_TRUE(set->GetReal(std::string("StandardAltitude[Air][") + target + "]", altitude)) << target;
        EXPECT_DOUBLE_EQ(altitude, 2001.0) << target;
    }
    EXPECT_TRUE(set->HasProperty("Mission_AttackWait"));
    EXPECT_TRUE(set->HasProperty("Mission_TrackUnengageableTarget"));
}

}  // namespace

namespace {

TEST_F(InterceptMissionTest, AListedHostileItMayNotEngageIsFiledAsEngagedAndAFriendlyOneLeaves)
{
    Contact& hostile = Target(60, 0x1);
    Contact& friendly = Target(61, 0x1);
    Contact& unknown = Target(62, 0x1);
    hostile.markedHostile = 1;
    hostile.side = 1;
    friendly.side = 2;
    friendly.detectionFlags = Contact::kSideKnown;
    unknown.detectionFlags = 0;
    unknown.markedHostile = 0;
    std::vector<std::uint16_t> given{60, 61, 62};
    const std::uint16_t id = side->operations.CreateInterceptMission(given);
    auto* m = dynamic_cast<InterceptMissionRec*>(side->operations.FindMission(id));
    ASSERT_NE(m, nullptr);
    side->playerFlag = 1;  // a computer side is always weapons free
    m->SetWeaponsFree(false);
    Ship& dd = AddShip(31, sea);
    dd.sideId = 2;
    ASSERT_TRUE(side->operations.AssignUnitToMission(31, id));
    EXPECT_EQ(m->ClassifyContact(hostile, *net), MissionRec::kInvestigate) << "weapons tight: investigated";
    EXPECT_EQ(m->ClassifyContact(unknown, *net), MissionRec::kInvestigate) << "side not known";
    m->EvaluateContact(*net, hostile);
    ASSERT_EQ(m->engagedTargets.size(), 1u);
    EXPECT_EQ(m->engagedTargets[0].targetId, 60);
    EXPECT_TRUE(m->candidateTargets.empty());
    std::int32_t match = 0;
    ASSERT_TRUE(m->parameters->GetInteger("MissionTargetPriority_TargetMatch", match));
    EXPECT_EQ(m->engagedTargets[0].priority, match) << "a listed target's priority";
    // The own side's contact leaves the list at its evaluation.
    m->EvaluateContact(*net, friendly);
    EXPECT_EQ(m->TargetIds(), (std::vector<std::uint16_t>{60, 62}));
    // When the others are gone too, the next refresh ends the mission.
    for (const std::uint16_t gone : {60, 62}) {
        World().Units().Erase(FindUnit(gone));
        net->Contacts().Erase(net->FindContact(gone));
    }
    m->RefreshTargets(net);
    EXPECT_NE(m->flags & MissionRec::kEnded, 0u);
}

}  // namespace

namespace {

TEST_F(InterceptMissionTest, FreeMembersGoByThreatAndALoneUnreachableOneIsSentHome)
{
    World().Sides().Find(2)->SetPosture(1, 1);
    Contact& target = Target(60, 0x1);
    target.side = 1;
    target.detectionFlags = Contact::kSideKnown;
    const std::uint16_t id = side->operations.CreateInterceptMission({60});
    auto* m = dynamic_cast<InterceptMissionRec*>(side->operations.FindMission(id));
    ASSERT_NE(m, nullptr);
    for (std::uint16_t unit = 31; unit <= 32; ++unit) {
        Ship& dd = AddShip(unit, At(sea, (unit - 30) * 2 * formtest::kNm, 90 * formtest::kDeg));
        dd.sideId = 2;
        dd.networkId = 8;
        net->AddMember(unit);
        side->operations.AssignUnit(unit, OperationsManager::kNoMission);
        ASSERT_TRUE(side->operations.AssignUnitToMission(unit, id));
        m->FindUnitRec(unit)->task = MissionUnitRec::kTaskAwaiting;
    }
    const std::uint16_t each = FindUnit(31)->CountWeapons(0x1);
    ASSERT_GT(each, 0);
    // A mean threat one destroyer's weapons meet.
    target.threatAir = target.threatSurface = target.threatSubsurface = each;
    m->freeUnits = {31, 32};
    EXPECT_EQ(m->AssignInterceptor(target), each);
    EXPECT_EQ(m->freeUnits.size(), 1u) << "the chosen member leaves the free units";
    const std::uint16_t sent = m->FindUnitRec(31)->task == 17 ? 31 : 32;
    EXPECT_EQ(m->FindUnitRec(sent)->taskTarget.Get(), 60);
    EXPECT_NE(target.missionTargeted & 0x1, 0) << "the intercept's claim";
    m->freeUnits.clear();

    // A member without weapons against the lone target: tried once, told, and handed to NoMission.
    auto bare = std::make_unique<testunit::TestUnit>('S', 33);
    bare->sideId = 2;
    bare->networkId = 8;
    bare->name = "Tug";
    bare->SetLocation(sea);
    World().Units().Insert(std::move(bare));
    net->AddMember(33);
    side->operations.AssignUnit(33, OperationsManager::kNoMission);
    ASSERT_TRUE(side->operations.AssignUnitToMission(33, id));
    m->FindUnitRec(33)->task = MissionUnitRec::kTaskAwaiting;
    const std::uint16_t other = sent == 31 ? 32 : 31;
    m->FindUnitRec(other)->task = 6;  // busy
    m->engagedTargets = {TargetUnitRec(60)};
    m->UpdateNetworkTasks(*net);
    EXPECT_EQ(side->operations.MissionOf(33), OperationsManager::kNoMission);
    EXPECT_EQ(m->FindUnitRec(33), nullptr);
}

}  // namespace
