#pragma once
// A locked list of LinkedList<T> nodes with head, tail and count. It owns its elements: Remove hands an
// element back to the caller, RemoveAll and the destructor delete them. Callers iterate from First()
// along Next() and guarantee nobody changes the list meanwhile.
#include <cstdint>

#include "common/DiagnosticHandlers.h"
#include "common/LinkedList.h"
#include "zephlib/MPCriticalSection.h"

template <class T>
class ListOf {
public:
    using Node = LinkedList<T>;

    ListOf() = default;
    ListOf(const ListOf&) = delete;
    ListOf& operator=(const ListOf&) = delete;

    virtual void RemoveAll()
    {
        ThreadSafe guard(m_lock);
        while (m_head) {
            T* e = AsElement(m_head);
            Remove(e);
            delete e;
        }
    }
    virtual ~ListOf() { ListOf::RemoveAll(); }

    /// Adds a chain (any node of it) before the head; a null chain does nothing.
    virtual void InsertHead(T* chain)
    {
        ThreadSafe guard(m_lock);
        if (!Claim(chain)) return;
        Node* first = Node::GetFirstNode(chain);
        Node* last = Node::GetLastNode(chain);
        m_count += Node::CountChain(first);
        if (m_head) {
            last->m_next = m_head;
            m_head->m_prev = last;
        } else {
            m_tail = last;
        }
        m_head = first;
    }
    /// Adds a chain (any node of it) after the tail; a null chain does nothing.
    virtual void Append(T* chain)
    {
        ThreadSafe guard(m_lock);
        if (!Claim(chain)) return;
        Node* first = Node::GetFirstNode(chain);
        Node* last = Node::GetLastNode(chain);
        m_count += Node::CountChain(first);
        if (m_head) {
            m_tail->m_next = first;
            first->m_prev = m_tail;
        } else {
            m_head = first;
        }
        m_tail = last;
    }
    virtual void InsertBefore(T* chain, T* member)
    {
        ThreadSafe guard(m_lock);
        if (AsNode(member) == m_head) {
            InsertHead(chain);
            return;
        }
        if (!Claim(chain)) return;
        m_count += Node::InsertChainBefore(chain, member);
    }
    virtual void InsertAfter(T* chain, T* member)
    {
        ThreadSafe guard(m_lock);
        if (AsNode(member) == m_tail) {
            Append(chain);
            return;
        }
        if (!Claim(chain)) return;
        m_count += Node::AppendChain(chain, member);
    }
    /// Takes a member out without deleting it.
    virtual void Remove(T* member)
    {
        ThreadSafe guard(m_lock);
        Unlink(AsNode(member));
    }

    T* First() const { return AsElement(m_head); }
    T* Last() const { return AsElement(m_tail); }
    std::uint32_t Count() const { return m_count; }
    MPCriticalSection& Lock() { return m_lock; }

protected:
    static Node* AsNode(T* e) { return e; }
    static T* AsElement(Node* n) { return static_cast<T*>(n); }

private:
    friend class LinkedList<T>;

    /// Marks every node of the chain as this list's; refuses a chain already in a list.
    bool Claim(T* chain)
    {
        if (!chain) return false;
        Node* first = Node::GetFirstNode(chain);
        for (Node* n = first; n; n = n->m_next) {
            if (n->m_owner) {
                ReportError("ListOf: a node inserted into a list is already in one");
                return false;
            }
        }
        for (Node* n = first; n; n = n->m_next) n->m_owner = this;
        return true;
    }
    void Unlink(Node* n)
    {
        ThreadSafe guard(m_lock);
        if (!n || n->m_owner != this) return;
        if (m_head == n) m_head = n->m_next;
        if (m_tail == n) m_tail = n->m_prev;
        if (n->m_prev) n->m_prev->m_next = n->m_next;
        if (n->m_next) n->m_next->m_prev = n->m_prev;
        n->m_next = n->m_prev = nullptr;
        n->m_owner = nullptr;
        --m_count;
    }

    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    std::uint32_t m_count = 0;
    MPCriticalSection m_lock;
};
