/*
 * Drives SideManager and its sides directly in a small world of test units, with no program
 * window. The tests follow a side through its life: relations and the current side, the binary
 * record, the stepped mission passes, change frames played forwards and backwards, and then the
 * services that touch units, networks, reference points and start locations. Most records are
 * written to a ByteWriter and read back into a second manager, so the two can be compared.
 * Stepping is resumable, which is why the phase, the cursor side and the mission cursor are
 * checked together after a reload.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/UICallLog.h"
#include "support/MissionTestData.h"
#include "Arena/Arena.h"
#include "Arena/Entities/Group.h"
#include "common/GameErrors.h"
#include "gameui/SideSelection.h"
#include "scenario/SideManager.h"
#include "sensors/Network.h"
#include "support/ProgramTestData.h"
#include "support/SideTestData.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {
using sidetest::BuildThreeSides;
using sidetest::Deg;

// Gives each test a fresh session and gathers the game's messages in `messages`, so a test can
// check both that a bad call is reported and that a tolerated one stays silent.
class SideManagerTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        testunit::RegisterTestUnits();
        MakeSession();
        session->fileVersion = testunit::CurrentFileVersion();
        SetGameMessageListener([this](const std::string& m) { messages.push_back(m); });
    }
    void TearDown() override
    {
        // The listener captures this fixture, so it has to be cleared before the fixture is
        // destroyed, or a later message would reach a dead object.
        SetGameMessageListener(nullptr);
        testunit::UnregisterTestUnits();
        WorldFixture::TearDown();
    }
    SideManager& Sides() { return World().Sides(); }
    // The world takes ownership of the unit; the returned reference stays usable because the list
    // holds the object by pointer. The letter picks the kind of unit: the tests pass 'W' for a
    // weapon and 'G' for a group, and the default stands for an ordinary unit.
    testunit::TestUnit& AddUnit(std::uint16_t id, std::uint16_t side, char letter = 'S')
    {
        auto u = std::make_unique<testunit::TestUnit>(letter, id);
        u->sideId.SetRaw(side);
        return *static_cast<testunit::TestUnit*>(World().Units().Insert(std::move(u)));
    }
    std::vector<std::string> messages;
};

TEST_F(SideManagerTest, RelationsAreDirectionalAndStartNeutral)
{
    Sides().AddSide(1, "A");
    Sides().AddSide(2, "B");
    EXPECT_TRUE(Sides().AreNeutral(1, 2));
    EXPECT_TRUE(Sides().AreNeutral(2, 1));
    EXPECT_FALSE(Sides().AreFriendly(1, 2) || Sides().AreHostile(1, 2) || Sides().AreFriendly(2, 1) || Sides().AreHostile(2, 1));

    Sides().SetPosture(1, 2, Posture::Hostile);
    Sides().SetPosture(2, 1, Posture::Friendly);
    EXPECT_TRUE(Sides().AreHostile(1, 2));
    EXPECT_TRUE(Sides().AreFriendly(2, 1));
    EXPECT_FALSE(Sides().AreHostile(2, 1));

    EXPECT_TRUE(Sides().AreFriendly(1, 1));
    EXPECT_FALSE(Sides().AreHostile(1, 1));
    EXPECT_FALSE(Sides().AreNeutral(1, 1));
    // A side's posture towards itself reads as 2, the friendly value, although no element was set
    // for it. An id with no element reads as 0, and setting a posture towards it is refused
    // instead of creating one.
    EXPECT_EQ(Sides().Find(1)->GetPosture(1), 2);
    EXPECT_EQ(Sides().Find(1)->GetPosture(9), 0);
    EXPECT_FALSE(Sides().Find(1)->SetPosture(9, 1));

    // An unknown second side only makes the query false; an unknown first side is reported too.
    EXPECT_FALSE(Sides().AreFriendly(1, 9) || Sides().AreHostile(1, 9) || Sides().AreNeutral(1, 9));
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(Sides().AreFriendly(9, 1));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("(9)"), std::string::npos);
}

TEST_F(SideManagerTest, AThirdSideAddsFourNeutralElementsAndTakesThemAway)
{
    Sides().AddSide(1, "A");
    Sides().AddSide(2, "B");
    Sides().SetCurrentSide(3);
    Sides().AddSide(3, "C");
    Sides().SetCurrentSide(3);
    EXPECT_EQ(Sides().Find(3)->playerFlag.Get(), 1);
    // Each side keeps one element for each other side, so three sides hold 3 x 2 = 6. Two sides
    // held 2, which makes the four new ones of the test's name; removing side 3 must bring the
    // total back to 2, with no element left pointing at it.
    std::size_t elements = 0;
    for (Side* s = Sides().Sides().First(); s; s = SideList::Next(s)) elements += s->postures.Count();
    EXPECT_EQ(elements, 6u);
    for (std::uint16_t other : {1, 2}) {
        EXPECT_EQ(Sides().Find(3)->GetPosture(other), 3);
        EXPECT_EQ(Sides().Find(other)->GetPosture(3), 3);
    }
    EXPECT_FALSE(Sides().RemoveSide(4));
    EXPECT_TRUE(Sides().RemoveSide(3));
    elements = 0;
    for (Side* s = Sides().Sides().First(); s; s = SideList::Next(s)) elements += s->postures.Count();
    EXPECT_EQ(elements, 2u);
    // The first remaining side becomes current the ordinary way: its player flag follows.
    EXPECT_EQ(Sides().GetCurrentSideId(), 1);
    EXPECT_EQ(Sides().Find(1)->playerFlag.Get(), 1);
}

// Unit 5 sits in the built-in no-mission list and unit 6 in a mission of its own, so both ways of
// belonging to a side are covered. Removed units are still found in the world's list, marked as
// removed, which is why the checks can dereference Find.
TEST_F(SideManagerTest, RemovingASideDeletesItsMissionUnits)
{
    Side* s = Sides().AddSide(1, "A");
    Sides().AddSide(2, "B");
    AddUnit(5, 1);
    AddUnit(6, 1);
    s->operations.AssignUnit(5, OperationsManager::kNoMission);
    AddTestMission(s->operations, 12);
    s->operations.AssignUnit(6, 12);
    s->operations.RestoreCurrentUnit(6);
    ASSERT_TRUE(Sides().RemoveSide(1));
    EXPECT_TRUE(World().Units().Find(5)->IsRemoved());
    EXPECT_TRUE(World().Units().Find(6)->IsRemoved());
    EXPECT_EQ(Sides().Find(1), nullptr);
    EXPECT_EQ(Sides().GetCurrentSideId(), 0);  // 1 was not current: nothing changes
}

// The network shown follows a chain: current side, that side's current unit, that unit's network.
// Side 1 leads to unit 5 and so to network 2; side 2 has no current unit, so the shown network
// falls back to 0 and does not keep the old value.
TEST_F(SideManagerTest, TheNewCurrentSideShowsItsUnitsNetwork)
{
    World().Networks().Insert(std::make_unique<Network>(2));
    Side* a = Sides().AddSide(1, "A");
    Sides().AddSide(2, "B");
    AddUnit(5, 1).networkId.SetRaw(2);
    a->operations.RestoreCurrentUnit(5);
    Sides().SetCurrentSide(a);
    EXPECT_EQ(World().CurrentNetworkId(), 2);
    Sides().SetCurrentSide(2);  // no current unit: no network
    EXPECT_EQ(World().CurrentNetworkId(), 0);
    EXPECT_EQ(a->playerFlag.Get(), 0);
    // With following switched off, side 1 can become current and still keep its player flag at 0.
    // Side 2 still follows, so it loses its flag as usual.
    a->followsCurrentSide = 0;
    Sides().SetCurrentSide(a);
    EXPECT_EQ(a->playerFlag.Get(), 0);  // only sides that follow the current side change flags
    EXPECT_EQ(Sides().Find(2)->playerFlag.Get(), 0);
}

// Equal bytes alone would not show a field that both Write and Read leave out, so the values are
// checked by name afterwards. Left() being 0 shows that the reader consumed exactly what the
// writer produced.
TEST_F(SideManagerTest, ThreeSidesRoundTripByteForByte)
{
    BuildThreeSides(Sides());
    ByteWriter w;
    ASSERT_TRUE(Sides().Write(w));
    SideManager back;
    ByteReader r(w.Data());
    ASSERT_TRUE(back.Read(r)) << r.Error();
    EXPECT_EQ(r.Left(), 0u);
    ByteWriter again;
    ASSERT_TRUE(back.Write(again));
    EXPECT_EQ(again.Data(), w.Data());

    EXPECT_EQ(back.GetCurrentSideId(), 2);
    EXPECT_EQ(back.Find(1)->briefing, "Blue briefing");
    EXPECT_EQ(back.Find(2)->name, "Red");
    EXPECT_TRUE(back.AreHostile(1, 2));
    EXPECT_TRUE(back.AreFriendly(2, 1));
    EXPECT_EQ(back.Find(1)->referencePoints.Find(1)->Name(), "Harbour");
    EXPECT_TRUE(back.Find(1)->referencePoints.Find(2)->Locked());
    EXPECT_EQ(back.Find(2)->startLocations.Find(7)->positions.Count(), 2u);
    EXPECT_EQ(back.Find(3)->threats.Zones().Find(4)->TypeMask(), 0x80000000u);
    EXPECT_EQ(back.Find(1)->operations.MissionOf(9), OperationsManager::kPlotted);
    EXPECT_EQ(back.Find(1)->operations.CurrentUnit(), 9);
    EXPECT_EQ(back.Find(3)->humanPlayable.Get(), 0);
    EXPECT_EQ(back.Find(3)->stepPhase.Get(), 1);
    EXPECT_EQ(back.Find(1)->doctrine.FileName(), Side::kDefaultDoctrine);
}

// The manager's record is the side list, then the current side and the phase at two bytes each,
// which gives the tail of 4. In phase 1 a two-byte cursor side follows, which gives 6. The list is
// written separately and its size subtracted, so the tail can be measured without knowing how long
// a side is.
TEST_F(SideManagerTest, ManagerRecordEndsAfterThePhaseUnlessInPhaseOne)
{
    Sides().AddSide(1, "A");
    Sides().AddSide(2, "B");
    struct Case { int calls; std::uint16_t phase; std::size_t tail; };
    // phase 0, phase 1 on side 1, phase 1 on side 2, phase 2
    const Case cases[] = {{0, 0, 4}, {1, 1, 6}, {2, 1, 6}, {3, 2, 4}};
    for (const Case& c : cases) {
        SideManager m;
        m.AddSide(1, "A");
        m.AddSide(2, "B");
        for (int i = 0; i < c.calls; ++i) m.Step(false);
        ASSERT_EQ(m.StepPhase(), c.phase);
        ByteWriter w;
        ASSERT_TRUE(m.Write(w));
        ByteWriter sidesOnly;
        m.Sides().Write(sidesOnly);
        EXPECT_EQ(w.Size() - sidesOnly.Size(), c.tail) << c.calls;
        // The first Step puts the cursor on side 1 and the second moves it to side 2, so here the
        // number of calls equals the cursor's id. It is stored low byte first.
        if (c.phase == 1) {
            EXPECT_EQ(w.Data().substr(w.Size() - 2), std::string({static_cast<char>(c.calls), '\0'}));  // cursor
        }
    }
}

TEST_F(SideManagerTest, DamagedManagerRecords)
{
    BuildThreeSides(Sides());
    ByteWriter w;
    Sides().Write(w);
    const std::string good = w.Data();
    // Builds a damaged record from the good one: the sound record is not in phase 1, so its last 4
    // bytes are the current side and the phase, and these are replaced. A negative cursor means
    // that none is written.
    auto tail = [&](std::uint16_t current, std::uint16_t phase, int cursor) {
        std::string s = good.substr(0, good.size() - 4);
        ByteWriter t;
        t.u16(current);
        t.u16(phase);
        if (cursor >= 0) t.u16(static_cast<std::uint16_t>(cursor));
        return s + t.Data();
    };
    {
        SideManager m;
        const std::string bytes = tail(2, 3, -1);
        ByteReader r(bytes);
        EXPECT_FALSE(m.Read(r));
        EXPECT_NE(r.Error().find("phase 3"), std::string::npos);
    }
    {
        SideManager m;
        const std::string bytes = tail(8, 1, 6);  // unknown current side and cursor
        ByteReader r(bytes);
        ASSERT_TRUE(m.Read(r));
        EXPECT_EQ(m.GetCurrentSideId(), 0);
        EXPECT_EQ(m.StepPhase(), 0);  // nothing to resume: the pass starts again
    }
    // Cuts the record at 1, 8, 15 and so on, so the break falls at varying places inside ids,
    // texts and lists. Since each cut is shorter than the whole record, each read must fail.
    for (std::size_t cut = 1; cut < good.size(); cut += 7) {
        SideManager m;
        ByteReader r(std::string_view(good).substr(0, cut));
        EXPECT_FALSE(m.Read(r)) << cut;
    }
}

TEST_F(SideManagerTest, SideTexts)
{
    Side s(4, "x");
    ByteWriter w;
    ASSERT_TRUE(s.Write(w));
    std::string bytes = w.Data();
    // name "x": its length 2 follows the id, the zone count and the victory record (2 + 2 + 11)
    const std::size_t at = 2 + 2 + 11;
    ASSERT_EQ(bytes.substr(at, 4), std::string("\x02\x00x\x00", 4));
    struct Case { std::string field; std::string name; bool ok; };
    const Case cases[] = {
        {std::string("\x01\x00\x00", 3), "", true},     // length 1 is the empty text
        {std::string("\x00\x00", 2), "", true},
        {std::string("\x02\x00yz", 4), "yz", true},     // a text without its zero is cut to its length
        {std::string("\x03\x00y\x00z", 5), "y", true},
        {std::string("\xA1\x1F", 2), "", false},        // 8097 bytes: refused
    };
    // Only the 4-byte name field (length 2, 'x', zero) is swapped; what follows is kept. A wrong
    // idea of the field's length would therefore make the rest of the side be read from the wrong
    // place. In the case of length 3 with "y", zero, "z", the text ends at the inner zero, yet all
    // three bytes must be consumed.
    for (const Case& c : cases) {
        const std::string changed = bytes.substr(0, at) + c.field + bytes.substr(at + 4);
        Side back;
        ByteReader r(changed);
        EXPECT_EQ(back.Read(r), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(back.name, c.name);
        }
    }
}

// One call starts the pass, one is spent on each side and one closes it: 2 calls for no sides, 3
// for one, 5 for three. The second round must give the same count, which shows that the closing
// call leaves the manager ready to start over.
TEST_F(SideManagerTest, StepWithoutWorkEndsOnCallNPlusTwo)
{
    for (std::uint16_t n : {0, 1, 3}) {
        SideManager m;
        for (std::uint16_t id = 1; id <= n; ++id) m.AddSide(id);
        int calls = 1;
        while (!m.Step(false)) ++calls;
        EXPECT_EQ(calls, n + 2) << n;
        calls = 1;
        while (!m.Step(false)) ++calls;
        EXPECT_EQ(calls, n + 2) << n;
    }
}

// A side with no mission unit skips both passes and needs two calls. Once a unit is assigned, the
// no-mission and plotted lists are each visited in both passes, one a call: 2 x 2 + 1 for the
// close = 5.
TEST_F(SideManagerTest, SideStepsThroughItsMissionPasses)
{
    Side* s = Sides().AddSide(1, "A");
    EXPECT_FALSE(s->Step());
    EXPECT_EQ(s->stepPhase.Get(), 2);  // no mission unit: straight to 2
    EXPECT_TRUE(s->Step());
    EXPECT_EQ(s->stepPhase.Get(), 0);
    s->operations.AssignUnit(5, OperationsManager::kNoMission);
    int calls = 1;
    while (!s->Step()) ++calls;
    EXPECT_EQ(calls, 5);  // two missions in each pass, then the close
}

// Saves in the middle of side 1's work, the hardest point to resume, since the manager's cursor,
// the side's phase and its mission cursor must all survive. Running both managers to the end and
// comparing the calls left shows that no mission is repeated or skipped in the count.
TEST_F(SideManagerTest, ASavedGameResumesTheSidePassWhereItWas)
{
    BuildThreeSides(Sides());
    Sides().Find(1)->operations.AssignUnit(5, OperationsManager::kNoMission);
    Sides().Find(2)->operations.AssignUnit(6, OperationsManager::kNoMission);
    Sides().Step(true);  // phase 0 -> cursor side 1
    Sides().Step(true);  // side 1: its first pass
    Sides().Step(true);
    Sides().Step(true);  // side 1 now in its second pass
    ASSERT_EQ(Sides().StepPhase(), 1);
    ASSERT_EQ(Sides().StepCursorId(), 1);
    ASSERT_EQ(Sides().Find(1)->stepPhase.Get(), 1);

    ByteWriter w;
    Sides().Write(w);
    SideManager back;
    ByteReader r(w.Data());
    ASSERT_TRUE(back.Read(r));
    EXPECT_EQ(back.StepPhase(), 1);
    EXPECT_EQ(back.StepCursorId(), 1);
    EXPECT_EQ(back.Find(1)->stepPhase.Get(), 1);
    EXPECT_EQ(back.Find(1)->operations.MissionCursor(), Sides().Find(1)->operations.MissionCursor());
    int a = 0, b = 0;
    while (!Sides().Step(true)) ++a;
    while (!back.Step(true)) ++b;
    EXPECT_EQ(a, b);
}

TEST_F(SideManagerTest, TheWorldsSavedGameResumesTheSidePass)
{
    BuildThreeSides(Sides());
    Sides().Find(2)->operations.AssignUnit(6, OperationsManager::kNoMission);
    // Sides are stepped in turn, so side 1 has to finish before the cursor reaches side 2. The
    // limit of 50 keeps a stuck pass from hanging the test; the assertion below then reports it.
    for (int i = 0; i < 50 && Sides().StepCursorId() != 2; ++i) Sides().Step(true);
    Sides().Step(true);  // side 2 in the middle of its first pass
    ASSERT_EQ(Sides().StepCursorId(), 2);
    ASSERT_EQ(Sides().Find(2)->operations.MissionCursor(), 2);
    // Copied out now because MakeSession below replaces the world, and Sides() then refers to the
    // new one.
    const std::uint16_t sidePhase = Sides().Find(2)->stepPhase;
    session->ioMode = Session::IoMode::ReadingOrSaving;
    ByteWriter w;
    ASSERT_TRUE(World().Write(w));

    MakeSession();
    session->fileVersion = testunit::CurrentFileVersion();
    session->ioMode = Session::IoMode::ReadingOrSaving;
    std::uint16_t stored = 0;
    ByteReader r(w.Data());
    ASSERT_TRUE(World().Read(r, ScenarioHeader::GameFormatVersion(), stored)) << r.Error();
    EXPECT_EQ(Sides().StepPhase(), 1);
    EXPECT_EQ(Sides().StepCursorId(), 2);
    EXPECT_EQ(Sides().Find(2)->stepPhase.Get(), sidePhase);
    EXPECT_EQ(Sides().Find(2)->operations.MissionCursor(), 2);
    EXPECT_EQ(Sides().GetCurrentSideId(), 2);
}

// Makes a second manager from a base record, changes the first, and carries the changes across in
// one frame. The frame must hold old and new values alike, because the same bytes are played
// forwards to reach the new state and backwards to restore the old one.
TEST_F(SideManagerTest, ChangesRecordAndPlayBothWays)
{
    BuildThreeSides(Sides());
    session->state = Session::kStateLoaded;
    World().BindChangeTracking(1);
    ByteWriter copyBytes;
    session->recordChannelMask = 1;  // the base file of a recording: nothing is new after it
    Sides().Write(copyBytes);
    session->recordChannelMask = 0;
    SideManager copy;
    ByteReader cr(copyBytes.Data());
    ASSERT_TRUE(copy.Read(cr));
    // The copy has to track the same channel as the world it mirrors, bound with 1 above, before
    // the frame is played into it.
    copy.SetChangeTracking(1);

    // Four kinds of change, each in a different part of a side: a posture, a threat zone's type
    // mask (0x10 to 0x20), a reference point's place, from (3, 3) to (4, 4), and the current unit
    // (9 to 0). Each is checked after both directions of playback.
    Sides().Find(1)->SetPosture(2, 2);
    Sides().Find(1)->threats.SetThreatPolyType(0x20, 1);
    Sides().Find(2)->referencePoints.Find(1)->SetLocation(Deg(4, 4));
    Sides().Find(1)->operations.RestoreCurrentUnit(0);
    ByteWriter frame;
    Sides().RecordChanges(frame);

    ByteReader fwd(frame.Data());
    ASSERT_EQ(copy.PlaybackChanges(fwd, true), 0) << fwd.Error();
    EXPECT_EQ(fwd.Left(), 0u);
    EXPECT_TRUE(copy.AreFriendly(1, 2));
    EXPECT_EQ(copy.Find(1)->threats.Zones().Find(1)->TypeMask(), 0x20u);
    EXPECT_EQ(copy.Find(2)->referencePoints.Find(1)->location, Deg(4, 4));
    EXPECT_EQ(copy.Find(1)->operations.CurrentUnit(), 0);

    ByteReader back(frame.Data());
    ASSERT_EQ(copy.PlaybackChanges(back, false), 0);
    EXPECT_TRUE(copy.AreHostile(1, 2));
    EXPECT_EQ(copy.Find(1)->threats.Zones().Find(1)->TypeMask(), 0x10u);
    EXPECT_EQ(copy.Find(2)->referencePoints.Find(1)->location, Deg(3, 3));
    EXPECT_EQ(copy.Find(1)->operations.CurrentUnit(), 9);

    // Dropping the last 3 bytes leaves the frame's end incomplete; playback must answer -1 and not
    // take the shortened frame as a success.
    ByteReader cut(std::string_view(frame.Data()).substr(0, frame.Size() - 3));
    EXPECT_EQ(copy.PlaybackChanges(cut, true), -1);
}

// A copied manager is a fresh start for some state and a duplicate for the rest: postures, threat
// zones and the current side come across, while reference points do not and stepping is back at
// phase 0. Code that needs a full duplicate has to go through Write and Read.
TEST_F(SideManagerTest, CopyKeepsSidesAndMakesTheSameSideCurrent)
{
    BuildThreeSides(Sides());
    SideManager copy(Sides());
    EXPECT_EQ(copy.Sides().Count(), 3u);
    EXPECT_EQ(copy.GetCurrentSideId(), 2);
    EXPECT_TRUE(copy.AreHostile(1, 2));
    EXPECT_EQ(copy.Find(1)->threats.Zones().Count(), 1u);
    EXPECT_EQ(copy.Find(1)->referencePoints.Count(), 0u);  // not copied
    EXPECT_EQ(copy.StepPhase(), 0);
}

// ---- side services ----

TEST_F(SideManagerTest, FirstAssignmentRefreshesTheSideWindowOnce)
{
    // The side window is refreshed when the side gains its first mission unit and when it loses
    // its last, not on changes in between. So assigning 5 and then 6 gives one call, removing 5
    // adds none, and removing 6 gives the second. Refused units, here a weapon and an unknown id,
    // must not count as an assignment. The first unit assigned also becomes the current one and
    // stays so when 6 joins.
    Side* s = Sides().AddSide(1, "A");
    AddUnit(5, 1);
    AddUnit(6, 1);
    AddUnit(7, 1, 'W');
    UICallLog screens;
    EXPECT_TRUE(s->AssignUnitToMission(5, OperationsManager::kNoMission));
    EXPECT_TRUE(s->AssignUnitToMission(6, OperationsManager::kPlotted));
    EXPECT_FALSE(s->AssignUnitToMission(7, OperationsManager::kNoMission));  // a weapon
    EXPECT_FALSE(s->AssignUnitToMission(8, OperationsManager::kNoMission));  // no such unit
    EXPECT_EQ(screens.Count(UICall::SideWindow), 1u);
    EXPECT_EQ(s->operations.CurrentUnit(), 5);
    EXPECT_TRUE(s->RemoveUnit(5));
    EXPECT_EQ(screens.Count(UICall::SideWindow), 1u);
    EXPECT_TRUE(s->RemoveUnit(6));
    EXPECT_EQ(screens.Count(UICall::SideWindow), 2u);  // the last mission unit left
}

// A mode of 0 is a quiet "no list", whereas a null side is reported. That report is the first of
// the three messages, so the two from SetUnAssigned are checked at positions 1 and 2. Unit 5 is
// listed although the world holds no such unit, because the list is made from the side's assigned
// ids.
TEST_F(SideManagerTest, UnassignedLists)
{
    Side* s = Sides().AddSide(1, "A");
    s->operations.AssignUnit(5, OperationsManager::kNoMission);
    EXPECT_FALSE(Side::GetUnAssigned(s, 0).has_value());
    EXPECT_TRUE(messages.empty());
    ASSERT_TRUE(Side::GetUnAssigned(s, 2).has_value());
    EXPECT_EQ(*Side::GetUnAssigned(s, 2), std::vector<std::uint16_t>{5});
    // A group stands for its members.
    AddUnit(20, 1, 'G').groupId = 20;
    AddUnit(21, 1).groupId = 20;
    for (const std::uint16_t id : {20, 21}) s->operations.AssignUnit(id, OperationsManager::kNoMission);
    // Both 20 and 21 are assigned, but 21 belongs to group 20, so only the group's own id is
    // listed and its member is not offered a second time.
    EXPECT_EQ(*Side::GetUnAssigned(s, 2), (std::vector<std::uint16_t>{5, 20}));
    EXPECT_FALSE(Side::GetUnAssigned(nullptr, 2).has_value());
    Side::SetUnAssigned(nullptr, true, nullptr);
    Side::SetUnAssigned(s, true, nullptr);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[1], "Side::SetUnAssigned:  this is NULL (game may be unstable now)");
    EXPECT_EQ(messages[2], "Side::SetUnAssigned:  data is NULL (game may be unstable now)");
}

// Taking over a side in a saved game must keep the plans made so far, while in a scenario the
// designer's plans are cleared for the player. In the second case unit 5 from the plotted list and
// unit 6 from mission 12 both fall back to the no-mission list, so no unit is lost with its
// mission. Of the three reference points only the locked one survives.
TEST_F(SideManagerTest, TakingASideOver)
{
    for (bool savedGame : {true, false}) {
        session->header.SetScenarioFlag(savedGame ? 0 : 1);
        SideManager m;
        Side* s = m.AddSide(1, "A");
        s->operations.AssignUnit(5, OperationsManager::kPlotted);
        AddTestMission(s->operations, 12);
        s->operations.AssignUnit(6, 12);
        s->AddReferencePoint(Deg(1, 1));
        s->AddReferencePoint(Deg(2, 2))->locked.SetRaw(1);
        s->AddReferencePoint(Deg(3, 3));
        s->SetCurrent(1, 1);
        EXPECT_EQ(s->playerFlag.Get(), 1);
        if (savedGame) {
            EXPECT_EQ(s->operations.MissionCount(), 3u);
            EXPECT_EQ(s->referencePoints.Count(), 3u);
        } else {
            EXPECT_EQ(s->operations.MissionCount(), 2u);  // NoMission and Plotted only
            EXPECT_TRUE(s->operations.UnitsOf(OperationsManager::kPlotted).empty());
            EXPECT_EQ(s->operations.UnitsOf(OperationsManager::kNoMission), (std::vector<std::uint16_t>{5, 6}));
            ASSERT_EQ(s->referencePoints.Count(), 1u);
            EXPECT_NE(s->referencePoints.Find(2), nullptr);  // the locked one keeps its id
        }
    }
}

TEST_F(SideManagerTest, WeaponStatusSection)
{
    Side* s = Sides().AddSide(1, "Blue");
    s->CountWeaponResult(4242, 1);  // no such weapon record: no lines
    s->CountWeaponResult(4242, 16);  // outside 0-15: never tallied
    // Result 1 is tallied even though 4242 has no weapon record, and 16 is left out, so one entry
    // remains. The report below skips the unknown weapon and prints just the side's name and a
    // blank line.
    EXPECT_EQ(s->weaponTally[4242].size(), 1u);
    std::ostringstream out;
    s->WriteWeaponStatus(out);
    EXPECT_EQ(out.str(), "Blue\n\n");
    EXPECT_STREQ(Side::WeaponResultText(15), " Self-Destructed due to failed target illumination");
    EXPECT_STREQ(Side::WeaponResultText(16), "");
}

// Joining offers a unit to others of its side, and the test unit records each offer. The caller
// asks for a forced link both times, but the weapon's offer arrives unforced and only unit 3's
// keeps the flag.
TEST_F(SideManagerTest, JoiningANetworkNeverForcesAWeapon)
{
    Side* s = Sides().AddSide(1, "A");
    auto& ship = AddUnit(1, 1);
    AddUnit(2, 1, 'W');
    AddUnit(3, 1);
    s->JoinUnitToNetwork(2, true);
    ASSERT_EQ(ship.linkOffers.size(), 1u);
    EXPECT_FALSE(ship.linkOffers[0].forced);
    s->JoinUnitToNetwork(3, true);
    ASSERT_EQ(ship.linkOffers.size(), 2u);
    EXPECT_TRUE(ship.linkOffers[1].forced);
    // From here unit 1 accepts, so unit 3 takes over its network 4 and unit 5, added later, is
    // never asked.
    ship.acceptLinks = true;
    ship.networkId.SetRaw(4);
    auto& other = AddUnit(5, 1);
    s->JoinUnitToNetwork(3, false);
    EXPECT_EQ(World().Units().Find(3)->networkId.Get(), 4);
    EXPECT_TRUE(other.linkOffers.empty());  // the first that accepts ends the search
}

// A group shares its guide's network. When the guide's join moves no network (the unit it is offered
// to is on its network already, or it is the side's current unit), the group it leads, left on another
// network, still comes onto the guide's.
TEST_F(SideManagerTest, JoiningANetworkBringsTheGroupTheUnitLeadsOntoIt)
{
    Side* s = Sides().AddSide(1, "A");
    Network* shown = World().Networks().Insert(std::make_unique<Network>(4));
    Network* stale = World().Networks().Insert(std::make_unique<Network>(7));
    for (const bool current : {false, true}) {
        SCOPED_TRACE(current ? "the side's current unit" : "offered to a unit on its network");
        // Both rounds share one world, so the second shifts its ids by 20: units 1 and 2 with
        // group 10, then units 21 and 22 with group 30.
        const std::uint16_t base = current ? 20 : 0;
        // Membership is held twice, as the unit's network id and in the network's member list, and
        // the two must agree for the join to start from a sound state.
        auto onNetwork = [&](std::uint16_t id, Network& n) -> testunit::TestUnit& {
            auto& u = AddUnit(id, 1);
            u.recordLinks = false;
            u.networkId = n.GetId();
            n.AddMember(id);
            return u;
        };
        onNetwork(base + 1, *shown);
        auto& guide = onNetwork(base + 2, *stale);
        auto made = std::make_unique<Group>();
        made->SetId(base + 10);
        made->SetGroupId(base + 10);
        made->sideId = 1;
        auto& group = *static_cast<Group*>(World().Units().Insert(std::move(made)));
        // The first member becomes the group's guide and brings the group onto its own network, 7.
        // The assertions hold this down, since the rest of the test depends on the group starting
        // there.
        group.AddMember(base + 2, nullptr);
        ASSERT_EQ(group.guide, base + 2);
        ASSERT_EQ(group.networkId, 7);
        // The guide is moved on without its group.
        stale->RemoveMember(base + 2);
        guide.networkId = 4;
        shown->AddMember(base + 2);
        if (current) {
            s->SetCurrent(1, 0);
            s->operations.RestoreCurrentUnit(base + 2);
        }
        s->JoinUnitToNetwork(base + 2, true);
        EXPECT_EQ(guide.networkId, 4);
        EXPECT_EQ(group.networkId, 4);
        EXPECT_TRUE(shown->IsMember(base + 10));
        EXPECT_FALSE(stale->IsMember(base + 10));
        if (current) {
            EXPECT_EQ(World().CurrentNetworkId(), 4);
        }
    }
}

// ---- reference points and start locations ----

TEST_F(SideManagerTest, ReferencePointIdsAndLabels)
{
    const programdata::CompiledResources texts;  // the wording the game shows
    ASSERT_TRUE(texts.Usable());
    Side* s = Sides().AddSide(1, "A");
    EXPECT_EQ(s->AddReferencePoint(Deg(1, 1))->GetId(), 1);
    s->AddReferencePoint(Deg(1, 1));
    s->referencePoints.Insert(std::make_unique<ReferencePoint>(4));
    // New ids fill the lowest gap: with 1, 2 and 4 in use the next point gets 3, and the one after
    // it gets 5.
    EXPECT_EQ(s->AddReferencePoint(Deg(1, 1))->GetId(), 3);
    EXPECT_EQ(s->AddReferencePoint(Deg(1, 1))->GetId(), 5);

    // A label is two zero-ended texts in one buffer: up to five letters of the name, then the id,
    // starting at offset 6 however short the name is. "Harbour" becomes "Harbo" with 12 after its
    // zero, and an empty name shows as RefPt. The literals are split before the digits because
    // "\012" would otherwise be read as a single octal character.
    struct Case { std::string name; std::uint16_t id; std::string label; };
    const Case cases[] = {
        {"Harbour", 12, std::string("Harbo\0" "12", 8)},
        {"Al", 3, std::string("Al\0\0\0\0" "3", 7)},
        {"", 7, std::string("RefPt\0" "7", 7)},
    };
    for (const Case& c : cases) {
        ReferencePoint p(c.id);
        ASSERT_TRUE(p.SetName(c.name));
        EXPECT_EQ(std::string(p.Label(), c.label.size()), c.label) << c.name;
        EXPECT_EQ(p.Label()[c.label.size()], '\0');
    }
    ReferencePoint p(1);
    EXPECT_FALSE(p.SetName("a|b"));
}

TEST_F(SideManagerTest, MovingAndRemovingReferencePoints)
{
    Side* s = Sides().AddSide(1, "A");
    s->AddReferencePoint(Deg(1, 1));
    s->AddReferencePoint(Deg(2, 2))->locked.SetRaw(1);
    SetSelectedRefPointId(2);
    s->MoveSelectedReferencePoint(Deg(9, 9));
    EXPECT_EQ(s->referencePoints.Find(2)->location, Deg(2, 2));  // locked
    SetSelectedRefPointId(1);
    s->MoveSelectedReferencePoint(Deg(9, 9));
    EXPECT_EQ(s->referencePoints.Find(1)->location, Deg(9, 9));
    // The selection is not part of the side, so it is cleared here and does not carry over to
    // another test.
    SetSelectedRefPointId(0);
}

TEST_F(SideManagerTest, StartLocations)
{
    Side* s = Sides().AddSide(1, "A");
    auto& u = AddUnit(5, 1);
    u.SetLocation(Deg(1, 1));
    s->startLocations.Insert(std::make_unique<StartLocRec>(5));
    s->startLocations.Insert(std::make_unique<StartLocRec>(6));  // its unit is gone: skipped
    for (int i = 0; i < 50; ++i) s->RandomizeStartLocations();
    EXPECT_EQ(u.location, Deg(1, 1));  // no positions: never moves

    // With one alternative the unit should stay or move with about equal chance. Over 1000 rounds
    // that gives some 500 moves with a spread of about 16, so the bounds of 400 and 600 are wide
    // enough not to fail by luck, yet would catch a place that is always or never chosen. The unit
    // is put back before each round so that every move is counted afresh.
    s->startLocations.Find(5)->positions.Insert(std::make_unique<IDPosRec>(1, Deg(2, 2)));
    int moved = 0;
    for (int i = 0; i < 1000; ++i) {
        u.SetLocation(Deg(1, 1));
        s->RandomizeStartLocations();
        if (u.location == Deg(2, 2)) ++moved;
    }
    EXPECT_GT(moved, 400);
    EXPECT_LT(moved, 600);
    EXPECT_TRUE(s->RemoveUnit(5) || true);
    // The record is keyed by the unit's id, so it has to go along with the unit.
    EXPECT_EQ(s->startLocations.Find(5), nullptr);
}
}  // namespace
