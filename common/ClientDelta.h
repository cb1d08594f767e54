#pragma once
// The per-client change write of one record. Each class lists its members once, in a function template
// over a member visitor (word, member): ClientDeltaWriter writes the members marked for a receiver mask,
// and the client's reader visits the same list, so the two cannot drift apart.
//
// Widths: 1, 2, 4 or 8 raw little-endian bytes by the member's type (a double as f64); names as a u16
// length and the bytes; lists in their client form; nested records write their own delta.
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "common/ByteWriter.h"
#include "common/Datatype.h"
#include "common/MemberChangeTracker.h"
#include "common/NameString.h"
#include "common/TreeListBase.h"

class ClientDeltaWriter {
public:
    using TrackSet = MemberChangeTracker::TrackSet;

    ClientDeltaWriter(ByteWriter& w, MemberChangeTracker& tracker, TrackSet mask)
        : m_w(w), m_tracker(tracker), m_mask(mask)
    {
    }

    ByteWriter& Out() { return m_w; }
    TrackSet Mask() const { return m_mask; }
    bool Has(std::uint32_t word) const { return m_tracker.IsMemberChanged(m_mask, word); }
    /// The changed-member bitmap of the whole tracker (base and derived words).
    void Bitmap() { m_tracker.WriteChangedBits(m_w, m_mask); }
    /// Clears the mask from words first..last (-1: the first/last word).
    void Clear(int first = -1, int last = -1) { m_tracker.Clear(m_mask, first, last); }

    template <class T>
    void Value(std::uint32_t word, const Datatype<T>& v)
    {
        if (Has(word)) Raw(m_w, v.Get());
    }
    template <class T>
        requires std::is_arithmetic_v<T>
    void Value(std::uint32_t word, const T& v)
    {
        if (Has(word)) Raw(m_w, v);
    }
    void Value(std::uint32_t word, const NameString& v)
    {
        if (Has(word)) m_w.str16(v.Get());
    }
    /// A list member in its client form (IDListOfFileMgr::WriteClientChanges).
    template <class L>
    void List(std::uint32_t word, L& list)
    {
        if (Has(word)) list.WriteClientChanges(m_w, m_mask);
    }
    /// Anything else: f(writer, mask) when the word is marked.
    template <class F>
    void Part(std::uint32_t word, F&& f)
    {
        if (Has(word)) f(m_w, m_mask);
    }

    template <class T>
    static void Raw(ByteWriter& w, T v)
    {
        static_assert(std::is_arithmetic_v<T>);
        if constexpr (std::is_floating_point_v<T>) w.f64(static_cast<double>(v));
        else if constexpr (sizeof(T) == 1) w.u8(static_cast<std::uint8_t>(v));
        else if constexpr (sizeof(T) == 2) w.u16(static_cast<std::uint16_t>(v));
        else if constexpr (sizeof(T) == 4) w.u32(static_cast<std::uint32_t>(v));
        else w.u64(static_cast<std::uint64_t>(v));
    }

    /// A list member written whole (its own Write), then the mask cleared from every node's new flags
    /// and marks and from the list's tracker: the clients now hold the whole list.
    template <class L>
    void WholeList(std::uint32_t word, L& list)
    {
        if (Has(word)) WriteListWhole(m_w, list, m_mask);
    }
    template <class L>
    static bool WriteListWhole(ByteWriter& w, L& list, TrackSet mask)
    {
        const bool ok = list.Write(w);
        for (auto* e = list.First(); e; e = L::Next(e)) {
            TreeListBase& node = *e;
            node.ClearNewFlags(mask);
            node.Tracker().Clear(mask);
        }
        list.Tracker().Clear(mask);
        return ok;
    }

    /// Marks a word for the receivers in mask alone: the words up the parent chain take mask too, and
    /// no other channel's mark appears there (a replay frame must not see a client-only change).
    static void MarkForReceivers(MemberChangeTracker& tracker, TrackSet mask, std::uint32_t word)
    {
        struct Link {
            MemberChangeTracker* parent;
            std::uint32_t index;
            TrackSet before;
        };
        std::vector<Link> chain;
        for (MemberChangeTracker* t = &tracker; t->Parent(); t = t->Parent())
            chain.push_back({t->Parent(), t->IndexInParent(), t->Parent()->Word(t->IndexInParent())});
        tracker.MarkChanged(mask, word);
        for (const Link& l : chain) {
            const TrackSet added = l.parent->Word(l.index) & ~l.before & ~mask;
            if (added) l.parent->Clear(added, static_cast<int>(l.index), static_cast<int>(l.index));
        }
    }

private:
    ByteWriter& m_w;
    MemberChangeTracker& m_tracker;
    TrackSet m_mask;
};
