// Sonobuoy lines (membership, geometry, the buoy a target is offered to, records and change records) and
// the drop event that puts buoys into the world.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "../Arena/Formation/FormationFixture.h"
#include "Arena/Components/Mount.h"
#include "Arena/Components/Weapon.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/UnitSensingRules.h"
#include "Arena/Session.h"
#include "Event/CreateEvent.h"
#include "Event/DeleteUnitEvent.h"
#include "Event/DropSonoBuoyEvent.h"
#include "Event/NewUnitEvent.h"
#include "Math/Sine.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexWeapon.h"
#include "common/MemberChangeTracker.h"
#include "sensors/Contact.h"
#include "sensors/NewContactEvent.h"
#include "sensors/SonobuoyLine.h"

namespace {

using namespace formtest;
namespace id = annexdata::id;

/// A buoy that always hears what it is offered.
class HearingBuoy : public Weapon {
public:
    // kPlainBuoy is one of the records AddAttackFixtureRecords inserts, so these buoys are made
    // after SetUp has run.
    HearingBuoy(std::uint16_t unitId) : Weapon(id::kPlainBuoy, unitId) {}
    // Counts the call, then reports the target perfectly. With chance taken out of hearing, a
    // missing report means that the line refused the target or found no buoy, and `attempts` shows
    // which buoy was asked.
    std::unique_ptr<Contact> AttemptDetection(DetectionAttempt& at) override
    {
        ++attempts;
        return sensing::PerfectReport(at.Target());
    }
    int attempts = 0;
};

// Builds a line and its buoys on side 1 around the sea point, with targets on side 2 unless a test
// says otherwise. The Add helpers hand their units to the world, which owns them from then on; the
// references they return hold until the unit is erased or its delete event is handled.
class SonobuoyLineTest : public FormationFixture {
protected:
    void SetUp() override
    {
        FormationFixture::SetUp();
        // Has to follow the base SetUp: AddAttackFixtureRecords looks up the destroyer and the
        // fighter and dereferences what it finds, so those records must already be in the lists.
        annexdata::AddAttackFixtureRecords();
        InstallAircraftAndWeaponModels();
        World().SetGameTime(1000);
    }
    void TearDown() override
    {
        RegisterUnitClass('P', {});
        RegisterUnitClass('W', {});
        FormationFixture::TearDown();
    }
    SonobuoyLine& AddLine(std::uint16_t unitId, LatLonPoint at = {})
    {
        auto l = std::make_unique<SonobuoyLine>(unitId);
        l->sideId = 1;
        // A caller that leaves `at` out passes a default point, which IsValid() must reject for
        // the line to fall back to the sea point.
        l->SetLocation(at.IsValid() ? at : sea);
        return *static_cast<SonobuoyLine*>(World().Units().Insert(std::move(l)));
    }
    /// A buoy at `east` nm east of the sea point (and `north` nm north), on network `net`.
    Weapon& AddBuoy(std::uint16_t unitId, double east, std::uint16_t net = 7, double north = 0)
    {
        auto w = std::make_unique<HearingBuoy>(unitId);
        w->sideId = 1;
        w->SetLocation(Offset(east, north));
        w->networkId = net;
        w->subsurfaceRange.SetRaw(4);
        // A free buoy senses and can be detected. Both flags are set so that a test can see them
        // cleared when the buoy joins a line.
        w->SetFlags(Unit::kFlagSenses | Unit::kFlagDetectable);
        return *static_cast<Weapon*>(World().Units().Insert(std::move(w)));
    }
    LatLonPoint Offset(double east, double north) const
    {
        // Goes east first, then north from there. The cast cuts fractions to whole units, and a
        // negative figure is a negative distance, so Offset(-3, -1) lies west and south.
        LatLonPoint p = At(sea, static_cast<std::int32_t>(east * kNm), 90 * kDeg);
        return At(p, static_cast<std::int32_t>(north * kNm), 0);
    }
    Unit& AddTarget(std::uint16_t unitId, LatLonPoint at, std::uint16_t side = 2)
    {
        auto t = std::make_unique<testunit::TestUnit>('U', unitId);
        t->sideId = side;
        t->SetLocation(at);
        t->SetFlags(Unit::kFlagDetectable);
        return *World().Units().Insert(std::move(t));
    }
    /// Five buoys a mile apart eastward from the sea point, joined in order to line 50.
    SonobuoyLine& FiveBuoyLine()
    {
        SonobuoyLine& line = AddLine(50);
        // Id and position go together: buoy 10 + i lies i miles east, so 12 is two miles out and
        // 14, the last, four. The ids expected in the tests are read off this.
        for (int i = 0; i < 5; ++i) line.AddBuoy(AddBuoy(static_cast<std::uint16_t>(10 + i), i));
        return line;
    }
};

TEST_F(SonobuoyLineTest, TheFirstBuoySetsNetworkAndTargetAndAGoneHeadHandsTheNetworkOn)
{
    SonobuoyLine& line = AddLine(50);
    Weapon& a = AddBuoy(10, 0, 7);
    a.targetId = 99;
    Weapon& b = AddBuoy(11, 1, 8);
    Weapon& c = AddBuoy(12, 2, 8);
    // The order of joining matters. a comes first and gives the line network 7 and target 99; b
    // and c, on network 8, must not overwrite them.
    line.AddBuoy(a);
    line.AddBuoy(b);
    line.AddBuoy(c);
    EXPECT_EQ(line.networkId, 7);
    EXPECT_EQ(line.targetId, 99);
    EXPECT_EQ(a.lineId, 50);
    EXPECT_EQ(c.Flags() & (Unit::kFlagSenses | Unit::kFlagDetectable), 0u) << "the line senses for its buoys";
    EXPECT_NE(line.Flags() & Unit::kFlagSenses, 0u);
    EXPECT_NEAR(static_cast<double>(line.lineLength.Get()), 2.0 * kNm, 16.0);
    EXPECT_NEAR(static_cast<double>(line.lineBearing.Get()) / kDeg, 90.0, 0.5);

    // With the head gone b becomes the first buoy: the network changes from 7 to 8, the start
    // moves to b and the length drops from 2 miles to 1.
    EXPECT_TRUE(line.RemoveBuoy(a));
    EXPECT_EQ(line.networkId, 8) << "the next buoy's network";
    EXPECT_EQ(line.firstLat.Get(), b.location.latitude);
    EXPECT_NEAR(static_cast<double>(line.lineLength.Get()), 1.0 * kNm, 16.0);
    EXPECT_FALSE(line.RemoveBuoy(a)) << "no longer a member";
    EXPECT_TRUE(line.IsActive());
}

TEST_F(SonobuoyLineTest, AOneBuoyLineHasNoLengthAndABoxOfItsReachAroundTheBuoy)
{
    SonobuoyLine& line = AddLine(50);
    Weapon& a = AddBuoy(10, 0);
    line.AddBuoy(a);
    EXPECT_EQ(line.lineLength.Get(), 0u);
    EXPECT_EQ(line.lineBearing.Get(), 0u);
    const std::int32_t r = 4 * 4096;
    // The edges are held in the order north, west, south, east, at indices 0 to 3.
    EXPECT_EQ(line.searchRect[0].Get(), a.location.latitude + r);
    EXPECT_EQ(line.searchRect[2].Get(), a.location.latitude - r);
    // A mile spans more longitude the farther it is from the equator, so the reach is divided by
    // the cosine of the latitude, taken as the sine of latitude plus 90 degrees and scaled by
    // 2^23. At 60 degrees the cosine is one half and the margin would be 2 * 16384 = 32768. The
    // shifted reach is 2^37, which needs the 64 bits.
    const std::int64_t margin = (std::int64_t{r} << 23) / FixedSine(std::int64_t{a.location.latitude} + 90 * kDeg);
    EXPECT_EQ(line.searchRect[1].Get(), a.location.longitude - margin);
    EXPECT_EQ(line.searchRect[3].Get(), a.location.longitude + margin);
    // Every target in the box is tried by that one buoy.
    EXPECT_EQ(line.ChooseBuoy(Offset(2, 3)), 10);
    EXPECT_EQ(line.ChooseBuoy(Offset(-3, -1)), 10);
}

TEST_F(SonobuoyLineTest, TheLastBuoyGoneLeavesTheLineInactiveAndDeletesIt)
{
    SonobuoyLine& line = AddLine(50);
    Weapon& a = AddBuoy(10, 0);
    line.AddBuoy(a);
    // Half a mile from the buoy and so within its reach: the refusal below comes from the line
    // being inactive, not from distance.
    Unit& t = AddTarget(60, Offset(0.5, 0));
    EXPECT_TRUE(line.RemoveBuoy(a));
    EXPECT_FALSE(line.IsActive());
    EXPECT_EQ(line.Flags() & Unit::kFlagSenses, 0u);
    EXPECT_TRUE(line.IsRemoved());
    EXPECT_EQ(Queued(EventType::DeleteUnit, 50).size(), 1u);
    EXPECT_FALSE(line.EngageTarget(t));
    // Handling the queued delete event destroys the line. `line` dangles from here on, which is
    // why the last check looks it up by id.
    HandleDue();
    EXPECT_EQ(FindUnit(50), nullptr);
}

TEST_F(SonobuoyLineTest, ATargetIsOfferedToTheBuoyNearestItAlongTheLine)
{
    SonobuoyLine& line = FiveBuoyLine();
    ASSERT_NEAR(static_cast<double>(line.lineLength.Get()), 4.0 * kNm, 32.0);
    struct Case { double east, north; std::uint16_t buoy; const char* what; };
    for (const Case& c : {Case{2.0, 0.5, 12, "abeam the middle: the second buoy after the first"},
                          Case{-1.0, 0.5, 10, "more than 90 degrees off the axis: the first"},
                          Case{6.0, 0.2, 14, "beyond the far end: the last"},
                          Case{0.2, -0.5, 10, "by the first"}})
        EXPECT_EQ(line.ChooseBuoy(Offset(c.east, c.north)), c.buoy) << c.what;
    // A record whose buoy is gone does not count.
    World().Units().Erase(World().Units().Find(11));
    // The target is still two steps along the line. Without 11 the first step lands on 12 and the
    // second on 13.
    EXPECT_EQ(line.ChooseBuoy(Offset(2.0, 0.5)), 13);
    // A buoy off every network is passed over as well.
    FindUnit(13)->networkId = 0;
    EXPECT_EQ(line.ChooseBuoy(Offset(2.0, 0.5)), 14);
}

TEST_F(SonobuoyLineTest, TheChosenBuoyHearsAndTheReportGoesToTheLinesNetworkInItsName)
{
    SonobuoyLine& line = FiveBuoyLine();
    // Three miles along the line means three buoys after the first, so 13 is the one to be tried.
    Unit& t = AddTarget(60, Offset(3.0, 1.0));
    ASSERT_TRUE(line.EngageTarget(t));
    EXPECT_EQ(static_cast<HearingBuoy*>(FindUnit(13))->attempts, 1);
    const auto reports = Queued(EventType::NewContact, 60);
    ASSERT_EQ(reports.size(), 1u);
    const auto* report = static_cast<NewContactEvent*>(reports[0]);
    EXPECT_EQ(report->NetworkId(), 7);
    // The line stands in for its buoys: the event and the contact inside it both name unit 50,
    // although 13 did the hearing.
    EXPECT_EQ(report->ReporterId(), 50);
    ASSERT_NE(report->Report(), nullptr);
    EXPECT_EQ(report->Report()->reportingUnit, 50);

    // Outside the box, on the line's own network, not detectable, or a facility: not tried at all.
    Unit& far = AddTarget(61, Offset(3.0, 6.0));
    EXPECT_FALSE(line.EngageTarget(far));
    Unit& own = AddTarget(62, Offset(1.0, 0.5));
    own.networkId = 7;
    EXPECT_FALSE(line.EngageTarget(own));
    Unit& quiet = AddTarget(63, Offset(1.0, 0.5));
    quiet.ClearFlags(Unit::kFlagDetectable);
    EXPECT_FALSE(line.EngageTarget(quiet));
    // Sums the attempts over all the buoys. The total stays at the 1 from the first target, so the
    // three refusals came before a buoy was asked. The cast holds because the 'W' units here are
    // all made by AddBuoy.
    int tries = 0;
    for (Unit* u = World().Units().First(); u; u = IDListOf<Unit>::Next(u))
        if (u->TypeLetter() == 'W') tries += static_cast<HearingBuoy*>(u)->attempts;
    EXPECT_EQ(tries, 1);

    // The pairwise pass may offer a sensing target to the line first: the line still listens.
    Unit& listening = AddTarget(64, Offset(1.0, 0.5));
    listening.SetFlags(Unit::kFlagSenses);
    line.DetectTargets(listening);
    EXPECT_EQ(Queued(EventType::NewContact, 64).size(), 1u);
}

TEST_F(SonobuoyLineTest, ALineAcrossTheDateLineKeepsItsBoxUnfoldedAndFindsTargetsOnBothSides)
{
    constexpr std::int32_t kEastEdge = 180 * kDeg;
    SonobuoyLine& line = AddLine(50);
    Weapon& a = AddBuoy(10, 0);
    Weapon& b = AddBuoy(11, 0);
    // The positions are set before the buoys join, since joining is when the line works out its
    // length and box.
    a.SetLocation(LatLonPoint(sea.latitude, kEastEdge - 2 * kNm));
    b.SetLocation(LatLonPoint(sea.latitude, -kEastEdge + 2 * kNm));
    line.AddBuoy(a);
    line.AddBuoy(b);
    EXPECT_LT(line.lineLength.Get(), static_cast<std::uint32_t>(6 * kNm)) << "the short way across";
    // The east edge stays above 180 degrees instead of wrapping to a negative longitude, so west
    // remains less than east. A target just past the date line has a negative longitude and must
    // still be matched to this range.
    EXPECT_GT(line.searchRect[3].Get(), kEastEdge) << "unfolded past 180 degrees";
    EXPECT_TRUE(line.InSearchRect(LatLonPoint(sea.latitude, -kEastEdge + kNm)));
    EXPECT_TRUE(line.InSearchRect(LatLonPoint(sea.latitude, kEastEdge - kNm)));
    EXPECT_FALSE(line.InSearchRect(LatLonPoint(sea.latitude, 0)));
}

TEST_F(SonobuoyLineTest, RecordsReadBackAlikeAndChangeRecordsPlayBothWays)
{
    SonobuoyLine& line = AddLine(50);
    line.AddBuoy(AddBuoy(10, 0));
    line.AddBuoy(AddBuoy(11, 1));
    ByteWriter w;
    line.Write(w);
    ByteReader r(w.Data());
    // Write puts the unit letter in front and Read starts after it, because the letter is what
    // picks the class in UnitFactory.
    ASSERT_EQ(r.u8(), 'L');
    std::unique_ptr<Unit> copy = UnitFactory('L');
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->Read(r));
    auto& back = static_cast<SonobuoyLine&>(*copy);
    EXPECT_TRUE(back.IsActive());
    EXPECT_EQ(back.BuoyCount(), 2);
    ByteWriter again;
    back.Write(again);
    EXPECT_EQ(again.Data(), w.Data());

