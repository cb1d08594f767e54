// The .dat header forms and the layouts that older database versions stored.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "annex/AnnexLists.h"
#include "support/AnnexTestData.h"

namespace {

using namespace annexdata;

// Builds the string byte by byte from numbers, so null bytes are kept, where a plain literal would
// end at the first one.
std::string Hex(std::initializer_list<unsigned> bytes)
{
    std::string s;
    for (unsigned b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

// One header in bytes with the result of each reading step. The block status, format and position
// count only if the steps before them succeed.
struct HeaderCase {
    const char* what;
    std::string bytes;
    AnnexHeaderStatus header;
    AnnexHeaderStatus block;        ///< when the header was readable
    std::uint32_t annexVersion;
    AnnexFormatVersion formatAfter; ///< DatabaseFormatVersion, starting from 1.2.3.4
    std::size_t posAfter;           ///< where the list begins
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.what; }

class AnnexHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(AnnexHeader, SetsVersionsAndPosition)
{
    const HeaderCase& c = GetParam();
    // The format version is global and would keep what the case before left in it. A known start
    // value also shows when a header leaves it alone.
    DatabaseFormatVersion() = FormatVersion(1, 2, 3, 4);
    ByteReader r{std::string_view(c.bytes)};
    ASSERT_EQ(ReadAnnexHeader(r), c.header);
    EXPECT_EQ(AnnexVersion, c.annexVersion);
    // The block is read only after a header that was accepted. A later annex version stops at the
    // first step, so the block value in that case is not checked.
    if (c.header == AnnexHeaderStatus::Current || c.header == AnnexHeaderStatus::Older) {
        EXPECT_EQ(ReadAnnexHeaderBlock(r), c.block);
        // After a bad or cut block, neither the format version nor the position is checked;
        // nothing may be built on them.
        if (c.block == AnnexHeaderStatus::Current) {
            EXPECT_EQ(ToAnnexFormatVersion(DatabaseFormatVersion()), c.formatAfter);
            EXPECT_EQ(r.Pos(), c.posAfter);
        }
    }
}

// Must equal the version that the test sets before reading; a case that expects it says that the
// header did not touch the format.
const AnnexFormatVersion kStart{1, 2, 3, 4};

// The first four bytes decide. Count 2 and id 7 read as 0x00070002, too large for a version, so
// the file is headerless, version 0, and the list begins at 0. Version 1 has only those four
// bytes. From version 2 a header format and one more byte follow, so the list begins at 4 + 4 + 1
// = 9. Header format 2 adds four u16 parts, here 3, 10, 0 and 21, and moves it to 17; formats 0
// and 1 fall back on the default version.
INSTANTIATE_TEST_SUITE_P(
    AnnexHeaders, AnnexHeader,
    ::testing::Values(
        HeaderCase{"headerless: count 2, first id 7", Hex({0x02, 0x00, 0x07, 0x00, 0x11}), AnnexHeaderStatus::Older,
                   AnnexHeaderStatus::Current, 0, kStart, 0},
        HeaderCase{"headerless empty list", Hex({0x00, 0x00}), AnnexHeaderStatus::Older, AnnexHeaderStatus::Current, 0,
                   kStart, 0},
        HeaderCase{"annex version 1: no header block", Hex({1, 0, 0, 0, 0, 0}), AnnexHeaderStatus::Older,
                   AnnexHeaderStatus::Current, 1, kStart, 4},
        HeaderCase{"annex 2, header format 0", Hex({2, 0, 0, 0, 0, 0, 0, 0, 0x55, 0, 0}), AnnexHeaderStatus::Older,
                   AnnexHeaderStatus::Current, 2, DefaultDatabaseFormatVersion, 9},
        HeaderCase{"annex 3, header format 1", Hex({3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}), AnnexHeaderStatus::Current,
                   AnnexHeaderStatus::Current, 3, DefaultDatabaseFormatVersion, 9},
        HeaderCase{"annex 3, header format 2",
                   Hex({3, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 10, 0, 0, 0, 21, 0, 0, 0}), AnnexHeaderStatus::Current,
                   AnnexHeaderStatus::Current, 3, AnnexFormatVersion{3, 10, 0, 21}, 17},
        HeaderCase{"header format 3", Hex({3, 0, 0, 0, 3, 0, 0, 0, 0}), AnnexHeaderStatus::Current,
                   AnnexHeaderStatus::BadFormat, 3, kStart, 0},
        HeaderCase{"version record cut short", Hex({3, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0}), AnnexHeaderStatus::Current,
                   AnnexHeaderStatus::Truncated, 3, kStart, 0},
        HeaderCase{"annex version 4", Hex({4, 0, 0, 0, 2, 0, 0, 0}), AnnexHeaderStatus::Later,
                   AnnexHeaderStatus::Current, 4, kStart, 0},
        HeaderCase{"nothing at all: taken as headerless, the list read fails later", std::string(), AnnexHeaderStatus::Older, AnnexHeaderStatus::Current, 0, kStart, 0}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The 17 bytes are the annex version, the header format, the mark and four u16 version parts. The
// reading cases above accept 0 and 0x55 in the place of the mark, so its value does not decide
// whether a header is read.
TEST(AnnexHeaderWriter, CurrentHeaderBytes)
{
    ByteWriter w;
    WriteAnnexHeader(w);
    // Byte 8 is the header's mark, 9.
    EXPECT_EQ(w.Data(), Hex({3, 0, 0, 0, 2, 0, 0, 0, 9, 3, 0, 10, 0, 0, 0, 21, 0}));
    EXPECT_EQ(kCurrentDatabaseFormatVersion, (AnnexFormatVersion{3, 10, 0, 21}));
}

// Old layouts, hand-built field by field.
AnnexFormat Old(AnnexFormatVersion v, std::uint32_t annex = 3) { return AnnexFormat{annex, v, true}; }

TEST(AnnexVersionGates, PlaneClimbRateByteBefore3_10_0_12)
{
    AnnexPlane p;
    p.id = 5;
    // The value must fit in one byte: its high byte is then zero and can be erased below without
    // changing the rate.
    p.climbRate_mps = 30;
    p.name = "N";
    ByteWriter w;
    p.Write(w);
    std::string current = w.Data();
    // Drop the climb rate's high byte to make the old form.
    const std::size_t climb = 2 + 5 + 18 + 6 * 2 + 2 + 2 + 4 + 1 + 1 + 1 + 4;  // six empty lists, length, span
    // Guards the offset, 52, that was added up by hand. If a field before the climb rate changes
    // size, the test stops here instead of erasing a wrong byte.
    ASSERT_EQ(current[climb], 30);
    std::string old = current;
    old.erase(climb + 1, 1);
    for (auto [bytes, fmt] : {std::pair{old, Old({3, 10, 0, 11})}, std::pair{current, Old({3, 10, 0, 12})}}) {
        AnnexPlane back;
        ByteReader r{std::string_view(bytes)};
        back.Read(r, fmt);
        EXPECT_TRUE(r.ok());
        EXPECT_EQ(r.Left(), 0u);
        EXPECT_EQ(back.climbRate_mps, 30);
        EXPECT_EQ(back.name, "N");
    }
}

// Writes the older propulsion record, with u16 fuel rates and boost factors and no reheat figures.
// The flag chooses between f64 altitudes, 18 bytes an entry, and i16 altitudes, 6 bytes an entry.
std::string OldPropulsion(bool doubleAltitudes)
{
    ByteWriter w;
    w.u16(9);
    w.u32(8);  // gas turbine
    w.u32(0);
    for (int i = 0; i < 4; ++i) w.u16(static_cast<std::uint16_t>(10 + i));  // fuel rates
    for (int i = 0; i < 4; ++i) w.u16(static_cast<std::uint16_t>(20 + i));  // boost factors
    for (int k = 0; k < 16; ++k) {
        if (doubleAltitudes) {
            w.f64(100.0 + k);
            w.f64(-5.0);
        } else {
            w.i16(static_cast<std::int16_t>(100 + k));
            w.i16(-5);
        }
        w.u16(static_cast<std::uint16_t>(k));
    }
    w.u16(77);
    w.str16("Old plant");
    w.u32(4);
    return w.Data();
}

TEST(AnnexVersionGates, PropulsionOldFiguresAndAltitudes)
{
    for (auto [doubles, version] : {std::pair{true, AnnexFormatVersion{3, 10, 0, 15}}, std::pair{false, AnnexFormatVersion{3, 10, 0, 13}}}) {
        const std::string bytes = OldPropulsion(doubles);
        // With doubles this is 2 + 8 + 16 + 288 + 2 + 11 + 4 = 331 bytes, with shorts 139. The 11
        // is the name: a u16 length and 9 characters.
        EXPECT_EQ(bytes.size(), 2u + 8 + 16 + 16 * (doubles ? 18 : 6) + 2 + 11 + 4);
        AnnexPropulsion p;
        ByteReader r{std::string_view(bytes)};
        p.Read(r, Old(version));
        ASSERT_TRUE(r.ok()) << r.Error();
        EXPECT_EQ(r.Left(), 0u);
        EXPECT_EQ(p.fuelRates[3], 13.0);
        EXPECT_EQ(p.boostFactors[0], 20.0);
        // The old layout has no reheat figures, so they must come out as zero and not be taken
        // from the entries that follow.
        EXPECT_EQ(p.reheatFigures, (std::array<double, 4>{}));
        // Entry(3, 3) is the last of 4 by 4, number 3 * 4 + 3 = 15. It was written with altitude
        // 100 + 15 and speed 15, so it is right only if the 15 entries before it had the right
        // size.
        EXPECT_EQ(p.Entry(3, 3).maxAltitude_10m, 115.0);
        EXPECT_EQ(p.Entry(3, 3).minAltitude_10m, -5.0);
        EXPECT_EQ(p.Entry(3, 3).speed_kt, 15);
        EXPECT_EQ(p.name, "Old plant");
        // Written back in the current layout: 12 doubles and 18-byte entries.
        ByteWriter w;
        p.Write(w);
        EXPECT_EQ(w.Size(), 2u + 8 + 96 + 16 * 18 + 2 + 11 + 4);
    }
}

TEST(AnnexVersionGates, SensorAltitudesAsShortBefore3_10_0_14)
{
    ByteWriter w;
    w.u16(3);
    w.u32(1); w.u32(2); w.u32(1);
    for (int i = 0; i < 5; ++i) w.i16(static_cast<std::int16_t>(i));
    w.u8(8);
    w.u16(12);
    // Two bytes each in this layout. Reading them as doubles would take in the fields that follow.
    w.i16(3000);  // maximum altitude
    w.i16(-30);   // minimum altitude
    w.u32(0x3); w.u16(200); w.u16(100); w.u16(50); w.u8(10); w.u32(0x80);
    w.str16("Old radar");
    w.u32(1);
    AnnexSensor s;
    ByteReader r{std::string_view(w.Data())};
    s.Read(r, Old({3, 10, 0, 13}));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.Left(), 0u);
    EXPECT_EQ(s.maxAltitude, 3000.0);
    EXPECT_EQ(s.minAltitude, -30.0);
    // The last number before the name, so a correct value shows that the fields after the
    // altitudes are still in step.
    EXPECT_EQ(s.ecmType, 0x80u);
    EXPECT_EQ(s.dataVersion, 1u);
}

TEST(AnnexVersionGates, WarheadRadiiFrom3_10_0_21)
{
    AnnexWarhead h;
    h.id = 4;
    h.kind = 0x20;
    // Both radii are non-zero, so the zeros expected after the old read cannot come from the
    // written record.
    h.damageRadius_nm = 0.5;
    h.killRadius_nm = 0.25;
    h.name = "HE";
    ByteWriter w;
    h.Write(w);
    std::string old = w.Data();
    old.erase(2 + 4 + 2 + 2, 16);
    AnnexWarhead back;
    ByteReader r{std::string_view(old)};
    back.Read(r, Old({3, 10, 0, 20}));
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.Left(), 0u);
    EXPECT_EQ(back.damageRadius_nm, 0.0);
    EXPECT_EQ(back.name, "HE");
}

TEST(AnnexVersionGates, HeaderlessRecordsHaveNoTrailingFields)
{
    // This is a plain TEST without a fixture class, so it fills the global annexes itself and
    // resets them in its last line.
    annexdata::FillFixtureAnnexes();
    // Ship: no data version.
    ByteWriter w;
    FindAnnexShip(id::kDestroyer)->Write(w);
    std::string ship = w.Data();
    // The data version is the last u32 of the record; cutting 4 bytes gives the headerless form.
    // Annex version 0 tells Read not to expect it.
    ship.resize(ship.size() - 4);
    AnnexShip s;
    ByteReader rs{std::string_view(ship)};
    s.Read(rs, Old({0, 0, 0, 0}, 0));
    EXPECT_TRUE(rs.ok());
    EXPECT_EQ(rs.Left(), 0u);
    EXPECT_EQ(s.dataVersion, 0u);
    EXPECT_EQ(s.name, "Kestrel");

    // Weapon: no target altitudes, target speed or data version; old i16 altitudes.
    const AnnexWeapon& sam = *FindAnnexWeapon(id::kSam);
    ByteWriter ww;
    sam.Write(ww);
    std::string weapon = ww.Data();
    // Cuts 22 bytes from the end: two f64 target altitudes, the u16 target speed and the u32 data
    // version.
    weapon.resize(weapon.size() - (8 + 8 + 2 + 4));
    // Turn the three f64 altitudes into i16 (cruise; max and min launch altitude).
    auto toShort = [&](std::size_t at) {
        double d;
        // The altitude can start at any offset in the string, so it is copied out with memcpy;
        // reading it through a double pointer could be misaligned.
        std::memcpy(&d, weapon.data() + at, 8);
        const auto v = static_cast<std::int16_t>(d);
        weapon.replace(at, 8, std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)});
    };
    const std::size_t cruiseAt = 2 + 4 + 4 + (2 + 2) + 30 + (2 + 2) + (2 + 6) + 2 + (2 + 2) + 2 + 2 + 2 + 2 + 1;
    const std::size_t maxAltAt = cruiseAt + 2 + 1 + 1 + 1 + 1 + 1 + 2 + 2 + 4 + 2;
    // Works from the back to the front. Each replacement shortens the string by 6 bytes, so
    // changing the cruise altitude first would make the two later offsets wrong.
    toShort(maxAltAt + 8);
    toShort(maxAltAt);
    toShort(cruiseAt);
    auto back = std::make_unique<AnnexWeapon>();
    ByteReader rw{std::string_view(weapon)};
    back->Read(rw, Old({3, 10, 0, 13}, 0));
    ASSERT_TRUE(rw.ok()) << rw.Error();
    EXPECT_EQ(rw.Left(), 0u);
    EXPECT_EQ(back->cruiseAltitude_10m, 1000.0);
    EXPECT_EQ(back->maxTargetAltitude_10m, 0.0);
    EXPECT_EQ(back->maxTargetSpeed_kt, 0);
    EXPECT_EQ(back->dataVersion, 0u);
    EXPECT_EQ(back->linkedWeapon, 0);
    EXPECT_EQ(back->directors, (AnnexIdList{id::kAirSearchRadar}));
    annexdata::ResetAnnexes();
}

TEST(AnnexVersionGates, WeaponRecDataVersionOnlyWithHeader)
{
    WeaponRec rec;
    rec.id = 1;
    rec.weaponId = 2;
    rec.count = 3;
    // Written as 9, so that the 0 expected below can only mean that the field was not read.
    rec.dataVersion = 9;
    ByteWriter w;
    rec.Write(w);
    // The sizes add up to 18 bytes. Without the closing u32, 14 remain, and the headerless read
    // must use exactly those.
    EXPECT_EQ(w.Size(), 2u + 1 + 1 + 2 + 2 + 2 + 1 + 2 + 1 + 4);
    std::string old = w.Data();
    old.resize(old.size() - 4);
    WeaponRec back;
    ByteReader r{std::string_view(old)};
    back.Read(r, Old({0, 0, 0, 0}, 0));
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.Left(), 0u);
    EXPECT_EQ(back.count, 3);
    EXPECT_EQ(back.dataVersion, 0u);
}

}  // namespace
