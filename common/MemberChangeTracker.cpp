#include "common/MemberChangeTracker.h"

#include <algorithm>
#include <string>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"

MemberChangeTracker::MemberChangeTracker(const MemberChangeTracker& other)
{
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
    for (MemberChangeTracker* t = this; t->m_parent; t = t->m_parent) {
        MemberChangeTracker* p = t->m_parent;
        if (t->m_indexInParent < p->m_words.size()) p->m_words[t->m_indexInParent] |= t->m_maskInParent;
    }
}

void MemberChangeTracker::SetParent(MemberChangeTracker* parent, TrackSet mask, std::uint32_t index)
{
    m_parent = parent;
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
    const std::size_t hi = (last < 0 || static_cast<std::size_t>(last) >= m_words.size()) ? m_words.size() - 1
                                                                                         : static_cast<std::size_t>(last);
    for (std::size_t i = lo; i <= hi && i < m_words.size(); ++i) m_words[i] &= ~mask;
}

bool MemberChangeTracker::IsChanged(TrackSet mask, int first, int last) const
{
    if (m_words.empty()) return false;
    const std::size_t lo = first < 0 ? 0 : static_cast<std::size_t>(first);
    const std::size_t hi = (last < 0 || static_cast<std::size_t>(last) >= m_words.size()) ? m_words.size() - 1
                                                                                         : static_cast<std::size_t>(last);
    for (std::size_t i = lo; i <= hi && i < m_words.size(); ++i)
        if (m_words[i] & mask) return true;
    return false;
}

bool MemberChangeTracker::IsMemberChanged(TrackSet mask, std::uint32_t index) const
{
    return index < m_words.size() && (m_words[index] & mask) != 0;
}

void MemberChangeTracker::Reset(std::uint32_t n)
{
    if (m_words.size() < n) {
        m_words.resize(n, 0);
        m_received.resize(n, false);
    }
    for (auto& w : m_words) w &= ~TrackSet{7};
}

void MemberChangeTracker::WriteChangedBits(ByteWriter& w, TrackSet mask) const
{
    const std::size_t n = m_words.size() & 0xFFFF;
    w.u16(static_cast<std::uint16_t>(n));
    std::uint8_t byte = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (m_words[i] & mask) byte |= static_cast<std::uint8_t>(1u << (i % 8));
        if (i % 8 == 7) {
            w.u8(byte);
            byte = 0;
        }
    }
    if (n % 8) w.u8(byte);
}

bool MemberChangeTracker::ReadChangedBits(ByteReader& r)
{
    const std::uint16_t n = r.u16();
    if (!r.ok()) return false;
    if (n > m_received.size()) {
        r.Fail("changed-member bitmap counts " + std::to_string(n) + " members, the record has " +
               std::to_string(m_received.size()));
        return false;
    }
    const auto bits = r.bytes((n + 7u) / 8u);
    if (!r.ok()) return false;
    std::fill(m_received.begin(), m_received.end(), false);
    for (std::size_t i = 0; i < n; ++i)
        m_received[i] = (static_cast<unsigned char>(bits[i / 8]) >> (i % 8)) & 1u;
    return true;
}
