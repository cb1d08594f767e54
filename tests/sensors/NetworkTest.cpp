/*
 * Builds small worlds of units and networks and checks what a Network does with the reports and
 * members it is given. Sightings enter through AddContact, directly or by way of a
 * NewContactEvent, and either vanish, merge into a held contact or become a new one. Membership
 * changes put work into the world's event queue, so several tests clear that queue after the setup
 * to count just what the tested call adds. ReportToSide turns the change flags on contacts into
 * staff message text. Records and change records are checked by comparing written bytes, which
 * covers whatever the writer puts out.
 */
#include <gtest/gtest.h>

#include "ContactFixture.h"
#include "Event/DeleteNetworkEvent.h"
#include "Event/MessageEvents.h"
#include "Event/NetworkEngageCountEvent.h"
#include "scenario/SideManager.h"
#include "sensors/NewContactEvent.h"
#include "support/HexBytes.h"
#include "support/ProgramTestData.h"

namespace {
class NetworkTest : public ContactWorld {
protected:
    // ProcessNext returning false counts as one handled event, and true ends the loop. The result
    // is the number of events processed up to and including the time now.
    int HandleDue(std::uint32_t now)
    {
        int n = 0;
        while (!World().Events().ProcessNext(now)) ++n;
        return n;
    }
};

TEST_F(NetworkTest, ReportsAreDiscardedMergedOrInserted)
{
    Unit& member = AddUnit('S', 1);
    Unit& enemy = AddUnit('S', 2, 10.2, 20.2, 2);
    Unit& other = AddUnit('P', 3, 10.3, 20.3, 2);
    Network& n = AddNetwork(5, {1});
    n.AddContact(Report(member));
    EXPECT_EQ(n.Contacts().Count(), 0u) << "a member's report is deleted";
    auto first = Report(enemy);
    // The literal is octal, as track numbers are written: 0100 is 64. Dropping the leading zero
    // would give another number.
    first->SetTrackNumber(0100);
    n.AddContact(std::move(first));
    ASSERT_EQ(n.Contacts().Count(), 1u);
    Contact* held = n.FindContact(2);
    EXPECT_EQ(held->changeFlags, Contact::kNew);
    EXPECT_EQ(held->contactNumber, 1);
    // This report carries unit id 3 but the track number already mapped to contact 2. The track
    // number decides, so the count stays at 1 and the lookup still gives the contact held before.
    auto mapped = Report(other);
    mapped->SetTrackNumber(0100);
    n.AddContact(std::move(mapped));
    EXPECT_EQ(n.Contacts().Count(), 1u) << "a mapped track number merges across ids";
    EXPECT_EQ(n.FindByTrackNumber(0100), held);

    // A default contact has id 0, which the list must not store. AddContact gives it a new id that
    // the unit list then reports as its highest, so later units cannot collide with it.
    auto anonymous = std::make_unique<Contact>();
    n.AddContact(std::move(anonymous));
    ASSERT_EQ(n.Contacts().Count(), 2u);
    EXPECT_EQ(n.Contacts().Last()->GetId(), World().Units().HighestId()) << "a fresh id from the unit list";
    EXPECT_EQ(n.Contacts().Find(0), nullptr);
}

TEST_F(NetworkTest, ReportingTrackNumbersComeFromTheBlockAndLeaveWithTheMembers)
{
    Unit& member = AddUnit('S', 1);
    member.tadilInfo.SetOwnTrackID(TADIL_J::TADILJTrackID15(070));
    // The block runs from 01000 to 01001 inclusive, so it serves two requests. The third gets 0,
    // which therefore means no number left and is not a usable track number.
    member.tadilInfo.SetReportingTrackIDBlock(TADIL_J::TADILJTrackID19(01000), TADIL_J::TADILJTrackID19(01001));
    // A second member stays behind, so removing unit 1 tests the release of its own number without
    // also emptying the network.
    AddUnit('S', 2);
    Network& n = AddNetwork(5, {1, 2});
    EXPECT_EQ(n.TrackNumbers().count(070), 1u) << "a member's own number is in use";
    EXPECT_EQ(n.TakeReportingTrackNumber(member), 01000u);
    EXPECT_EQ(n.TakeReportingTrackNumber(member), 01001u);
    EXPECT_EQ(n.TakeReportingTrackNumber(member), 0u) << "the block is used up";
    n.RemoveMember(1);
    EXPECT_EQ(n.TrackNumbers().count(070), 0u);
}

TEST_F(NetworkTest, ContactNumbersRiseAndWrap)
{
    Network& n = AddNetwork(5, {});
    n.SetLastContactNumber(1000);
    EXPECT_EQ(n.NextContactNumber(), 1001);
    // These contacts occupy numbers 1000 to 1005, and the one added after the loop occupies 1.
    // Starting after 999, the search must pass over the held numbers, go back to the low end, skip
    // 1 and return 2.
    for (std::uint16_t k = 0; k < 6; ++k) {
        auto c = std::make_unique<Contact>();
        c->SetId(static_cast<std::uint16_t>(100 + k));
        c->contactNumber = static_cast<std::uint16_t>(1000 + k);
        n.Contacts().Insert(std::move(c));
    }
    auto one = std::make_unique<Contact>();
    one->SetId(200);
    one->contactNumber = 1;
    n.Contacts().Insert(std::move(one));
    n.SetLastContactNumber(999);
    EXPECT_EQ(n.NextContactNumber(), 2);
}

TEST_F(NetworkTest, MembershipSchedulesCountsAndDeletion)
{
    AddUnit('S', 1);
    AddUnit('S', 2);
    AddUnit('W', 3);
    World().SetGameTime(500);
    Network& n = AddNetwork(5, {1, 2, 3});
    EXPECT_EQ(n.MemberCount(), 3u);
    EXPECT_EQ(CountQueued(EventType::NetworkEngageCount), 1) << "one queued count serves every change";
    // The count queued while the network was being filled must go, or the check after the weapon
    // leaves would find it and fail.
    World().Events().Clear();
    n.RemoveMember(3);
    EXPECT_EQ(CountQueued(EventType::NetworkEngageCount), 0) << "a weapon leaving schedules no count";
    n.RemoveMember(2);
    // The last member leaving queues exactly one deletion, stamped with the current game time of
    // 500. The network stays in the world's list until that event is handled.
    n.RemoveMember(1);
    ASSERT_EQ(CountQueued(EventType::DeleteNetwork), 1);
    EXPECT_EQ(World().Events().FindNext(nullptr, Code(EventType::DeleteNetwork))->GetTime(), 500u);
    // After this call the network is gone from the list, so the reference n must not be used again
    // and the check looks it up by id.
    HandleDue(500);
    EXPECT_EQ(World().Networks().Find(5), nullptr);
}

TEST_F(NetworkTest, ANewNetworkMakesOldMembersExactContacts)
{
    Unit& a = AddUnit('S', 1);
    AddUnit('S', 2, 10.5, 20.5);
    a.speed = 12;
    Network& old = AddNetwork(5, {1, 2});
    Unit& leaver = *World().Units().Find(2);
    // The new network takes the id of its first unit, 2, and the unit leaves network 5. Each side
    // then keeps the other as a contact, so neither loses sight of a former partner.
    Network* made = Network::CreateFor(leaver);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetId(), 2);
    EXPECT_TRUE(made->IsMember(2));
    EXPECT_FALSE(old.IsMember(2));
    Contact* exact = made->FindContact(1);
    ASSERT_NE(exact, nullptr);
    // Zero change flags mean the former partner is not announced as a new sighting. Speed, course,
    // altitude and side are known, and there is no uncertainty area because the position is exact.
    EXPECT_EQ(exact->changeFlags, 0);
    EXPECT_EQ(exact->speed, 12);
    EXPECT_TRUE(exact->HasFlags(Contact::kSpeedKnown | Contact::kCourseKnown | Contact::kAltitudeKnown | Contact::kSideKnown, true));
    EXPECT_EQ(exact->Area(), nullptr);
    ASSERT_NE(old.FindContact(2), nullptr);
    EXPECT_EQ(old.FindContact(2)->changeFlags, 0);
}

