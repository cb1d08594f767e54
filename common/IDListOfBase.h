#pragma once
// The untyped id-keyed list: a locked AVL tree of TreeListBase nodes keyed by their 16-bit ids, the
// chain in id order, count, highest allocated id, a table of the first node of every id below
// kDenseIds (finds there take no lock and walk no tree), a one-entry find cache for the ids above, an
// index of the chain by place (built on the first ask after a change), the list's own change tracker
// and its map of removed ids. A list owns its elements.
#include <cstdint>
#include <map>
#include <vector>

#include "common/MemberChangeTracker.h"
#include "common/TreeListBase.h"
#include "zephlib/MPCriticalSection.h"

/// Removed ids not yet reported, with the channels still to be told.
using IDTrackIDList = std::map<std::uint16_t, MemberChangeTracker::TrackSet>;

class IDListOfBase {
public:
    using TrackSet = MemberChangeTracker::TrackSet;

    IDListOfBase() = default;
    IDListOfBase(const IDListOfBase&) = delete;
    IDListOfBase& operator=(const IDListOfBase&) = delete;
    /// Deletes every element.
    virtual ~IDListOfBase();

    std::uint32_t Count() const { return m_count; }
    TreeListBase* FirstNode() const { return m_first; }
    TreeListBase* LastNode() const { return m_last; }
    TreeListBase* RootNode() const { return m_root; }
    std::uint16_t HighestId() const { return m_highestId; }

    /// Allocates an id above the highest one (wrapping to the lowest free id from 1 once the top is
    /// reached) and makes it the highest. Returns 0 when every id from 1 to 65535 is in use.
    std::uint16_t NextFreeId();
    /// True when an element with this id is in the list (locked, through the find cache).
    bool Contains(std::uint16_t id);
    /// The node at this place of the chain (0 the first), null past the end. Constant time while the
    /// list is unchanged; the first ask after a change indexes the chain once.
    TreeListBase* NodeAt(std::uint32_t index) const;

    /// Tracked: the list's tracker has a word or a parent (its owner linked it).
    bool IsTracked() const { return m_tracker.InUse(); }
    MemberChangeTracker& Tracker() { return m_tracker; }
    const IDTrackIDList& RemovedIds() const { return m_removedIds; }
    MPCriticalSection& Lock() { return m_lock; }

    /// True when tree, chain, count and the id table agree (tests and diagnostics).
    bool CheckConsistency() const;

    /// Ids below this are found through the table; the table grows to the highest such id held.
    static constexpr std::uint16_t kDenseIds = 8192;

protected:
    /// Adds a free node: attaches and marks it new when the list is tracked. False (reported) when the
    /// node already belongs to a list.
    bool BaseInsert(TreeListBase* node);
    /// Takes a node of this list out without deleting it; its tracker is detached.
    void BaseRemove(TreeListBase* node);
    /// Empties the list, deleting every element; highestId returns to 0.
    void BaseRemoveAll();
    /// The first node with this id. Below kDenseIds a read of the table without the lock: the tick
    /// looks ids up from one thread while no other changes the list.
    TreeListBase* FindNode(std::uint16_t id)
    {
        if (id < kDenseIds) return id < m_dense.size() ? m_dense[id] : nullptr;
        return FindNodeInTree(id);
    }
    TreeListBase* FindNodeInTree(std::uint16_t id);
    bool Holds(const TreeListBase* node) const { return node && node->m_owner == this; }
    void SetHighestId(std::uint16_t id)
    {
        ThreadSafe guard(m_lock);
        m_highestId = id;
    }

    MemberChangeTracker m_tracker;  // word 0 stands for the elements
    IDTrackIDList m_removedIds;

private:
    friend class TreeListBase;  // a record deleted while listed removes itself

    TreeListBase* m_root = nullptr;
    TreeListBase* m_first = nullptr;
    TreeListBase* m_last = nullptr;
    std::uint32_t m_count = 0;  // wider than the u16 of the stream form; writers refuse above 65535
    TreeListBase* m_findCache = nullptr;
    std::vector<TreeListBase*> m_dense;  // by id below kDenseIds: the first node of that id in the chain
    mutable std::vector<TreeListBase*> m_byPlace;  // the chain in order, valid while !m_byPlaceStale
    mutable bool m_byPlaceStale = true;
    mutable MPCriticalSection m_lock;
    std::uint16_t m_highestId = 0;
};
