/*
 * Checks the calendar arithmetic of GameDateTime and the time compression dial. The date tests set
 * a moment by its parts, reach it again by adding seconds, and compare both the value and the
 * parts. The dial tests follow a request from the dial to an event in the World's queue; the
 * compression in force changes only when that event is processed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "Arena/Entities/WorldAccessors.h"
#include "Arena/GameDateTime.h"
#include "Event/TimeControlEvents.h"
#include "support/WorldFixture.h"

namespace {
// Expected parts as people write them: full year and month from 1. Weekday counts from Sunday as
// 0, and yearDay from 0 for 1 January.
struct Date {
    int year, month, day, hour, minute, second, weekday, yearDay;
};

void ExpectDate(const GameDateTime& d, const Date& want)
{
    EXPECT_EQ(d.YearsSince1900() + 1900, want.year);
    EXPECT_EQ(d.Month() + 1, want.month);
    EXPECT_EQ(d.Day(), want.day);
    EXPECT_EQ(d.Hour(), want.hour);
    EXPECT_EQ(d.Minute(), want.minute);
    EXPECT_EQ(d.Second(), want.second);
    EXPECT_EQ(d.Weekday(), want.weekday);
    EXPECT_EQ(d.DayOfYear(), want.yearDay);
    EXPECT_EQ(d.Daylight(), 0);
}

TEST(GameDateTime, DatesBeforeAndAfter1970KeepTheirWeekdays)
{
    const Date cases[] = {
        {1900, 1, 1, 0, 0, 0, 1, 0},       // a Monday
        {1941, 12, 7, 7, 55, 0, 0, 340},   // a Sunday
        {1969, 12, 31, 23, 59, 59, 3, 364},
        {1970, 1, 1, 0, 0, 0, 4, 0},
        {1991, 1, 1, 0, 0, 0, 2, 0},       // the default start date, a Tuesday
        {2000, 2, 29, 12, 0, 0, 2, 59},
        {1600, 3, 1, 0, 0, 0, 3, 60},
        {2100, 3, 1, 0, 0, 0, 1, 59},      // 2100 is no leap year
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        // Years before 1900 are given as years since 1900 (negative).
        const int year = c.year >= 1900 ? c.year : c.year - 1900;
        GameDateTime d;
        const std::int64_t v = d.Set(year, c.month, c.day, c.hour, c.minute, c.second);
        EXPECT_EQ(v, d.Value());
        ExpectDate(d, c);
        // The same moment reached by seconds from a day earlier.
        GameDateTime e;
        // The day before may be day 0: for 1 January 1970 this sets 0 January, which has to carry
        // back to 31 December 1969.
        e.Set(year, c.month, c.day - 1, c.hour, c.minute, c.second);
        e.AddSeconds(86400);
        EXPECT_EQ(e.Value(), v);
        ExpectDate(e, c);
    }
}

TEST(GameDateTime, SetKeepsPartsGivenAsMinusOneAndCarriesOverflow)
{
    GameDateTime d;
    d.Set(1991, 1, 31, 10, 0, 0);
    // Only day and second are given; year, month, hour and minute stay from the call before.
    d.Set(-1, -1, 32, -1, -1, 30);  // 32 January is 1 February
    ExpectDate(d, {1991, 2, 1, 10, 0, 30, 5, 31});
    d.Set(95, 13, 1, -1, -1, -1);  // years since 1900; month 13 is January of the next year
    ExpectDate(d, {1996, 1, 1, 10, 0, 30, 1, 0});
}

TEST(GameDateTime, AddSecondsCrossesCenturiesAndLeapDays)
{
    GameDateTime d;
    d.Set(-2, 12, 31, 23, 0, 0);  // 1898 (-1 would mean "keep the year")
    d.AddSeconds(3600);
    ExpectDate(d, {1899, 1, 1, 0, 0, 0, 0, 0});
    d.Set(1960, 2, 28, 12, 0, 0);
    d.AddSeconds(4294967295u);  // the whole u32 range: about 136 years on
    GameDateTime e;
    e.Set(1960, 2, 28, 12, 0, 0);
    // Three times 1431655765 is 4294967295, so three smaller steps must reach the same moment as
    // the single largest one. That is 49710 days and 6:28:15, which takes noon to 18:28:15.
    for (int i = 0; i < 3; ++i) e.AddSeconds(1431655765u);
    EXPECT_EQ(d.Value(), e.Value());
    ExpectDate(d, {2096, 4, 4, 18, 28, 15, 3, 94});
}

TEST(GameDateTime, TheHostTimeZoneNeverShiftsTheDate)
{
    const char* old = std::getenv("TZ");
    // The text is copied because setenv may make the pointer from getenv invalid. The zone belongs
    // to the whole process, so it is put back at the end, and a variable that was not set is
    // removed again and not left empty.
    const std::string saved = old ? old : "";
    GameDateTime utc;
    utc.Set(1991, 6, 30, 23, 30, 0);
    for (const char* zone : {"America/New_York", "Australia/Sydney", "Europe/London"}) {
        setenv("TZ", zone, 1);
        tzset();
        GameDateTime d;
        d.Set(1991, 6, 30, 23, 30, 0);
        d.AddSeconds(3600);
        EXPECT_EQ(d.Value(), utc.Value() + 3600) << zone;
        ExpectDate(d, {1991, 7, 1, 0, 30, 0, 1, 181});
    }
    if (old) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

class DialTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        MakeSession();
    }
    /// Compressions scheduled so far, in queue order (time 0 events).
    std::vector<int> Scheduled()
    {
        std::vector<int> out;
        for (GameEvent* e = World().Events().First(); e; e = e->Next())
            if (auto* c = dynamic_cast<SetTimeCompressionEvent*>(e)) out.push_back(c->Compression());
        return out;
    }
};

// While stopped, turning the dial queues no event. The later request to run picks up the
// remembered 300, and the request to stop queues 0.
TEST_F(DialTest, StartsStoppedAndTheDialOnlyRemembersWhileStopped)
{
    EXPECT_EQ(TimeCompression().dialValue, 15);
    EXPECT_TRUE(TimeCompression().stopped);
    SelectDialValue(4);
    StepTimeCompression(1);
    EXPECT_EQ(TimeCompression().dialValue, 300);
    SuspendTimeCompression();  // nothing while stopped
    EXPECT_TRUE(Scheduled().empty());
    RequestTimeCompression(false);
    EXPECT_EQ(Scheduled(), std::vector<int>{300});
    RequestTimeCompression(true);
    EXPECT_EQ(Scheduled(), (std::vector<int>{300, 0}));
    EXPECT_TRUE(TimeCompression().stopped);
}

// The ends hold at 1 and 1800, and 7, which is no dial value, stays as it is.
TEST_F(DialTest, StepsMoveAlongTheDialAndStopAtItsEnds)
{
    struct Case {
        std::uint16_t from;
        int direction;
        std::uint16_t to;
    };
    const Case cases[] = {{1, -1, 1}, {1, 1, 5}, {5, -1, 1}, {300, 1, 900}, {900, 1, 1800}, {1800, 1, 1800},
                          {1800, -1, 900}, {7, 1, 7}};
    for (const auto& c : cases) {
        TimeCompression().dialValue = c.from;
        StepTimeCompression(c.direction);
        EXPECT_EQ(TimeCompression().dialValue, c.to) << c.from << " " << c.direction;
    }
}

// The first suspend has to remember 60; if the second one remembered its own value, the dial would
// come back as 1. Closing the inner dialog queues nothing, and the surplus resume neither queues
// an event nor takes the nesting below 0.
TEST_F(DialTest, NestedDialogsRunAtRealTimeUntilTheOuterOneCloses)
{
    RequestTimeCompression(false);  // running at 15
    TimeCompression().dialValue = 60;
    SuspendTimeCompression();
    SuspendTimeCompression();
    EXPECT_EQ(TimeCompression().dialValue, 1);
    ResumeTimeCompression();
    EXPECT_EQ(TimeCompression().dialValue, 1);
    ResumeTimeCompression();
    EXPECT_EQ(TimeCompression().dialValue, 60);
    ResumeTimeCompression();  // one too many
    EXPECT_EQ(TimeCompression().dialogNesting, 0);
    EXPECT_EQ(Scheduled(), (std::vector<int>{15, 1, 1, 60}));
}

TEST_F(DialTest, TheWorldChangesOnlyWhenTheEventIsHandled)
{
    RequestTimeCompression(false);
    EXPECT_EQ(World().GetTimeCompression(), 0);
    // Runs the queue until ProcessNext answers true.
    while (!World().Events().ProcessNext(0)) {}
    EXPECT_EQ(World().GetTimeCompression(), 15);
}
}  // namespace
