/*
 * Pins down the bytes and the replay behaviour of IDListOfFileMgr lists whose element type has its
 * own IDListTraits. The traits decide how a list creates and writes its elements, which record
 * form it uses and when marks are cleared. A typical test fills a list, attaches it to the
 * fixture's owner with Track, changes it and takes the bytes from Record; Play then runs them
 * forward or backward on a second list. Elements inserted before Track are the starting state, and
 * Record picks up what changes afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace std::string_literals;

#include "Arena/CurrentSession.h"
#include "common/IDListOfFileMgr.h"
#include "common/IDRecList.h"
#include "common/KindCodedListTraits.h"
#include "common/GameErrors.h"
#include "ScrambledStreams.h"
#include "TestRecords.h"

// Small element families standing in for the list instances whose forms differ from the common one.
namespace {

// One tracked u16 member, recorded with a changed-member bitmap.
template <class Self>
class OneMember : public TreeList<Self> {
public:
    using TrackSet = MemberChangeTracker::TrackSet;
    explicit OneMember(std::uint16_t id = 0, std::uint16_t p = 0) : TreeList<Self>(id) { power.SetRaw(p); }
    void BindTracker(TrackSet mask) override
    {
        // power is tied to index 0, the index that Record tests and Playback asks for; changing
        // one without the others would pair the bitmap with the wrong member.
        TreeListBase::BindTracker(mask);
        this->m_tracker.Reset(1);
        power.Bind(&this->m_tracker, mask, 0);
    }
    // The bitmap goes out first and power follows only when its bit is set, so the reader knows
    // from the bitmap whether a value comes next. A step from 20 to 21 gives 01 00 01 for the
    // bitmap, then 15 00 14 00 for the new and the old value. The mark is cleared last because
    // both earlier steps still read it.
    void Record(ByteWriter& w) override
    {
        this->m_tracker.WriteChangedBits(w, 1);
        if (this->m_tracker.IsMemberChanged(1, 0)) power.WriteChange(w);
        this->m_tracker.Clear(1);
    }
    // Mirrors Record. The bytes hold the new and the old value, and forward picks which one power
    // takes, so one record serves both directions. Clearing afterwards keeps the replayed value
    // from counting as a change of this element. The result is 0 in every case; a cut record shows
    // in the reader's state.
    int Playback(ByteReader& r, bool forward) override
    {
        if (this->m_tracker.ReadChangedBits(r) && this->m_tracker.IsReceived(0)) power.ReadChange(r, forward);
        this->m_tracker.Clear(1);
        return 0;
    }
    Datatype<std::uint16_t> power;
};

// Kind-coded families: Form 0 has the sensor list's change record, Form 1 the victory items' one.
template <int Form>
class Kit : public OneMember<Kit<Form>> {
public:
    static constexpr const char kListTypeName[] = "Kit";
    using OneMember<Kit<Form>>::OneMember;
    // Write below does not put this code out. The list places it in front of the element, since a
    // reader needs it before there is an object to read the rest.
    virtual std::uint8_t Kind() const = 0;
    virtual std::string ClassName() const = 0;
    void Write(ByteWriter& w)
    {
        w.u16(this->GetId());
        w.u16(this->power);
    }
    void Read(ByteReader& r)
    {
        // Both values are read before either is stored, so a cut stream leaves the element as it
        // was.
        const auto id = r.u16(), p = r.u16();
        if (!r.ok()) return;
        this->SetId(id);
        this->power.SetRaw(p);
    }
};
template <int Form>
class Lamp : public Kit<Form> {
public:
    using Kit<Form>::Kit;
    std::uint8_t Kind() const override { return 1; }
    std::string ClassName() const override { return "Lamp"; }
};
template <int Form>
class Horn : public Kit<Form> {
public:
    using Kit<Form>::Kit;
    std::uint8_t Kind() const override { return 2; }
    std::string ClassName() const override { return "Horn"; }
};
// Turns a kind code from a stream into an empty element, whose id and power are read next. An
// unknown code gives null, on which the list's Read stops with "unknown type code". Code 3 makes a
// Lamp, whose Kind() is 1, so it is written back as 1.
template <int Form>
std::unique_ptr<Kit<Form>> MakeKit(std::uint8_t code)
{
    switch (code) {
    case 1:
    case 3: return std::make_unique<Lamp<Form>>();  // 3: an older code of the same class
    case 2: return std::make_unique<Horn<Form>>();
    default: return nullptr;
    }
}
template <int Form>
std::uint8_t KindOfKit(Kit<Form>& k)
{
    return k.Kind();
}

// Change-only family (side lists).
class Party : public OneMember<Party> {
public:
    static constexpr const char kListTypeName[] = "Party";
    using OneMember::OneMember;
    void Write(ByteWriter& w) { w.u16(GetId()); w.u16(power); }
    void Read(ByteReader& r) { SetId(r.u16()); power.SetRaw(r.u16()); }
};

// Record read and written in place by the list (posture elements): u16 id, one byte.
class Stance : public OneMember<Stance> {
public:
    static constexpr const char kListTypeName[] = "Stance";
    using OneMember::OneMember;
};

// Made from its stream, id not first (threat zones): u32 mask, u16 id.
class Zone : public OneMember<Zone> {
public:
    static constexpr const char kListTypeName[] = "Zone";
    Zone() = default;
    // Takes the fields in the order Write puts them out, mask before id. The reader's state is not
    // looked at here; ReadNew in the traits does that.
    explicit Zone(ByteReader& r)
    {
        zoneMask = r.u32();
        SetId(r.u16());
    }
    Zone(std::uint16_t id, std::uint32_t m) : OneMember(id) { zoneMask = m; }
    void Write(ByteWriter& w)
    {
        w.u32(zoneMask);
        w.u16(GetId());
    }
    // Not tracked: it travels with the full form, while a change record for a zone carries power
    // alone.
    std::uint32_t zoneMask = 0;
};

// Victory-condition form: change-only, the owner clears the list's marks.
class Goal : public OneMember<Goal> {
public:
    static constexpr const char kListTypeName[] = "Goal";
    using OneMember::OneMember;
    void Write(ByteWriter& w) { w.u16(GetId()); w.u16(power); }
    void Read(ByteReader& r) { SetId(r.u16()); power.SetRaw(r.u16()); }
};

// A list that refreshes a window after each insertion by a read and each single removal (networks).
class Net : public IDRec {
public:
    using IDRec::IDRec;
    // One counter for the whole process, so a test has to zero it before counting.
    static inline int refreshes = 0;
};
}  // namespace

// Specializations belong to the namespace of the primary template, so the unnamed namespace is
// closed here and reopened below. They must also be seen before the first use that instantiates a
// list of their element type, hence their place ahead of the aliases and the tests.
template <>
struct IDListTraits<Kit<0>> : KindCodedListTraits<Kit<0>, &MakeKit<0>, &KindOfKit<0>> {
    static constexpr IDListRecordForm kRecordForm = IDListRecordForm::RemovalsAndChanges;
};
template <>
struct IDListTraits<Kit<1>> : KindCodedListTraits<Kit<1>, &MakeKit<1>, &KindOfKit<1>> {};
template <>
struct IDListTraits<Party> : IDListDefaultTraits<Party> {
    static constexpr IDListRecordForm kRecordForm = IDListRecordForm::ChangesOnly;
    static constexpr bool kRecordsRemovals = false;
    static constexpr bool kHasFilteredRead = false;
    // With no temporary to read into, a change for an absent party ends the playback with an
    // error. A change for an absent Zone is read into a temporary and dropped instead.
    static std::unique_ptr<Party> NewTemporary() { return nullptr; }
};
template <>
struct IDListTraits<Stance> : IDListDefaultTraits<Stance> {
    // The reader is checked once after both reads; a cut record gives null, so no half-filled
    // element reaches the list.
    static std::unique_ptr<Stance> ReadNew(ByteReader& r)
    {
        auto e = std::make_unique<Stance>();
        const auto id = r.u16();
        const auto p = r.u8();
        if (!r.ok()) return nullptr;
        e->SetId(id);
        e->power.SetRaw(p);
        return e;
    }
    static void WriteFull(Stance& e, ByteWriter& w)
    {
        w.u16(e.GetId());
        // Only the low byte is written, so power must lie within 0 to 255 to read back unchanged;
        // 300 would return as 44.
        w.u8(static_cast<std::uint8_t>(e.power.Get()));
    }
};
template <>
struct IDListTraits<Zone> : IDListDefaultTraits<Zone> {
    static constexpr bool kHasFilteredRead = false;
    static constexpr bool kClearMarksAfterPlayback = true;
    static const char* InvalidCodeText() { return "Invalid update code in IDListOfFileMgr<Threat_Poly>::Playback()"; }
    static std::unique_ptr<Zone> ReadNew(ByteReader& r)
    {
        auto z = std::make_unique<Zone>(r);
        return r.ok() ? std::move(z) : nullptr;
    }
};

template <>
struct IDListTraits<Goal> : IDListDefaultTraits<Goal> {
    // Record leaves the list marked as changed, whereas with ChangesOnly, as for Party, it clears
    // the mark itself.
    static constexpr IDListRecordForm kRecordForm = IDListRecordForm::ChangesOnlyKeepMarks;
    static constexpr bool kRecordsRemovals = false;
};
template <>
struct IDListTraits<Net> : IDListDefaultTraits<Net> {
    // Runs once for each element that Read puts in and once for an Erase, but not for RemoveAll.
    static void AfterListChange() { ++Net::refreshes; }
};

namespace {
using SensorForm = IDListOfFileMgr<Kit<0>, true>;
using ItemForm = IDListOfFileMgr<Kit<1>, true>;

class SpecialListsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentSession(&session);
        owner.Reset(1);
        SetGameMessageListener([this](const std::string& m) { messages.push_back(m); });
    }
    // The listener and the session pointer both refer to this fixture, which is destroyed after
    // the test; left in place they would dangle.
    void TearDown() override
    {
        SetGameMessageListener(nullptr);
        SetCurrentSession(nullptr);
    }
    // Attaches the list to the owner and then resets its marks, so elements inserted earlier do
    // not show up as new in the next Record. The session is marked loaded last and stays so for
    // the rest of the test, including lists tracked later.
    template <class List>
    void Track(List& list, bool loadedAfter = true)
    {
        list.Tracker().SetParent(&owner, 1, 0);
        list.ResetTracking(1);
        if (loadedAfter) session.state = Session::kStateLoaded;
    }
    // EXPECT is used because ASSERT needs a function returning void. After a failed record the
    // partial bytes are still returned.
    template <class List>
    static std::string Record(List& list)
    {
        ByteWriter w;
        EXPECT_TRUE(list.Record(w)) << w.Error();
        return w.Data();
    }
    template <class List>
    static bool Play(List& list, const std::string& bytes, bool forward, std::string* error = nullptr)
    {
        ByteReader r(bytes);
        const bool ok = list.Playback(r, forward);
        if (error) *error = r.Error();
        return ok;
    }
    // Gives one string in list order, for example "Lamp1=5 Horn2=7 ", with a blank after each
    // element. It needs ClassName(), which among the families here only Kit has.
    template <class List>
    static std::string Classes(List& list)
    {
        std::string out;
        for (auto* e = list.First(); e; e = List::Next(e))
            out += e->ClassName() + std::to_string(e->GetId()) + "=" + std::to_string(e->power.Get()) + " ";
        return out;
    }

    Session session;
    MemberChangeTracker owner;
    std::vector<std::string> messages;
};
}  // namespace

// The sizes show the parts of each form: two u16 counts for removals and changes, three in the
// full form used by items and zones, and a single count where only changes are recorded.
TEST_F(SpecialListsTest, EmptyRecordsOfEachForm)
{
    SensorForm sensors;
    ItemForm items;
    IDListOfFileMgr<Party, true> sides;
    IDListOfFileMgr<Zone, true> zones;
    Track(sensors);
    Track(items);
    Track(sides);
    Track(zones);
    sensors.Insert(new Lamp<0>(4, 1));  // added after the load: never written as new in this form
    EXPECT_EQ(Hex(Record(sensors)), "00 00 00 00");
    EXPECT_EQ(Hex(Record(items)), "00 00 00 00 00 00");
    EXPECT_EQ(Hex(Record(sides)), "00 00");
    EXPECT_EQ(Hex(Record(zones)), "00 00 00 00 00 00");
    for (bool forward : {true, false}) {
        // The s suffix keeps the embedded zero bytes; a plain literal would end at the first one
        // and give an empty string.
        EXPECT_TRUE(Play(sensors, "\0\0\0\0"s, forward));
        EXPECT_TRUE(Play(sides, "\0\0"s, forward));
    }
    EXPECT_EQ(sensors.Count(), 1u);
}

TEST_F(SpecialListsTest, KindCodedWholeListKeepsClassesAndHighestId)
{
    SensorForm list;
    // Inserted as 2, then 1, but written in id order: count 02 00, the lamp as 01 01 00 05 00
    // (kind, id, power), then the horn as 02 02 00 07 00.
    list.Insert(new Horn<0>(2, 7));
    list.Insert(new Lamp<0>(1, 5));
    ByteWriter w;
    ASSERT_TRUE(list.Write(w));
    EXPECT_EQ(Hex(w.Data()), "02 00 01 01 00 05 00 02 02 00 07 00");

    SensorForm back;
    back.Insert(new Lamp<0>(9, 0));
    ByteReader r(w.Data());
    ASSERT_TRUE(back.Read(r));
    EXPECT_EQ(Classes(back), "Lamp1=5 Horn2=7 Lamp9=0 ");
    EXPECT_EQ(back.HighestId(), 9);  // not reset to the last id read

    const std::string oldCode("\x01\x00\x03\x06\x00\x01\x00", 7);
    SensorForm aliased;
    ByteReader ra(oldCode);
    ASSERT_TRUE(aliased.Read(ra));
    ByteWriter again;
    aliased.Write(again);
    EXPECT_EQ(Hex(again.Data()), "01 00 01 06 00 01 00");  // written with the class's own code

    // For this form a filtered read succeeds without consuming a byte or adding an element.
    ByteReader untouched(w.Data());
    SensorForm none;
    IDRecList reference;
    EXPECT_TRUE(none.ReadFiltered(untouched, reference));
    EXPECT_EQ(untouched.Pos(), 0u);
    EXPECT_EQ(none.Count(), 0u);
}

TEST_F(SpecialListsTest, UnknownKindCodeRejectsTheStream)
{
    // MakeKit has no case for these codes. The stream announces two elements and the first, lamp
    // 1, is complete, so it stays in the list when the second stops the read.
    for (std::uint8_t code : {0, 4, 200}) {
        std::string bytes("\x02\x00\x01\x01\x00\x05\x00", 7);
        bytes += static_cast<char>(code);
        bytes += std::string("\x02\x00\x07\x00", 4);
        SensorForm list;
        ByteReader r(bytes);
        EXPECT_FALSE(list.Read(r));
        EXPECT_NE(r.Error().find("unknown type code " + std::to_string(code)), std::string::npos) << r.Error();
        EXPECT_EQ(list.Count(), 1u);
    }
}

TEST_F(SpecialListsTest, SensorFormRemovalAndChangePlayBothWays)
{
    SensorForm list;
    list.Insert(new Lamp<0>(1, 5));
    list.Insert(new Horn<0>(2, 7));
    Track(list);
    list.Erase(list.Find(2));
    list.Find(1)->power = 6;
    const std::string bytes = Record(list);
    // Removals: count 1, then the horn in full with kind 2, id 2 and power 7. Changes: count 1, id
    // 1, bitmap 01 00 01, new value 6, old value 5. Backward play depends on the full horn and the
    // old value being there.
    EXPECT_EQ(Hex(bytes), "01 00 02 02 00 07 00 00 01 00 01 00 01 00 01 06 00 05 00");

    SensorForm copy;
    copy.Insert(new Lamp<0>(1, 5));
    copy.Insert(new Horn<0>(2, 7));
    copy.Tracker().SetParent(&owner, 0, 0);
    copy.ResetTracking(0);
    ASSERT_TRUE(Play(copy, bytes, true));
    EXPECT_EQ(Classes(copy), "Lamp1=6 ");
    ASSERT_TRUE(Play(copy, bytes, false));
    EXPECT_EQ(Classes(copy), "Lamp1=5 Horn2=7 ");
}

TEST_F(SpecialListsTest, ChangeForAbsentKindCodedElementStopsWithReport)
{
    // No removals and one change, for id 9. A change record carries no kind code and Kit is
    // abstract, so no temporary can be made to take up the bytes.
    const std::string bytes("\x00\x00\x01\x00\x09\x00\x01\x00\x01\x06\x00\x05\x00", 13);
    SensorForm copy;
    std::string error;
    EXPECT_FALSE(Play(copy, bytes, true, &error));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Update received for missing IDList object of type Kit # 9\n");
    EXPECT_NE(error.find("cannot be skipped"), std::string::npos);
}

TEST_F(SpecialListsTest, ItemFormRecordsNewAndRemovedWithKindCodes)
{
    ItemForm list;
    list.Insert(new Horn<1>(3, 1));
    Track(list);
    list.Insert(new Lamp<1>(8, 2));
    list.Erase(list.Find(3));  // removals of items are recorded like any other
    const std::string bytes = Record(list);
    // 02 03 00 01 00 is the removed horn in full, from which backward play rebuilds it. 4E is the
    // letter N for a new element: kind 1, id 8, power 2. The horn was inserted before Track and so
    // has no N entry.
    EXPECT_EQ(Hex(bytes), "01 00 03 00 01 00 02 03 00 01 00 00 01 00 4E 01 08 00 02 00");

    ItemForm copy;
    copy.Insert(new Horn<1>(3, 1));
    ASSERT_TRUE(Play(copy, bytes, true));
    EXPECT_EQ(Classes(copy), "Lamp8=2 ");
    ASSERT_TRUE(Play(copy, bytes, false));
    EXPECT_EQ(Classes(copy), "Horn3=1 ");

    const std::string badCode("\x00\x00\x00\x00\x01\x00\x41\x03\x00", 9);
    std::string error;
    EXPECT_FALSE(Play(copy, badCode, true, &error));
    EXPECT_NE(error.find("Invalid update code in Playback()"), std::string::npos);
}

TEST_F(SpecialListsTest, ChangeOnlyFormWritesIdAndChangesOnly)
{
    IDListOfFileMgr<Party, true> sides;
    sides.Insert(new Party(1, 10));
    sides.Insert(new Party(2, 20));
    Track(sides);
    sides.Find(2)->power = 21;
    sides.Erase(sides.Find(1));  // plain removal: nothing recorded
    const std::string bytes = Record(sides);
    // Count 1, id 2, bitmap 01 00 01, new value 21 (15 00), old value 20 (14 00).
    EXPECT_EQ(Hex(bytes), "01 00 02 00 01 00 01 15 00 14 00");
    EXPECT_FALSE(sides.Tracker().IsChanged(1));

    IDListOfFileMgr<Party, true> copy;
    copy.Insert(new Party(2, 20));
    copy.Tracker().SetParent(&owner, 0, 0);
    copy.ResetTracking(0);
    ASSERT_TRUE(Play(copy, bytes, true));
    EXPECT_EQ(copy.Find(2)->power.Get(), 21);
    ASSERT_TRUE(Play(copy, bytes, false));
    EXPECT_EQ(copy.Find(2)->power.Get(), 20);

    IDListOfFileMgr<Party, true> missing;
    std::string error;
    EXPECT_FALSE(Play(missing, bytes, true, &error));
    EXPECT_NE(error.find("Party # 2"), std::string::npos);
}

TEST_F(SpecialListsTest, InPlaceRecordsAreWrittenByTheList)
{
    IDListOfFileMgr<Stance, true> list;
    list.Insert(new Stance(5, 3));
    ByteWriter w;
    list.Write(w);
    EXPECT_EQ(Hex(w.Data()), "01 00 05 00 03");
    Track(list);
    list.Insert(new Stance(6, 1));
    // Stance 5 predates Track and is absent. Two zero counts precede one update: N, id 6 and the
    // power as a single byte.
    EXPECT_EQ(Hex(Record(list)), "00 00 00 00 01 00 4E 06 00 01");
    IDListOfFileMgr<Stance, true> back;
    ByteReader r(w.Data());
    ASSERT_TRUE(back.Read(r));
    EXPECT_EQ(back.Find(5)->power.Get(), 3);
}

TEST_F(SpecialListsTest, StreamMadeElementsWithIdNotFirst)
{
    IDListOfFileMgr<Zone, true> zones;
    zones.Insert(new Zone(4, 0xA0));
    ByteWriter w;
    zones.Write(w);
    EXPECT_EQ(Hex(w.Data()), "01 00 A0 00 00 00 04 00");
    IDListOfFileMgr<Zone, true> back;
    ByteReader r(w.Data());
    ASSERT_TRUE(back.Read(r));
    EXPECT_EQ(back.Find(4)->zoneMask, 0xA0u);

    Track(back);
    // Puts a local mark on the list, so that the check for cleared marks after the playback has
    // something to prove.
    back.Find(4)->power = 2;
    // A change for zone 9 (absent, consumed by a temporary) and one for zone 4.
    const std::string bytes("\x00\x00\x00\x00\x02\x00"
                            "C\x09\x00\x01\x00\x01\x07\x00\x00\x00"
                            "C\x04\x00\x01\x00\x01\x05\x00\x02\x00",
                            26);
    // The change for the absent zone 9 has to be consumed to its last byte, or the C that starts
    // the update for zone 4 would be misread. It costs one message and does not end the playback.
    ASSERT_TRUE(Play(back, bytes, true));
    EXPECT_EQ(back.Find(4)->power.Get(), 5);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_FALSE(back.Tracker().IsChanged(1));  // cleared at the end of this form's playback

    std::string error;
    EXPECT_FALSE(Play(back, "\0\0\0\0\x01\0Z\x04\0"s, true, &error));
    EXPECT_NE(error.find("IDListOfFileMgr<Threat_Poly>::Playback()"), std::string::npos);
}

TEST_F(SpecialListsTest, ChangeOnlyFormCanLeaveMarksToTheOwner)
{
    IDListOfFileMgr<Goal, true> goals;
    goals.Insert(new Goal(1, 0));
    Track(goals);
    goals.Find(1)->power = 3;
    EXPECT_EQ(Hex(Record(goals)), "01 00 01 00 01 00 01 03 00 00 00");
    EXPECT_TRUE(goals.Tracker().IsChanged(1));  // the owner's record clears it
    ASSERT_TRUE(Play(goals, "\0\0"s, true));
    EXPECT_FALSE(goals.Tracker().IsChanged(1));  // the playback clears it
}

TEST_F(SpecialListsTest, KindCodedChangeForAbsentElementInFullFormStops)
{
    // The literal is split before C because C is a hex digit and would otherwise be taken into the
    // escape \x00. The bitmap 01 00 00 marks no member as changed, yet the absent element still
    // stops the playback.
    const std::string bytes("\x00\x00\x00\x00\x01\x00" "C\x04\x00\x01\x00\x00", 12);
    ItemForm items;
    std::string error;
    EXPECT_FALSE(Play(items, bytes, true, &error));
    EXPECT_NE(error.find("Kit # 4"), std::string::npos);
}

TEST_F(SpecialListsTest, RefreshHookRunsAfterReadInsertionsAndSingleRemovals)
{
    IDListOfFileMgr<Net, true> source;
    source.Insert(new Net(1));
    source.Insert(new Net(2));
    ByteWriter w;
    source.Write(w);
    // Zeroed after the source list is built, so the count covers nets alone.
    Net::refreshes = 0;
    IDListOfFileMgr<Net, true> nets;
    ByteReader r(w.Data());
    ASSERT_TRUE(nets.Read(r));
    EXPECT_EQ(Net::refreshes, 2);
    nets.Erase(nets.First());
    EXPECT_EQ(Net::refreshes, 3);
    nets.RemoveAll();
    EXPECT_EQ(Net::refreshes, 3);
}

// One list per form is written or changed and recorded, and variations of those bytes are fed to
// reads and playbacks. Each callback tells whether it accepted the bytes, and the list must be
// consistent either way, even when the stream fails halfway.
TEST_F(SpecialListsTest, CutAndScrambledStreamsOfEachFormAreHandled)
{
    SensorForm sensors;
    ItemForm items;
    IDListOfFileMgr<Party, true> sides;
    IDListOfFileMgr<Zone, true> zones;
    sensors.Insert(new Lamp<0>(1, 5));
    sensors.Insert(new Horn<0>(2, 7));
    items.Insert(new Horn<1>(3, 1));
    items.Insert(new Lamp<1>(4, 1));
    sides.Insert(new Party(1, 1));
    sides.Insert(new Party(2, 2));
    zones.Insert(new Zone(6, 0x11));
    ByteWriter wholeSensors, wholeItems;
    ASSERT_TRUE(sensors.Write(wholeSensors));
    ASSERT_TRUE(items.Write(wholeItems));
    Track(sensors);
    Track(items);
    Track(sides);
    Track(zones);
    sensors.Erase(sensors.Find(2));
    sensors.Find(1)->power = 6;
    items.Insert(new Lamp<1>(8, 2));
    items.Find(4)->power = 9;
    items.Erase(items.Find(3));
    sides.Find(2)->power = 4;
    zones.Insert(new Zone(7, 0x22));
    zones.Find(6)->power = 3;
    const std::string sensorFrame = Record(sensors), itemFrame = Record(items), sideFrame = Record(sides),
                      zoneFrame = Record(zones);

    ReadCutAndScrambled(wholeSensors.Data(), [](const std::string& s) {
        SensorForm list;
        ByteReader r(s);
        const bool ok = list.Read(r);
        EXPECT_TRUE(list.CheckConsistency());
        return ok;
    }, 500);
    ReadCutAndScrambled(wholeItems.Data(), [](const std::string& s) {
        ItemForm list;
        ByteReader r(s);
        const bool ok = list.Read(r);
        EXPECT_TRUE(list.CheckConsistency());
        return ok;
    }, 500);
    // The replaying side binds its elements without recording anything (mask 0).
    MemberChangeTracker replayOwner;
    replayOwner.Reset(1);
    const auto Replica = [&replayOwner](auto& copy) {
        copy.Tracker().SetParent(&replayOwner, 0, 0);
        copy.ResetTracking(0);
    };
    // The copies start from the state before the changes in both passes, so the backward pass also
    // meets elements that the record lists as removed but that are still present.
    for (bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "forward" : "backward");
        ReadCutAndScrambled(sensorFrame, [&](const std::string& s) {
            // Built anew for each call, since a playback that fails partway may already have
            // applied some entries.
            SensorForm copy;
            copy.Insert(new Lamp<0>(1, 5));
            copy.Insert(new Horn<0>(2, 7));
            Replica(copy);
            ByteReader r(s);
            const bool ok = copy.Playback(r, forward);
            EXPECT_TRUE(copy.CheckConsistency());
            // Leftover bytes count as a refusal too; a damaged count could otherwise end the
            // playback early and look like success.
            return ok && r.Left() == 0;
        }, 500);
        ReadCutAndScrambled(itemFrame, [&](const std::string& s) {
            ItemForm copy;
            copy.Insert(new Horn<1>(3, 1));
            copy.Insert(new Lamp<1>(4, 1));
            Replica(copy);
            ByteReader r(s);
            const bool ok = copy.Playback(r, forward);
            EXPECT_TRUE(copy.CheckConsistency());
            return ok && r.Left() == 0;
        }, 500);
        ReadCutAndScrambled(sideFrame, [&](const std::string& s) {
            IDListOfFileMgr<Party, true> copy;
            copy.Insert(new Party(1, 1));
            copy.Insert(new Party(2, 2));
            Replica(copy);
            ByteReader r(s);
            const bool ok = copy.Playback(r, forward);
            EXPECT_TRUE(copy.CheckConsistency());
            return ok && r.Left() == 0;
        }, 500);
        ReadCutAndScrambled(zoneFrame, [&](const std::string& s) {
            IDListOfFileMgr<Zone, true> copy;
            copy.Insert(new Zone(6, 0x11));
            Replica(copy);
            ByteReader r(s);
            const bool ok = copy.Playback(r, forward);
            EXPECT_TRUE(copy.CheckConsistency());
            return ok && r.Left() == 0;
        }, 500);
    }
}
