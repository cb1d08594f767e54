// Mission parameter defaults, the dialogs' settings block and the doctrine curves.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "Arena/GameSettings.h"
#include "MISSION/FuncList.h"
#include "MISSION/MissionBuild.h"
#include "MISSION/MissionRec.h"
#include "MISSION/MissionSettings.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/PropertySetManager.h"
#include "common/StringRegistry.h"
#include "MISSION/OperationsManager.h"
#include "scenario/Side.h"
#include "support/TempFolder.h"

namespace {

// Each test starts by registering the default sets again through SetUp. Registered hands out the
// registered object itself, not a copy, so a write through it is seen by every mission attached to
// that set.
class MissionParameters : public ::testing::Test {
protected:
    void SetUp() override { InitMissionParameterDefaults(); }
    static SmartPointer<PropertySet> Registered(const char* name)
    {
        SmartPointer<PropertySet> set;
        GetPropertySet(name, set);
        return set;
    }
    /// The rule's value in the set or its parents; -1 without the set or the rule.
    static std::int32_t RuleOf(const SmartPointer<PropertySet>& set, const char* name)
    {
        // Returning -1 for a missing rule keeps it apart from a rule that is present with the
        // value 0, which several tests below rely on.
        std::int32_t v = 0;
        return set && set->GetInteger(name, v) ? v : -1;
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
    // One table covers the standard set's integers, so a changed default fails with its key in the
    // message. The keys carry their indexes in brackets as plain text and must match the
    // registered spelling exactly.
    for (const IntCase& c : {IntCase{"ReengageTime[Engage][Aircraft]", 15}, IntCase{"ReengageTime[Engage][Submarine]", 120},
                             IntCase{"ReengageTime[Ignore][Missile]", 5}, IntCase{"ReengageTime[Shadow][Torpedo]", 120},
                             IntCase{"MissionTargetPriority[Torpedo]", 100}, IntCase{"MissionTargetPriority[Radar]", 10},
                             IntCase{"AssumedContactSurvivability[Ship_Small]", 2},
                             IntCase{"AssumedContactSurvivability[Ship_VSmall]", 20},
                             IntCase{"InterceptBaseThrottle[Surface][Air]", 2}, IntCase{"MissionTargetConcern", 0x3FFF}}) {
        // Starts at -1, which no row expects, so a failed lookup cannot pass the value check by
        // accident.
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
    // A key can have an id without any set holding a value for it. GetReal and HasProperty must
    // then answer false rather than hand back a zero that looks like a default.
    EXPECT_NE(MissionParameterKeyId("StandardAltitude[Air][Sub]"), 0u);
    EXPECT_FALSE(standard->GetReal("StandardAltitude[Air][Sub]", v));
    EXPECT_NE(MissionParameterKeyId("Mission_Board"), 0u);
    EXPECT_FALSE(standard->HasProperty("Mission_Board"));
    EXPECT_EQ(MissionParameterKeys().front().name, "MissionParameterSet");
}

TEST_F(MissionParameters, KindSetsInheritAndAreShared)
{
    MissionRec patrol;
    // The kind has to be set before AttachDefaultParameters, which picks the set from it; 3 leads
    // to MissionDefault_Patrol.
    patrol.kind = 3;
    patrol.AttachDefaultParameters();
    ASSERT_TRUE(patrol.parameters);
    EXPECT_EQ(patrol.parameters->GetName(), "MissionDefault_Patrol");
    EXPECT_EQ(patrol.GetAirGroupSize(), 4) << "through the parent";

    MissionRec other;
    other.kind = 3;
    other.AttachDefaultParameters();
    // Two missions of one kind hold the same object, so the 9 written through the first is read
    // through the second. A mission that needs values of its own must get its own copy first.
    EXPECT_EQ(other.parameters.Get(), patrol.parameters.Get());
    patrol.parameters->SetInteger("SearchBreakoffMin", 9);
    std::int32_t seen = 0;
    EXPECT_TRUE(other.parameters->GetInteger("SearchBreakoffMin", seen));
    EXPECT_EQ(seen, 9);
    // Puts the value back in the shared set, since the 9 would otherwise stay visible to whatever
    // reads that set afterwards.
    Registered("MissionDefault_Patrol")->SetInteger("SearchBreakoffMin", 5);

    std::int32_t concern = 0;
    EXPECT_TRUE(Registered("MissionDefault_Plotted")->GetInteger("MissionTargetConcern", concern));
    // The plotted set answers with its own 0x380E, which has bits 1 to 3 and 11 to 13 set, ahead
    // of the standard 0x3FFF, where all of the low 14 bits are set.
    EXPECT_EQ(concern, 0x380E);
    Side side(1, "Blue");
    EXPECT_EQ(side.operations.FindMission(1)->parameters->GetName(), "MissionDefault_NoMission");
    MissionRec unknown;
    // Kind 12 has no set of its own, so the mission falls back to the standard set instead of
    // being left without parameters.
    unknown.kind = 12;
    unknown.AttachDefaultParameters();
    EXPECT_EQ(unknown.parameters->GetName(), "MissionDefault_Standard");
}

TEST_F(MissionParameters, AUserFileOfARegisteredNameMergesIn)
{
    TempFolder folder("qvs");
    auto user = AdoptSmart<PropertySet>(new PropertySet);
    user->SetName("MissionDefault_Patrol");
    // Mission_Board has no value in the standard set, so a 1 found later can only have come from
    // this file.
    user->SetInteger("Mission_Board", 1);
    ASSERT_TRUE(user->WriteText(folder.File("MissionDefault_Patrol.QVS")));
    const std::string before = GetBaseDirectory();
    SetBaseDirectory(folder.Dir());
    // The holder is taken before the reset so that the object can be compared with the one
    // registered afterwards. Missions already holding the set would miss the merged values if it
    // were replaced.
    const SmartPointer<PropertySet> patrol = Registered("MissionDefault_Patrol");
    ResetMissionRules();
    // The user file is picked up during this call, so the base directory must point at the folder
    // until it returns.
    InitMissionParameterDefaults();
    SetBaseDirectory(before);
    EXPECT_EQ(Registered("MissionDefault_Patrol").Get(), patrol.Get()) << "the registered object stays";
    std::int32_t board = 0;
    EXPECT_TRUE(patrol->GetInteger("Mission_Board", board));
    EXPECT_EQ(board, 1);
    std::int32_t size = 0;
    // The file does not mention the group size, and 4 is still found: merging adds to the set and
    // keeps what it already had or inherited.
    EXPECT_TRUE(patrol->GetInteger("Mission_AirGroupSize", size));
    EXPECT_EQ(size, 4);
}

TEST_F(MissionParameters, RulesOfEngagementReachTheStandingMissionsAndAreSaved)
{
    TempFolder folder("roe");
    const std::string before = GetBaseDirectory();
    // SetRulesOfEngagement writes its file under the base directory, so the temporary folder has
    // to be in place around that call.
    SetBaseDirectory(folder.Dir());
    Side side(1, "Blue");
    OperationsManager& ops = side.operations;
    const SmartPointer<PropertySet> noMissionSet = Registered("MissionDefault_NoMission");
    auto rules = AdoptSmart<PropertySet>(new PropertySet);
    // These values are the reverse of the standard rules, which have weapons free at 1 and weapons
    // tight at 0, so a mission still reading the shared set shows up at once.
    rules->SetInteger("MissionAutoDefenseWeaponsFree", 0);
    rules->SetInteger("MissionAutoDefenseWeaponsTight", 1);
    ops.SetRulesOfEngagement(rules);
    SetBaseDirectory(before);

    ASSERT_TRUE(ops.RulesOfEngagement());
    EXPECT_EQ(ops.RulesOfEngagement()->GetName(), "RulesOfEngagement");
    EXPECT_NE(ops.RulesOfEngagement().Get(), rules.Get()) << "the side keeps its own set, not the caller's";
    EXPECT_EQ(RuleOf(ops.RulesOfEngagement(), "MissionAutoDefenseWeaponsTight"), 1);
    ASSERT_TRUE(std::filesystem::exists(folder.File("RulesOfEngagement.qvs")));
    // Reads the file into a separate set, so the check covers what was written to disk and not
    // what the side holds in memory.
    PropertySet file(folder.File("RulesOfEngagement.qvs"), false);
    std::int32_t saved = -1;
    EXPECT_TRUE(file.GetInteger("MissionAutoDefenseWeaponsTight", saved));
    EXPECT_EQ(saved, 1) << "the file keeps the player's rules";
    // Both standing missions must follow the side's rules, as each has a parameter set of its own
    // kind.
    for (const std::uint16_t id : {OperationsManager::kNoMission, OperationsManager::kPlotted}) {
        MissionRec* m = ops.FindMission(id);
        ASSERT_TRUE(m && m->parameters);
        EXPECT_EQ(RuleOf(m->parameters, "MissionAutoDefenseWeaponsTight"), 1) << id;
        EXPECT_EQ(RuleOf(m->parameters, "MissionAutoDefenseWeaponsFree"), 0) << id;
    }
    MissionRec* none = ops.FindMission(OperationsManager::kNoMission);
    EXPECT_NE(none->parameters.Get(), noMissionSet.Get()) << "the side's own copy, not the set every side shares";
    // The copy keeps the name and the parent of the shared set, so values it does not hold are
    // still inherited and the name stays the same for anything that uses it.
    EXPECT_EQ(none->parameters->GetName(), "MissionDefault_NoMission");
    EXPECT_EQ(none->parameters->GetParent().Get(), noMissionSet->GetParent().Get());
    EXPECT_EQ(RuleOf(noMissionSet, "MissionAutoDefenseWeaponsTight"), 0) << "the shared set keeps the standard rules";
    EXPECT_EQ(RuleOf(Registered("MissionDefault_Patrol"), "MissionAutoDefenseWeaponsTight"), 0) << "other kinds keep the standard rules";

    // A second set merges into the side's own.
    const PropertySet* own = ops.RulesOfEngagement().Get();
    auto back = AdoptSmart<PropertySet>(new PropertySet);
    // Only weapons free is given here. Weapons tight must stay at 1 from the first call, which
    // shows that the sets are merged and not replaced.
    back->SetInteger("MissionAutoDefenseWeaponsFree", 1);
    ops.SetRulesOfEngagement(back);
    EXPECT_EQ(ops.RulesOfEngagement().Get(), own);
    EXPECT_EQ(RuleOf(ops.RulesOfEngagement(), "MissionAutoDefenseWeaponsTight"), 1);
    EXPECT_EQ(RuleOf(none->parameters, "MissionAutoDefenseWeaponsFree"), 1);
    ops.SetRulesOfEngagement(SmartPointer<PropertySet>());  // an empty holder changes nothing
    EXPECT_EQ(ops.RulesOfEngagement().Get(), own);

    // A server keeps a player's rules in his side only: the file would reach the games it loads later.
    TempFolder served("roe-server");
    SetBaseDirectory(served.Dir());
    // The build is a setting of the whole process, so it is switched only around this side and
    // then set back to Game.
    missions::SetBuild(missions::Build::Server);
    Side hosted(1, "Blue");
    hosted.operations.SetRulesOfEngagement(rules);
    missions::SetBuild(missions::Build::Game);
    SetBaseDirectory(before);
    EXPECT_EQ(RuleOf(hosted.operations.RulesOfEngagement(), "MissionAutoDefenseWeaponsTight"), 1);
    EXPECT_FALSE(std::filesystem::exists(served.File("RulesOfEngagement.qvs")));
}

// One side's rules leave the others' as they were: another side of the same game, and the side of the
// same id and name in another game the process hosts (the rules were once one set for the process).
TEST_F(MissionParameters, RulesOfEngagementBelongToTheirSide)
{
    // The third side has the same id and name as the first, so anything that keyed the rules by
    // either would mix the two up.
    Side blue(1, "Blue"), red(2, "Red"), blueElsewhere(1, "Blue");
    struct Case {
        const char* what;
        Side* side;
        std::int32_t tight;
    };
    // Red and Blue each get a second value after the others have theirs, so the order of calls is
    // tested as well as the first assignment. At the end Blue has 4, Red 9 and the other Blue 3.
    const Case cases[] = {{"Blue", &blue, 7},
                          {"Red", &red, 5},
                          {"Blue of another game", &blueElsewhere, 3},
                          {"Red again", &red, 9},
                          {"Blue again", &blue, 4}};
    // Keyed by address because two of the sides share id and name. A side missing from the map has
    // not been given rules yet.
    std::map<const Side*, std::int32_t> given;
    for (const Case& c : cases) {
        auto rules = AdoptSmart<PropertySet>(new PropertySet);
        rules->SetInteger("MissionAutoDefenseWeaponsTight", c.tight);
        c.side->operations.SetRulesOfEngagement(rules);
        given[c.side] = c.tight;
        // All three sides are checked after each step, not just the one that changed. After the
        // first step Blue reads 7, while the other two have no rule set (-1) and their missions
        // still read the standard 0.
        for (Side* s : {&blue, &red, &blueElsewhere}) {
            const auto it = given.find(s);
            const std::int32_t rule = it == given.end() ? -1 : it->second;
            // The trailing 1 or 0 tells the two sides called Blue apart in a failure message.
            const std::string where = std::string("after ") + c.what + ", side " + s->name + " " + std::to_string(s == &blueElsewhere);
            EXPECT_EQ(RuleOf(s->operations.RulesOfEngagement(), "MissionAutoDefenseWeaponsTight"), rule) << where;
            for (const std::uint16_t id : {OperationsManager::kNoMission, OperationsManager::kPlotted})
                EXPECT_EQ(RuleOf(s->operations.FindMission(id)->parameters, "MissionAutoDefenseWeaponsTight"), rule == -1 ? 0 : rule)
                    << where << ", mission " << id;
        }
    }
    // Five assignments on three sides must leave the registered sets at the standard 0.
    EXPECT_EQ(RuleOf(Registered("MissionDefault_NoMission"), "MissionAutoDefenseWeaponsTight"), 0);
    EXPECT_EQ(RuleOf(Registered("MissionDefault_Plotted"), "MissionAutoDefenseWeaponsTight"), 0);
}

// A side's record with rules is the record the shared set gave, and a save from before reads back with
// its rules.
TEST_F(MissionParameters, ASidesRulesSaveAsBeforeAndReadBack)
{
    const SmartPointer<PropertySet> noMission = Registered("MissionDefault_NoMission");
    const SmartPointer<PropertySet> plotted = Registered("MissionDefault_Plotted");
    ASSERT_TRUE(noMission && plotted);
    // Before, the rules went into the registered sets in place and the side saved those.
    const auto setRules = [&](std::int32_t free, std::int32_t tight) {
        // Writes into the registered objects in place, so a side without rules of its own sees the
        // change through the sets its missions share.
        for (PropertySet* s : {noMission.Get(), plotted.Get()}) {
            s->SetInteger("MissionAutoDefenseWeaponsFree", free);
            s->SetInteger("MissionAutoDefenseWeaponsTight", tight);
        }
    };
    ByteWriter before;
    {
        Side old(1, "Blue");
        // The side exists before the values change and still saves the 7, because its missions
        // refer to the shared sets. The write has to happen before the standard values are
        // restored.
        setRules(1, 7);
        ASSERT_TRUE(old.Write(before));
        setRules(1, 0);  // the standard rules back
    }

    // Same id and name as the side above, so any difference between the two records comes from
    // where the rules are kept.
    Side blue(1, "Blue");
    auto rules = AdoptSmart<PropertySet>(new PropertySet);
    rules->SetInteger("MissionAutoDefenseWeaponsFree", 1);  // a record read outside a game is of a version that frees them
    rules->SetInteger("MissionAutoDefenseWeaponsTight", 7);
    blue.operations.SetRulesOfEngagement(rules);
    ByteWriter now;
    ASSERT_TRUE(blue.Write(now));
    // The comparison is byte for byte, so a changed set name, an extra value or a different order
    // in the side's own copy would fail here.
    EXPECT_EQ(now.Data(), before.Data());

    // Both records go through the same steps: read, check the rule on each standing mission, write
    // again and expect the same bytes.
    for (const std::string* bytes : {&before.Data(), &now.Data()}) {
        Side back;
        ByteReader r(*bytes);
        ASSERT_TRUE(back.Read(r)) << r.Error();
        for (const std::uint16_t id : {OperationsManager::kNoMission, OperationsManager::kPlotted}) {
            const SmartPointer<PropertySet>& p = back.operations.FindMission(id)->parameters;
            EXPECT_EQ(RuleOf(p, "MissionAutoDefenseWeaponsTight"), 7) << id;
        }
        ByteWriter again;
        ASSERT_TRUE(back.Write(again));
        EXPECT_EQ(again.Data(), *bytes);
    }
    // Reading a record with rules must not carry its 7 into the registered set, where other sides
    // would pick it up.
    EXPECT_EQ(RuleOf(noMission, "MissionAutoDefenseWeaponsTight"), 0);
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
    // The ids must differ, as the test later finds the two patrol missions by 3 and 4.
    patrol2->SetId(4);
    ops.Missions().Insert(std::move(patrol2));
    const SmartPointer<PropertySet> shared = Registered("MissionDefault_Patrol");

    // The two patrol missions share one set, which is copied and counted once, so the result is 3
    // and not 4.
    EXPECT_EQ(ops.CopyParameterSetsForSide(), 3u) << "NoMission, Plotted and the patrol set, each once";
    MissionRec* a = ops.FindMission(3);
    MissionRec* b = ops.FindMission(4);
    ASSERT_TRUE(a->parameters && b->parameters);
    // The copy's name is the side's name, an underscore and the old name. It is registered under
    // that name too, so it can be looked up like any other set.
    EXPECT_EQ(a->parameters->GetName(), "Red_MissionDefault_Patrol");
    // Missions that shared a set before the copy still share one afterwards, so an edit through
    // one reaches the other within the side.
    EXPECT_EQ(a->parameters.Get(), b->parameters.Get());
    EXPECT_EQ(Registered("Red_MissionDefault_Patrol").Get(), a->parameters.Get());
    EXPECT_EQ(ops.FindMission(OperationsManager::kNoMission)->parameters->GetName(), "Red_MissionDefault_NoMission");
    // Flattened: the standard values are the copy's own, and editing it leaves the shared set alone.
    EXPECT_FALSE(a->parameters->GetParent());
    EXPECT_TRUE(a->parameters->Items().count(GetId("Mission_AirGroupSize")));
    // After this edit both of the side's patrol missions read 2, while the registered patrol set
    // still answers 4.
    a->parameters->SetInteger("Mission_AirGroupSize", 2);
    std::int32_t size = 0;
    EXPECT_TRUE(shared->GetInteger("Mission_AirGroupSize", size));
    EXPECT_EQ(size, 4);
    EXPECT_EQ(b->GetAirGroupSize(), 2);
}

TEST(MissionSettingsBlock, DefaultsAndStreamForm)
{
    GetMissionRules().defaultPursuitRadius = 60;
    // The block takes its pursuit radius from the rules when it is constructed, so later changes
    // to the rules do not alter an existing block.
    MissionSettings s;
    EXPECT_EQ(s.pursuitRadius, 60);
    EXPECT_EQ(s.flags, 0u);
    GetMissionRules().defaultPursuitRadius = 5000;
    // A default of 5000 comes out as 1000, the upper limit the block accepts.
    EXPECT_EQ(MissionSettings().pursuitRadius, 1000);
    // The rules are shared by the whole process, so the default is set to 0 before the test goes
    // on.
    GetMissionRules().defaultPursuitRadius = 0;
    s.flags = 0x80002404;
    s.intermittence[11] = 7;
    s.startWindow_s = 600;
    ByteWriter w;
    s.Write(w);
    // The record has a fixed length, so a new field has to be reflected in kRecordBytes.
    EXPECT_EQ(w.Data().size(), MissionSettings::kRecordBytes);
    MissionSettings back;
    ByteReader r(w.Data());
    ASSERT_TRUE(back.Read(r));
    EXPECT_EQ(back.flags, s.flags);
    EXPECT_EQ(back.intermittence[11], 7);
    EXPECT_EQ(back.startWindow_s, 600u);
    // Ten bytes are fewer than a full record. Read must report failure and leave the block as it
    // was, not half filled.
    ByteReader shortRead(std::string_view(w.Data()).substr(0, 10));
    EXPECT_FALSE(back.Read(shortRead));
    EXPECT_EQ(back.startWindow_s, 600u) << "a short block changes nothing";
}

// ---- Doctrine ----

std::string Curve(std::uint8_t noData, std::uint8_t disabled, std::int8_t x0, std::int8_t y0,
                  std::initializer_list<std::pair<int, int>> segments)
{
    // A curve is five header bytes (no data, disabled, segment count, x0, y0) followed by one
    // signed dx, dy pair per segment. The count comes from the list, so it agrees with the pairs
    // written.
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
    // Both counts come first, as 16-bit values, then the input curves and after them the option
    // curves. Curves have no length of their own, so each one's end follows from its segment
    // count.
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
    // The segments join (10, 20), (20, 50) and (40, 40). At 15 the first is half done: 20 + 30 * 5
    // / 10 = 35. At 30 the second gives 50 - 10 * 10 / 20 = 45. Left of the first point and right
    // of the last, the end values hold.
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
    // The disabled curve is left out of the divisor as well as the sum: (40 + 60) / 2 = 50, where
    // counting it would give another result.
    EXPECT_EQ(d.AverageInputs(FuncList{{0, 0}, {1, 0}, {2, 0}}), 50);
    EXPECT_EQ(d.AverageInputs(FuncList{{2, 0}, {9, 0}}), 0) << "disabled and unknown curves only";
    // Option 0 gives 60 at 50 as well; equal values: the first listed wins.
    EXPECT_EQ(d.ChooseOption(FuncList{{0, 0}, {1, 0}}, FuncList{{2, 22}, {1, 11}}), 11);
    // Option 3 would lead with 120 if it were enabled. Option 0 gives 10 + 100 * 50 / 100 = 60 and
    // is taken.
    EXPECT_EQ(d.ChooseOption(FuncList{{0, 0}, {1, 0}}, FuncList{{3, 33}, {0, 10}}), 10) << "the disabled option is skipped";
    // With no usable option, one disabled and one unknown, the answer is -1.
    EXPECT_EQ(d.ChooseOption(FuncList{{0, 0}}, FuncList{{3, 33}, {7, 70}}), -1);
    FuncList list;
    list.Set(5, 1);
    list.Set(2, 1);
    // Setting an id again replaces its value instead of adding an entry. Entries stay in ascending
    // id order whatever the order of the calls.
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
    // Tries each shorter prefix, the empty one included, so a cut inside the counts, a header or a
    // segment must be refused with a reason.
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        std::string why;
        EXPECT_FALSE(d.LoadBytes(std::string_view(good).substr(0, cut), &why)) << cut;
        EXPECT_FALSE(why.empty());
    }
    std::string bad = DoctrineFile({Curve(0, 0, 0, 40, {})}, {});
    // Bytes 0 to 3 hold the two counts and the first curve starts at 4, so byte 6 is its segment
    // count.
    bad[6] = static_cast<char>(0x80);  // 128 segments
    EXPECT_FALSE(d.LoadBytes(bad));
    ASSERT_EQ(d.Inputs().size(), 1u);
    // The value comes from the good file: 40 + 10 * 5 / 10 = 45. A failed load must leave the
    // earlier curves untouched.
    EXPECT_EQ(d.Inputs()[0].Evaluate(5), 45) << "the curves loaded before";
    // A no-data curve carries no segments in the file.
    ASSERT_TRUE(d.LoadBytes(DoctrineFile({std::string("\x01\x00\x03\x00\x03", 5)}, {})));
    EXPECT_EQ(d.Inputs()[0].Evaluate(50), 3);
}

TEST(DoctrineCurves, SidesLoadTheirFileFromTheDoctrineFolder)
{
    TempFolder folder("dtr");
    // The file name is in upper case while the side asks for default.dtr, so the lookup must not
    // depend on case.
    folder.Write("DEFAULT.DTR", DoctrineFile({Curve(0, 0, 0, 40, {})}, {Curve(0, 0, 0, 1, {})}));
    const std::string before = Game().doctrineDir;
    Game().doctrineDir = folder.Dir();
    Side side(1, "Blue");
    // Restored right after the side is built, because the doctrine is loaded during construction.
    Game().doctrineDir = before;
    EXPECT_EQ(side.doctrine.FileName(), "default.dtr");
    EXPECT_EQ(side.doctrine.Inputs().size(), 1u);
    Doctrine none("missing.dtr");
    EXPECT_FALSE(none.Load());
    // A doctrine whose file was not found has no curves, so choosing an option gives -1 instead of
    // an entry's value.
    EXPECT_EQ(none.ChooseOption(FuncList{{0, 1}}, FuncList{{0, 3}}), -1);
}

}  // namespace
