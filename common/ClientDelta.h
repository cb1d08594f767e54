#pragma once
// The per-client change write of one record. Each class lists its members once, in a function template
// over a member visitor (word, member): ClientDeltaWriter writes the members marked for a receiver mask,
// and the client's reader visits the same list, so the two cannot drift apart.
//
// Widths: 1, 2, 4 or 8 raw little-endian bytes by the member's type (a double as f64); names as a u16
// length and the bytes; lists in their client form; nested records write their own delta.
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include "common/ByteReader.h"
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
    bool Has(std::uint32_t word) const { return (m_tracker.Word(word) & m_mask) != 0; }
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
    /// The same with the client's reader beside it (ClientDeltaReader calls read, this one write).
    template <class F, class R>
    void Part(std::uint32_t word, F&& write, R&&)
    {
        if (Has(word)) write(m_w, m_mask);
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
        // Chains are a few links deep: kept on the stack, on the heap only past that.
        Link near[16];
        std::vector<Link> far;
        std::size_t n = 0;
        for (MemberChangeTracker* t = &tracker; t->Parent(); t = t->Parent(), ++n) {
            const Link l{t->Parent(), t->IndexInParent(), t->Parent()->Word(t->IndexInParent())};
            if (n < std::size(near)) near[n] = l;
            else far.push_back(l);
        }
        tracker.MarkChanged(mask, word);
        for (std::size_t i = 0; i < n; ++i) {
            const Link& l = i < std::size(near) ? near[i] : far[i - std::size(near)];
            const TrackSet added = l.parent->Word(l.index) & ~l.before & ~mask;
            if (added) l.parent->Clear(added, static_cast<int>(l.index), static_cast<int>(l.index));
        }
    }

private:
    ByteWriter& m_w;
    MemberChangeTracker& m_tracker;
    TrackSet m_mask;
};

/// The client's side of ClientDeltaWriter: visits the same member list and reads the members the record's
/// received bitmap names, in the same order and widths. Values are stored through Set, so a client that
/// records sees them as changes. A damaged stream fails the reader; the members after it are left alone.
class ClientDeltaReader {
public:
    /// Longest name a change record may carry.
    static constexpr std::size_t kMaxName = 8095;

    ClientDeltaReader(ByteReader& r, MemberChangeTracker& tracker) : m_r(r), m_tracker(tracker) {}

    ByteReader& In() { return m_r; }
    bool Has(std::uint32_t word) const { return m_r.ok() && m_tracker.IsReceived(word); }
    /// Reads the changed-member bitmap into the tracker's received flags.
    bool Bitmap() { return m_tracker.ReadChangedBits(m_r); }
    void Clear(int = -1, int = -1) {}

    template <class T>
    void Value(std::uint32_t word, Datatype<T>& v)
    {
        if (!Has(word)) return;
        const T x = Raw<T>(m_r);
        if (m_r.ok() && Finite(x, word)) v.Set(x);
    }
    template <class T>
        requires std::is_arithmetic_v<T>
    void Value(std::uint32_t word, T& v)
    {
        if (!Has(word)) return;
        const T x = Raw<T>(m_r);
        if (m_r.ok() && Finite(x, word)) v = x;
    }
    void Value(std::uint32_t word, NameString& v)
    {
        if (!Has(word)) return;
        std::string text = m_r.str16(kMaxName);
        if (!m_r.ok()) return;
        // Names travel unmarked: what follows a '|' is the server's own marking.
        if (const auto bar = text.find('|'); bar != std::string::npos) text.resize(bar);
        v.Set(text);
    }
    template <class L>
    void List(std::uint32_t word, L& list)
    {
        if (Has(word)) list.ReadClientChanges(m_r);
    }
    template <class F, class R>
    void Part(std::uint32_t word, F&&, R&& read)
    {
        if (Has(word)) read(m_r);
    }
    template <class L>
    void WholeList(std::uint32_t word, L& list)
    {
        if (Has(word)) ReadListWhole(m_r, list);
    }
    /// What WriteListWhole wrote: the list's elements are replaced by the ones read.
    template <class L>
    static bool ReadListWhole(ByteReader& r, L& list)
    {
        list.RemoveAll();
        return list.Read(r) && r.ok();
    }

    template <class T>
    static T Raw(ByteReader& r)
    {
        static_assert(std::is_arithmetic_v<T>);
        if constexpr (std::is_floating_point_v<T>) return static_cast<T>(r.f64());
        else if constexpr (sizeof(T) == 1) return static_cast<T>(r.u8());
        else if constexpr (sizeof(T) == 2) return static_cast<T>(r.u16());
        else if constexpr (sizeof(T) == 4) return static_cast<T>(r.u32());
        else return static_cast<T>(r.u64());
    }

private:
    /// A number that is not finite would make the client's save unreadable: the record is refused.
    template <class T>
    bool Finite(T x, std::uint32_t word)
    {
        if constexpr (std::is_floating_point_v<T>) {
            if (!std::isfinite(x)) {
                m_r.Fail("change record: member " + std::to_string(word) + " is not a finite number");
                return false;
            }
        }
        return true;
    }

    ByteReader& m_r;
    MemberChangeTracker& m_tracker;
};
