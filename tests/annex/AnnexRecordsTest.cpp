// Stream forms of every record class: round trips over the fixture database, field sizes and
// the stored-value fix-ups.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "annex/AnnexLists.h"
#include "annex/AnnexTypes.h"
#include "support/AnnexTestData.h"

namespace {

using namespace annexdata;

// Runs the callback on a fresh ByteWriter and returns what it wrote. The writer's ok() is not
// looked at, so a test about refused counts has to keep a ByteWriter of its own.
std::string Bytes(const std::function<void(ByteWriter&)>& write)
{
    ByteWriter w;
    write(w);
    return w.Data();
}

// Hides the record type behind two std::function members, so that lists of different record
// classes can be parameters of one test suite.
struct RoundTrip {
    const char* list;
    std::function<std::string()> write;                       ///< the list as it is
    std::function<std::string(const std::string&)> reread;    ///< read into a fresh list, write again
    bool fixedUpOnRead;                                       ///< a stored value is corrected on reading
};

// Takes the address of the list pointer, not the list. The parameters are built before SetUp has
// filled the annexes, so the lambda follows the pointer only when the test runs.
template <class T>
RoundTrip Case(const char* name, AnnexList<T>* const* list, bool fixedUp)
{
    return RoundTrip{
        name,
        [list] { return Bytes([&](ByteWriter& w) { (*list)->WriteList(w); }); },
        [](const std::string& bytes) {
            // A fresh list for each call, so nothing from the fixture or an earlier pass can hide
            // a field that is not read.
            AnnexList<T> copy;
            ByteReader r{std::string_view(bytes)};
            std::string error;
            EXPECT_TRUE(copy.ReadList(r, AnnexFormat{}, &error)) << error;
            EXPECT_EQ(r.Left(), 0u);  // a reader consumes exactly the fields written
            return Bytes([&](ByteWriter& w) { copy.WriteList(w); });
        },
        fixedUp};
}

// CountryAnnex is itself a list, while the other annexes are pointers to lists. This pointer gives
// it the form that Case expects.
AnnexList<Country>* const kCountryList = &CountryAnnex;

class RecordRoundTrip : public ::testing::TestWithParam<RoundTrip> {
protected:
    // The annexes are global, so they are filled before a test and reset after it; otherwise a
    // change made in one test would reach the next.
    void SetUp() override { FillFixtureAnnexes(); }
    void TearDown() override { ResetAnnexes(); }
};

// GoogleTest finds this by argument-dependent lookup and prints the list name in failure messages
// in place of the raw bytes of the struct.
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.list; }

TEST_P(RecordRoundTrip, WriteReadWriteKeepsEveryField)
{
    const RoundTrip& c = GetParam();
    const std::string first = c.write();
    // An empty list writes only its u16 count, 2 bytes. Without this check it would compare equal
    // on each pass and prove nothing.
    ASSERT_GT(first.size(), 2u) << c.list << " fixture list is empty";
    const std::string second = c.reread(first);
    // The flag is checked both ways: a marked list must change on the first read, so its fixture
    // needs a record with the value to be corrected, and an unmarked list must not change.
    if (c.fixedUpOnRead)
        EXPECT_NE(first, second) << c.list;
    else
        EXPECT_EQ(first, second) << c.list;
    // A correction must settle after one read. A mount flag 0x1 becomes 0x8, for example, and 0x8
    // then stays as it is.
    EXPECT_EQ(second, c.reread(second)) << c.list << ": a second round trip changes nothing";
}

// The last argument names each case after its list. GoogleTest accepts only letters, digits and
// underscores there, and the names must be unique.
INSTANTIATE_TEST_SUITE_P(
    AnnexRecords, RecordRoundTrip,
    ::testing::Values(Case("country", &kCountryList, false), Case("airfacil", &AirFacilityAnnex, false),
                      Case("comm", &CommAnnex, false), Case("facility", &FacilityAnnex, false),
                      Case("fuel", &FuelAnnex, false), Case("installa", &InstallationAnnex, false),
                      Case("loadout", &LoadoutAnnex, false), Case("mount", &MountAnnex, false),
                      Case("magazine", &MagazineAnnex, true),     // flag 0x1 moves to 0x8
                      Case("plane", &PlaneAnnex, false), Case("propuls", &PropulsionAnnex, false),
                      Case("sensor", &SensorAnnex, false), Case("ship", &ShipAnnex, false),
                      Case("sub", &SubAnnex, false),
                      Case("weapon", &WeaponAnnex, true),         // bomb range 5 becomes 20
                      Case("weaprec", &WeaponRecAnnex, true),     // load size 0 reads as 1
                      Case("warhead", &WarheadAnnex, false)),
    [](const auto& info) { return std::string(info.param.list); });

