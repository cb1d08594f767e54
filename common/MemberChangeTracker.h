#pragma once
// Per-object change words: bit b of word i set means member i changed since channel b last recorded it.
// Chained to the owning object's tracker so a change deep inside a record marks every ancestor.
#include <cstdint>
#include <vector>

class ByteReader;
class ByteWriter;

class MemberChangeTracker {
public:
    /// Set of change channels; bit 0 is the replay-recording channel.
    using TrackSet = std::uint32_t;
    static constexpr TrackSet kReplayChannel = 1;
    /// A channel no record is bound with: while an EveryMemberMarked scope is open on this thread,
    /// every word reads as marked on it, so a change write for it writes every member and touches no
    /// other channel's marks (the replica image of tests and checks).
    static constexpr TrackSet kEveryMemberChannel = TrackSet{1} << 31;
    class EveryMemberMarked {
    public:
        EveryMemberMarked() : m_before(t_alwaysMarked) { t_alwaysMarked = kEveryMemberChannel; }
        ~EveryMemberMarked() { t_alwaysMarked = m_before; }
        EveryMemberMarked(const EveryMemberMarked&) = delete;
        EveryMemberMarked& operator=(const EveryMemberMarked&) = delete;

    private:
        TrackSet m_before;
    };

    MemberChangeTracker() = default;
    /// Copies the link only; the copy starts without words.
    MemberChangeTracker(const MemberChangeTracker& other);
    MemberChangeTracker& operator=(const MemberChangeTracker&) = delete;
    virtual ~MemberChangeTracker();

    void MarkChanged(TrackSet mask, std::uint32_t index);
    /// mask accumulates (OR); SetParent(nullptr, 0, 0) detaches and keeps the accumulated mask.
    void SetParent(MemberChangeTracker* parent, TrackSet mask, std::uint32_t index);
    void NotifyParent();
    void CopyLink(const MemberChangeTracker& other);
    /// first/last of -1 mean the first/last word; a last beyond the end stops at the last word.
    void Clear(TrackSet mask, int first = -1, int last = -1);
    bool IsChanged(TrackSet mask, int first = -1, int last = -1) const;
    bool IsMemberChanged(TrackSet mask, std::uint32_t index) const;
    /// Grows to n words (never shrinks), then clears bits 0-2 of every word.
    void Reset(std::uint32_t n);

    /// u16 word count, then one bit per word holding a bit of mask, eight to a byte.
    void WriteChangedBits(ByteWriter& w, TrackSet mask) const;
    /// Reads such a bitmap into the received flags. A count above this tracker's word count (a damaged
    /// or foreign stream) fails the reader: the members that follow could not be told apart.
    bool ReadChangedBits(ByteReader& r);
    bool IsReceived(std::uint32_t i) const { return i < m_received.size() && m_received[i]; }

    /// In use: it has words or a parent.
    bool InUse() const { return !m_words.empty() || m_parent != nullptr; }
    MemberChangeTracker* Parent() const { return m_parent; }
    TrackSet MaskInParent() const { return m_maskInParent; }
    std::uint32_t IndexInParent() const { return m_indexInParent; }
    std::uint32_t WordCount() const { return static_cast<std::uint32_t>(m_words.size()); }
    TrackSet Word(std::uint32_t i) const { return i < m_words.size() ? m_words[i] | t_alwaysMarked : 0; }

private:
    static inline thread_local TrackSet t_alwaysMarked = 0;

    MemberChangeTracker* m_parent = nullptr;  // borrowed: the owning object's tracker
    TrackSet m_maskInParent = 0;
    std::uint32_t m_indexInParent = 0;
    std::vector<TrackSet> m_words;
    std::vector<bool> m_received;
};