    // Truncated anywhere: the read fails, never crashes.
    for (std::size_t n = 0; n + 1 < w.Data().size(); n += 7) {
        // Skips the letter and keeps n bytes. n is at most the size less 2, so at least one byte
        // of the record is missing in each round.
        const std::string part = w.Data().substr(1, n);
        ByteReader cut(part);
        auto empty = UnitFactory('L');
        EXPECT_FALSE(empty->Read(cut)) << n;
    }

    // One more buoy recorded as a change, played forwards onto the copy, then backwards.
    const std::string before = again.Data();
    constexpr auto kAll = MemberChangeTracker::kReplayChannel;
    // Both lines are equal here and use the same channel, so a change recorded on one can be
    // played on the other, and `before` is the state that playing it backwards must restore.
    line.BindTracker(kAll);
    back.BindTracker(kAll);
    session->state = Session::kStateLoaded;  // a game under way records its lists' new elements
    line.AddBuoy(AddBuoy(12, 2));
    ByteWriter change;
    line.RecordChanges(change);
    ByteReader forward(change.Data());
    back.PlaybackChanges(forward, true);
    ASSERT_TRUE(forward.ok());
    ByteWriter now, after;
    line.Write(now);
    back.Write(after);
    EXPECT_EQ(after.Data(), now.Data());
    ByteReader backward(change.Data());
    back.PlaybackChanges(backward, false);
    ByteWriter undone;
    back.Write(undone);
    EXPECT_EQ(undone.Data(), before);
}