// Reads one record and requires that the bytes are used up exactly. The default AnnexFormat goes
// with what Write produces. The checks are EXPECT, because ASSERT can only be used in a function
// returning void.
template <class T>
std::unique_ptr<T> ReadOne(const std::string& bytes, const AnnexFormat& f = AnnexFormat{})
{
    auto rec = std::make_unique<T>();
    ByteReader r{std::string_view(bytes)};
    rec->Read(r, f);
    EXPECT_TRUE(r.ok()) << r.Error();
    EXPECT_EQ(r.Left(), 0u);
    return rec;
}

class AnnexRecordForms : public ::testing::Test {
protected:
    void SetUp() override { FillFixtureAnnexes(); }
    void TearDown() override { ResetAnnexes(); }
};

// Write stores the value as it stands and the correction shows after Read, so each check passes
// one record through both. The missile, at 1000, shows that a range which needs no correction is
// kept.
TEST_F(AnnexRecordForms, FixUpsOnReading)
{
    const auto bomb = ReadOne<AnnexWeapon>(Bytes([](ByteWriter& w) { FindAnnexWeapon(id::kBomb)->Write(w); }));
    EXPECT_EQ(bomb->maxLaunchRange_dnm, 20u);
    const auto missile = ReadOne<AnnexWeapon>(Bytes([](ByteWriter& w) { FindAnnexWeapon(id::kSsm)->Write(w); }));
    EXPECT_EQ(missile->maxLaunchRange_dnm, 1000u);

    const auto shells = ReadOne<WeaponRec>(Bytes([](ByteWriter& w) { FindWeaponRec(id::kRecShells)->Write(w); }));
    EXPECT_EQ(shells->loadSize, 1);

    // Bit 0x1 is cleared and 0x8 set in its place, while other bits stay: 0x5 is 0x4 and 0x1, so
    // it becomes 0x4 and 0x8, which is 0xC. With 0x9 the target bit is already set, and 0x4 has
    // nothing to move.
    for (auto [stored, expected] : {std::pair{0x1u, 0x8u}, {0x9u, 0x8u}, {0x5u, 0xCu}, {0x4u, 0x4u}}) {
        AnnexMount m;
        m.mountFlags = stored;
        EXPECT_EQ(ReadOne<AnnexMount>(Bytes([&](ByteWriter& w) { m.Write(w); }))->mountFlags, expected) << stored;
    }
}

TEST_F(AnnexRecordForms, SizesOfListsAndEntries)
{
    // Two ships that differ in one sensor entry: subtracting their sizes leaves the size of that
    // entry, whatever the rest of the record takes.
    AnnexShip empty;
    AnnexShip one;
    one.sensors = {{4, 0x81}};
    const auto a = Bytes([&](ByteWriter& w) { empty.Write(w); });
    const auto b = Bytes([&](ByteWriter& w) { one.Write(w); });
    EXPECT_EQ(b.size() - a.size(), 6u);  // one AnnexArcEntry entry

    AnnexInstallation three;
    // Three entries add 30 bytes, 10 for each. The list's count is written for the empty record
    // too, so it drops out of the difference.
    three.facilities = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    AnnexInstallation none;
    EXPECT_EQ(Bytes([&](ByteWriter& w) { three.Write(w); }).size() - Bytes([&](ByteWriter& w) { none.Write(w); }).size(), 30u);
    // u16 id, u16 count 0, two i32, empty name, data version
    EXPECT_EQ(Bytes([&](ByteWriter& w) { none.Write(w); }).size(), 2u + 2 + 8 + 2 + 4);
}

TEST_F(AnnexRecordForms, CountsBeyondU16FailTheWriterInsteadOfWrapping)
{
    AnnexShip ship;
    // 65536 is one more than a u16 count can hold and would be written as 0, so a reader would
    // take the entries for the fields that follow.
    ship.sensors.assign(65536, {4, 0x81});
    ByteWriter shipBytes;
    ship.Write(shipBytes);
    EXPECT_FALSE(shipBytes.ok());

    AnnexList<AnnexFuelStorage> full;
    // The counter is 32 bits wide because a u16 would wrap from 0xFFFF to 0 and the loop would
    // never end. It gives 65536 records with distinct ids, one too many for the count.
    for (std::uint32_t id = 0; id <= 0xFFFF; ++id) {
        auto rec = std::make_unique<AnnexFuelStorage>();
        rec->id = static_cast<std::uint16_t>(id);
        full.Insert(std::move(rec));
    }
    ByteWriter listBytes;
    full.WriteList(listBytes);
    EXPECT_FALSE(listBytes.ok());
    EXPECT_LE(listBytes.Size(), 2u);  // nothing after the refused count
}

