/*
 * Exercises a sensor contact from its creation to its record on disk. Contacts are built from
 * units and stubbed facts, or left empty and set by hand, then merged, aged and given areas. The
 * record tests fill a contact through one helper, write it, and compare bytes after reading,
 * copying or playing changes back, so a lost field shows as a difference. Several of them cut or
 * alter the bytes at computed offsets, which ties them to the helper's exact values.
 */
#include <gtest/gtest.h>

#include "ContactFixture.h"
#include "support/HexBytes.h"
#include "support/ProgramTestData.h"
#include "Arena/Entities/UnitStatusInfo.h"

namespace {
class ContactTest : public ContactWorld {};

TEST_F(ContactTest, DecoysShowThePlatformTheyImitate)
{
    struct Case {
        std::uint32_t category;
        char letter;
        std::uint32_t shown;
        std::uint16_t kind;
    };
    // Each unit is a 'W', but the contact takes its letter and category from the category in the
    // facts: 0x3 shows as 'U' with category 2.
    const Case cases[] = {{0x3, 'U', 2, 0x3000}, {0x1, 'S', 1, 0x1000}, {0x4, 'P', 4, 0x5000}, {0x800, 'W', 0x800, 0x7000}};
    std::uint16_t id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letter);
        Unit& w = AddUnit('W', id);
        facts.category[id] = c.category;
        facts.weaponType[id] = 2048;
        facts.signature[id] = 0xFFFF;
        Contact report(w, 2);
        EXPECT_EQ(report.typeLetter, static_cast<std::uint8_t>(c.letter));
        EXPECT_EQ(report.category, c.shown);
        // 0xFE7F & 0x1FF is 0x7F, so the low bits come from the masked signature and the top digit
        // is replaced by the kind: the first case gives 0x307F.
        EXPECT_EQ(report.signatureFlags, (0xFE7F & 0x1FF) | c.kind);
        ++id;
    }
}

TEST_F(ContactTest, SignatureMaskByDetectionType)
{
    Unit& s = AddUnit('S', 3);
    facts.signature[3] = 0xFFFF;
    // Detection type 1 clears 0x0100, type 6 clears nothing, and type 4 clears 0x0180.
    EXPECT_EQ(Contact(s, 1).signatureFlags, 0xFEFF);
    EXPECT_EQ(Contact(s, 6).signatureFlags, 0xFFFF);
    EXPECT_EQ(Contact(s, 4).signatureFlags, 0xFE7F);
    Contact ship(s, 1);
    EXPECT_TRUE(ship.detectionFlags & Contact::kAltitudeKnown) << "a ship's altitude is known";
    EXPECT_EQ(ship.GetId(), 3);
    EXPECT_EQ(ship.location, s.location);
}

TEST_F(ContactTest, DamageAssessmentTable)
{
    // The steps are exact: 50 gives 0x01 and 51 already 0x04. Only 100 itself gives 0x08; 150
    // falls back to 0x04.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0, 0}, {50, 0x01}, {51, 0x04}, {100, 0x08}, {150, 0x04}};
    for (const auto& [percent, bits] : cases) {
        Contact c;
        // Of the starting 0x12, bit 0x02 must survive and 0x10 must go, whatever the percentage.
        c.damageFlags = 0x12;
        c.SetBDA(percent);
        EXPECT_EQ(c.damageFlags, bits | 0x02) << percent;
        EXPECT_EQ(c.detectionFlags, Contact::kDamageAssessed);
    }
}

TEST_F(ContactTest, DefaultThreatValues)
{
    struct Case {
        std::uint32_t category;
        std::uint8_t size;
        std::uint16_t v[4];
    };
    // The four values are air, surface, subsurface and land. For category 1 the size decides: 4
    // gives 800 throughout and 3 gives 100.
    const Case cases[] = {{1, 4, {800, 800, 800, 800}}, {2, 0, {0, 550, 550, 0}}, {0x60, 0, {1500, 0, 0, 0}},
                          {0x2000, 0, {100, 0, 0, 0}}, {1, 3, {100, 100, 100, 100}}};
    for (const Case& c : cases) {
        Contact k;
        k.category = c.category;
        k.sizeClass = c.size;
        k.SetThreatValues();
        EXPECT_EQ(k.threatAir, c.v[0]) << c.category;
        EXPECT_EQ(k.threatSurface, c.v[1]);
        EXPECT_EQ(k.threatSubsurface, c.v[2]);
        EXPECT_EQ(k.threatLand, c.v[3]);
    }
}