TEST_F(SonobuoyLineTest, ABuoyRemovedLeavesItsLineAlsoWhenReadBackWithoutItsLineId)
{
    SonobuoyLine& line = FiveBuoyLine();
    auto* head = static_cast<Weapon*>(FindUnit(10));
    head->MarkRemoved();
    EXPECT_EQ(line.BuoyCount(), 4);
    EXPECT_EQ(line.firstLon.Get(), FindUnit(11)->location.longitude);
    auto* tail = static_cast<Weapon*>(FindUnit(14));
    tail->lineId = 0;  // as read from a saved game
    // The buoy no longer names its line, so it has to be found through the line's own membership.
    tail->MarkRemoved();
    EXPECT_EQ(line.BuoyCount(), 3);
    EXPECT_EQ(line.lastLon.Get(), FindUnit(13)->location.longitude);
}

// ---- the drop event ----

TEST_F(SonobuoyLineTest, TheDropEventsRecordCloneAndDescription)
{
    DropSonoBuoyEvent e(7, 50, DropSonoBuoyEvent::kActive);
    e.SetTime(1234);
    ByteWriter w;
    e.Write(w);
    EXPECT_EQ(w.Data(), std::string("\x45\x07\x00\x32\x00\x02\xD2\x04\x00\x00", 10));
    ByteReader r(w.Data());
    auto back = CreateEvent(r.u8());
    ASSERT_NE(back, nullptr);
    back->Read(r, FormatVersion());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(back->GetUnitId(), 7);
    EXPECT_EQ(back->GetTime(), 1234u);
    std::unique_ptr<GameEvent> clone(e.Clone());
    EXPECT_EQ(clone->GetTime(), 0u);
    EXPECT_EQ(static_cast<DropSonoBuoyEvent&>(*clone).lineId, 50);

    struct Case { std::uint8_t kind; std::uint16_t length; const char* text; };
    for (const Case& c : {Case{1, 64, "Drop directional sonobuoy"}, Case{2, 64, "Drop active sonobuoy"},
                          Case{0x11, 64, "Drop sonobuoy"}, Case{0, 64, "Drop sonobuoy"}, Case{1, 6, "Drop "}}) {
        char text[64];
        // Filled with a letter so that a missing terminator shows in the comparison. A length of 6
        // leaves room for five characters and the terminator, hence "Drop " in the last case.
        std::memset(text, 'x', sizeof text);
        EXPECT_TRUE(DropSonoBuoyEvent(7, 50, c.kind).Describe(text, c.length));
        EXPECT_STREQ(text, c.text);
    }
}

