// The per-client list forms: byte layouts, new/changed/removed bookkeeping per receiver bit, and the
// replay bit (1) left alone by the clients' writes (bit 2).
#include <gtest/gtest.h>

#include "common/ClientDelta.h"
#include "common/IDListOfFileMgr.h"
#include "common/ListOfFileMgr.h"
#include "TestRecords.h"

namespace {
constexpr MemberChangeTracker::TrackSet kClients = 2;

/// Two members: 0 a u16, 1 a byte. Full record: u16 id, u16, byte.
template <IDListClientForm Form>
class FormRec : public TreeList<FormRec<Form>> {
public:
    using TrackSet = MemberChangeTracker::TrackSet;
    explicit FormRec(std::uint16_t id = 0, std::uint16_t a = 0, std::uint8_t b = 0) : TreeList<FormRec<Form>>(id)
    {
        value.SetRaw(a);
        flag.SetRaw(b);
    }
    void BindTracker(TrackSet mask) override
    {
        TreeListBase::BindTracker(mask);
        this->m_tracker.Reset(2);
        value.Bind(&this->m_tracker, mask, 0);
        flag.Bind(&this->m_tracker, mask, 1);
    }
    void WriteClientChanges(ByteWriter& w, TrackSet mask) override
    {
        ClientDeltaWriter io(w, this->m_tracker, mask);
        io.Bitmap();
        io.Value(1, flag);  // written out of word order on purpose
        io.Value(0, value);
        io.Clear();
    }
    void Write(ByteWriter& w)
    {
        w.u16(this->GetId());
        w.u16(value);
        w.u8(flag);
    }
    bool Read(ByteReader& r)
    {
        this->SetId(r.u16());
        value.SetRaw(r.u16());
        flag.SetRaw(r.u8());
        return r.ok();
    }
    Datatype<std::uint16_t> value;
    Datatype<std::uint8_t> flag;
};
using CodeRec = FormRec<IDListClientForm::CodeByte>;
using SplitRec = FormRec<IDListClientForm::Split>;
using ChangedRec = FormRec<IDListClientForm::ChangedOnly>;
using IdRec = FormRec<IDListClientForm::IdList>;
}  // namespace

template <IDListClientForm Form>
struct IDListTraits<FormRec<Form>> : IDListDefaultTraits<FormRec<Form>> {
    static constexpr IDListClientForm kClientForm = Form;
};