TEST_F(ContactTest, NamesAndLabels)
{
    Contact c;
    c.name = "Surface Contact";
    c.contactNumber = 1007;
    // The number is part of the name only until the class is known, as the last check shows.
    EXPECT_EQ(c.Name(), "Surface Contact-1007");
    char label[8];
    c.GetTrackLabel(label, sizeof label);
    // The label keeps the last three digits, so 1007 becomes 007; once a track number is set, its
    // text takes over.
    EXPECT_STREQ(label, "S007");
    c.SetTrackNumber(8);
    c.GetTrackLabel(label, sizeof label);
    EXPECT_STREQ(label, c.trackNumber.Text().c_str());
    c.classId = 5;
    EXPECT_EQ(c.Name(), "Surface Contact");
}

TEST_F(ContactTest, ReportersJoinBitsAndKeepTheLatest)
{
    Contact c;
    c.AddReporter(4, 100, 0x10);
    c.AddReporter(4, 100, 0x20);
    // Equal times join their bits, 0x10 | 0x20 = 0x30, but this older report is ignored with its
    // bit, and a reporter id of 0 is never stored.
    c.AddReporter(4, 90, 0x1);
    c.AddReporter(0, 100, 0x1);
    ASSERT_EQ(c.reporters.size(), 1u);
    EXPECT_EQ(c.reporters[4], (Contact::Reporter{100, 0x30}));
    std::uint16_t id = 0;
    std::uint32_t t = 0, bits = 0;
    // The id passed in is where the walk stands: 0 starts it, each hit moves it on, and false
    // marks the end.
    EXPECT_TRUE(c.NextReporter(id, t, bits));
    EXPECT_EQ(id, 4);
    EXPECT_FALSE(c.NextReporter(id, t, bits));
}

TEST_F(ContactTest, AreaFromSensorValues)
{
    // The ship is half a degree north of the sensor, and the area built below must contain it.
    Unit& s = AddUnit('S', 3, 10.5, 20);
    const LatLonPoint sensor(10 * kDeg, 20 * kDeg);
    Contact c(s, 1);
    c.SetSensorFlags(1, 0);
    c.UpdateUncertainArea(sensor);
    EXPECT_EQ(c.Area(), nullptr) << "bearing error 0 builds none";
    c.SetSensorFlags(1, 5);
    c.SetSensorValues(0, 1, 4096, 40);
    c.UpdateUncertainArea(sensor);
    ASSERT_NE(c.Area(), nullptr);
    EXPECT_TRUE(c.detectionFlags & Contact::kHasArea);
    EXPECT_EQ(c.lastTrackTime, 0u);
    EXPECT_TRUE(c.Area()->Contains(s.location));
    // Detection type 2 gives a circle around the target, made of 25 points.
    Contact circle(s, 2);
    circle.SetSensorValues(0, 0, 0, 3);
    circle.UpdateUncertainArea(s.location);
    ASSERT_NE(circle.Area(), nullptr);
    EXPECT_EQ(circle.Area()->Count(), 25);
}

TEST_F(ContactTest, MergeJoinsCategoriesOfOneTime)
{
    Unit& s = AddUnit('S', 3);
    Contact held(s, 1), report(s, 1);
    held.category = 1;
    report.category = 0x10;
    // Neither contact has had its detection time set, so the times match and the category bits are
    // joined: 0x01 | 0x10 = 0x11.
    held.Merge(report);
    EXPECT_EQ(held.category, 0x11u);
}

TEST_F(ContactTest, AnIntersectionMissingTheTruePositionYieldsToTheReport)
{
    Unit& s = AddUnit('S', 3, 10, 20);
    Contact held(s, 1), report(s, 1);
    // The ship is 60 minutes from the centre of the held area and 3 from the report's, with radii
    // of 40, so only the report's area can hold it.
    const LatLonPoint far(10 * kDeg, 21 * kDeg), near(10 * kDeg, static_cast<std::int32_t>(20.05 * kDeg));
    // Both areas overlap around 20.5 E, far from the ship at 20 E; the report's area holds the ship.
    held.TakeArea(Uncertain_Poly::Circle(40 * 4096, far));
    report.TakeArea(Uncertain_Poly::Circle(40 * 4096, near));
    // Copied before the merge, so that the comparison does not depend on what the merge does to
    // the report.
    const Uncertain_Poly expected(*report.Area());
    held.Merge(report);
    ASSERT_NE(held.Area(), nullptr);
    EXPECT_TRUE(held.Area()->SameShape(expected));
}

