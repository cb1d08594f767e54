/*
 * Checks how light and weather are worked out for a place on the map. A clock stamp is shifted by
 * longitude to local time, sunrise, sunset and twilight are looked up by date and latitude, and
 * the local minute is compared with them. The weather half reads a section into a holder through a
 * factory that supplies a fake grid, then samples it and draws its overlays. Functions that take
 * only a position depend on the current session, so it has to be set before they are called and
 * cleared afterwards.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Map/MainMapPen.h"
#include "Map/Map.h"
#include "common/ClockStamp.h"
#include "common/LightCondition.h"
#include "common/WeatherAtPosition.h"

namespace {
// Map units in one degree, 240 * 1024. As 15 degrees make an hour, 1024 units of longitude are one
// second of local time.
constexpr std::int32_t kDegree = 245760;

ClockStamp Stamp(int month, int day, int hour, int minute, int second = 0) {
    ClockStamp s;
    // Arbitrary marks in the two fields that are not part of the time; ExpectStamp checks that a
    // shift carries them through.
    s.word = 0xBEEF;
    s.byte = 7;
    s.month = static_cast<std::uint8_t>(month);
    s.day = static_cast<std::uint8_t>(day);
    s.hour = static_cast<std::uint8_t>(hour);
    s.minute = static_cast<std::uint8_t>(minute);
    s.second = static_cast<std::uint8_t>(second);
    return s;
}

void ExpectStamp(const ClockStamp& s, int month, int day, int hour, int minute, int second) {
    EXPECT_EQ(s.month, month);
    EXPECT_EQ(s.day, day);
    EXPECT_EQ(s.hour, hour);
    EXPECT_EQ(s.minute, minute);
    EXPECT_EQ(s.second, second);
    EXPECT_EQ(s.word, 0xBEEF);
    EXPECT_EQ(s.byte, 7);
}

TEST(ShiftClockStamp, LongitudeIsLocalTime) {
    ExpectStamp(ShiftClockStamp(Stamp(6, 10, 8, 20, 5), 0), 6, 10, 8, 20, 5);
    ExpectStamp(ShiftClockStamp(Stamp(6, 10, 18, 0), 180 * kDegree), 6, 11, 6, 0, 0);  // 12 hours later
    ExpectStamp(ShiftClockStamp(Stamp(2, 28, 23, 30), 15 * kDegree), 2, 29, 0, 30, 0);  // February 29 stays
    // One hour back from 00:10 crosses midnight, the month and the year's end: January 1 becomes
    // December 31.
    ExpectStamp(ShiftClockStamp(Stamp(1, 1, 0, 10), -15 * kDegree), 12, 31, 23, 10, 0);
    // 1024 units are a single second, enough here to carry through every field up to the month.
    ExpectStamp(ShiftClockStamp(Stamp(12, 31, 23, 59, 59), 1024), 1, 1, 0, 0, 0);
    ExpectStamp(ShiftClockStamp(Stamp(4, 30, 23, 0), 3600 * 1024), 5, 1, 0, 0, 0);
    // 31 seconds back from 00:00:30 lands on February 28, not 29. Going forward, the 28th is
    // followed by the 29th, so shifts across the end of February are not symmetrical.
    ExpectStamp(ShiftClockStamp(Stamp(3, 1, 0, 0, 30), -1024 * 31), 2, 28, 23, 59, 59);
    // The division drops the fraction toward zero. Rounding down would turn -1023 into a whole
    // second back and give February 28, 23:59:59.
    ExpectStamp(ShiftClockStamp(Stamp(3, 1, 0, 0), -1023), 3, 1, 0, 0, 0);  // under a second: no change
}

// With sunrise 360, sunset 1080 and twilight 73, daylight is 361 to 1079 and twilight is 288 to
// 359 and 1081 to 1152. The boundary minutes 287, 360, 1080 and 1153 belong to neither and come
// out as night.
TEST(LightCondition, MinuteComparisonsAreStrict) {
    const LightTimes t{360, 1080, 73};
    const struct { int minute; LightCondition c; } cases[] = {
        {300, LightCondition::Twilight}, {287, LightCondition::Night}, {360, LightCondition::Night},
        {361, LightCondition::Daylight}, {1080, LightCondition::Night}, {1100, LightCondition::Twilight},
        {1153, LightCondition::Night}, {0, LightCondition::Night}};
    for (const auto& c : cases) EXPECT_EQ(LightConditionFor(c.minute, t), c.c) << c.minute;
}

TEST(LightCondition, TableRowsBandsAndHemispheres) {
    LightTimes t = LightTimesAt(Stamp(1, 5, 0, 0), 0);
    EXPECT_EQ(t.sunrise, 359);
    EXPECT_EQ(t.sunset, 1086);
    EXPECT_EQ(t.twilight, 73);
    t = LightTimesAt(Stamp(3, 20, 0, 0), 82 * kDegree);  // second half of March, band 13, twilight band 10
    EXPECT_EQ(t.sunrise, 360);
    EXPECT_EQ(t.sunset, 1050);
    EXPECT_EQ(t.twilight, 0);
    t = LightTimesAt(Stamp(1, 5, 0, 0), 90 * kDegree);  // limited to 89 degrees: band 14
    // Sunrise 1440 lies beyond the last minute of the day, 1439, so no minute can be daylight.
    // With sunset and twilight both 0, the whole day is night.
    EXPECT_EQ(t.sunrise, 1440);
    EXPECT_EQ(t.sunset, 0);
    EXPECT_EQ(t.twilight, 0);
    t = LightTimesAt(Stamp(1, 5, 0, 0), -35 * kDegree);  // south in January: July row, -3, January twilight
    EXPECT_EQ(t.sunrise, 288 - 3);
    EXPECT_EQ(t.sunset, 1157 - 3);
    EXPECT_EQ(t.twilight, 83);
    t = LightTimesAt(Stamp(7, 20, 0, 0), 45 * kDegree);  // 40-45 band: twilight band 3, row 13
    EXPECT_EQ(t.twilight, 140);
}

TEST(LightCondition, AtWorldTimeAndPlace) {
    CalendarTime world;
    // CalendarTime counts months from 0, while the clock stamps above count from 1.
    world.month = 0;  // January
    world.dayOfMonth = 5;
    world.hour = 12;
    // Noon is minute 720, between the equator's 359 and 1086 for this date.
    EXPECT_EQ(LightConditionAtTime(world, LatLonPoint(0, 0)), LightCondition::Daylight);
    EXPECT_EQ(LightConditionAtTime(world, LatLonPoint(0, 180 * kDegree)), LightCondition::Night);  // midnight
    EXPECT_EQ(LightConditionAtTime(world, LatLonPoint(90 * kDegree, 0)), LightCondition::Night);   // polar night
    // The south pole in January takes the summer row, so the same moment that is night at the
    // north pole is daylight here.
    EXPECT_EQ(LightConditionAtTime(world, LatLonPoint(-90 * kDegree, 0)), LightCondition::Daylight);
    world.hour = 5;
    world.minute = 30;  // 05:30 at the equator: 29 minutes before sunrise, within the 73 of twilight
    EXPECT_EQ(LightConditionAtTime(world, LatLonPoint(0, 0)), LightCondition::Twilight);
    Session s;
    s.arena->CurrentDate().Set(2000, 1, 5, 5, 30, 0);  // the world's calendar at the same moment
    SetCurrentSession(&s);
    // No time is passed here: it comes from the current session's arena, which is why the session
    // is installed first.
    EXPECT_EQ(LightConditionAt(LatLonPoint(0, 0)), LightCondition::Twilight);
    EXPECT_EQ(GetLightConditionAtPosition(LatLonPoint(0, 0)), LightCondition::Twilight);
    SetCurrentSession(nullptr);
}

// A small stand-in grid: answers with the position's whole degrees, reads one byte of cells.
class FakeWeather : public Weather {
public:
    FakeWeather(std::uint8_t parameter, int* log) : parameter_(parameter), log_(log) {}
    bool Read(ByteReader& r) override {
        cells_ = r.u8();
        return r.ok();
    }
    // Each kind of call adds its own power of ten to the shared log: overlays 1, 10 and 100,
    // updates 1000 times the argument. One number then shows which calls were made and how often.
    void Update(std::int32_t argument) override { *log_ += 1000 * argument; }
    WeatherSample GetWeather(const LatLonPoint& p) const override {
        WeatherSample s;
        s.seaState = cells_;
        s.beaufort = parameter_;
        s.cellValue0 = p.latitude / kDegree;
        return s;
    }
    void DrawWindOverlay(const Q7Rect&) const override { *log_ += 1; }
    void DrawSecondOverlay(const Q7Rect&) const override { *log_ += 10; }
    void DrawThirdOverlay(const Q7Rect&) const override { *log_ += 100; }

private:
    std::uint8_t parameter_;
    std::uint8_t cells_ = 0;
    int* log_;
};

// Gives the session a map ten degrees on a side and a factory that builds FakeWeather with the
// parameter it is handed. The factory captures this fixture, so TearDown must remove it before the
// fixture goes.
struct WeatherFixture : ::testing::Test {
    Session session;
    int log = 0;
    void SetUp() override {
        session.map = std::make_unique<Map>(Q7Rect(10 * kDegree, 0, 0, 10 * kDegree), 1, LatLonPoint(0, 0));
        SetCurrentSession(&session);
        SetWeatherFactory([this](const Q7Rect&, std::uint8_t p) { return std::make_unique<FakeWeather>(p, &log); });
    }
    void TearDown() override {
        SetWeatherFactory(nullptr);
        SetCurrentSession(nullptr);
    }
};

TEST_F(WeatherFixture, SectionWithParameterAndSample) {
    const std::string bytes("\x01\x05\x03", 3);  // present, parameter 5, one cell byte
    ByteReader r(bytes);
    ASSERT_TRUE(ReadWeatherSection(session.weather, r, FormatVersion(2, 1, 10, 0)));
    EXPECT_EQ(r.Left(), 0u);
    EXPECT_EQ(session.weather.present, 1);
    EXPECT_EQ(log, 0);  // no update step for current files
    WeatherSample s;
    GetWeatherAtPosition(LatLonPoint(4 * kDegree, 2 * kDegree), s);
    EXPECT_EQ(s.seaState, 3);
    EXPECT_EQ(s.beaufort, 5);
    // The fake returns the latitude in whole degrees, so 4 shows that the position reached the
    // grid unchanged.
    EXPECT_EQ(s.cellValue0, 4);
    // The sample still holds 3, 5 and 4 from the call before, so the zeros below prove that it is
    // cleared and not just left alone.
    GetWeatherAtPosition(LatLonPoint(40 * kDegree, 2 * kDegree), s);  // outside the map
    EXPECT_EQ(s.seaState, 0);
    EXPECT_EQ(s.beaufort, 0);
    EXPECT_EQ(s.cellValue0, 0);
}

TEST_F(WeatherFixture, OldFilesHaveNoParameterAndStepOnce) {
    const std::string bytes("\x01\x03", 2);
    ByteReader r(bytes);
    ASSERT_TRUE(ReadWeatherSection(session.weather, r, FormatVersion(2, 1, 9, 9)));
    EXPECT_EQ(log, 1000);
    WeatherSample s;
    GetWeatherAt(session.weather, LatLonPoint(kDegree, kDegree), s);
    EXPECT_EQ(s.beaufort, 0);
    EXPECT_EQ(s.seaState, 3);
}

TEST_F(WeatherFixture, NoWeatherAndDamagedSections) {
    // The explicit length is needed, since a string built from the bare literal would stop at the
    // first zero byte and be empty.
    const std::string none("\x00\x00", 2);
    ByteReader r(none);
    ASSERT_TRUE(ReadWeatherSection(session.weather, r, FormatVersion(3, 0, 0, 0)));
    EXPECT_EQ(session.weather.present, 0);
    EXPECT_FALSE(session.weather.weather);
    WeatherSample s;
    GetWeatherAtPosition(LatLonPoint(kDegree, kDegree), s);
    EXPECT_EQ(s.seaState, 0);
    // Says that weather is present but ends before the parameter byte.
    const std::string cut("\x01", 1);
    ByteReader shortR(cut);
    WeatherHolder h;
    EXPECT_FALSE(ReadWeatherSection(h, shortR, FormatVersion(3, 0, 0, 0)));
    // The parameter is there but the cell byte is not, so the failure comes from the grid's own
    // Read, after the grid was created.
    const std::string noGrid("\x01\x05", 2);
    ByteReader gridMissing(noGrid);
    EXPECT_FALSE(ReadWeatherSection(h, gridMissing, FormatVersion(3, 0, 0, 0)));
    EXPECT_TRUE(h.weather);  // kept in the holder, as the reader leaves it
}

TEST_F(WeatherFixture, OverlaysFollowTheWindowFlags) {
    WeatherHolder h;
    const XYRect view(0, 5 * kDegree, 5 * kDegree, 0);
    DrawWeatherLayers(h, view, 0xE0000);  // no weather: nothing
    EXPECT_EQ(log, 0);
    h.weather = std::make_unique<FakeWeather>(0, &log);
    // This bit lies just below the 0xE0000 group and selects no overlay.
    DrawWeatherLayers(h, view, 0x10000);
    EXPECT_EQ(log, 0);
    // The log is never reset in this test: 1 + 100 gives 101 here, and the second overlay then
    // adds 10 to make 111.
    DrawWeatherLayers(h, view, kWindOverlayFlag | kThirdWeatherOverlayFlag);
    EXPECT_EQ(log, 101);
    DrawWeatherLayers(h, view, kSecondWeatherOverlayFlag);
    EXPECT_EQ(log, 111);
}
}  // namespace
