/*
 * Checks how a weapon is built from its annex record and how its state survives being written and
 * read. The first group of tests edits annex records in place and then constructs or rebuilds
 * weapons from them, looking at category, symbol, warheads and intercept figures. The second group
 * adds a session, because the reader picks the fields it expects by the session's file version or,
 * during playback, the replay's version. Its tests pass one fully set torpedo through saved
 * records, cut and altered records, and change records played in both directions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Arena/Components/Weapon.h"
#include "Arena/Entities/PlaneDamageModel.h"
#include "Arena/Entities/PlaneHooks.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexWeapon.h"
#include "Arena/ReplayRecorder.h"
#include "Arena/Entities/UnitStatusInfo.h"
#include "support/AnnexTestData.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {

namespace id = annexdata::id;

// The annexes are shared by the whole program. Filling them before a test and resetting them
// afterwards keeps an edit made through FindAnnexWeapon from reaching the next test.
class WeaponTest : public ::testing::Test {
protected:
    void SetUp() override { annexdata::FillFixtureAnnexes(); }
    void TearDown() override { annexdata::ResetAnnexes(); }
};

TEST_F(WeaponTest, CategoryAndSymbolByWeaponType)
{
    struct Case { std::uint16_t record; std::uint32_t category; std::uint16_t symbol; };
    // The symbol is compared under its mask because it shares displayFlags with other bits. The
    // sonobuoy and the bomb have no target category, and the bomb has no symbol either.
    for (const Case& c : {Case{id::kSam, weapon::kTargetAirToAir, weapon::kSymbolMissile},
                          Case{id::kSsm, weapon::kTargetMissile, weapon::kSymbolMissile},
                          Case{id::kTorpedo, weapon::kTargetTorpedo, weapon::kSymbolTorpedo},
                          Case{id::kSonobuoy, 0, weapon::kSymbolSonobuoy},
                          Case{id::kMine, weapon::kTargetMine, weapon::kSymbolMine},
                          Case{id::kDecoy, weapon::kTargetSub, weapon::kSymbolTorpedo},
                          Case{id::kBomb, 0, 0}}) {
        Weapon w(c.record, 7);
        EXPECT_EQ(w.targetCategory, c.category) << c.record;
        EXPECT_EQ(w.displayFlags & weapon::kSymbolMask, c.symbol) << c.record;
        EXPECT_EQ(w.databaseId, c.record);
        EXPECT_EQ(w.typeCode, "W");
        ASSERT_NE(w.damageModel, nullptr);
    }
}

TEST_F(WeaponTest, DecoyTakesItsLegalTargetsAndMissileWithoutTargetsIsAMissile)
{
    // With legal targets in the record the decoy takes them as its category instead of the
    // submarine category it has in the table above, and its symbol changes from torpedo to
    // missile.
    FindAnnexWeapon(id::kDecoy)->legalTargets = 0x1;
    Weapon decoy(id::kDecoy, 1);
    EXPECT_EQ(decoy.targetCategory, 0x1u);
    EXPECT_EQ(decoy.displayFlags & weapon::kSymbolMask, weapon::kSymbolMissile);

    // The same record gives an air-to-air category while its legal targets are filled in; with
    // zero the category falls back to missile.
    FindAnnexWeapon(id::kSam)->legalTargets = 0;
    Weapon blind(id::kSam, 1);
    EXPECT_EQ(blind.targetCategory, weapon::kTargetMissile);
}

TEST_F(WeaponTest, MissingRecordGivesNoEquipmentAndTheMissileSymbol)
{
    // No record 999 exists, yet construction succeeds. What is left is a weapon with database id
    // 0, an empty propulsion list and a null damage model, so code that uses a weapon has to allow
    // for both.
    Weapon w(999, 3);
    EXPECT_EQ(w.databaseId, 0);
    EXPECT_EQ(w.targetCategory, 0u);
    EXPECT_EQ(w.displayFlags & weapon::kSymbolMask, weapon::kSymbolMissile);
    EXPECT_EQ(w.propulsion.First(), nullptr);
    EXPECT_EQ(w.damageModel, nullptr);
}

TEST_F(WeaponTest, BuilderCopiesRecordFieldsAndWarheadsInOrder)
{
    // Two different warheads, so that a builder which reversed the list would be noticed.
    FindAnnexWeapon(id::kSsm)->warheads = {id::kHeWarhead, id::kTorpedoWarhead};
    Weapon w(id::kSsm, 0);
    EXPECT_EQ(w.signatureExtension, nullptr);  // id 0: no signature plug-in
    EXPECT_EQ(w.cruiseAltitude, 10.0);
    EXPECT_EQ(w.surfaceHitNear, 80);
    EXPECT_EQ(w.weaponFlags & 0x4000u, 0x4000u);
    EXPECT_EQ(w.name, "anti-ship missile");
    ASSERT_NE(w.warheads.First(), nullptr);
    EXPECT_EQ(w.warheads.First()->databaseId, id::kHeWarhead);
    ASSERT_NE(w.warheads.First()->Next(), nullptr);
    EXPECT_EQ(w.warheads.First()->Next()->databaseId, id::kTorpedoWarhead);
    EXPECT_EQ(w.warheads.First()->Next()->capacity, 250);
    ASSERT_NE(w.propulsion.First(), nullptr);
    EXPECT_EQ(w.performanceLow, 0.0);
    EXPECT_EQ(w.performanceHigh, 15000.0);
    EXPECT_EQ(w.GetEngagementClass(), 1);
}

TEST_F(WeaponTest, RebuildKeepsTheUnitsNameAndTakesTheRecordsWhenEmpty)
{
    Weapon w(id::kTorpedo, 4);
    w.name = "Fish one";
    FindAnnexWeapon(id::kTorpedo)->name = "renamed";
    w.RebuildFromDatabase();
    EXPECT_EQ(w.name, "Fish one");
    // Still one warhead after a second build: rebuilding replaces the equipment and does not add
    // to what the constructor put there.
    EXPECT_EQ(w.warheads.Count(), 1u);
    // An empty name is the sign that the unit has none of its own, and then the record's current
    // name is taken.
    w.name.clear();
    w.RebuildFromDatabase();
    EXPECT_EQ(w.name, "renamed");
}

TEST_F(WeaponTest, InterceptFiguresForMissilesAndTorpedoesNotBombs)
{
    InstallAircraftAndWeaponModels();
    AnnexWeapon& sam = *FindAnnexWeapon(id::kSam);
    AnnexWeapon& torp = *FindAnnexWeapon(id::kTorpedo);
    AnnexWeapon& bomb = *FindAnnexWeapon(id::kBomb);
    for (AnnexWeapon* w : {&sam, &torp, &bomb}) w->ComputeInterceptInfo();
    EXPECT_EQ(sam.intercept.valid, 1);
    EXPECT_EQ(sam.intercept.cruiseSpeed_kt, 900);
    EXPECT_EQ(sam.intercept.sprintSpeed_kt, 1600);
    // Set because the sprint speed of 1600 kt is above the cruise speed of 900 kt.
    EXPECT_EQ(sam.intercept.sprintFaster, 1);
    EXPECT_EQ(sam.intercept.totalFuel, 60u);
    EXPECT_EQ(sam.maxLaunchAltitude_10m, 0);  // the smaller of 0 and 15000 / 10
    EXPECT_EQ(torp.intercept.valid, 1);
    EXPECT_EQ(torp.minLaunchAltitude_10m, -40);  // the larger of -40 and -600 / 10
    EXPECT_EQ(bomb.intercept.valid, 0);
    // The two flags are separate: the bomb's figures have been computed, and the result is that
    // there are none to use.
    EXPECT_EQ(bomb.intercept.computed, 1);

    // The editor switch is global, so it is turned off again below before the normal result is
    // checked.
    SetWeaponEditorBuild(true);
    sam.maxLaunchAltitude_10m = 2000;
    sam.ComputeInterceptInfo();
    EXPECT_EQ(sam.maxLaunchAltitude_10m, 2000);  // the editor keeps what the record holds
    SetWeaponEditorBuild(false);
    sam.ComputeInterceptInfo();
    // Outside the editor the limit is applied again: the smaller of 2000 and 15000 / 10 is 1500.
    EXPECT_EQ(sam.maxLaunchAltitude_10m, 1500);
    // The hook is global and the fixture's TearDown resets only the annexes, so it is cleared by
    // hand here.
    ComputeInterceptInfoHook = nullptr;
}

TEST_F(WeaponTest, PlaneModelDestroysOnFirstHitOnly)
{
    // Models are given up through Release and not deleted, which is why they are held by plain
    // pointers here.
    auto* m = new DamageModel_Plane(nullptr);
    // All figures are zero and the hit still destroys: the amount of damage plays no part. The
    // second hit brings 500 and returns false, because the plane is already gone.
    EXPECT_TRUE(m->ApplyDamage(0, 0, 0, 0));
    EXPECT_FALSE(m->ApplyDamage(500, 0x20, 0, 0));
    EXPECT_EQ(m->GetDamagePercent(), 100u);
    ByteWriter w;
    ModelStreamOut out(w);
    m->Save(&out);
    ByteReader r(w.Data());
    // The saved block opens with a 32-bit word that the reading constructor does not take itself,
    // so it has to be read off first.
    EXPECT_EQ(r.u32(), 0u);
    DamageModel_Plane* back = new DamageModel_Plane(nullptr, r);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(back->destroyed, 1);
    back->Release();
    m->Release();
}



// ---- records ----

class WeaponRecordTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        annexdata::FillFixtureAnnexes();
        InstallAircraftAndWeaponModels();
        // Writing and reading both go by the session's version. With the current one, a record
        // carries the later fields too.
        MakeSession().fileVersion = testunit::CurrentFileVersion();
        session->ioMode = Session::IoMode::ReadingOrSaving;
    }
    void TearDown() override
    {
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }
    /// A torpedo in the water with every field of its own record set.
    static std::unique_ptr<Weapon> Running()
    {
        // The ids and figures differ from one another, so two fields swapped between writer and
        // reader cannot pass unnoticed.
        auto w = std::make_unique<Weapon>(id::kTorpedo, 41);
        w->targetId = 12;
        w->acquired = 1;
        w->candidateTargetId = 13;
        w->candidateSize = 8;
        w->shooterId = 3;
        w->directorId = 4;
        w->aircraftEntryId = 5;
        w->directorSensorId = 6;
        w->timeToGo = 95;
        w->launchHeading = 123456;
        w->orderedAltitude = -40;
        w->targetAltitude = -120;
        w->airToAirNear = -7;
        w->SetAltitude(-30);
        // The ordered speed takes what SetSpeed returns, not the 30 passed in, so the order and
        // the speed agree.
        w->orderedSpeed = w->SetSpeed(30, -30, true);
        return w;
    }
    static std::string Bytes(Unit& u)
    {
        ByteWriter w;
        u.Write(w);
        return w.Data();
    }
};

TEST_F(WeaponRecordTest, WriteReadWriteGivesEqualBytesAndTheWeaponsFields)
{
    auto w = Running();
    const std::string once = Bytes(*w);
    ByteReader r(once);
    // ReadNew makes the object as well as filling it, and gives null on failure with the reason
    // left in the reader.
    auto back = IDListTraits<Unit>::ReadNew(r);
    ASSERT_NE(back, nullptr) << r.Error();
    EXPECT_EQ(r.Left(), 0u);
    // The record is read through the general Unit entry point, so the cast proves that it came
    // back as a weapon.
    auto* again = dynamic_cast<Weapon*>(back.get());
    ASSERT_NE(again, nullptr);
    const std::string twice = Bytes(*again);
    // The four-iterator form stops at the end of the shorter string, so both iterators must have
    // reached their ends before the records count as equal.
    const auto diff = std::mismatch(once.begin(), once.end(), twice.begin(), twice.end());
    EXPECT_TRUE(diff.first == once.end() && diff.second == twice.end()) << "first difference at " << (diff.first - once.begin());
    EXPECT_EQ(again->weaponType, weapon::kTorpedo);
    EXPECT_EQ(again->targetCategory, weapon::kTargetTorpedo);
    EXPECT_EQ(again->targetId, 12);
    EXPECT_EQ(again->candidateSize, 8);
    EXPECT_EQ(again->directorSensorId, 6);
    EXPECT_EQ(again->timeToGo, 95u);
    EXPECT_EQ(again->launchHeading, 123456);
    EXPECT_EQ(again->airToAirNear, -7);
    EXPECT_DOUBLE_EQ(again->orderedAltitude, -40);
    EXPECT_DOUBLE_EQ(again->targetAltitude, -120);
    EXPECT_EQ(again->passiveSonarSignature, w->passiveSonarSignature);
    ASSERT_NE(again->warheads.First(), nullptr);
    EXPECT_EQ(again->warheads.First()->databaseId, w->warheads.First()->databaseId);
    ASSERT_NE(again->damageModel, nullptr);
    EXPECT_EQ(again->performanceHigh, w->performanceHigh);
}

TEST_F(WeaponRecordTest, OlderFilesLackLaterFields)
{
    // The weapon's own fields as a file of that version held them; the unit record after them is
    // another matter (its own tests), so the read stops there.
    auto record = [](const FormatVersion& v) {
        ByteWriter o;
        o.u32(0x2);
        o.u32(weapon::kTorpedo);
        o.u16(0);  // no warheads
        o.u16(12);
        o.u8(1);
        o.u16(0);
        o.u16(0);
        // The byte is not zero, so a reader that failed to skip it would get wrong ids from here
        // on.
        if (v < FormatVersion(3, 7, 1, 0)) o.u8(0xEE);  // the old spare byte
        for (int i = 0; i < 4; ++i) o.u16(0);
        for (int i = 0; i < 6; ++i) o.u16(0);
        for (int i = 0; i < 5; ++i) o.u8(0);
        if (v > FormatVersion(3, 7, 1, 0)) o.f64(250.0);
        else o.i16(25);
        o.u32(0);
        o.u16(0);
        o.u32(0);
        if (v >= FormatVersion(3, 7, 0, 0)) o.u32(77);
        // The category came in later than its neighbours but lies between them in the stream, so
        // heading and ordered altitude need a version test each, although the test is the same.
        if (v >= FormatVersion(3, 7, 2, 8)) o.u16(0x800);
        if (v >= FormatVersion(3, 7, 0, 0)) o.f64(-40.0);
        if (v >= FormatVersion(3, 10, 0, 7)) o.f64(-120.0);
        return std::string(o.Data());
    };
    struct Row { FormatVersion v; std::int32_t heading; std::uint32_t category; double commanded, aim; };
    // The versions sit on the limits themselves, so a comparison that is off by one step shows up.
    // A field that the version lacks must come out as its default: -1 for the heading, 0 for the
    // others.
    for (const Row& row : {Row{FormatVersion(3, 6, 0, 0), -1, 0, 0, 0}, Row{FormatVersion(3, 7, 0, 0), 77, 0, -40, 0},
                           Row{FormatVersion(3, 7, 1, 0), 77, 0, -40, 0}, Row{FormatVersion(3, 7, 2, 8), 77, 0x800, -40, 0},
                           Row{FormatVersion(3, 10, 0, 7), 77, 0x800, -40, -120}}) {
        session->fileVersion = row.v;
        const std::string bytes = record(row.v);
        ByteReader r(bytes);
        // A new weapon for each row, so that a value left from the row before cannot stand in for
        // a missing field.
        Weapon w;
        // Fields read before the failure keep their values, which is what allows the checks below.
        EXPECT_FALSE(w.Read(r));  // the unit record is missing
        EXPECT_EQ(w.targetId, 12) << row.v.ToString();
        EXPECT_DOUBLE_EQ(w.cruiseAltitude, 250.0) << row.v.ToString();
        EXPECT_EQ(w.launchHeading, row.heading) << row.v.ToString();
        EXPECT_EQ(w.targetCategory, row.category) << row.v.ToString();
        EXPECT_DOUBLE_EQ(w.orderedAltitude, row.commanded) << row.v.ToString();
        EXPECT_DOUBLE_EQ(w.targetAltitude, row.aim) << row.v.ToString();
    }
    // A replay decides by its own version: before 1.0.5.0 no launch heading, up to 1.0.10.0 the spare byte.
    session->fileVersion = testunit::CurrentFileVersion();
    // The file version stays current while the replay version is old, so a reader that looked at
    // the wrong one would expect other fields.
    session->replayPlayback = 1;
    session->replayFileVersion = FormatVersion(1, 0, 4, 0);
    ByteWriter o;
    o.u32(0x2);
    o.u32(weapon::kTorpedo);
    o.u16(0);
    o.u16(12);
    o.u8(1);
    o.u16(0);
    o.u16(0);
    o.u8(0xEE);
    // If the spare byte before it were not skipped, the shooter would be read from the bytes EE 09
    // and come out as 2542 instead of 9.
    o.u16(9);  // shooter
    for (int i = 0; i < 3; ++i) o.u16(0);
    for (int i = 0; i < 6; ++i) o.u16(0);
    for (int i = 0; i < 5; ++i) o.u8(0);
    o.f64(250.0);
    o.u32(0);
    o.u16(0);
    o.u32(0);
    // Of the four fields that can end the weapon's part, heading, category, ordered altitude and
    // target altitude, a replay this old holds just the last.
    o.f64(-120.0);
    ByteReader r(o.Data());
    Weapon w;
    EXPECT_FALSE(w.Read(r));
    EXPECT_EQ(w.shooterId, 9);
    EXPECT_EQ(w.launchHeading, -1);
    EXPECT_DOUBLE_EQ(w.targetAltitude, -120);
}

TEST_F(WeaponRecordTest, DamagedRecordsFailCleanly)
{
    auto w = Running();
    const std::string whole = Bytes(*w);
    // Cuts the record at each length from one byte to one short of the whole. A cut between two
    // fields must fail just like one inside a field.
    for (std::size_t n = 1; n < whole.size(); ++n) {
        ByteReader r(std::string_view(whole).substr(0, n));
        EXPECT_EQ(IDListTraits<Unit>::ReadNew(r), nullptr) << n;
        EXPECT_FALSE(r.ok()) << n;
    }
    // Model blocks: an unknown category and a length beyond the bytes left.
    const std::string head = whole.substr(0, whole.size() - 13);
    // The lengths are passed to std::string because the blocks contain zero bytes, at which a
    // plain literal would end. The second block announces 255 bytes of data and brings none, so
    // the length has to be checked before it is used.
    for (const auto& [block, text] : {std::pair<std::string, std::string>{std::string("\7\0\0\0", 4), "cateogry value = 7"},
                                      {std::string("\1\0\0\0", 4) + std::string(16, 'x') + std::string("\xFF\0\0\0", 4), "left"}}) {
        const std::string bytes = head + block;
        ByteReader r(bytes);
        EXPECT_EQ(IDListTraits<Unit>::ReadNew(r), nullptr);
        EXPECT_NE(r.Error().find(text), std::string::npos) << r.Error();
    }
    // An attack-model block of a component nobody serves is skipped by its length.
    const std::string attack = std::string("\1\0\0\0", 4) + std::string(16, 'x') + std::string("\3\0\0\0abc", 7);
    const std::string withAttack = whole.substr(0, whole.size() - 4) + attack;
    ByteReader skipped(withAttack);
    EXPECT_NE(IDListTraits<Unit>::ReadNew(skipped), nullptr) << skipped.Error();
    EXPECT_EQ(skipped.Left(), 0u);
    // The same bytes are refused during playback, where a model that cannot be made is an error
    // and not something to skip.
    session->replayPlayback = 1;
    session->replayFileVersion = ReplayFormatVersion();
    ByteReader replay(withAttack);
    EXPECT_EQ(IDListTraits<Unit>::ReadNew(replay), nullptr);
    EXPECT_NE(replay.Error().find("missing required external model"), std::string::npos);
}

TEST_F(WeaponRecordTest, ChangeRecordPlaysBothWays)
{
    auto w = Running();
    w->BindTracker(1);
    ByteWriter settle;
    // Takes up what is pending after Running and BindTracker, so that the frame below holds
    // nothing but the edits made after it.
    w->RecordChanges(settle);
    w->targetId = 20;
    w->acquired = 0;
    w->candidateTargetId = 0;
    w->candidateSize = 2;
    w->lastDetectionTime = 600;
    w->timeToGo = 30;
    w->launchHeading = 7;
    ByteWriter frame;
    w->RecordChanges(frame);
    ByteReader back(frame.Data());
    // The frame carries both old and new values. Playing it backwards on a weapon that already has
    // the new ones must bring back the old.
    w->PlaybackChanges(back, false);
    ASSERT_TRUE(back.ok()) << back.Error();
    EXPECT_EQ(back.Left(), 0u);
    EXPECT_EQ(w->targetId, 12);
    EXPECT_EQ(w->acquired, 1);
    EXPECT_EQ(w->candidateTargetId, 13);
    EXPECT_EQ(w->candidateSize, 8);
    // Running never sets this field, so its old value is the initial 0.
    EXPECT_EQ(w->lastDetectionTime, 0u);
    EXPECT_EQ(w->timeToGo, 95u);
    EXPECT_EQ(w->launchHeading, 123456);
    // A second reader on the same bytes, since the first one has been read to its end.
    ByteReader forward(frame.Data());
    w->PlaybackChanges(forward, true);
    EXPECT_EQ(w->targetId, 20);
    EXPECT_EQ(w->lastDetectionTime, 600u);
    EXPECT_EQ(w->launchHeading, 7);
}

TEST_F(WeaponRecordTest, AnAttackModelChangeWithoutAModelFailsThePlayback)
{
    auto w = Running();
    w->BindTracker(1);
    ByteWriter settle;
    w->RecordChanges(settle);
    // The member is marked by hand, because the weapon has no attack model whose change could mark
    // it.
    w->Tracker().MarkChanged(1, Weapon::kMemberAttackModel);
    ByteWriter frame;
    w->RecordChanges(frame);
    frame.u8(0);
    ByteReader r(frame.Data());
    w->PlaybackChanges(r, true);
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.Error().find("missing weapon attack model"), std::string::npos);
}

TEST_F(WeaponRecordTest, StatusAndSignatures)
{
    auto w = Running();
    // Courses are kept in units of 1/245760 degree, and the status text must turn this back into
    // 90.
    w->course = 90 * 245760;
    UnitStatusInfo r;
    w->GetStatus(r);
    EXPECT_EQ(r.flags, 12);
    EXPECT_EQ(r.Text(UnitStatusInfo::kClass), "W");
    EXPECT_EQ(r.Text(UnitStatusInfo::kName), "lightweight torpedo");
    // 95 seconds to go make one minute and 35 seconds.
    EXPECT_EQ(r.Text(UnitStatusInfo::kEta), "0:01:35");
    EXPECT_EQ(r.Text(UnitStatusInfo::kCourse), "90");
    // Calling rfind with position 0 tests the beginning alone; whatever follows the metres is left
    // open.
    EXPECT_EQ(r.Text(UnitStatusInfo::kAltitude).rfind("-30m", 0), 0u) << r.Text(UnitStatusInfo::kAltitude);
    EXPECT_EQ(r.Text(UnitStatusInfo::kSpeed), std::to_string(w->speed.Get()));

    constexpr std::int32_t kDeg = 245760;
    // The three values stand for 0, 90 and 180 degrees off the bow, and each figure differs so
    // that the side picked can be told from the result.
    w->passiveSonarSignature = AspectSignature{100, 110, 120};
    w->activeSonarSignature = AspectSignature{1, 2, 3};
    w->visualSignature = AspectSignature{-10, -20, -30};
    Propulsion* p = w->CurrentPropulsion();
    ASSERT_NE(p, nullptr);
    p->setting = 1;
    EXPECT_EQ(w->GetPassiveSonarSignature(90 * kDeg, 0), 110);
    p->setting = 2;  // running fast: louder
    // The value at 180 degrees is 120, and the propulsion setting of 2 adds 20 to it.
    EXPECT_EQ(w->GetPassiveSonarSignature(180 * kDeg, 0), 140);
    EXPECT_EQ(w->GetActiveSonarSignature(0, 0), 1);
    EXPECT_EQ(w->GetVisualSignature(0, 0), -10);
    w->SetAltitude(6000);
    // Nothing but the altitude has changed since the check above, so the step from -10 to 80 is
    // the altitude's doing.
    EXPECT_EQ(w->GetVisualSignature(0, 0), 80);
}

}  // namespace
