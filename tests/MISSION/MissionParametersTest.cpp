// Mission parameter defaults, the dialogs' settings block and the doctrine curves.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Arena/GameSettings.h"
#include "MISSION/FuncList.h"
#include "MISSION/MissionRec.h"
#include "MISSION/MissionSettings.h"
#include "common/ByteWriter.h"
#include "common/PropertySetManager.h"
#include "common/StringRegistry.h"
#include "MISSION/OperationsManager.h"
#include "scenario/Side.h"
#include "support/TempFolder.h"

namespace {

class MissionParameters : public ::testing::Test {
protected:
    void SetUp() override { InitMissionParameterDefaults(); }
    static SmartPointer<PropertySet> Registered(const char* name)
    {
        SmartPointer<PropertySet> set;
        GetPropertySet(name, set);
        return set;
    }
};

TEST_F(MissionParameters, StandardDefaults)
{
    const SmartPointer<PropertySet> standard = Registered("MissionDefault_Standard");
    ASSERT_TRUE(standard);
    struct IntCase {
        const char* key;
        std::int32_t value;
    };
    for (const IntCase& c : {IntCase{"ReengageTime[Engage][Aircraft]", 15}, IntCase{"ReengageTime[Engage][Submarine]", 120},
                             IntCase{"ReengageTime[Ignore][Missile]", 5}, IntCase{"ReengageTime[Shadow][Torpedo]", 120},
                             IntCase{"MissionTargetPriority[Torpedo]", 100}, IntCase{"MissionTargetPriority[Radar]", 10},
                             IntCase{"AssumedContactSurvivability[Ship_Small]", 2},
                             IntCase{"AssumedContactSurvivability[Ship_VSmall]", 20},
                             IntCase{"InterceptBaseThrottle[Surface][Air]", 2}, IntCase{"MissionTargetConcern", 0x3FFF}}) {
        std::int32_t v = -1;
        EXPECT_TRUE(standard->GetInteger(c.key, v)) << c.key;
        EXPECT_EQ(v, c.value) << c.key;
    }
    struct RealCase {
        const char* key;
        double value;
    };
    for (const RealCase& c : {RealCase{"ProsecuteAltitude[Air][Sub]", 11.0}, RealCase{"CommAltitude[Sub]", -20.0},
                              RealCase{"InterceptAltitude[Air][Air]", 50001.0}, RealCase{"ShadowAltitude[Sub]", -500.0}}) {
        double v = 0;
        EXPECT_TRUE(standard->GetReal(c.key, v)) << c.key;
        EXPECT_DOUBLE_EQ(v, c.value) << c.key;
    }
    // Key only: registered, no value.
    double v = 0;
    EXPECT_NE(MissionParameterKeyId("StandardAltitude[Air][Sub]"), 0u);
    EXPECT_FALSE(standard->GetReal("StandardAltitude[Air][Sub]", v));
    EXPECT_NE(MissionParameterKeyId("Mission_Board"), 0u);
    EXPECT_FALSE(standard->HasProperty("Mission_Board"));
    EXPECT_EQ(MissionParameterKeys().front().name, "MissionParameterSet");
}

TEST_F(MissionParameters, KindSetsInheritAndAreShared)
{
    MissionRec patrol;
    patrol.kind = 3;
    patrol.AttachDefaultParameters();
    ASSERT_TRUE(patrol.parameters);
    EXPECT_EQ(patrol.parameters->GetName(), "MissionDefault_Patrol");
    EXPECT_EQ(patrol.GetAirGroupSize(), 4) << "through the parent";

    MissionRec other;
    other.kind = 3;
    other.AttachDefaultParameters();
    EXPECT_EQ(other.parameters.Get(), patrol.parameters.Get());
    patrol.parameters->SetInteger("SearchBreakoffMin", 9);
    std::int32_t seen = 0;
    EXPECT_TRUE(other.parameters->GetInteger("SearchBreakoffMin", seen));
    EXPECT_EQ(seen, 9);
    Registered("MissionDefault_Patrol")->SetInteger("SearchBreakoffMin", 5);

    std::int32_t concern = 0;
    EXPECT_TRUE(Registered("MissionDefault_Plotted")->GetInteger("MissionTargetConcern", concern));
    EXPECT_EQ(concern, 0x380E);
    Side side(1, "Blue");
    EXPECT_EQ(side.operations.FindMission(1)->parameters->GetName(), "MissionDefault_NoMission");
    MissionRec unknown;
    unknown.kind = 12;
    unknown.AttachDefaultParameters();
    EXPECT_EQ(unknown.parameters->GetName(), "MissionDefault_Standard");
}

TEST_F(MissionParameters, AUserFileOfARegisteredNameMergesIn)
{
    TempFolder folder("qvs");
    auto user = AdoptSmart<PropertySet>(new PropertySet);
    user->SetName("MissionDefault_Patrol");
    user->SetInteger("Mission_Board", 1);
    ASSERT_TRUE(user->WriteText(folder.File("MissionDefault_Patrol.QVS")));
    const std::string before = GetBaseDirectory();
    SetBaseDirectory(folder.Dir());
    const SmartPointer<PropertySet> patrol = Registered("MissionDefault_Patrol");
    ResetMissionRules();
    InitMissionParameterDefaults();
    SetBaseDirectory(before);
    EXPECT_EQ(Registered("MissionDefault_Patrol").Get(), patrol.Get()) << "the registered object stays";
    std::int32_t board = 0;
    EXPECT_TRUE(patrol->GetInteger("Mission_Board", board));
    EXPECT_EQ(board, 1);
    std::int32_t size = 0;
    EXPECT_TRUE(patrol->GetInteger("Mission_AirGroupSize", size));
    EXPECT_EQ(size, 4);
}

TEST_F(MissionParameters, RulesOfEngagementReachTheStandingMissionsAndAreSaved)
{
    TempFolder folder("roe");
    const std::string before = GetBaseDirectory();
    SetBaseDirectory(folder.Dir());
    Side side(1, "Blue");
    OperationsManager& ops = side.operations;
    const SmartPointer<PropertySet> noMissionSet = Registered("MissionDefault_NoMission");
    auto rules = AdoptSmart<PropertySet>(new PropertySet);
    rules->SetInteger("MissionAutoDefenseWeaponsFree", 0);
    rules->SetInteger("MissionAutoDefenseWeaponsTight", 1);
    ops.SetRulesOfEngagement(rules);
    SetBaseDirectory(before);

    SmartPointer<PropertySet> registered;
    ASSERT_TRUE(OperationsManager::LoadRulesOfEngagement(registered));
    EXPECT_EQ(ops.RulesOfEngagement().Get(), registered.Get());
    EXPECT_TRUE(std::filesystem::exists(folder.File("RulesOfEngagement.qvs")));
    for (const std::uint16_t id : {OperationsManager::kNoMission, OperationsManager::kPlotted}) {
        MissionRec* m = ops.FindMission(id);
        ASSERT_TRUE(m && m->parameters);
        std::int32_t tight = 0, free = 1;
        EXPECT_TRUE(m->parameters->GetInteger("MissionAutoDefenseWeaponsTight", tight));
        EXPECT_TRUE(m->parameters->GetInteger("MissionAutoDefenseWeaponsFree", free));
        EXPECT_EQ(tight, 1) << id;
        EXPECT_EQ(free, 0) << id;
    }
    EXPECT_EQ(ops.FindMission(OperationsManager::kNoMission)->parameters.Get(), noMissionSet.Get()) << "the registered set, changed in place";
    std::int32_t patrolTight = -1;
    Registered("MissionDefault_Patrol")->GetInteger("MissionAutoDefenseWeaponsTight", patrolTight);
    EXPECT_EQ(patrolTight, 0) << "other kinds keep the standard rules";

    // A second set merges into the registered one; the standard rules come back for later tests.
    auto back = AdoptSmart<PropertySet>(new PropertySet);
    back->SetInteger("MissionAutoDefenseWeaponsFree", 1);
    back->SetInteger("MissionAutoDefenseWeaponsTight", 0);
    ops.SetRulesOfEngagement(back);
    EXPECT_EQ(ops.RulesOfEngagement().Get(), registered.Get());
    std::int32_t free = 0;
    EXPECT_TRUE(noMissionSet->GetInteger("MissionAutoDefenseWeaponsFree", free));
    EXPECT_EQ(free, 1);
    ops.SetRulesOfEngagement(SmartPointer<PropertySet>());  // an empty holder changes nothing
    EXPECT_EQ(ops.RulesOfEngagement().Get(), registered.Get());
}

TEST_F(MissionParameters, ASidesCopiedParameterSetsAreItsOwn)
{
    Side side(2, "Red");
    OperationsManager& ops = side.operations;
    auto patrol = std::make_unique<MissionRec>(std::uint16_t{3}, "Picket", &side);
    patrol->kind = 3;
    patrol->AttachDefaultParameters();
    patrol->SetId(3);
    ops.Missions().Insert(std::move(patrol));
    auto patrol2 = std::make_unique<MissionRec>(std::uint16_t{3}, "Screen", &side);
    patrol2->kind = 3;
    patrol2->AttachDefaultParameters();
    patrol2->SetId(4);
    ops.Missions().Insert(std::move(patrol2));
    const SmartPointer<PropertySet> shared = Registered("MissionDefault_Patrol");

    EXPECT_EQ(ops.CopyParameterSetsForSide(), 3u) << "NoMission, Plotted and the patrol set, each once";
    MissionRec* a = ops.FindMission(3);
    MissionRec* b = ops.FindMission(4);
    ASSERT_TRUE(a->parameters && b->parameters);
    EXPECT_EQ(a->parameters->GetName(), "Red_MissionDefault_Patrol");
    EXPECT_EQ(a->parameters.Get(), b->parameters.Get());
    EXPECT_EQ(Registered("Red_MissionDefault_Patrol").Get(), a->parameters.Get());
    EXPECT_EQ(ops.FindMission(OperationsManager::kNoMission)->parameters->GetName(), "Red_MissionDefault_NoMission");
    // Flattened: the standard values are the copy's own, and editing it leaves the shared set alone.
    EXPECT_FALSE(a->parameters->GetParent());
    EXPECT_TRUE(a->parameters->Items().count(GetId("Mission_AirGroupSize")));
    a->parameters->SetInteger("Mission_AirGroupSize", 2);
    std::int32_t size = 0;
    EXPECT_TRUE(shared->GetInteger("Mission_AirGroupSize", size));
    EXPECT_EQ(size, 4);
    EXPECT_EQ(b->GetAirGroupSize(), 2);
}

TEST(MissionSettingsBlock, DefaultsAndStreamForm)
{
    GetMissionRules().defaultPursuitRadius = 60;
    MissionSettings s;
    EXPECT_EQ(s.pursuitRadius, 60);
    EXPECT_EQ(s.flags, 0u);
    GetMissionRules().defaultPursuitRadius = 5000;
    EXPECT_EQ(MissionSettings().pursuitRadius, 1000);
    GetMissionRules().defaultPursuitRadius = 0;
    s.flags = 0x80002404;
    s.intermittence[11] = 7;
    s.startWindow_s = 600;
    ByteWriter w;
    s.Write(w);
    EXPECT_EQ(w.Data().size(), MissionSettings::kRecordBytes);
    MissionSettings back;
    ByteReader r(w.Data());
    ASSERT_TRUE(back.Read(r));
    EXPECT_EQ(back.flags, s.flags);
    EXPECT_EQ(back.intermittence[11], 7);
    EXPECT_EQ(back.startWindow_s, 600u);
    ByteReader shortRead(std::string_view(w.Data()).substr(0, 10));
    EXPECT_FALSE(back.Read(shortRead));
    EXPECT_EQ(back.startWindow_s, 600u) << "a short block changes nothing";
}

// ---- Doctrine ----

std::string Curve(std::uint8_t noData, std::uint8_t disabled, std::int8_t x0, std::int8_t y0,
                  std::initializer_list<std::pair<int, int>> segments)
{
    ByteWriter w;
    w.u8(noData);
    w.u8(disabled);
    w.i8(static_cast<std::int8_t>(segments.size()));
    w.i8(x0);
    w.i8(y0);
    for (const auto& [dx, dy] : segments) {
        w.i8(static_cast<std::int8_t>(dx));
        w.i8(static_cast<std::int8_t>(dy));
    }
    return w.Data();
}

std::string DoctrineFile(const std::vector<std::string>& inputs, const std::vector<std::string>& options)
{
    ByteWriter w;
    w.u16(static_cast<std::uint16_t>(inputs.size()));
    w.u16(static_cast<std::uint16_t>(options.size()));
    for (const auto& c : inputs) w.bytes(c);
    for (const auto& c : options) w.bytes(c);
    return w.Data();
}

TEST(DoctrineCurves, EvaluateWalksTheSegments)
{
    Doctrine d;
    ASSERT_TRUE(d.LoadBytes(DoctrineFile({Curve(0, 0, 10, 20, {{10, 30}, {20, -10}}), Curve(0, 0, 0, 7, {})}, {})));
    const DoctrineCurve& c = d.Inputs()[0];
    for (const auto& [x, y] : std::initializer_list<std::pair<int, int>>{{5, 20}, {15, 35}, {20, 50}, {30, 45}, {100, 40}})
        EXPECT_EQ(c.Evaluate(static_cast<std::uint16_t>(x)), y) << x;
    for (const std::uint16_t x : {0, 50, 500}) EXPECT_EQ(d.Inputs()[1].Evaluate(x), 7) << "count 0 answers y0";
}

TEST(DoctrineCurves, ChooseOption)
{
    Doctrine d;
    // Inputs 0 and 1 are flat at 40 and 60 (average 50); input 2 is disabled.
    ASSERT_TRUE(d.LoadBytes(DoctrineFile({Curve(0, 0, 0, 40, {}), Curve(0, 0, 0, 60, {}), Curve(0, 1, 0, 100, {})},
                                         {Curve(0, 0, 0, 10, {{100, 100}}), Curve(0, 0, 0, 60, {}),
                                          Curve(0, 0, 0, 60, {}), Curve(0, 1, 0, 120, {})})));
    EXPECT_EQ(d.AverageInputs(FuncList{{0, 0}, {1, 0}, {2, 0}}), 50);
    EXPECT_EQ(d.AverageInputs(FuncList{{2, 0}, {9, 0}}), 0) << "disabled and unknown curves only";
    // Option 0 gives 60 at 50 as well; equal values: the first listed wins.
    EXPECT_EQ(d.ChooseOption(FuncList{{0, 0}, {1, 0}}, FuncList{{2, 22}, {1, 11}}), 11);
    EXPECT_EQ(d.ChooseOption(FuncList{{0, 0}, {1, 0}}, FuncList{{3, 33}, {0, 10}}), 10) << "the disabled option is skipped";
    EXPECT_EQ(d.ChooseOption(FuncList{{0, 0}}, FuncList{{3, 33}, {7, 70}}), -1);
    FuncList list;
    list.Set(5, 1);
    list.Set(2, 1);
    list.Set(5, 9);
    ASSERT_EQ(list.Entries().size(), 2u);
    EXPECT_EQ(list.Entries()[0].id, 2);
    EXPECT_EQ(list.Entries()[1].value, 9);
}

TEST(DoctrineCurves, DamagedFilesKeepTheOldCurves)
{
    Doctrine d;
    const std::string good = DoctrineFile({Curve(0, 0, 0, 40, {{10, 10}})}, {Curve(0, 0, 0, 1, {})});
    ASSERT_TRUE(d.LoadBytes(good));
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        std::string why;
        EXPECT_FALSE(d.LoadBytes(std::string_view(good).substr(0, cut), &why)) << cut;
        EXPECT_FALSE(why.empty());
    }
    std::string bad = DoctrineFile({Curve(0, 0, 0, 40, {})}, {});
    bad[6] = static_cast<char>(0x80);  // 128 segments
    EXPECT_FALSE(d.LoadBytes(bad));
    ASSERT_EQ(d.Inputs().size(), 1u);
    EXPECT_EQ(d.Inputs()[0].Evaluate(5), 45) << "the curves loaded before";
    // A no-data curve carries no segments in the file.
    ASSERT_TRUE(d.LoadBytes(DoctrineFile({std::string("\x01\x00\x03\x00\x03", 5)}, {})));
    EXPECT_EQ(d.Inputs()[0].Evaluate(50), 3);
}

TEST(DoctrineCurves, SidesLoadTheirFileFromTheDoctrineFolder)
{
    TempFolder folder("dtr");
    folder.Write("DEFAULT.DTR", DoctrineFile({Curve(0, 0, 0, 40, {})}, {Curve(0, 0, 0, 1, {})}));
    const std::string before = Game().doctrineDir;
    Game().doctrineDir = folder.Dir();
    Side side(1, "Blue");
    Game().doctrineDir = before;
    EXPECT_EQ(side.doctrine.FileName(), "default.dtr");
    EXPECT_EQ(side.doctrine.Inputs().size(), 1u);
    Doctrine none("missing.dtr");
    EXPECT_FALSE(none.Load());
    EXPECT_EQ(none.ChooseOption(FuncList{{0, 1}}, FuncList{{0, 3}}), -1);
}

}  // namespace
