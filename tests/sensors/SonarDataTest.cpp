/*
 * Checks the sonar tables that SonarData derives from a few stored parameters, and the reading and
 * writing of those parameters. Lookups must give a sensible answer for arguments outside the
 * tables, mostly by using the nearest entry. Reading has to accept the current and an older
 * layout, and a refused record must leave the object as it was.
 */
#include <gtest/gtest.h>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/FormatVersion.h"
#include "sensors/SonarData.h"

namespace {
TEST(SonarDataTest, ConvergenceZonesOnTheRingsOnly)
{
    SonarData s;
    EXPECT_EQ(s.GetConvergenceZone(12288), 0u);  // 3 nm: c = 24
    struct Case { std::uint32_t c; std::uint32_t zone; };
    for (Case k : {Case{120, 2}, Case{125, 2}, Case{135, 0}, Case{60, 0}, Case{61, 1}}) {
        SCOPED_TRACE(k.c);
        // Adding 1 puts the distance just above the step, so that truncation gives c and not c -
        // 1. Zone 1 starts past 60: c = 60 gives 0 and 61 gives 1.
        EXPECT_EQ(s.GetConvergenceZone(static_cast<std::uint32_t>(k.c * 494.476 + 1)), k.zone);
    }
    s.SetZoneSpacing(0);
    // This distance is again c = 120, which gave zone 2 above. A spacing of 0 must give no zone
    // and must not be used as a divisor.
    EXPECT_EQ(s.GetConvergenceZone(120 * 495), 0u);
}

TEST(SonarDataTest, NoiseTables)
{
    SonarData s;
    EXPECT_EQ(s.GetAmbientNoise(3, 0, 0, false), 66);
    EXPECT_EQ(s.GetAmbientNoise(3, 2, 1, false), 77);
    EXPECT_EQ(s.GetAmbientNoise(20, 0, 0, true), 72 + 5 + 7);  // sea state clamps to 8
    EXPECT_EQ(s.GetIceNoise(2, false), 70);
    EXPECT_EQ(s.GetIceNoise(99, true), 150);
}

TEST(SonarDataTest, LossTablesRiseWithLossAndFallWithAbsorption)
{
    SonarData s;
    for (int band = 0; band < SonarData::kBands; ++band) {
        SCOPED_TRACE(band);
        for (int i = 31; i <= 249; ++i) EXPECT_GE(s.LossRange(i, band), s.LossRange(i - 1, band));
        EXPECT_EQ(s.LossRange(0, band), s.LossRange(30, band));  // below the smallest: the first entry
        EXPECT_EQ(s.LossRange(400, band), s.LossRange(249, band));
    }
    EXPECT_GT(s.LossRange(80, 0), s.LossRange(80, 4));
    EXPECT_EQ(s.LossRange(80, 9), s.LossRange(80, 4));
    // 18 log r + 8 = 80 dB at r = 10^4 yards, absorption VLF adds ~0.01 dB.
    EXPECT_NEAR(s.LossRange(80, 0) * 0.494476, 10000.0, 15.0);
}

TEST(SonarDataTest, FindLossIndexInvertsTheTable)
{
    SonarData s;
    for (int band = 0; band < SonarData::kBands; ++band)
        for (int i : {40, 80, 124, 200}) {
            SCOPED_TRACE(testing::Message() << band << " " << i);
            // The entries are whole numbers, so the inverse may land on a neighbouring index.
            EXPECT_NEAR(static_cast<int>(s.FindLossIndex(static_cast<std::uint32_t>(s.LossRange(i, band)), band)), i, 1);
        }
    EXPECT_EQ(s.FindLossIndex(0xFFFFFFF0u, 4), SonarData::kBeyondTables);
}

TEST(SonarDataTest, RecordRoundTripAndOldForms)
{
    SonarData s;
    s.SetZoneSpacing(45);
    ByteWriter w;
    s.Write(w);
    // The parameters take 50 bytes and the loss tables are not among them, so Read has to rebuild
    // the tables for the range comparison below to hold.
    EXPECT_EQ(w.Data().size(), 2u + 8 + 4 + 4 + 20 + 12);
    SonarData back;
    ByteReader r(w.Data());
    ASSERT_TRUE(back.Read(r, FormatVersion(3, 10, 0, 28)));
    EXPECT_EQ(back.ZoneSpacing(), 45);
    EXPECT_EQ(back.LossRange(100, 2), s.LossRange(100, 2));

    ByteWriter old;  // before 3.7.2.18: u16 spacing, u16 skipped, i16 depth x 10, two u16 skipped
    old.u16(60);
    old.u16(7);
    old.i16(305);
    old.u16(1);
    old.u16(2);
    SonarData o;
    ByteReader ro(old.Data());
    ASSERT_TRUE(o.Read(ro, FormatVersion(3, 7, 0, 0)));
    EXPECT_DOUBLE_EQ(o.BottomDepth(), -3050.0);
    EXPECT_EQ(ro.Left(), 0u);
}

TEST(SonarDataTest, DamagedRecordsAreRefusedAndChangeNothing)
{
    SonarData good;
    ByteWriter w;
    good.Write(w);
    std::string bytes = w.Data();
    struct Case { const char* what; std::string data; };
    // Spacing takes 2 bytes and depth 8, which puts the smallest index at offset 10, the largest
    // at 14 and the first absorption value at 18. Four 0xFF bytes there make a NaN.
    std::string badRange = bytes;
    badRange[10] = 100;  // smallest 100, largest 5
    badRange[14] = 5; badRange[15] = 0;
    std::string nan = bytes;
    for (int i = 18; i < 22; ++i) nan[static_cast<std::size_t>(i)] = static_cast<char>(0xFF);
    for (const Case& c : {Case{"short", bytes.substr(0, 20)}, Case{"range", badRange}, Case{"nan", nan}}) {
        SCOPED_TRACE(c.what);
        SonarData s;
        // 33 is a marker: it must survive the refused read.
        s.SetZoneSpacing(33);
        ByteReader r(c.data);
        EXPECT_FALSE(s.Read(r, FormatVersion(3, 10, 0, 28)));
        EXPECT_EQ(s.ZoneSpacing(), 33);
    }
}

// Loss indices at the top of the u32 range and no absorption: the tables are built and end, capped at
// the largest range an entry holds, instead of climbing for ever.
TEST(SonarDataTest, HugeLossIndicesBuildCappedTablesAndEnd)
{
    ByteWriter w;
    w.u16(60);
    w.f64(-3050.0);
    w.u32(0xFFFFFFF0u);
    // The last index is the largest u32, so a plain loop counting up to and including it would
    // wrap to 0 and never finish.
    w.u32(0xFFFFFFFFu);
    for (int k = 0; k < SonarData::kBands; ++k) w.f32(0.0F);
    for (int i = 0; i < 3; ++i) w.u32(0);
    SonarData s;
    ByteReader r(w.Data());
    ASSERT_TRUE(s.Read(r, FormatVersion(3, 10, 0, 28)));
    EXPECT_EQ(s.LossRange(-1, 0), 2000000000);
}
}  // namespace
