/*
 * Keeps nodes sorted by id in a height-balanced binary tree, threaded by a doubly linked chain in
 * the same order. InsertNode and RemoveNode relink both structures and then let RebalanceUp climb
 * to the top; they return the root, which may have changed and must be stored by the caller. The
 * other methods tie a node to a parent change tracker and mark it as new on the tracked channels.
 */
#include "common/TreeListBase.h"

#include <algorithm>
#include <vector>

#include "Arena/CurrentSession.h"
#include "common/DiagnosticHandlers.h"
#include "common/IDListOfBase.h"

namespace {
// Outside a loaded session the replay channel is taken out of the mask, so a node is not marked
// new for it.
MemberChangeTracker::TrackSet WithoutReplayUnlessLoaded(MemberChangeTracker::TrackSet mask)
{
    return SessionIsLoaded() ? mask : (mask & ~MemberChangeTracker::kReplayChannel);
}
int HeightOf(const TreeListBase* n)
{
    return n ? n->Height() : 0;
}
}  // namespace

TreeListBase::TreeListBase(std::uint16_t id) : m_id(id) {}

// A node deleted while it has an owner takes itself out first, so the owner is not left with links
// to freed memory.
TreeListBase::~TreeListBase()
{
    if (m_owner) m_owner->BaseRemove(this);
}

void TreeListBase::AttachTracker(MemberChangeTracker* parent, TrackSet mask, std::uint32_t index)
{
    // The parent is set before BindTracker clears the changes and sets the new flags. A null
    // parent leaves those flags as they are.
    m_tracker.SetParent(parent, mask, index);
    if (parent) BindTracker(mask);
}

void TreeListBase::Record(ByteWriter&) {}

int TreeListBase::Playback(ByteReader&, bool)
{
    return 0;
}

void TreeListBase::BindTracker(TrackSet mask)
{
    m_tracker.Clear(mask);
    m_newFlags = WithoutReplayUnlessLoaded(mask);
}

bool TreeListBase::IsChanged(TrackSet mask)
{
    return m_tracker.IsChanged(mask);
}

void TreeListBase::WriteClientChanges(ByteWriter&, TrackSet) {}

void TreeListBase::ReadClientChanges(ByteReader&) {}

// Does not move the node. One that is linked in a tree must keep its place in the order, or
// LowerBound will search the wrong side.
void TreeListBase::SetId(std::uint16_t id)
{
    m_id = id;
}

void TreeListBase::MarkNew()
{
    if (m_tracker.InUse()) {
        m_newFlags = WithoutReplayUnlessLoaded(m_tracker.MaskInParent());
        m_tracker.NotifyParent();
    } else {
        m_newFlags = 0;
    }
}

void TreeListBase::ClearLinks()
{
    m_parent = m_left = m_right = m_prev = m_next = nullptr;
    m_balance = 0;
    m_height = 1;
}

// First node in order whose id is not below the given one. It goes on to the left after a match,
// so among equal ids the earliest is found: in 10, 20, 20, 30, asking for 20 gives the first 20,
// 25 gives 30 and 31 gives null.
TreeListBase* TreeListBase::LowerBound(TreeListBase* root, std::uint16_t id)
{
    TreeListBase* found = nullptr;
    for (TreeListBase* n = root; n;) {
        if (n->GetId() >= id) {
            found = n;
            n = n->m_left;
        } else {
            n = n->m_right;
        }
    }
    return found;
}

TreeListBase* TreeListBase::Find(TreeListBase* root, std::uint16_t id)
{
    TreeListBase* n = LowerBound(root, id);
    return n && n->GetId() == id ? n : nullptr;
}

// Positive balance means the right side is higher. The children's heights must already be current.
void TreeListBase::UpdateHeight(TreeListBase* n)
{
    const int l = HeightOf(n->m_left), r = HeightOf(n->m_right);
    n->m_balance = static_cast<std::int8_t>(r - l);
    n->m_height = static_cast<std::uint8_t>(std::max(l, r) + 1);
}