TEST_F(ContactTest, OverlappingAreasIntersect)
{
    // The centres are 30 minutes apart with radii of 20, so the overlap is about 20 + 20 - 30 = 10
    // minutes wide and centred on the ship at 20.25 E.
    Unit& s = AddUnit('S', 3, 10, static_cast<double>(20.25));
    Contact held(s, 1), report(s, 1);
    held.TakeArea(Uncertain_Poly::Circle(20 * 4096, LatLonPoint(10 * kDeg, 20 * kDeg)));
    report.TakeArea(Uncertain_Poly::Circle(20 * 4096, LatLonPoint(10 * kDeg, static_cast<std::int32_t>(20.5 * kDeg))));
    held.lastDetectionTime = 10;
    report.lastDetectionTime = 10;
    const std::uint16_t before = held.Area()->Count();
    held.Merge(report);
    ASSERT_NE(held.Area(), nullptr);
    EXPECT_TRUE(held.Area()->Contains(s.location));
    EXPECT_NE(held.Area()->Count(), before);
    // One circle alone is about 40 minutes wide, so a width under 30 shows a real intersection.
    EXPECT_LT(held.Area()->GeoBox().corner2.longitude - held.Area()->GeoBox().corner1.longitude, 30 * 4096);
}

TEST_F(ContactTest, AgeingKeepsLandContactsAndKnownSpeedZero)
{
    Contact land;
    // Category 0x40 is land, which is not dropped however old the detection is.
    land.category = 0x40;
    land.lastDetectionTime = 0;
    land.lastTrackTime = 0;
    land.Age(100000, 15);
    EXPECT_FALSE(land.changeFlags & Contact::kDropped);

    Contact stopped;
    stopped.category = 1;
    // The speed is left at zero. A stopped contact keeps its known speed as it ages, while its
    // known course lapses.
    stopped.SetFlags(Contact::kSpeedKnown | Contact::kCourseKnown);
    stopped.Age(200, 15);
    EXPECT_TRUE(stopped.detectionFlags & Contact::kSpeedKnown);
    EXPECT_FALSE(stopped.detectionFlags & Contact::kCourseKnown);

    Contact ship;
    ship.category = 1;
    // The limit is two hours: a contact exactly 7200 seconds old stays, and one second more drops
    // it.
    ship.Age(7200, 15);
    EXPECT_FALSE(ship.changeFlags & Contact::kDropped);
    ship.Age(7201, 15);
    EXPECT_TRUE(ship.changeFlags & Contact::kDropped);
}

TEST_F(ContactTest, AgeingGrowsTheArea)
{
    Contact c;
    c.category = 1;
    c.lastDetectionTime = 100;
    c.SetLocation(LatLonPoint(10 * kDeg, 20 * kDeg));
    // The contact has no area yet, so the first ageing creates one and the next, 15 seconds later,
    // must widen it.
    c.Age(200, 15);
    ASSERT_NE(c.Area(), nullptr);
    EXPECT_TRUE(c.changeFlags & Contact::kAreaCreated);
    const auto first = c.Area()->GeoBox();
    c.Age(215, 15);
    EXPECT_GT(c.Area()->GeoBox().corner2.longitude - c.Area()->GeoBox().corner1.longitude,
              first.corner2.longitude - first.corner1.longitude);
}

// Many fields get a number of their own, so two fields swapped in the record change its bytes. The
// tests below count on the six letters of the name, the 25-point area, the id 77 and the two
// reporters when they compute offsets; change one of these and the offsets must follow.
void FillEveryField(Contact& c)
{
    c.SetId(77);
    c.detectionType = 6;
    c.category = 0x4;
    c.lastDetectionTime = 1234;
    c.SetSideIdentified(3);
    c.historyBits = 0x55;
    c.name = "Bandit";
    c.contactNumber = 42;
    c.signatureFlags = 0x1234;
    c.SetLocation(LatLonPoint(10 * kDeg, 20 * kDeg));
    c.SetAltitude(3000);
    // The circle is centred on the location, so the location must be set first.
    c.TakeArea(Uncertain_Poly::Circle(5000, c.location));
    c.changeFlags = 0x81;
    c.peakValue = 9;
    c.unitValue = 10;
    c.threatAir = 11;
    c.threatSurface = 12;
    c.threatSubsurface = 13;
    c.threatLand = 14;
    c.engaged = 1;
    c.missionTargeted = 1;
    c.damageFlags = 0x5;
    c.expiryTime = 15;
    c.holdDelay = 16;
    c.engagementTallyA = 17;
    c.engagementTallyB = 18;
    c.engagementTallyC = 19;
    c.sizeClass = 8;
    c.emitters.Insert(std::make_unique<IDRec>(301));
    c.activeEmitters.Insert(std::make_unique<IDRec>(302));
    c.classId = 20;
    c.reportingUnit = 21;
    c.detectionStrength = -22;
    c.hasArea = 1;
    c.sweepGate = 23;
    c.sweepCountLast = 24;
    c.sweepCount = 25;
    c.markedHostile = 1;
    c.referenceSpeed = 26;
    c.referenceCourse = 27;
    c.sensorBits = 0x40;
    c.typeLetter = 'P';
    c.trackBits = 0x99;
    c.course = 28;
    c.speed = 29;
    c.lastTrackTime = 1200;
    c.emitterTime = 1100;
    c.SetTrackNumber(0x1234);
    c.AddReporter(5, 1234, 0x40);
    c.AddReporter(6, 1230, 0x2);
}