TEST_F(NetworkTest, MergeFromMovesContactsAndMembers)
{
    AddUnit('S', 1);
    AddUnit('S', 2);
    Unit& enemy = AddUnit('S', 3, 10.2, 20.2, 2);
    Network& a = AddNetwork(5, {1});
    Network& b = AddNetwork(6, {2});
    b.AddContact(Report(enemy));
    // Unit 2 is first made a contact of the network it is about to join. The merge must drop that
    // contact again, since a unit cannot be both member and contact of one network.
    a.AddContact(Report(*World().Units().Find(2)));
    a.MergeFrom(b);
    EXPECT_TRUE(a.IsMember(2));
    EXPECT_EQ(World().Units().Find(2)->networkId, 5);
    EXPECT_NE(a.FindContact(3), nullptr);
    EXPECT_EQ(a.FindContact(2), nullptr) << "a new member is no contact";
    EXPECT_EQ(b.Contacts().Count(), 0u);
}

TEST_F(NetworkTest, RepairMembershipAfterLoad)
{
    AddUnit('S', 1);
    Unit& stray = AddUnit('S', 2);
    Unit& gone = AddUnit('S', 3);
    Network& n = AddNetwork(5, {1, 3});
    // The link is set on the unit alone, without telling the network. Together with the erased
    // unit 3, still listed as a member, this gives one mismatch in each direction for
    // RepairMembership to settle.
    stray.networkId = 5;
    stray.networkLinkUnitId = 1;
    World().Units().Erase(&gone);
    n.RepairMembership();
    EXPECT_TRUE(n.IsMember(2));
    EXPECT_FALSE(n.IsMember(3));
}