// Needs a right child, which moves up into n's place. The chain is untouched, since a rotation
// keeps the order.
TreeListBase* TreeListBase::RotateLeft(TreeListBase* n)
{
    TreeListBase* c = n->m_right;
    n->m_right = c->m_left;
    if (c->m_left) c->m_left->m_parent = n;
    c->m_parent = n->m_parent;
    if (n->m_parent) (n->m_parent->m_left == n ? n->m_parent->m_left : n->m_parent->m_right) = c;
    c->m_left = n;
    n->m_parent = c;
    // n is now below c, so its height has to be settled first.
    UpdateHeight(n);
    UpdateHeight(c);
    return c;
}

TreeListBase* TreeListBase::RotateRight(TreeListBase* n)
{
    TreeListBase* c = n->m_left;
    n->m_left = c->m_right;
    if (c->m_right) c->m_right->m_parent = n;
    c->m_parent = n->m_parent;
    if (n->m_parent) (n->m_parent->m_left == n ? n->m_parent->m_left : n->m_parent->m_right) = c;
    c->m_right = n;
    n->m_parent = c;
    UpdateHeight(n);
    UpdateHeight(c);
    return c;
}

// Climbs to the root without stopping early, which is why its result can serve as the new root.
// Inserting 1, 2, 3 gives node 1 a balance of 2, and a left rotation puts 2 on top.
TreeListBase* TreeListBase::RebalanceUp(TreeListBase* n)
{
    TreeListBase* top = nullptr;
    while (n) {
        UpdateHeight(n);
        if (n->m_balance > 1) {
            // With 1, 3, 2 the right child leans left; one rotation at node 1 would only mirror
            // the imbalance, so the child is turned first.
            if (n->m_right->m_balance < 0) RotateRight(n->m_right);
            n = RotateLeft(n);
        } else if (n->m_balance < -1) {
            if (n->m_left->m_balance > 0) RotateLeft(n->m_left);
            n = RotateRight(n);
        }
        top = n;
        n = n->m_parent;
    }
    return top;
}

// Equal ids go right, so a new node lands behind those already there. The last nodes passed on the
// way right and left are its neighbours in the chain.
TreeListBase* TreeListBase::InsertNode(TreeListBase* root, TreeListBase* node)
{
    node->ClearLinks();
    TreeListBase *parent = nullptr, *pred = nullptr, *succ = nullptr;
    for (TreeListBase* cur = root; cur;) {
        parent = cur;
        if (node->GetId() < cur->GetId()) {
            succ = cur;
            cur = cur->m_left;
        } else {
            pred = cur;
            cur = cur->m_right;
        }
    }
    node->m_parent = parent;
    if (!parent) return node;
    (node->GetId() < parent->GetId() ? parent->m_left : parent->m_right) = node;
    node->m_prev = pred;
    node->m_next = succ;
    if (pred) pred->m_next = node;
    if (succ) succ->m_prev = node;
    return RebalanceUp(parent);
}