TEST_F(ContactTest, WholeRecordRoundTripsEveryField)
{
    Contact c;
    FillEveryField(c);
    ByteWriter w;
    c.Write(w);
    ByteReader r(w.Data());
    auto back = Contact::ReadNew(r, ContactStreamContext::Current());
    ASSERT_NE(back, nullptr) << r.Error();
    EXPECT_EQ(r.Left(), 0u);
    ByteWriter again;
    back->Write(again);
    // Comparing the second writing with the first covers the fields that have no check of their
    // own.
    EXPECT_EQ(HexBytes(again.Data()), HexBytes(w.Data()));
    EXPECT_EQ(back->TrackNumber(), 0x1234u);
    EXPECT_EQ(back->reporters.size(), 2u);
    EXPECT_TRUE(back->Area()->SameShape(*c.Area()));
    // A copy is the same record.
    Contact copy(&c);
    ByteWriter copied;
    copy.Write(copied);
    EXPECT_EQ(HexBytes(copied.Data()), HexBytes(w.Data()));
}

TEST_F(ContactTest, VersionGates)
{
    Contact c;
    FillEveryField(c);
    // All eight low bits are set so that the old version's reading, 0x0030 below, shows which
    // value it arrives at.
    c.signatureFlags = 0x00FF;
    ByteWriter w;
    c.Write(w);
    // An old file is cut to its own layout: the fields it lacks are not in the stream.
    auto readAs = [&](FormatVersion v, std::size_t cut) {
        ContactStreamContext ctx;
        ctx.file = v;
        // Cutting bytes off the end works because newer fields were added at the end of the
        // record.
        ByteReader r(std::string_view(w.Data()).substr(0, w.Size() - cut));
        auto back = Contact::ReadNew(r, ctx);
        EXPECT_TRUE(back) << r.Error();
        EXPECT_EQ(r.Left(), 0u);
        return back;
    };
    // The reporters take a four-byte count and ten bytes each, a two-byte id and two four-byte
    // values: 4 + 2 * 10 = 24.
    const std::size_t reporters = 4 + 2 * 10, track = 4;
    auto v3720 = readAs(FormatVersion(3, 7, 2, 0), reporters + track + 4);
    EXPECT_EQ(v3720->signatureFlags, 0x0030);
    // This version already has the track number but no reporters, so only those are cut.
    auto v31005 = readAs(FormatVersion(3, 10, 0, 5), reporters);
    EXPECT_EQ(v31005->TrackNumber(), 0x1234u);
    EXPECT_TRUE(v31005->reporters.empty());

    ContactStreamContext old;
    old.file = FormatVersion(3, 8, 0, 0);
    Contact h;
    // In a file of this age 0xF1 is converted on reading and comes out as 0x3.
    h.historyBits = 0xF1;
    ByteWriter hw;
    h.Write(hw);
    ByteReader hr(std::string_view(hw.Data()).substr(0, hw.Size() - 4 - track));  // no reporters: a count only
    auto hb = Contact::ReadNew(hr, old);
    ASSERT_NE(hb, nullptr) << hr.Error();
    EXPECT_EQ(hb->historyBits, 0x3u);

    // Before 2.1.4.0: the type letter is the live unit's, 0 without one.
    AddUnit('U', 77);
    ContactStreamContext ancient;
    ancient.file = FormatVersion(2, 1, 0, 0);
    // Everything this version lacks, the type letter included, comes to 23 + 4 + 24 = 51 bytes.
    const std::size_t tail = 1 + 4 + 4 + 2 + 2 + 4 + 2 + 4 + track + reporters;
    ByteReader ar(std::string_view(w.Data()).substr(0, w.Size() - tail));
    auto a = Contact::ReadNew(ar, ancient);
    ASSERT_NE(a, nullptr) << ar.Error();
    EXPECT_EQ(ar.Left(), 0u);
    EXPECT_EQ(a->typeLetter, 'U');
}

