// The linked list's stream form (u16 count, then each record head first), with a record like a
// platform's store: two tracked numbers and a name.
#include "FuzzLists.h"
#include "common/Datatype.h"
#include "common/ListOfFileMgr.h"
#include "common/StreamHelpers.h"

namespace {

// Checks the list's stream form with a small record of two numbers and a string. Whatever bytes
// the list accepts are written, read into a second list and written again, and both writings must
// be identical. Comparing the two writings, not the input, allows for input with bytes left over
// after the last record.
class Store : public LinkedList<Store> {
public:
    Store() = default;
    Store(std::uint32_t a, std::uint16_t k, const std::string& n) : name(n)
    {
        amount.SetRaw(a);
        kind.SetRaw(k);
    }
    // The bit numbers 0 and 1 must stay below the count given to Reset. The name is not bound, so
    // changes to it go untracked.
    void ResetTracking(TrackSet mask) override
    {
        m_tracker.Reset(2);
        m_tracker.Clear(mask);
        amount.Bind(&m_tracker, mask, 0);
        kind.Bind(&m_tracker, mask, 1);
    }
    void Write(ByteWriter& w) const
    {
        w.u32(amount);
        w.u16(kind);
        WriteString(name, w);
    }
    void Read(ByteReader& r)
    {
        const auto a = r.u32();
        const auto k = r.u16();
        std::string n;
        ReadString(n, r);
        // Everything is read into locals first, so a record cut short leaves the object's fields
        // as they were.
        if (!r.ok()) return;
        amount.SetRaw(a);
        kind.SetRaw(k);
        name = n;
    }
    Datatype<std::uint32_t> amount;
    Datatype<std::uint16_t> kind;
    std::string name;
};

}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    FuzzReplaySession();
    ByteReader r(FuzzBytes(data, size));
    ListOfFileMgr<Store> list;
    // The list starts with one record so that ReadReplace has to deal with existing content.
    list.Append(new Store(1, 1, "kept"));
    if (!list.ReadReplace(r)) return 0;
    ByteWriter once;
    if (!list.Write(once)) return 0;
    ListOfFileMgr<Store> again;
    ByteReader back(once.Data());
    FuzzCheck(again.Read(back) && back.Left() == 0, "a written list reads back");
    ByteWriter twice;
    again.Write(twice);
    FuzzCheck(twice.Data() == once.Data(), "a list read back writes the same bytes");
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    // The values cover the edges: zero, an empty name, and the largest 32-bit and 16-bit numbers.
    ListOfFileMgr<Store> list;
    list.Append(new Store(500, 2, "diesel"));
    list.Append(new Store(0, 7, ""));
    list.Append(new Store(0xFFFFFFFF, 0xFFFF, "avgas"));
    ByteWriter w;
    list.Write(w);
    ListOfFileMgr<Store> none;
    ByteWriter empty;
    none.Write(empty);
    return {{"three-stores", w.Data()}, {"empty", empty.Data()}};
}
