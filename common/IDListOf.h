#pragma once
// The typed id-keyed list of records of class T (T derives from TreeList<T>, at any base position).
#include <cstdint>
#include <memory>
#include <type_traits>

#include "common/IDListOfBase.h"
#include "common/IDListTraits.h"

class IDRec;

template <class T>
class IDListOf : public IDListOfBase {
public:
    IDListOf() = default;

    /// Takes ownership. The element keeps its id (from NextFreeId or from a file).
    T* Insert(T* e)
    {
        if (!BaseInsert(AsNode(e))) return nullptr;
        return e;
    }
    T* Insert(std::unique_ptr<T> e)
    {
        T* raw = e.get();
        if (!BaseInsert(AsNode(raw))) return nullptr;
        e.release();
        return raw;
    }
    /// Takes the element out without deleting it; the caller owns it again.
    virtual void Remove(T* e)
    {
        BaseRemove(AsNode(e));
        IDListTraits<T>::AfterListChange();
    }
    /// Empties the list, deleting every element.
    virtual void RemoveAll() { BaseRemoveAll(); }
    /// Remove through the virtual slot, then delete.
    void Erase(T* e)
    {
        Remove(e);
        delete e;
    }

    /// First element with this id (locked, through the find cache), or null.
    T* Find(std::uint16_t id) { return AsElement(FindNode(id)); }

    T* First() const { return AsElement(FirstNode()); }
    T* Last() const { return AsElement(LastNode()); }
    static T* Next(const T* e) { return AsElement(AsNode(const_cast<T*>(e))->Next()); }
    /// The element at this place in id order (0 the first), null past the end; see NodeAt.
    T* At(std::uint32_t index) const { return AsElement(NodeAt(index)); }

    /// For each element of the other list in id order, inserts a new IDRec with the same id.
    void CopyIds(const IDListOfBase& other)
        requires std::is_same_v<T, IDRec>
    {
        for (const TreeListBase* n = other.FirstNode(); n; n = n->Next()) Insert(std::make_unique<T>(n->GetId()));
    }

    static TreeListBase* AsNode(T* e) { return e; }
    static T* AsElement(TreeListBase* n) { return static_cast<T*>(n); }
};
