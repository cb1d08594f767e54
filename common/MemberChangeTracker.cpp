/*
 * Records which members of a record changed, as one word of channel bits per member, and carries
 * each mark up the chain of parent trackers so that an owner can tell that something below it
 * changed. Reset sizes the words and has to come before marks can stick. Changed members are sent
 * as a bitmap, which the receiving side keeps apart from its own marks, so reading one marks
 * nothing as changed.
 */
#include "common/MemberChangeTracker.h"

#include <algorithm>
#include <bit>
#include <string>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"

MemberChangeTracker::MemberChangeTracker(const MemberChangeTracker& other)
{
    // Takes over the place under the parent but none of the other tracker's marks.
    CopyLink(other);
}

MemberChangeTracker::~MemberChangeTracker()
{
    m_parent = nullptr;
    m_maskInParent = 0;
}

void MemberChangeTracker::MarkChanged(TrackSet mask, std::uint32_t index)
{
    // An index outside the words is an owner's sizing fault; never write past the vector.
    if (index < m_words.size()) m_words[index] |= mask;
    // Each level is marked with the child's own link mask, not with the mask passed in, and the
    // climb goes on even where an index has no word. The chain must end in a null parent.
    for (MemberChangeTracker* t = this; t->m_parent; t = t->m_parent) {
        MemberChangeTracker* p = t->m_parent;
        if (t->m_indexInParent < p->m_words.size()) p->m_words[t->m_indexInParent] |= t->m_maskInParent;
    }
}

void MemberChangeTracker::SetParent(MemberChangeTracker* parent, TrackSet mask, std::uint32_t index)
{
    m_parent = parent;
    // Channels accumulate: linking with 1 and later with 4 leaves 5, and detaching with a null
    // parent and mask 0 keeps the old bits.
    m_maskInParent |= mask;
    m_indexInParent = index;
}

void MemberChangeTracker::NotifyParent()
{
    if (m_parent) m_parent->MarkChanged(m_maskInParent, m_indexInParent);
}

void MemberChangeTracker::CopyLink(const MemberChangeTracker& other)
{
    m_parent = other.m_parent;
    m_maskInParent = other.m_maskInParent;
    m_indexInParent = other.m_indexInParent;
}

void MemberChangeTracker::Clear(TrackSet mask, int first, int last)
{
    if (m_words.empty()) return;
    const std::size_t lo = first < 0 ? 0 : static_cast<std::size_t>(first);
    // `last` is inclusive: 2 to 4 gives end 5. A negative or too large `last` means through the
    // final word.
    const std::size_t end = (last < 0 || static_cast<std::size_t>(last) >= m_words.size()) ? m_words.size()
                                                                                          : static_cast<std::size_t>(last) + 1;
    // One plain pass (the compiler widens it): every update clears every record it writes.
    TrackSet* words = m_words.data();
    const TrackSet keep = ~mask;
    for (std::size_t i = lo; i < end; ++i) words[i] &= keep;
}

bool MemberChangeTracker::IsChanged(TrackSet mask, int first, int last) const
{
    if (m_words.empty()) return false;
    const std::size_t lo = first < 0 ? 0 : static_cast<std::size_t>(first);
    const std::size_t end = (last < 0 || static_cast<std::size_t>(last) >= m_words.size()) ? m_words.size()
                                                                                          : static_cast<std::size_t>(last) + 1;
    // Most records are unchanged, so the whole range is read anyway: OR it without a branch per word.
    const TrackSet* words = m_words.data();
    TrackSet any = 0;
    for (std::size_t i = lo; i < end; ++i) any |= words[i];
    // Depends on the range so that an empty one stays unchanged even on the always-marked
    // channels.
    if (lo < end) any |= t_alwaysMarked;
    return (any & mask) != 0;
}

bool MemberChangeTracker::IsMemberChanged(TrackSet mask, std::uint32_t index) const
{
    return index < m_words.size() && ((m_words[index] | t_alwaysMarked) & mask) != 0;
}

void MemberChangeTracker::Reset(std::uint32_t n)
{
    // Never shrinks. m_received grows along with the words because ReadChangedBits checks incoming
    // counts against its size.
    if (m_words.size() < n) {
        m_words.resize(n, 0);
        m_received.resize(n, false);
    }
    // Clears the three lowest channels in every word; marks on higher channels survive.
    for (auto& w : m_words) w &= ~TrackSet{7};
}

// Format: u16 member count, then one bit per member, lowest bit first. With 10 members of which 0
// and 9 changed, the two bytes are 0x01 and 0x02.
void MemberChangeTracker::WriteChangedBits(ByteWriter& w, TrackSet mask) const
{
    const std::size_t n = m_words.size() & 0xFFFF;
    w.u16(static_cast<std::uint16_t>(n));
    // Built in place and appended once: a record's bitmap is a few bytes.
    char small[32];
    std::string large;
    const std::size_t count = (n + 7) / 8;
    char* out = small;
    if (count > sizeof(small)) {
        large.resize(count);
        out = large.data();
    }
    const TrackSet* words = m_words.data();
    // Every word is marked on the always-marked channel.
    if (mask & t_alwaysMarked) {
        for (std::size_t b = 0; b < count; ++b) out[b] = static_cast<char>(b + 1 < count || n % 8 == 0 ? 0xFF : (1u << (n % 8)) - 1);
        w.bytes(out, count);
        return;
    }
    const std::size_t full = n / 8;
    for (std::size_t b = 0; b < full; ++b) {
        const TrackSet* p = words + 8 * b;
        unsigned byte = 0;
        for (unsigned i = 0; i < 8; ++i) byte |= ((p[i] & mask) != 0 ? 1u : 0u) << i;
        out[b] = static_cast<char>(byte);
    }
    if (full < count) {
        unsigned byte = 0;
        for (std::size_t i = 8 * full; i < n; ++i) byte |= ((words[i] & mask) != 0 ? 1u : 0u) << (i - 8 * full);
        out[full] = static_cast<char>(byte);
    }
    w.bytes(out, count);
}

bool MemberChangeTracker::ReadChangedBits(ByteReader& r)
{
    const std::uint16_t n = r.u16();
    if (!r.ok()) return false;
    // A smaller count is accepted and leaves the members beyond it unset. A read that fails here
    // or on the bytes below keeps the previous m_received.
    if (n > m_received.size()) {
        r.Fail("changed-member bitmap counts " + std::to_string(n) + " members, the record has " +
               std::to_string(m_received.size()));
        return false;
    }
    const auto bits = r.bytes((n + 7u) / 8u);
    if (!r.ok()) return false;
    std::fill(m_received.begin(), m_received.end(), false);
    // A change record names a few members: only the set bits are looked at one by one.
    for (std::size_t b = 0; b < bits.size(); ++b) {
        unsigned byte = static_cast<unsigned char>(bits[b]);
        // Drops the padding bits of the last byte, which could otherwise index past the members:
        // with n = 10 the second byte is cut to its low 2 bits.
        if (8 * b + 8 > n) byte &= (1u << (n - 8 * b)) - 1u;
        for (; byte != 0; byte &= byte - 1) m_received[8 * b + static_cast<std::size_t>(std::countr_zero(byte))] = true;
    }
    return true;
}
