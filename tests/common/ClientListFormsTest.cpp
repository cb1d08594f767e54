// The per-client list forms: byte layouts, new/changed/removed bookkeeping per receiver bit, and the
// replay bit (1) left alone by the clients' writes (bit 2).
#include <gtest/gtest.h>

#include <random>
#include <type_traits>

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
    template <class Io>
    void ClientMembers(Io& io)
    {
        io.Value(1, flag);  // written out of word order on purpose
        io.Value(0, value);
    }
    void WriteClientChanges(ByteWriter& w, TrackSet mask) override
    {
        ClientDeltaWriter io(w, this->m_tracker, mask);
        io.Bitmap();
        ClientMembers(io);
        io.Clear();
    }
    void ReadClientChanges(ByteReader& r) override
    {
        ClientDeltaReader io(r, this->m_tracker);
        if (io.Bitmap()) ClientMembers(io);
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

// ---- the client's readers of the four forms ----

namespace {
std::string Unhex(const std::string& hex);

/// A client's copy of a list: tracked under an owner with no channel, so its elements' change maps are
/// sized, as the client's world binds them.
template <class T>
struct ClientCopy {
    MemberChangeTracker owner;
    IDListOfFileMgr<T> list;
    ClientCopy()
    {
        owner.Reset(1);
        list.Tracker().SetParent(&owner, 0, 0);
        list.ResetTracking(0);
    }
    /// Reads the hex body; false with the reader's reason in `error`.
    bool Read(const std::string& hex, std::size_t* left = nullptr)
    {
        const std::string bytes = Unhex(hex);
        ByteReader r(bytes);
        const bool ok = list.ReadClientChanges(r);
        error = r.Error();
        if (left) *left = r.Left();
        return ok;
    }
    std::string error;
};

/// Every element's full record, in list order.
template <class L>
std::string Image(L& list)
{
    ByteWriter w;
    for (auto* e = list.First(); e; e = L::Next(e)) e->Write(w);
    return Hex(w.Data());
}

std::string Unhex(const std::string& hex)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

/// Server and client side by side: every write of the server's list is read into the client's.
template <class T>
struct Pair {
    Tracked<T> server;
    ClientCopy<T> client;
    void Sync()
    {
        std::size_t left = 0;
        EXPECT_TRUE(client.Read(server.Write(), &left)) << client.error;
        EXPECT_EQ(left, 0u);
        EXPECT_EQ(Image(client.list), Image(server.list));
    }
};
}  // namespace

TEST(ClientListReadTest, CodeByteAndSplitListsFollowTheServerThroughAddsChangesAndRemovals)
{
    auto run = [](auto& p) {
        using Rec = std::remove_pointer_t<decltype(p.server.list.First())>;
        std::mt19937 gen(7);
        for (int step = 0; step < 40; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            const std::uint16_t id = static_cast<std::uint16_t>(1 + gen() % 12);
            Rec* e = p.server.list.Find(id);
            switch (gen() % 4) {
            case 0:
                if (!e) p.server.list.Insert(std::make_unique<Rec>(id, static_cast<std::uint16_t>(gen()), 1));
                break;
            case 1:
                if (e) p.server.list.Erase(e);
                break;
            default:
                if (e) e->value = static_cast<std::uint16_t>(gen());
                if (e && gen() % 2) e->flag = static_cast<std::uint8_t>(gen());
            }
            p.Sync();
        }
        EXPECT_GT(p.client.list.Count(), 0u);
    };
    Pair<CodeRec> code;
    run(code);
    Pair<SplitRec> split;
    run(split);
}

TEST(ClientListReadTest, CodeByteEdgeCases)
{
    ClientCopy<CodeRec> c;
    c.list.Insert(std::make_unique<CodeRec>(5, 0x1111, 1));
    const std::string held = Image(c.list);
    std::size_t left = 9;
    EXPECT_TRUE(c.Read("00 00 00 00", &left)) << "two zeros change nothing";
    EXPECT_EQ(Image(c.list), held);
    EXPECT_TRUE(c.Read("00 00 01 00 05 00 55 FF", &left)) << "'U' consumes three bytes";
    EXPECT_EQ(left, 1u);
    EXPECT_EQ(Image(c.list), held);
    // 'C' for an id not held: its record is consumed by a scratch element, the next entry reads right.
    EXPECT_TRUE(c.Read("00 00 02 00 09 00 43 02 00 03 09 01 00 05 00 43 02 00 02 22", &left)) << c.error;
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(Image(c.list), "05 00 11 11 22");
    EXPECT_EQ(c.list.Find(9), nullptr);
    // 'N' for a held id: one element of that id, carrying the record received.
    EXPECT_TRUE(c.Read("00 00 01 00 05 00 4E 05 00 34 12 07")) << c.error;
    EXPECT_EQ(Image(c.list), "05 00 34 12 07");
    EXPECT_EQ(c.list.Count(), 1u);
    // Removing an absent id (or the same id twice) is ignored.
    EXPECT_TRUE(c.Read("02 00 05 00 05 00 00 00")) << c.error;
    EXPECT_EQ(c.list.Count(), 0u);
}

TEST(ClientListReadTest, DamagedBodiesFailWithTheListAndIdAndReadNothingAfter)
{
    struct Case {
        const char* hex;
        const char* text;
    };
    const Case cases[] = {
        {"00 00 01 00 05 00 58", "Invalid update code for IDList object"},  // 'X'
        {"00 00 02 00 05 00 58 06 00 4E 06 00 01 00 01", "id 5"},
        {"00 00 FF 00 05 00 55", "count"},                                    // more entries than bytes
        {"09 00 01 00", "count"},                                             // removed ids
        {"00 00 01 00 05 00 43 05 00 1F", ""},                                // map wider than the record
        {"00 00 01 00 05 00 43 02 00 03 09", ""},                             // truncated values
        {"00 00 01 00 06 00 4E 06 00", ""},                                   // truncated new record
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.hex);
        ClientCopy<CodeRec> c;
        c.list.Insert(std::make_unique<CodeRec>(5, 0x1111, 1));
        EXPECT_FALSE(c.Read(k.hex));
        EXPECT_NE(c.error, "");
        EXPECT_NE(c.error.find(k.text), std::string::npos) << c.error;
        EXPECT_EQ(c.list.Find(6), nullptr) << "nothing after the failing entry is read";
        EXPECT_NE(c.list.Find(5), nullptr);
    }
}