namespace {
/// A tracked list (replay and clients) as its owner would bind it; no session: new on bit 2 only.
template <class T>
struct Tracked {
    MemberChangeTracker owner;
    IDListOfFileMgr<T> list;
    Tracked()
    {
        owner.Reset(1);
        list.Tracker().SetParent(&owner, 3, 0);
        list.ResetTracking(3);
    }
    std::string Write()
    {
        ByteWriter w;
        EXPECT_TRUE(list.WriteClientChanges(w, kClients)) << w.Error();
        return Hex(w.Data());
    }
};

TEST(ClientDeltaTest, BitmapCountsEveryWordAndClearsNothing)
{
    MemberChangeTracker none;
    ByteWriter a;
    none.WriteChangedBits(a, kClients);
    EXPECT_EQ(Hex(a.Data()), "00 00");

    MemberChangeTracker nine;
    nine.Reset(9);
    nine.MarkChanged(3, 8);
    nine.MarkChanged(1, 2);  // the replay's mark is not the clients'
    ByteWriter b;
    nine.WriteChangedBits(b, kClients);
    EXPECT_EQ(Hex(b.Data()), "09 00 00 01");
    EXPECT_TRUE(nine.IsMemberChanged(kClients, 8));
}

TEST(ClientListFormsTest, CodeByteFormSendsNewWholeChangesAndRemovalsOnce)
{
    Tracked<CodeRec> t;
    EXPECT_EQ(t.Write(), "00 00 00 00");

    CodeRec* a = t.list.Insert(std::make_unique<CodeRec>(5, 0x1234, 7));
    a->value = 0x4321;  // changed after the attach: still one 'N' entry, nothing after it
    EXPECT_EQ(t.Write(), "00 00 01 00 05 00 4E 05 00 21 43 07");
    EXPECT_EQ(t.Write(), "00 00 00 00");
    EXPECT_FALSE(a->IsChanged(kClients));

    a->flag = 9;  // word 1 goes before word 0 in this class
    a->value = 1;
    EXPECT_EQ(t.Write(), "00 00 01 00 05 00 43 02 00 03 09 01 00");
    EXPECT_TRUE(a->IsChanged(1)) << "the replay's marks stay";
    EXPECT_FALSE(t.list.Tracker().IsChanged(kClients));

    t.list.Erase(a);
    EXPECT_EQ(t.Write(), "01 00 05 00 00 00");
    EXPECT_EQ(t.Write(), "00 00 00 00");

    // Joined and left between two updates: never mentioned.
    t.list.Erase(t.list.Insert(std::make_unique<CodeRec>(6, 1, 1)));
    EXPECT_EQ(t.Write(), "00 00 00 00");
}

TEST(ClientListFormsTest, SplitFormPutsChangesBeforeTheTerminatorAndNewAfter)
{
    Tracked<SplitRec> t;
    EXPECT_EQ(t.Write(), "00 00 00 00 00 00");
    SplitRec* a = t.list.Insert(std::make_unique<SplitRec>(2, 1, 1));
    t.Write();
    a->value = 0x0203;
    t.list.Insert(std::make_unique<SplitRec>(3, 4, 5));
    EXPECT_EQ(t.Write(), "00 00 02 00 02 00 01 03 02 00 00 01 00 03 00 04 00 05");
    EXPECT_EQ(t.Write(), "00 00 00 00 00 00");
}

TEST(ClientListFormsTest, ChangedOnlyFormHasNoRemovalsOrNewElements)
{
    Tracked<ChangedRec> t;
    ChangedRec* a = t.list.Insert(std::make_unique<ChangedRec>(1, 0, 0));
    t.list.Insert(std::make_unique<ChangedRec>(2, 0, 0));
    EXPECT_EQ(t.Write(), "00 00") << "new elements are not this form's business";
    a->flag = 1;
    EXPECT_EQ(t.Write(), "01 00 01 00 02 00 02 01");
    EXPECT_EQ(t.Write(), "00 00");
}

TEST(ClientListFormsTest, IdListFormListsPlainAndChangedIdsThenTheChanges)
{
    Tracked<IdRec> t;
    IdRec* a = t.list.Insert(std::make_unique<IdRec>(1, 0, 0));
    IdRec* b = t.list.Insert(std::make_unique<IdRec>(2, 0, 0));
    EXPECT_TRUE(t.list.HoldsNewFor(kClients));
    // The form cannot carry a new element: it stays new until its owner is sent whole.
    EXPECT_EQ(t.Write(), "00 00 00 00");
    a->ClearNewFlags(kClients);
    b->ClearNewFlags(kClients);
    EXPECT_FALSE(t.list.HoldsNewFor(kClients));
    b->value = 7;
    EXPECT_EQ(t.Write(), "01 00 01 00 01 00 02 00 02 00 01 07 00");
    EXPECT_EQ(t.Write(), "02 00 01 00 02 00 00 00");
}

TEST(ClientListFormsTest, CountsAbove16BitsFailTheWrite)
{
    Tracked<CodeRec> t;
    // Element ids repeat (equal ids are allowed): the count is what overflows.
    for (int i = 0; i < 65536; ++i) t.list.Insert(std::make_unique<CodeRec>(1, 0, 0));
    ByteWriter w;
    EXPECT_FALSE(t.list.WriteClientChanges(w, kClients));
    EXPECT_FALSE(w.ok());
}
class Tank : public LinkedList<Tank> {
public:
    explicit Tank(std::uint32_t a = 0) { amount.SetRaw(a); }
    void ResetTracking(TrackSet mask) override
    {
        m_tracker.Reset(1);
        m_tracker.Clear(mask);
        amount.Bind(&m_tracker, mask, 0);
    }
    void Write(ByteWriter& w) const { w.u32(amount); }
    void Read(ByteReader& r) { amount.SetRaw(r.u32()); }
    Datatype<std::uint32_t> amount;
};

TEST(ClientListFormsTest, LinkedListWrittenWholeClearsOnlyThatReceiver)
{
    MemberChangeTracker owner;
    owner.Reset(1);
    ListOfFileMgr<Tank> list;
    list.Tracker().SetParent(&owner, 3, 0);
    list.ResetTracking(3);
    list.Append(new Tank(5));
    Tank* t = list.First();
    EXPECT_EQ(t->NewFlags(), 0xFFFFFFFEu) << "attached with no session running: every bit but the replay's";
    t->amount = 6;
    ByteWriter w;
    EXPECT_TRUE(list.WriteWhole(w, kClients));
    EXPECT_EQ(Hex(w.Data()), "01 00 06 00 00 00");
    EXPECT_EQ(t->NewFlags(), 0xFFFFFFFCu);
    EXPECT_FALSE(t->IsChanged(kClients));
    EXPECT_TRUE(t->IsChanged(1));
    EXPECT_FALSE(list.Tracker().IsChanged(kClients));
}
}  // namespace