TEST_F(SonobuoyLineTest, ADropPutsOneBuoyIntoTheWorldForItsLineAndNoneOverLand)
{
    // A ship with a rack of the plain buoys (load size 4, free capacity 1).
    Ship& s = AddShip(7, sea);
    auto m = std::make_unique<Mount>(s.mounts.NextFreeId());
    m->owner = &s;
    m->mountFlags = Mount::kFlagLoadout;
    WeaponRec rec;
    rec.weaponId = id::kPlainBuoy;
    rec.count = 5;
    rec.loadSize = 4;
    m->weapons.push_back(rec);
    m->capacity = 3;
    // Five buoys in loads of four take two of the three places, which leaves one free. Dropping
    // one leaves four, a single load, and the free capacity becomes 2.
    m->freeCapacity = 1;
    Mount& mount = *s.mounts.Insert(std::move(m));
    SonobuoyLine& line = AddLine(50);

    DropSonoBuoyEvent(7, 50, 0).HandleEvent();
    EXPECT_EQ(mount.weapons[0].count, 4);
    EXPECT_EQ(mount.freeCapacity, 2) << "a load emptied";
    EXPECT_EQ(mount.currentWeapon, id::kPlainBuoy);
    std::vector<NewUnitEvent*> weapons;
    // The drop announces the buoy with a NewUnit event, so the queue is searched for that type to
    // count the buoys and read their fields.
    for (GameEvent* e = World().Events().First(); e; e = e->Next())
        if (e->GetType() == Code(EventType::NewUnit)) weapons.push_back(static_cast<NewUnitEvent*>(e));
    ASSERT_EQ(weapons.size(), 1u);
    EXPECT_EQ(weapons[0]->kind, 'W');
    EXPECT_EQ(weapons[0]->fourth, line.GetId()) << "the buoy's line";
    EXPECT_EQ(weapons[0]->first, 7);

    // Over land nothing is dropped and nothing is retried.
    s.SetLocation(DegPoint(10.5, 3.5));
    DropSonoBuoyEvent(7, 50, 0).HandleEvent();
    EXPECT_EQ(mount.weapons[0].count, 4);
    // Nor for a unit that is gone.
    DropSonoBuoyEvent(99, 50, 0).HandleEvent();
    EXPECT_EQ(mount.weapons[0].count, 4);
}

}  // namespace