TEST_F(NetworkTest, RecordRoundTripsAndOldFilesLackTrackNumbers)
{
    AddUnit('S', 1);
    Unit& enemy = AddUnit('S', 2, 10.2, 20.2, 2);
    Network& n = AddNetwork(5, {1});
    n.AddContact(Report(enemy));
    n.UseTrackNumber(0123);
    n.SetLastContactNumber(9);
    ByteWriter w;
    n.Write(w);
    Network back;
    ByteReader r(w.Data());
    ASSERT_TRUE(back.Read(r, ContactStreamContext::Current())) << r.Error();
    EXPECT_EQ(r.Left(), 0u);
    EXPECT_EQ(back.MemberCount(), 1u);
    EXPECT_EQ(back.TrackNumbers().count(0123), 1u);
    // Writing the copy again and comparing bytes shows that reading lost nothing the record holds,
    // without comparing the fields one by one.
    ByteWriter again;
    back.Write(again);
    EXPECT_EQ(HexBytes(again.Data()), HexBytes(w.Data()));

    // An announced track-number count beyond the bytes left refuses the record.
    std::string bytes = w.Data();
    // At most 7 bytes follow the changed one, far too few for 0x40 = 64 track numbers. The offset
    // counts from the end of the record, so fields added behind the track numbers would move it.
    bytes[bytes.size() - 8] = 0x40;
    Network damaged;
    ByteReader d(bytes);
    EXPECT_FALSE(damaged.Read(d, ContactStreamContext::Current()));
    EXPECT_NE(d.Error().find("track numbers"), std::string::npos) << d.Error();
}

TEST_F(NetworkTest, ChangeRecordsReplayBothWays)
{
    AddUnit('S', 1);
    Unit& enemy = AddUnit('S', 2, 10.2, 20.2, 2);
    Network& n = AddNetwork(5, {1});
    n.AddContact(Report(enemy));
    // Tracking is switched on with the session state at 0, and the state is set to loaded before
    // the edits that the record must capture. Keep this order when adding steps.
    session->state = 0;
    n.SetChangeTracking(MemberChangeTracker::kReplayChannel);
    session->state = Session::kStateLoaded;
    // The projection is brought up to date before the first snapshot. Otherwise the update after
    // the edits could change values that the backward replay is not expected to restore.
    n.FindContact(2)->UpdateProjection();
    ByteWriter before;
    n.Write(before);
    Contact* c = n.FindContact(2);
    c->speed = 30;
    // The edits cover a plain number, an area object and a location, so the record has to carry
    // more than scalar fields.
    c->TakeArea(Uncertain_Poly::Circle(8000, c->location));
    c->SetLocation(LatLonPoint(10 * kDeg, 20 * kDeg));
    c->UpdateProjection();
    ByteWriter after;
    n.Write(after);
    ByteWriter record;
    n.RecordChanges(record);
    // One record holds both directions: false takes the network back to the first snapshot, true
    // forward to the second. Each pass needs its own reader because a pass consumes the bytes.
    ByteReader back(record.Data());
    EXPECT_EQ(n.PlaybackChanges(back, false), 0) << back.Error();
    ByteWriter restored;
    n.Write(restored);
    EXPECT_EQ(HexBytes(restored.Data()), HexBytes(before.Data()));
    ByteReader fwd(record.Data());
    EXPECT_EQ(n.PlaybackChanges(fwd, true), 0) << fwd.Error();
    ByteWriter redone;
    n.Write(redone);
    EXPECT_EQ(HexBytes(redone.Data()), HexBytes(after.Data()));
}