TEST(ClientListReadTest, SplitFormEndsAtTheTerminatorAndLosesSyncOnAnUnknownId)
{
    ClientCopy<SplitRec> c;
    c.list.Insert(std::make_unique<SplitRec>(2, 1, 1));
    const std::string held = Image(c.list);
    EXPECT_TRUE(c.Read("00 00 00 00 00 00")) << "just the terminator and no new element";
    EXPECT_EQ(Image(c.list), held);
    EXPECT_FALSE(c.Read("00 00 07 00 02 00 03 09 01 00 00 00 00 00"));
    EXPECT_NE(c.error.find("Failed to find element for MP update, synchronization lost."), std::string::npos) << c.error;
    EXPECT_NE(c.error.find("id 7"), std::string::npos) << c.error;
    // A new element whose id is held replaces it.
    EXPECT_TRUE(c.Read("00 00 00 00 01 00 02 00 08 00 09")) << c.error;
    EXPECT_EQ(Image(c.list), "02 00 08 00 09");
    EXPECT_EQ(c.list.Count(), 1u);
}

TEST(ClientListReadTest, ChangedOnlyFormReadsHeldElementsAndFailsOnOthers)
{
    Pair<ChangedRec> p;
    for (std::uint16_t id = 1; id <= 3; ++id) {
        p.server.list.Insert(std::make_unique<ChangedRec>(id, 0, 0));
        p.client.list.Insert(std::make_unique<ChangedRec>(id, 0, 0));
    }
    p.server.Write();
    p.server.list.Find(2)->flag = 4;
    p.server.list.Find(3)->value = 9;
    p.Sync();
    EXPECT_TRUE(p.client.Read("00 00")) << "a count of 0 changes nothing";
    EXPECT_FALSE(p.client.Read("01 00 04 00 01 00 01 05"));
    EXPECT_NE(p.client.error.find("id 4"), std::string::npos) << p.client.error;
}

TEST(ClientListReadTest, IdListFormDeletesWhatNeitherListNamesAndChangesEachChangedOnce)
{
    ClientCopy<IdRec> c;
    for (std::uint16_t id = 1; id <= 4; ++id) c.list.Insert(std::make_unique<IdRec>(id, 0, 0));
    // Present 1 and 3 (and 9, not held: ignored); changed 3 (in both lists) and 8 (not held: a scratch
    // element consumes it). 2 and 4 are named by neither.
    EXPECT_TRUE(c.Read("03 00 01 00 03 00 09 00 02 00 03 00 08 00 02 00 01 05 00 02 00 01 06 00")) << c.error;
    EXPECT_EQ(Image(c.list), "01 00 00 00 00 03 00 05 00 00");

    Pair<IdRec> p;
    for (std::uint16_t id = 1; id <= 3; ++id) {
        p.server.list.Insert(std::make_unique<IdRec>(id, 0, 0))->ClearNewFlags(kClients);
        p.client.list.Insert(std::make_unique<IdRec>(id, 0, 0));
    }
    p.server.list.Find(1)->flag = 3;
    p.server.list.Erase(p.server.list.Find(2));
    p.Sync();
    EXPECT_EQ(p.client.list.Count(), 2u);
}

TEST(ClientListReadTest, EveryTruncationOfAGoodBodyFailsCleanly)
{
    Tracked<CodeRec> server;
    for (std::uint16_t id = 1; id <= 3; ++id) server.list.Insert(std::make_unique<CodeRec>(id, id, 1));
    server.Write();
    server.list.Find(2)->value = 77;
    server.list.Erase(server.list.Find(3));
    server.list.Insert(std::make_unique<CodeRec>(4, 4, 4));
    const std::string body = Unhex(server.Write());
    for (std::size_t n = 0; n < body.size(); ++n) {
        ClientCopy<CodeRec> c;
        ByteReader r(std::string_view(body).substr(0, n));
        EXPECT_FALSE(c.list.ReadClientChanges(r)) << "cut at " << n;
        EXPECT_NE(r.Error(), "");
    }
}