TEST_F(AnnexRecordForms, ShipFieldsReadBackAndTitle)
{
    const AnnexShip& ddg = *FindAnnexShip(id::kDestroyer);
    const auto back = ReadOne<AnnexShip>(Bytes([&](ByteWriter& w) { ddg.Write(w); }));
    EXPECT_EQ(back->spareIds, (AnnexIdList{7, 9}));
    EXPECT_EQ(back->sensors.back(), (AnnexArcEntry{id::kLookout, 0}));
    EXPECT_EQ(back->passiveSonar, ddg.passiveSonar);
    // The expected titles end in a space, which is part of the result and must not be trimmed from
    // the comparison.
    EXPECT_EQ(back->FullTitle(), "DDG Flight II Kestrel ");
    EXPECT_EQ(FindAnnexShip(id::kCarrier)->FullTitle(), "CVN Albatross ");
    // The character after a four-letter code must be null once read, so that the code ends inside
    // its array.
    EXPECT_EQ(back->typeCode[4], '\0');
}

TEST_F(AnnexRecordForms, NameIsCutAtBar)
{
    // The name passes through both Write and Read, so this fixes the result but not on which side
    // the cut is made.
    AnnexSensor s;
    s.name = "Radar|internal note";
    EXPECT_EQ(ReadOne<AnnexSensor>(Bytes([&](ByteWriter& w) { s.Write(w); }))->name, "Radar");
}

TEST_F(AnnexRecordForms, FacilityOrderAndArmour)
{
    // Different armour values and different list ids make swapped fields show. Each id repeats one
    // byte, so the comparison does not depend on byte order.
    AnnexFacility f;
    f.sensorArmor = 3;
    f.generalArmor = 1;
    f.magazines = {0x1111};
    f.fuelStorage = {0x2222};
    const auto bytes = Bytes([&](ByteWriter& w) { f.Write(w); });
    // id, two armour words, empty air facilities, sensors, mounts, comms, then magazines, then fuel
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[2]), 3);
    EXPECT_EQ(static_cast<unsigned char>(bytes[6]), 1);
    // The id takes 2 bytes, the armour words 8 and four empty lists 2 each, so the magazines start
    // at 18. Their count and one id take 4 bytes, which puts the fuel at 22. The length 4 is given
    // because the literal contains a null byte.
    EXPECT_EQ(bytes.substr(18, 4), std::string("\x01\x00\x11\x11", 4));
    EXPECT_EQ(bytes.substr(22, 4), std::string("\x01\x00\x22\x22", 4));
    const auto back = ReadOne<AnnexFacility>(bytes);
    EXPECT_EQ(back->sensorArmor, static_cast<std::uint32_t>(ArmorLevel::Heavy));
    EXPECT_EQ(back->generalArmor, static_cast<std::uint32_t>(ArmorLevel::Light));
}

TEST_F(AnnexRecordForms, AirFacilitySizeAndCapacity)
{
    const AnnexAirFacility& runway = *FindAnnexAirFacility(id::kRunway);
    // One word holds both figures: the high byte 0x0C is the capacity, 12, and the 0x30 below it
    // carries the two accepted sizes.
    EXPECT_EQ(runway.sizeAndCapacity, 0x0C30);
    EXPECT_EQ(runway.AcceptedSizes(), kSizeSmallAircraft | kSizeMediumAircraft);
    EXPECT_EQ(runway.Capacity(), 12);
}

TEST_F(AnnexRecordForms, SubmarineDepthLimit)
{
    // Depth is counted downwards from zero, so a limit below the surface is negative.
    EXPECT_EQ(FindAnnexSub(id::kDieselSub)->DepthLimit_m(), -300);
}

TEST_F(AnnexRecordForms, NewCommDefaults)
{
    AnnexComm c;
    EXPECT_EQ(c.commType, 1);
    EXPECT_EQ(c.name, "NO DATALINK");
}