TEST_F(ContactTest, DamagedRecordsFailCleanly)
{
    Contact c;
    FillEveryField(c);
    ByteWriter w;
    c.Write(w);
    // Starts with an empty stream and stops before the full size, so each piece is a cut record
    // and must give null and a failed reader.
    for (std::size_t n = 0; n < w.Size(); n += 7) {
        ByteReader r(std::string_view(w.Data()).substr(0, n));
        EXPECT_EQ(Contact::ReadNew(r, ContactStreamContext::Current()), nullptr) << n;
        EXPECT_FALSE(r.ok());
    }
    // An area count unlike its polygon's (the count follows id, five fields, name, two u16 and the
    // position).
    std::string unlike = w.Data();
    // The sum is 56; its 2 + 6 is the name's length word and the six letters of "Bandit".
    const std::size_t areaAt = 2 + 4 + 4 + 4 + 1 + 4 + (2 + 6) + 2 + 2 + 25;
    // Stops the test if the layout has moved, before a wrong byte is altered.
    ASSERT_EQ(static_cast<unsigned char>(unlike[areaAt]), 25);
    unlike[areaAt] = 24;
    ByteReader u(unlike);
    EXPECT_EQ(Contact::ReadNew(u, ContactStreamContext::Current()), nullptr);
    EXPECT_NE(u.Error().find("unlike"), std::string::npos) << u.Error();
    // A reporter count beyond the bytes left.
    std::string bytes = w.Data();
    const std::size_t countAt = bytes.size() - (4 + 2 * 10);
    // The count is stored low byte first, so its top byte turns 2 into 0x7F000002, far more
    // entries than the remaining bytes can hold.
    bytes[countAt + 3] = 0x7F;
    ByteReader r(bytes);
    EXPECT_EQ(Contact::ReadNew(r, ContactStreamContext::Current()), nullptr);
    EXPECT_NE(r.Error().find("reporters"), std::string::npos) << r.Error();
}

TEST_F(ContactTest, ChangeRecordsForwardThenBackward)
{
    Contact c;
    FillEveryField(c);
    // Tracked from a state the replay already holds (not a loaded session's first frame).
    session->state = 0;
    c.SetChangeTracking(MemberChangeTracker::kReplayChannel);
    session->state = Session::kStateLoaded;
    // Called before both snapshots, so that the two differ only by the changes made in between.
    c.UpdateProjection();
    ByteWriter before;
    c.Write(before);
    c.speed = 40;
    c.name = "Renamed";
    c.TakeArea(Uncertain_Poly::Circle(9000, LatLonPoint(11 * kDeg, 21 * kDeg)));
    c.SetLocation(LatLonPoint(11 * kDeg, 21 * kDeg));
    c.emitters.Insert(std::make_unique<IDRec>(303));
    c.AddReporter(9, 2000, 1);
    c.engagementTallyC = 33;
    c.emitterTime = 1999;
    c.UpdateProjection();
    ByteWriter after;
    c.Write(after);
    ByteWriter record;
    // One record must serve both directions, so it has to carry the old values as well as the new.
    c.Record(record);

    ByteReader back(record.Data());
    // False plays backward and is only valid from the changed state; the forward run below then
    // starts from the restored one.
    c.PlaybackChanges(back, false, ContactStreamContext::Current());
    EXPECT_TRUE(back.ok()) << back.Error();
    EXPECT_EQ(back.Left(), 0u);
    ByteWriter restored;
    c.Write(restored);
    EXPECT_EQ(HexBytes(restored.Data()), HexBytes(before.Data()));

    ByteReader fwd(record.Data());
    c.PlaybackChanges(fwd, true, ContactStreamContext::Current());
    ByteWriter redone;
    c.Write(redone);
    EXPECT_EQ(HexBytes(redone.Data()), HexBytes(after.Data()));
}

