#pragma once
// The kit's one collection: an intrusive, doubly linked list of UI_ELEMENTs. Devices, queued events,
// windows, children and clip regions all live in such lists. A list owns the elements linked into it;
// an element deleted while still linked takes itself out of its list first.

class UI_LIST;

class UI_ELEMENT {
public:
    UI_ELEMENT() = default;
    UI_ELEMENT(const UI_ELEMENT&) = delete;
    UI_ELEMENT& operator=(const UI_ELEMENT&) = delete;
    virtual ~UI_ELEMENT();
    /// Request hook; window objects answer their numbered requests here. The base answers null.
    virtual void* Request(int /*requestCode*/, void* /*data*/, int /*kind*/) { return nullptr; }

    UI_ELEMENT* Previous() const { return previous; }
    UI_ELEMENT* Next() const { return next; }
    /// The list the element is linked into, null for none.
    UI_LIST* Owner() const { return owner; }

private:
    friend class UI_LIST;
    UI_LIST* owner = nullptr;
    UI_ELEMENT* previous = nullptr;
    UI_ELEMENT* next = nullptr;
};

/// > 0 when a sorts after b.
using UI_COMPARE = int (*)(UI_ELEMENT* a, UI_ELEMENT* b);

class UI_LIST {
public:
    explicit UI_LIST(UI_COMPARE compare = nullptr) : compareFunction(compare) {}
    UI_LIST(const UI_LIST&) = delete;
    UI_LIST& operator=(const UI_LIST&) = delete;
    /// Deletes every element (the base DeleteAll: a derived override has already gone by then).
    virtual ~UI_LIST();
    /// Deletes every element, first to last, and empties the list.
    virtual void DeleteAll();

    /// Inserts by the compare function (equal elements go after their equals), else appends.
    UI_ELEMENT* Add(UI_ELEMENT* element);
    /// Links the element just before the reference; a null reference appends.
    UI_ELEMENT* InsertBefore(UI_ELEMENT* element, UI_ELEMENT* reference);
    /// Unlinks the element without deleting it and returns its former successor. An element of another
    /// list (or of none) is returned unchanged and nothing changes.
    UI_ELEMENT* Remove(UI_ELEMENT* element);
    int Count() const;
    /// Zero-based position, -1 for null or an element not in this list.
    int IndexOf(const UI_ELEMENT* element) const;

    UI_ELEMENT* First() const { return first; }
    UI_ELEMENT* Last() const { return last; }
    UI_ELEMENT* Current() const { return current; }
    void SetCurrent(UI_ELEMENT* element) { current = element; }
    UI_COMPARE CompareFunction() const { return compareFunction; }
    /// Orders later additions; elements already linked stay where they are.
    void SetCompareFunction(UI_COMPARE compare) { compareFunction = compare; }

protected:
    /// Forgets the chain without deleting anything (for lists that do not own their storage).
    void Detach();

private:
    void LinkAfter(UI_ELEMENT* element, UI_ELEMENT* after);

    UI_COMPARE compareFunction;
    UI_ELEMENT* first = nullptr;
    UI_ELEMENT* last = nullptr;
    UI_ELEMENT* current = nullptr;
};

/// A pool of preallocated elements: this list holds the ones in use, FreeList() the spare ones. The
/// derived class allocates the storage and links it into the free list; the block deletes no element.
class UI_LIST_BLOCK : public UI_LIST {
public:
    explicit UI_LIST_BLOCK(int noOfElements = 100, UI_COMPARE compare = nullptr)
        : UI_LIST(compare), noOfElements(noOfElements) {}
    ~UI_LIST_BLOCK() override;
    int ElementCount() const { return noOfElements; }
    UI_LIST& FreeList() { return freeList; }

private:
    class FreeChain : public UI_LIST {
    public:
        ~FreeChain() override { Detach(); }
        using UI_LIST::Detach;
    };
    int noOfElements;
    FreeChain freeList;
};