TEST_F(AnnexRecordForms, PlaneDerivedFiguresAreNeverStored)
{
    // This is the fixture's own record, not a copy. The figures set here stay in the global annex
    // until TearDown resets it.
    AnnexPlane& f = *FindAnnexPlane(id::kFighter);
    f.range_nm = 700;
    f.loadouts[0].range_nm = 500;
    f.tableSpeed_kt[3] = 480;
    const auto back = ReadOne<AnnexPlane>(Bytes([&](ByteWriter& w) { f.Write(w); }));
    // Each derived figure was made non-zero before writing, so a zero here means that it did not
    // travel through the bytes.
    EXPECT_EQ(back->range_nm, 0);
    ASSERT_EQ(back->loadouts.size(), 2u);
    EXPECT_EQ(back->loadouts[0], (LoadoutRange{id::kAirToAir, 0}));
    EXPECT_EQ(back->tableSpeed_kt[3], 0);
}

TEST(CountryRecord, EmptyCountryForm)
{
    Country c;
    c.id = 0x0102;
    c.versionNumber = 5;
    c.name = "Ab";
    // The name stands in a literal of its own because A and b are hex digits and would be drawn
    // into the escape before them. The id comes last, low byte first, so 0x0102 ends the record as
    // 02 01. The length 20 keeps the null bytes.
    const std::string expected("\x05\x00\x00\x00\x02\x00" "Ab" "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x01", 20);
    EXPECT_EQ(Bytes([&](ByteWriter& w) { c.Write(w); }), expected);
}

TEST(CountryRecord, UnitCountZeroIsFollowedByClassId)
{
    Country c;
    // Index 2 is the plane kind, as the read back through Classes shows. The unit count 0 must
    // still be written, or the class id would be read as the count. The year 1990 is 0x07C6,
    // stored as C6 07.
    c.classes[2].push_back(ClassServiceRecord{0x0033, "X", 1990, 0, {}});
    const auto bytes = Bytes([&](ByteWriter& w) { c.Write(w); });
    // ... class name "X", 1990, 0, unit count 0, class id 0x33
    EXPECT_NE(bytes.find(std::string("\x01\x00X\xC6\x07\x00\x00\x00\x00\x33\x00", 11)), std::string::npos);
    const auto back = ReadOne<Country>(bytes);
    ASSERT_EQ(back->Classes(CountryClassKind::Plane).size(), 1u);
    EXPECT_EQ(back->Classes(CountryClassKind::Plane)[0].id, 0x33);
}

TEST(CountryRecord, YearsInService)
{
    // The end year is included, so 1990 to 2000 covers 2000 but not 2001. An end of 0 leaves the
    // service open, a start of 0 has no beginning, and asking for year 0 accepts a record whatever
    // its years.
    struct Y { std::uint16_t start, end, year; bool in; };
    for (const Y& y : {Y{1990, 0, 2050, true}, Y{1990, 0, 1989, false}, Y{1990, 2000, 2000, true},
                       Y{1990, 2000, 2001, false}, Y{1990, 2000, 0, true}, Y{0, 0, 1900, true}})
        EXPECT_EQ(InServiceYears(y.start, y.end, y.year), y.in) << y.start << "-" << y.end << " in " << y.year;
}

}  // namespace

namespace {

TEST(AnnexListRead, KeepingOnlyChosenIdsAndAllOrNothing)
{
    AnnexList<AnnexFuelStorage> source;
    // Inserted out of order, while the ids read back below are expected in ascending order.
    for (std::uint16_t i : {5, 1, 3}) {
        auto f = std::make_unique<AnnexFuelStorage>();
        f->id = i;
        f->capacity = i * 100u;
        source.Insert(std::move(f));
    }
    ByteWriter w;
    source.WriteList(w);
    const std::string bytes = w.Data();

    AnnexList<AnnexFuelStorage> some;
    ByteReader r{std::string_view(bytes)};
    // Record 1 is not wanted but must still be read past to reach the next one. Id 9 is wanted but
    // absent from the stream, which is no error.
    ASSERT_TRUE(some.ReadListKeeping(r, AnnexFormat{}, {3, 5, 9}));
    EXPECT_EQ(some.Ids(), (std::vector<std::uint16_t>{3, 5}));
    EXPECT_EQ(some.Find(5)->capacity, 500u);

    // A cut stream adds nothing, not even the records before the cut.
    AnnexList<AnnexFuelStorage> none;
    // One byte less cuts into the third and last record, after two complete ones. The error must
    // name that record and the list must stay empty.
    ByteReader cut{std::string_view(bytes).substr(0, bytes.size() - 1)};
    std::string error;
    EXPECT_FALSE(none.ReadList(cut, AnnexFormat{}, &error));
    EXPECT_EQ(none.Count(), 0u);
    EXPECT_NE(error.find("record 3 of 3"), std::string::npos) << error;
}

}  // namespace