TEST_F(NetworkTest, NewContactEvents)
{
    AddUnit('S', 1);
    Unit& enemy = AddUnit('S', 2, 10.2, 20.2, 2);
    Network& n = AddNetwork(5, {1});
    NewContactEvent nowhere(0, Report(enemy));
    EXPECT_FALSE(nowhere.HandleEvent());
    EXPECT_EQ(n.Contacts().Count(), 0u) << "network and reporter 0: nothing";

    auto report = Report(enemy);
    report->category = 1;
    NewContactEvent e(0, std::move(report));
    // With network id 0 the event finds its network through the reporter: unit 1 belongs to
    // network 5, and the event keeps that id afterwards.
    e.SetReporterId(1);
    e.HandleEvent();
    EXPECT_EQ(e.NetworkId(), 5);
    ASSERT_NE(n.FindContact(2), nullptr);
    // The held contact is changed between two runs of the same event. The second run merges
    // categories, 0x10 with 1 giving 0x11, while the event's own report stays at 1.
    n.FindContact(2)->category = 0x10;
    e.HandleEvent();
    EXPECT_EQ(e.Report()->category, 1u) << "each replay hands a fresh copy";
    EXPECT_EQ(n.FindContact(2)->category, 0x11u);

    ByteWriter w;
    e.Write(w);
    ByteReader r(w.Data());
    r.u8();
    NewContactEvent read;
    ContactStreamContext old = ContactStreamContext::Current();
    old.file = FormatVersion(3, 10, 0, 5);
    ByteWriter oldForm;
    e.Write(oldForm);
    std::string bytes = oldForm.Data();
    // A 3.10.0.5 event has no reporters in its contact and no reporter id.
    Contact plain(e.Report());
    plain.reporters.clear();
    ByteWriter body;
    body.u8(2);
    plain.Write(body);
    // With the reporters cleared, the last 4 bytes are the part of the contact that the old form
    // lacks. Network id 5 and time 77 follow directly, and the reporter id must then read as 0.
    std::string cut = body.Data().substr(0, body.Size() - 4);
    ByteWriter tail;
    tail.u16(5);
    tail.u32(77);
    cut += tail.Data();
    ByteReader o(cut);
    o.u8();
    read.Read(o, old);
    EXPECT_TRUE(o.ok()) << o.Error();
    EXPECT_EQ(o.Left(), 0u);
    EXPECT_EQ(read.NetworkId(), 5);
    EXPECT_EQ(read.ReporterId(), 0);
    EXPECT_EQ(read.GetTime(), 77u);
}

TEST_F(NetworkTest, ReportToSide)
{
    const programdata::CompiledResources texts;  // the wording the game shows
    ASSERT_TRUE(texts.Usable());
    World().Sides().AddSide(1);
    World().Sides().AddSide(2);
    World().Sides().SetPosture(1, 2, SideManager::Posture::Hostile);
    AddUnit('S', 1);
    Unit& enemy = AddUnit('S', 2, 10.2, 20.2, 2);
    Unit& ownWeapon = AddUnit('W', 3, 10.1, 20.1, 1);
    Network& n = AddNetwork(5, {1});
    World().Events().Clear();
    n.ReportToSide(2);
    EXPECT_EQ(CountQueued(EventType::StaffMessage), 0) << "no member on side 2";

    n.AddContact(Report(enemy));
    auto weapon = Report(ownWeapon);
    weapon->SetSideIdentified(1);
    n.AddContact(std::move(weapon));
    // This single bit has to bring out both sonar names expected in the text below.
    n.FindContact(2)->sensorBits = 0x1000;
    n.FindContact(2)->SetSideIdentified(2);
    // The flag is added to those already set, so the contact counts as new and as having its side
    // determined in the same report.
    n.FindContact(2)->changeFlags |= Contact::kSideDetermined;
    n.ReportToSide(1);
    ASSERT_EQ(CountQueued(EventType::StaffMessage), 1);
    const std::string text =
        static_cast<StaffMessageEvent*>(World().Events().FindNext(nullptr, Code(EventType::StaffMessage)))->Text();
    EXPECT_NE(text.find(ContactText(8061433)), std::string::npos);
    EXPECT_NE(text.find("Ranging Sonar, Ranging Array Sonar"), std::string::npos) << text;
    EXPECT_NE(text.find("Determined as " + ContactText(8061442)), std::string::npos) << text;
    EXPECT_EQ(text.find("Unit 3"), std::string::npos);
    EXPECT_EQ(text.find(n.FindContact(3)->Name()), std::string::npos) << "own-side weapons are left out";

    World().Events().Clear();
    n.ProcessContactChanges();
    // Plain assignment makes the area change the one flag on this contact, which is not enough for
    // a message.
    n.FindContact(2)->changeFlags = Contact::kAreaCreated;
    n.ReportToSide(1);
    EXPECT_EQ(CountQueued(EventType::StaffMessage), 0) << "an area change alone is not reported";

    n.FindContact(2)->changeFlags = Contact::kDropped;
    n.FindContact(2)->damageFlags = 0x08;
    n.FindContact(2)->category = 2;
    n.ReportToSide(1);
    const std::string lost =
        static_cast<StaffMessageEvent*>(World().Events().FindNext(nullptr, Code(EventType::StaffMessage)))->Text();
    EXPECT_NE(lost.find("presumed sunk"), std::string::npos) << lost;
}

