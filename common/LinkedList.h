#pragma once
// Intrusive doubly linked node that element class T inherits (at any base position), with the element's
// own change tracker. A run of linked nodes that is in no list is a chain.
#include <cstdint>

#include "Arena/CurrentSession.h"
#include "common/ByteReader.h"
#include "common/MemberChangeTracker.h"

template <class T>
class ListOf;

template <class T>
class LinkedList {
public:
    using TrackSet = MemberChangeTracker::TrackSet;

    LinkedList() = default;
    LinkedList(const LinkedList&) = delete;
    LinkedList& operator=(const LinkedList&) = delete;
    /// Splices the node out of its chain; a node deleted while still in a list leaves that list first,
    /// so the list never keeps a pointer to it.
    virtual ~LinkedList()
    {
        if (m_owner) {
            m_owner->Unlink(this);
        } else {
            if (m_prev) m_prev->m_next = m_next;
            if (m_next) m_next->m_prev = m_prev;
        }
        m_next = m_prev = nullptr;
    }

    /// SetNewFlags(mask), then clears mask in every word; element classes also bind their members here.
    virtual void ResetTracking(TrackSet mask)
    {
        SetNewFlags(mask);
        m_tracker.Clear(mask);
    }
    virtual bool IsChanged(TrackSet mask) { return m_tracker.IsChanged(mask); }
    virtual void ClearChanges(TrackSet mask) { m_tracker.Clear(mask); }
    /// Multiplayer client: reads the changed members the server replicates (base: nothing).
    virtual void ReadIncremental(ByteReader&) {}

    T* Next() const { return AsElement(m_next); }
    T* Prev() const { return AsElement(m_prev); }
    bool InList() const { return m_owner != nullptr; }

    TrackSet NewFlags() const { return m_newFlags; }
    void ClearNewFlags(TrackSet mask) { m_newFlags &= ~mask; }
    /// With the tracker in use: mask in a loaded session, every channel but 0 before; the parent is
    /// told. Without: 0.
    void SetNewFlags(TrackSet mask)
    {
        if (m_tracker.InUse()) {
            m_newFlags = SessionIsLoaded() ? mask : ~MemberChangeTracker::kReplayChannel;
            m_tracker.NotifyParent();
        } else {
            m_newFlags = 0;
        }
    }
    MemberChangeTracker& Tracker() { return m_tracker; }

    /// Links the whole chain in front of node; returns the number of nodes in the chain. With a null
    /// node the chain is only counted and its last node ends it.
    static int InsertChainBefore(T* chain, T* node)
    {
        LinkedList* first = GetFirstNode(chain);
        LinkedList* last = GetLastNode(chain);
        const int n = CountChain(first);
        if (!node) {
            last->m_next = nullptr;
            return n;
        }
        LinkedList* at = node;
        first->m_prev = at->m_prev;
        if (at->m_prev) at->m_prev->m_next = first;
        last->m_next = at;
        at->m_prev = last;
        return n;
    }
    /// Links the whole chain after node; returns the number of nodes in the chain.
    static int AppendChain(T* chain, T* node)
    {
        LinkedList* first = GetFirstNode(chain);
        LinkedList* last = GetLastNode(chain);
        const int n = CountChain(first);
        if (!node) {
            first->m_prev = nullptr;
            return n;
        }
        LinkedList* at = node;
        last->m_next = at->m_next;
        if (at->m_next) at->m_next->m_prev = last;
        first->m_prev = at;
        at->m_next = first;
        return n;
    }
    static T* GetFirst(T* node) { return node ? AsElement(GetFirstNode(node)) : nullptr; }
    static T* GetLast(T* node) { return node ? AsElement(GetLastNode(node)) : nullptr; }

protected:
    MemberChangeTracker m_tracker;

private:
    friend class ListOf<T>;

    static T* AsElement(LinkedList* n) { return static_cast<T*>(n); }
    static LinkedList* GetFirstNode(LinkedList* n)
    {
        while (n->m_prev) n = n->m_prev;
        return n;
    }
    static LinkedList* GetLastNode(LinkedList* n)
    {
        while (n->m_next) n = n->m_next;
        return n;
    }
    static int CountChain(LinkedList* first)
    {
        int n = 0;
        for (; first; first = first->m_next) ++n;
        return n;
    }

    LinkedList* m_next = nullptr;
    LinkedList* m_prev = nullptr;
    TrackSet m_newFlags = 0;
    ListOf<T>* m_owner = nullptr;  // the list holding this node, null when free
};
