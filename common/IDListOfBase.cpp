/*
 * Keeps several views of the same elements in step: the tree, the chain in id order, the table of
 * low ids and the index by place. Inserting or removing a node updates the first three at once,
 * but drops the find cache and marks the index stale, so that the next NodeAt rebuilds it. A
 * node's owner pointer decides whether a list may take it in or let it go.
 */
#include "common/IDListOfBase.h"

#include "common/DiagnosticHandlers.h"

// Calls the base form directly, since a derived list's RemoveAll can no longer run here; no
// removals are recorded.
IDListOfBase::~IDListOfBase()
{
    BaseRemoveAll();
}

bool IDListOfBase::BaseInsert(TreeListBase* node)
{
    if (!node) return false;
    ThreadSafe guard(m_lock);
    if (node->m_owner) {
        ReportError("IDListOfBase::Insert: element " + std::to_string(node->GetId()) + " is already in a list");
        return false;
    }
    if (IsTracked()) {
        node->AttachTracker(&m_tracker, m_tracker.MaskInParent(), 0);
        node->MarkNew();
    }
    m_root = TreeListBase::InsertNode(m_root, node);
    node->m_owner = this;
    const std::uint16_t id = node->GetId();
    if (id < kDenseIds) {
        if (id >= m_dense.size()) m_dense.resize(id + 1u, nullptr);
        if (!m_dense[id]) m_dense[id] = node;  // equal ids go in behind the first
    }
    ++m_count;
    m_byPlaceStale = true;
    // The insertion has set the neighbour links, so a node lacking one is the new end of the
    // chain.
    if (!node->m_prev) m_first = node;
    if (!node->m_next) m_last = node;
    // Removal does not lower this mark: with 9 the highest, taking 9 out still makes 10 the next
    // id allocated.
    if (m_highestId < node->GetId()) m_highestId = node->GetId();
    m_findCache = nullptr;
    return true;
}

void IDListOfBase::BaseRemove(TreeListBase* node)
{
    if (!node) return;
    ThreadSafe guard(m_lock);
    if (node->m_owner != this) {
        ReportError("IDListOfBase::Remove: element " + std::to_string(node->GetId()) + " is not in this list");
        return;
    }
    node->AttachTracker(nullptr, 0, 0);
    m_findCache = nullptr;
    const std::uint16_t id = node->GetId();
    if (id < m_dense.size() && m_dense[id] == node) {
        // Equal ids are neighbours in the chain, so of two nodes with id 7, removing the first
        // hands the slot to the second.
        TreeListBase* next = node->m_next;
        m_dense[id] = next && next->GetId() == id ? next : nullptr;
    }
    if (m_first == node) m_first = node->m_next;
    if (m_last == node) m_last = node->m_prev;
    m_root = TreeListBase::RemoveNode(m_root, node);
    node->m_owner = nullptr;
    --m_count;
    m_byPlaceStale = true;
}

void IDListOfBase::BaseRemoveAll()
{
    ThreadSafe guard(m_lock);
    TreeListBase* root = m_root;
    m_root = m_first = m_last = m_findCache = nullptr;
    m_dense.clear();
    m_byPlace.clear();
    m_byPlaceStale = true;
    m_count = 0;
    m_highestId = 0;
    if (root) {
        TreeListBase::ChopDownTree(root);
        // With no owner left, the root's deletion does not try to remove it from this list.
        root->m_owner = nullptr;
        delete root;
    }
}

TreeListBase* IDListOfBase::FindNodeInTree(std::uint16_t id)
{
    ThreadSafe guard(m_lock);
    // Repeated lookups of one id are served by the cached node; a different id searches the tree
    // and replaces it.
    if ((!m_findCache || m_findCache->GetId() != id) && m_root) m_findCache = TreeListBase::Find(m_root, id);
    return m_findCache && m_findCache->GetId() == id ? m_findCache : nullptr;
}

TreeListBase* IDListOfBase::NodeAt(std::uint32_t index) const
{
    ThreadSafe guard(m_lock);
    if (index >= m_count) return nullptr;
    if (m_byPlaceStale) {
        m_byPlace.clear();
        m_byPlace.reserve(m_count);
        for (TreeListBase* n = m_first; n; n = n->Next()) m_byPlace.push_back(n);
        m_byPlaceStale = false;
    }
    return index < m_byPlace.size() ? m_byPlace[index] : nullptr;
}

bool IDListOfBase::Contains(std::uint16_t id)
{
    return FindNode(id) != nullptr;
}

std::uint16_t IDListOfBase::NextFreeId()
{
    ThreadSafe guard(m_lock);
    // Upward from the highest id: walk the chain over the ids in use.
    std::uint32_t candidate = static_cast<std::uint32_t>(m_highestId) + 1;
    if (candidate <= 0xFFFF) {
        TreeListBase* n = TreeListBase::LowerBound(m_root, static_cast<std::uint16_t>(candidate));
        while (n && candidate <= 0xFFFF) {
            if (n->GetId() > candidate) break;
            // Elements sharing an id raise the candidate once, as the second is already below it.
            if (n->GetId() == candidate) ++candidate;
            n = n->Next();
        }
    }
    // Past the top: the lowest free id from 1 upward.
    if (candidate > 0xFFFF) {
        candidate = 1;
        for (TreeListBase* n = m_first; n && candidate <= 0xFFFF; n = n->Next()) {
            if (n->GetId() > candidate) break;
            if (n->GetId() == candidate) ++candidate;
        }
        if (candidate > 0xFFFF) {
            ReportError("IDListOfBase::NextFreeId: every id from 1 to 65535 is in use");
            return 0;
        }
    }
    // After a wrap the mark drops: with 65535 reached and 1, 2 and 4 held, this returns 3, and the
    // next call steps past 4 to 5.
    m_highestId = static_cast<std::uint16_t>(candidate);
    return m_highestId;
}

bool IDListOfBase::CheckConsistency() const
{
    std::uint32_t n = 0;
    std::vector<const TreeListBase*> firsts(m_dense.size(), nullptr);
    for (const TreeListBase* e = m_first; e; e = e->Next()) {
        ++n;
        if (e->GetId() < kDenseIds) {
            if (e->GetId() >= firsts.size()) return false;
            if (!firsts[e->GetId()]) firsts[e->GetId()] = e;
        }
    }
    // Empty slots are compared too, which catches an entry left behind for a removed node.
    for (std::size_t id = 0; id < firsts.size(); ++id)
        if (firsts[id] != m_dense[id]) return false;
    if (!m_byPlaceStale) {
        if (m_byPlace.size() != m_count) return false;
        std::size_t i = 0;
        for (const TreeListBase* e = m_first; e; e = e->Next())
            if (m_byPlace[i++] != e) return false;
    }
    return n == m_count && TreeListBase::CheckTree(m_root, m_first, m_last);
}
