#pragma once
// Base of nearly every persistent record: at once a node of its id-keyed list's AVL tree (keyed by the
// 16-bit id, equal ids allowed, kept in insertion order), a link of that list's chain in id order, the
// record's own change tracker, and the virtual record/playback operations the lists call.
#include <cstdint>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/Datatype.h"
#include "common/MemberChangeTracker.h"

class IDListOfBase;

class TreeListBase {
public:
    using TrackSet = MemberChangeTracker::TrackSet;

    explicit TreeListBase(std::uint16_t id = 0);
    TreeListBase(const TreeListBase&) = delete;
    TreeListBase& operator=(const TreeListBase&) = delete;
    /// A record deleted while still in a list takes itself out of that list first (plain removal), so
    /// the list never keeps a pointer to it.
    virtual ~TreeListBase();

    /// Links the record's tracker under parent; with a parent, binds the members (BindTracker(mask)).
    virtual void AttachTracker(MemberChangeTracker* parent, TrackSet mask, std::uint32_t index);
    /// Change record of the record's members (base: nothing).
    virtual void Record(ByteWriter& w);
    /// Reads what Record wrote, applying new values forward or old values backward (base: nothing).
    virtual int Playback(ByteReader& r, bool forward);
    /// Clears mask in every word and makes the record new on mask (channel 0 only in a loaded session).
    /// Records with members also size their tracker and bind each member here.
    virtual bool IsChanged(TrackSet mask);
    virtual void BindTracker(TrackSet mask);
    /// Multiplayer: the per-client change write (server) and its matching read (client). Unused until
    /// the multiplayer code overrides them.
    virtual void WriteClientChanges(ByteWriter& w, TrackSet channels);
    virtual void ReadClientChanges(ByteReader& r);

    std::uint16_t GetId() const { return m_id; }
    /// Tracked set of the id; the record must not be in a list while its id changes.
    void SetId(std::uint16_t id);
    TreeListBase* Next() const { return m_next; }
    TreeListBase* Prev() const { return m_prev; }
    bool InList() const { return m_owner != nullptr; }

    TrackSet NewFlags() const { return m_newFlags; }
    void SetNewFlags(TrackSet flags) { m_newFlags = flags; }
    void ClearNewFlags(TrackSet mask) { m_newFlags &= ~mask; }
    /// newFlags := the channels the record is attached with (channel 0 only in a loaded session), and
    /// the parent is told; an unattached record gets 0.
    void MarkNew();
    MemberChangeTracker& Tracker() { return m_tracker; }
    const MemberChangeTracker& Tracker() const { return m_tracker; }

    // Tree shape, for checks and tests.
    TreeListBase* TreeParent() const { return m_parent; }
    TreeListBase* TreeLeft() const { return m_left; }
    TreeListBase* TreeRight() const { return m_right; }
    int Balance() const { return m_balance; }
    int Height() const { return m_height; }

    // Tree operations on nodes alone; the owning list calls them under its lock.
    /// First node (in chain order) with this id, or null.
    static TreeListBase* Find(TreeListBase* root, std::uint16_t id);
    /// First node whose id is not below id, or null.
    static TreeListBase* LowerBound(TreeListBase* root, std::uint16_t id);
    /// Inserts a free node after every node of an equal id; returns the new root.
    static TreeListBase* InsertNode(TreeListBase* root, TreeListBase* node);
    /// Takes a node out of tree and chain, rebalancing with the standard rotations; returns the new root.
    static TreeListBase* RemoveNode(TreeListBase* root, TreeListBase* node);
    /// Deletes every node below root and clears root's links (the caller deletes root).
    static void ChopDownTree(TreeListBase* root);
    /// True when links, heights, balances, order and chain of the tree agree (tests and diagnostics).
    static bool CheckTree(const TreeListBase* root, const TreeListBase* first, const TreeListBase* last);

protected:
    MemberChangeTracker m_tracker;

private:
    friend class IDListOfBase;
    static void UpdateHeight(TreeListBase* n);
    static TreeListBase* RotateLeft(TreeListBase* n);
    static TreeListBase* RotateRight(TreeListBase* n);
    static TreeListBase* RebalanceUp(TreeListBase* n);
    void ClearLinks();

    Datatype<std::uint16_t> m_id;
    TreeListBase* m_parent = nullptr;
    TreeListBase* m_left = nullptr;
    TreeListBase* m_right = nullptr;
    TreeListBase* m_prev = nullptr;
    TreeListBase* m_next = nullptr;
    TrackSet m_newFlags = 0;
    std::int8_t m_balance = 0;   // height(right) - height(left)
    std::uint8_t m_height = 1;   // 1 for a leaf
    IDListOfBase* m_owner = nullptr;  // the list holding this node, null when free
};

/// Typed layer every record class T derives from (Unit : TreeList<Unit>, ...).
template <class T>
class TreeList : public TreeListBase {
public:
    using TreeListBase::TreeListBase;
};