// Relinks nodes rather than copying contents, so pointers to the remaining nodes stay good. The
// removed node is not deleted.
TreeListBase* TreeListBase::RemoveNode(TreeListBase* root, TreeListBase* node)
{
    if (node->m_left && node->m_right) {
        // Swap places with the in-order successor (the next node of the chain), which has no left child.
        TreeListBase* s = node->m_next;
        TreeListBase *np = node->m_parent, *nl = node->m_left, *nr = node->m_right, *sp = s->m_parent,
                     *sr = s->m_right;
        std::swap(node->m_balance, s->m_balance);
        std::swap(node->m_height, s->m_height);
        s->m_parent = np;
        if (!np) root = s;
        else (np->m_left == node ? np->m_left : np->m_right) = s;
        s->m_left = nl;
        nl->m_parent = s;
        // When the successor is the node's own right child, the general branch would make it its
        // own child and parent.
        if (nr == s) {
            s->m_right = node;
            node->m_parent = s;
        } else {
            s->m_right = nr;
            nr->m_parent = s;
            sp->m_left = node;
            node->m_parent = sp;
        }
        node->m_left = nullptr;
        node->m_right = sr;
        if (sr) sr->m_parent = node;
    }
    TreeListBase* child = node->m_left ? node->m_left : node->m_right;
    TreeListBase* p = node->m_parent;
    if (child) child->m_parent = p;
    if (!p) root = child;
    else (p->m_left == node ? p->m_left : p->m_right) = child;
    if (node->m_prev) node->m_prev->m_next = node->m_next;
    if (node->m_next) node->m_next->m_prev = node->m_prev;
    node->ClearLinks();
    // Without a parent, the remaining child was a balanced subtree already and becomes the root as
    // it is.
    return p ? RebalanceUp(p) : root;
}

// Deletes everything below root but not root itself, which is left as a single node with its owner
// unchanged.
void TreeListBase::ChopDownTree(TreeListBase* root)
{
    if (!root) {
        ReportError("TreeListBase::ChopDownTree:  this == NULL.  Please report this error");
        return;
    }
    std::vector<TreeListBase*> pending, doomed;
    auto push = [&](TreeListBase* n) {
        // The same child on both sides would be queued, and then deleted, twice.
        if (n->m_left && n->m_left == n->m_right) {
            ReportError("TreeListBase::ChopDownTree:  leftChild == rightChild.  Please report this error");
            n->m_right = nullptr;
        }
        if (n->m_left) pending.push_back(n->m_left);
        if (n->m_right) pending.push_back(n->m_right);
    };
    push(root);
    while (!pending.empty()) {
        TreeListBase* n = pending.back();
        pending.pop_back();
        push(n);
        doomed.push_back(n);
    }
    // All nodes lose their owner before the first is deleted; otherwise each destructor would call
    // BaseRemove on a tree being taken apart.
    for (TreeListBase* n : doomed) {
        n->ClearLinks();
        n->m_owner = nullptr;
    }
    root->ClearLinks();
    for (TreeListBase* n : doomed) delete n;
}

// Recomputes the stored heights and balances from the links, then walks the chain against the
// in-order sequence. An empty tree passes only with both ends null.
bool TreeListBase::CheckTree(const TreeListBase* root, const TreeListBase* first, const TreeListBase* last)
{
    if (!root) return !first && !last;
    if (root->m_parent) return false;
    std::vector<const TreeListBase*> order;
    bool ok = true;
    // Heights, balances and parent links, collecting the in-order sequence.
    struct Rec {
        static int Check(const TreeListBase* n, bool& ok, std::vector<const TreeListBase*>& order)
        {
            if (!n) return 0;
            if (n->m_left && n->m_left->m_parent != n) ok = false;
            if (n->m_right && n->m_right->m_parent != n) ok = false;
            const int l = Check(n->m_left, ok, order);
            order.push_back(n);
            const int r = Check(n->m_right, ok, order);
            if (n->m_balance != r - l || n->m_height != std::max(l, r) + 1 || r - l > 1 || l - r > 1) ok = false;
            return std::max(l, r) + 1;
        }
    };
    Rec::Check(root, ok, order);
    const TreeListBase* c = first;
    for (std::size_t i = 0; i < order.size(); ++i, c = c ? c->m_next : nullptr) {
        // A chain that is too short fails here because c has become null; one that is too long
        // fails at the end, where c must be null.
        if (c != order[i]) return false;
        if (i && order[i - 1]->GetId() > order[i]->GetId()) return false;
        if (i && order[i]->m_prev != order[i - 1]) return false;
    }
    return ok && c == nullptr && last == order.back() && first && !first->m_prev;
}