// A reporter that ages out of a tracked contact goes from its change record too, as one added comes:
// a copy that follows the records (a client's world, a replay) loses it when the record's world does.
TEST_F(ContactTest, AReporterAgedOutLeavesTheChangeRecord)
{
    Contact c;
    FillEveryField(c);
    // The helper's reporters go before tracking starts, so their removal is not part of the
    // record.
    c.reporters.clear();
    c.AddReporter(20, 615, 0x10);
    c.AddReporter(2, 630, 0x10);
    c.lastTrackTime = 630;
    c.emitterTime = 640;
    session->state = 0;
    c.SetChangeTracking(MemberChangeTracker::kReplayChannel);
    session->state = Session::kStateLoaded;
    c.UpdateProjection();
    const Contact::ReporterMap before = c.reporters;
    // 640 - 615 = 25 is past the window and 640 - 630 = 10 is within it, so only reporter 2
    // remains.
    c.Age(640, 0);  // a window of 15 s: 615 is out of it, 630 in it
    ASSERT_EQ(c.reporters.size(), 1u);
    ASSERT_EQ(c.reporters.count(2), 1u);
    const Contact::ReporterMap after = c.reporters;
    ByteWriter record;
    c.Record(record);

    ByteReader back(record.Data());
    c.PlaybackChanges(back, false, ContactStreamContext::Current());
    EXPECT_TRUE(back.ok()) << back.Error();
    // Playing backward must bring the removed reporter back with its time and bits.
    EXPECT_EQ(c.reporters, before);
    ByteReader fwd(record.Data());
    c.PlaybackChanges(fwd, true, ContactStreamContext::Current());
    EXPECT_TRUE(fwd.ok()) << fwd.Error();
    EXPECT_EQ(c.reporters, after);
}

TEST_F(ContactTest, StatusTexts)
{
    const programdata::CompiledResources texts;  // the wording the game shows
    ASSERT_TRUE(texts.Usable());
    Contact c;
    c.name = "Aircraft";
    c.category = 4;
    // Each call gets a fresh sheet, so no row can be left over from the call before.
    UnitStatusInfo sheet;
    EXPECT_TRUE(c.GetStatus(sheet));
    EXPECT_STREQ(sheet.rows[5], "Unknown");
    EXPECT_STREQ(sheet.rows[6], "Unknown");
    EXPECT_EQ(std::string(sheet.rows[8]), ContactText(8061364));
    EXPECT_EQ(sheet.flags, 77);
    c.category = 1;
    UnitStatusInfo surface;
    c.GetStatus(surface);
    EXPECT_EQ(std::string(surface.rows[8]), ContactText(8061363));
    // The damage stays on the contact while the category changes below, so row 27 differs by
    // category alone.
    c.SetBDA(100);
    c.category = 4;
    UnitStatusInfo down;
    c.GetStatus(down);
    EXPECT_EQ(std::string(down.rows[27]), ContactText(8061553));
    c.category = 0x40;
    UnitStatusInfo doomed;
    c.GetStatus(doomed);
    EXPECT_STREQ(doomed.rows[27], "Doomed");
    c.sizeClass = 48;
    UnitStatusInfo contrail;
    EXPECT_TRUE(c.GetStatus(contrail));
    EXPECT_STREQ(contrail.rows[30], "CONTRAIL");
    // Size 65 makes the call return false, yet row 30 still gets a text.
    c.sizeClass = 65;
    UnitStatusInfo bad;
    EXPECT_FALSE(c.GetStatus(bad)) << "an invalid size is reported, not fatal";
    EXPECT_EQ(std::string(bad.rows[30]), ContactText(8061362));

    auto block = c.GetDataBlock();
    // The category is still 0x40 from above, which makes this a land contact.
    EXPECT_EQ(std::string(block.get() + 6, 6), std::string(6, '\0')) << "a land contact's block holds its label only";
}

TEST_F(ContactTest, EmitterListIsBoundedByWholeLines)
{
    Contact c;
    // 400 lines of 46 characters need 18400 bytes, far more than the buffer has.
    for (std::uint16_t id = 1; id <= 400; ++id) c.emitters.Insert(std::make_unique<IDRec>(id));
    std::vector<char> buffer(8000, 'x');
    c.GetEmitterList(buffer.data(), buffer.size());
    const std::string text(buffer.data());
    EXPECT_LT(text.size(), 8000u);
    EXPECT_EQ(text.back(), '\n');
    // The list must stop after a whole line: 173 lines make 7958 characters, and one more would
    // pass 8000.
    EXPECT_EQ(text.size() % 46, 0u);
}
}  // namespace
