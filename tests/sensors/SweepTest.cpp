/*
 * Sets the raw history, track and counter fields of a contact by hand, runs SweepContacts once or
 * twice at a chosen game time, and checks what the sweep derived from them. The contact belongs to
 * a network, which the world's sweep reaches, and the true unit behind it supplies the speed,
 * course and class to be learned. Times matter: 600 is a whole minute, while 615 and 630 fall
 * within one.
 */
#include <gtest/gtest.h>

#include "ContactFixture.h"

namespace {
class SweepTest : public ContactWorld {
protected:
    // The network takes the new contact, so it is looked up again by unit id to get a reference to
    // the stored one.
    Contact& Held(Network& n, Unit& u)
    {
        n.AddContact(std::make_unique<Contact>(u, 1));
        return *n.FindContact(u.GetId());
    }
};

TEST_F(SweepTest, SpeedBecomesKnownAfterSixMinutes)
{
    AddUnit('S', 1);
    Unit& enemy = AddUnit('S', 2, 10.2, 20.2, 2);
    enemy.speed = 14;
    Network& n = AddNetwork(5, {1});
    Contact& c = Held(n, enemy);
    c.historyBits = (1u << 6) | (1u << 1);  // seen 6 minutes ago and last minute (before the shift)
    // Bits 6 and 1 move to 5 and 0, 0x42 to 0x21, so that the sweep's own shift at the new minute
    // puts them back.
    c.historyBits = c.historyBits >> 1;
    World().SetGameTime(600);
    World().SweepContacts();
    EXPECT_TRUE(c.detectionFlags & Contact::kSpeedKnown);
    EXPECT_EQ(c.speed, 14);
}

TEST_F(SweepTest, SweepCounterPair)
{
    Unit& enemy = AddUnit('S', 2, 10.2, 20.2, 2);
    Network& n = AddNetwork(5, {});
    Contact& c = Held(n, enemy);
    c.sweepCount = 5;
    World().SetGameTime(615);
    World().SweepContacts();
    EXPECT_EQ(c.sweepCountLast, 0);
    EXPECT_EQ(c.sweepCount, 0);
    // The first sweep dropped the count of 5 without passing it on. With the gate set, the same
    // count moves to sweepCountLast.
    c.sweepGate = 1;
    c.sweepCount = 5;
    World().SweepContacts();
    EXPECT_EQ(c.sweepCountLast, 5);
}

TEST_F(SweepTest, ClassificationRollsOnTheNewMinute)
{
    AddUnit('S', 1);
    Unit& enemy = AddUnit('S', 2, 10.2, 20.2, 2);
    enemy.databaseId = 44;
    facts.sonar[2] = 120;
    Network& n = AddNetwork(5, {1});
    Contact& c = Held(n, enemy);
    c.reportingUnit = 1;
    c.SetFlags(Contact::kSonar);
    c.emitters.Insert(std::make_unique<IDRec>(5));
    c.activeEmitters.Insert(std::make_unique<IDRec>(5));
    c.category = 0x800;  // a weapon seen emitting scores 20: the roll cannot fail
    c.historyBits = 0x3F;  // seen every minute: windows 2, the oldest group's high bit set
    World().SetGameTime(600);
    World().SweepContacts();
    EXPECT_EQ(c.classId, 44);
    EXPECT_EQ(c.name.Get(), "Test Class");
    EXPECT_TRUE(c.changeFlags & Contact::kClassDetermined);
    EXPECT_EQ(c.sizeClass, 4);
    EXPECT_TRUE(c.changeFlags & Contact::kSideDetermined) << "the reporter is not the player's";
}

TEST_F(SweepTest, TrackSolutionsLocaliseTheContact)
{
    AddUnit('S', 1, 10, 20);
    Unit& enemy = AddUnit('S', 2, 10.3, 20.3, 2);
    enemy.speed = 8;
    enemy.course = 90 * kDeg;
    Network& n = AddNetwork(5, {1});
    Contact& c = Held(n, enemy);
    c.reportingUnit = 1;
    c.historyBits = 0x2;
    c.trackBits = 0x3F;  // six sweeps, seven after the shift
    World().SetGameTime(630);
    World().SweepContacts();
    EXPECT_TRUE(c.HasFlags(Contact::kSpeedKnown | Contact::kCourseKnown | Contact::kLocalised, true));
    // The unit holds its course in angle units (90 * kDeg), the contact in whole degrees.
    EXPECT_EQ(c.course, 90);
    EXPECT_EQ(c.speed, 8);
    EXPECT_EQ(c.lastTrackTime, 630u);
    EXPECT_TRUE(c.changeFlags & Contact::kLocalisedNow);

    // Four tracks on a contact that is not localised change nothing.
    Unit& other = AddUnit('S', 3, 10.4, 20.4, 2);
    Contact& d = Held(n, other);
    d.reportingUnit = 1;
    d.historyBits = 0x2;
    d.trackBits = 0x7;
    // Cleared so that kLocalisedNow could come only from the sweep below. Three track bits become
    // four there, against seven for the contact above.
    d.changeFlags = 0;
    World().SweepContacts();
    EXPECT_FALSE(d.detectionFlags & Contact::kLocalised);
    EXPECT_EQ(d.changeFlags & Contact::kLocalisedNow, 0);
}
}  // namespace
