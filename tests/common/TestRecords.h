/*
 * Supplies what the list tests compare with: a hex dump of bytes, a small tracked record and a
 * text form of a whole list. TestVessel travels in two ways: Record and Playback pass the members
 * marked in the tracker, while Write and Read pass the complete record. BindTracker has to run
 * before changes can be recorded, because it gives the tracker its three members.
 */
#pragma once
// Small record classes for the list tests. TestVessel puts its tree-list part after another base, as the
// unit and reference-point classes do.
#include <cstdint>
#include <string>

#include "common/IDListOfFileMgr.h"
#include "common/NameString.h"
#include "common/StreamHelpers.h"
#include "common/TreeListBase.h"

// Gives two upper-case digits per byte with a space between bytes, so the bytes 10 and 255 become
// "0A FF". The loop variable is unsigned because a negative char would index before the digit
// table.
inline std::string Hex(const std::string& bytes)
{
    static const char* d = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

class OtherBase {
public:
    virtual ~OtherBase() = default;
    std::int64_t pad = 7;
};

// Named apart from the unit model's Vessel, which the core library links into the same test program.
class TestVessel : public OtherBase, public TreeList<TestVessel> {
public:
    static constexpr const char kListTypeName[] = "Vessel";

    TestVessel() = default;
    TestVessel(std::uint16_t id, std::int32_t s, std::uint16_t h, const std::string& n) : TreeList<TestVessel>(id)
    {
        speed.SetRaw(s);
        heading.SetRaw(h);
        name.SetRaw(n);
    }

    // The numbers 0, 1 and 2 are the members' places in the change bits. Record and Playback test
    // the same numbers, so a new member needs a larger Reset count and a matching line in all
    // three.
    void BindTracker(TrackSet mask) override
    {
        TreeListBase::BindTracker(mask);
        m_tracker.Reset(3);
        speed.Bind(&m_tracker, mask, 0);
        heading.Bind(&m_tracker, mask, 1);
        name.Bind(&m_tracker, mask, 2);
    }
    void Record(ByteWriter& w) override
    {
        m_tracker.WriteChangedBits(w, 1);
        if (m_tracker.IsMemberChanged(1, 0)) speed.WriteChange(w);
        if (m_tracker.IsMemberChanged(1, 1)) heading.WriteChange(w);
        if (m_tracker.IsMemberChanged(1, 2)) name.Write(w);
        m_tracker.Clear(1);
    }
    // Must read members in the order Record wrote them, since nothing but the leading bits tells
    // which ones follow.
    int Playback(ByteReader& r, bool forward) override
    {
        if (m_tracker.ReadChangedBits(r)) {
            if (m_tracker.IsReceived(0)) speed.ReadChange(r, forward);
            if (m_tracker.IsReceived(1)) heading.ReadChange(r, forward);
            if (m_tracker.IsReceived(2)) name.Read(r, forward);
        }
        m_tracker.Clear(1);
        return 0;
    }
    void Write(ByteWriter& w)
    {
        w.u16(GetId());
        w.i32(speed);
        w.u16(heading);
        WriteString(name.Get(), w);
    }
    // Parses into locals and stores them after the reader reports no error, so a stream cut short
    // leaves the record as it was.
    bool Read(ByteReader& r)
    {
        const auto id = r.u16();
        const auto s = r.i32();
        const auto h = r.u16();
        std::string n;
        ReadString(n, r);
        if (!r.ok()) return false;
        SetId(id);
        speed.SetRaw(s);
        heading.SetRaw(h);
        name.SetRaw(n);
        return true;
    }
    std::string State() const
    {
        return std::to_string(GetId()) + ":" + std::to_string(speed.Get()) + "/" + std::to_string(heading.Get()) + "/" +
               name.Get();
    }

    Datatype<std::int32_t> speed;
    Datatype<std::uint16_t> heading;
    NameString name;
};

using TestVesselList = IDListOfFileMgr<TestVessel, true>;

template <class List>
std::string ListState(List& list)
{
    std::string out;
    for (auto* e = list.First(); e; e = List::Next(e)) out += e->State() + " ";
    return out;
}