// A weapon contact of the torpedo category is named and designated as a torpedo, in the game's wording.
TEST_F(NetworkTest, AHostileTorpedoIsReportedAsATorpedo)
{
    const programdata::CompiledResources texts;
    ASSERT_TRUE(texts.Usable());
    World().Sides().AddSide(1);
    World().Sides().AddSide(2);
    AddUnit('S', 1);
    Unit& torpedo = AddUnit('W', 2, 10.1, 20.1, 2);
    Network& n = AddNetwork(5, {1});
    n.AddContact(Report(torpedo, 4));
    Contact* c = n.FindContact(2);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->category, 0x800u);
    c->sizeClass = 1;
    World().Events().Clear();
    n.ReportToSide(1);
    const std::string text =
        static_cast<StaffMessageEvent*>(World().Events().FindNext(nullptr, Code(EventType::StaffMessage)))->Text();
    // The trailing space ends the number, so an expected 1 cannot be satisfied by a 12 in the
    // text.
    EXPECT_NE(text.find("Designated Torpedo-" + std::to_string(c->contactNumber.Get()) + " "), std::string::npos) << text;
    EXPECT_NE(text.find(" Torpedo\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Gun"), std::string::npos) << text;
}

TEST_F(NetworkTest, EngageCountEventRoundTrip)
{
    NetworkEngageCountEvent e(7);
    e.SetTime(99);
    ByteWriter w;
    e.Write(w);
    // The bytes are the leading 0x55, the id 7 as two bytes low byte first, and the time 99 = 0x63
    // as four. The explicit length 7 is needed because the literal contains zeros, and a plain
    // conversion would stop after two bytes.
    EXPECT_EQ(HexBytes(w.Data()), HexBytes(std::string("\x55\x07\x00\x63\x00\x00\x00", 7)));
}
}  // namespace

namespace {
class ContactInfoTest : public ContactWorld {};

TEST_F(ContactInfoTest, AUnitHandsOutWhoReportsItsNetworksContact)
{
    Unit& member = AddUnit('S', 1);
    AddUnit('P', 3);
    Unit& enemy = AddUnit('S', 2, 10.2, 20.2, 2);
    Network& n = AddNetwork(5, {1, 3});
    auto report = Report(enemy);
    // Of the three reporters one passes: unit 1 is a known unit with a recent enough entry. The
    // snapshot therefore yields one row and then 0 for the end.
    report->AddReporter(1, 5, 2);
    report->AddReporter(3, 0, 2);   // not after the window's start
    report->AddReporter(9, 5, 2);   // no such unit
    n.AddContact(std::move(report));
    World().SetGameTime(10);
    INetContactInfo* info = nullptr;
    member.GetContactInfo(2, &info);
    ASSERT_NE(info, nullptr);
    std::uint32_t id = 0, letter = 0, value = 0;
    ASSERT_NE(info->GetNext(&id, &letter, &value), 0);
    EXPECT_EQ(id, 1u);
    EXPECT_EQ(letter, static_cast<std::uint32_t>('S'));
    EXPECT_EQ(info->GetNext(&id, &letter, &value), 0);
    EXPECT_EQ(info->Release(), 0u);
    // Release returned 0, so the old pointer must not be used. Clearing it also lets the last
    // check show that an unknown contact id yields no object.
    info = nullptr;
    member.GetContactInfo(77, &info);
    EXPECT_EQ(info, nullptr) << "no contact: no snapshot";
}
}  // namespace
