/*
 * Implements a doubly linked list whose links live in the elements themselves, so an element can
 * be in one list at a time. The owner pointer ties the two sides together: a deleted element
 * removes itself from its list, and a deleted list deletes its elements. Add keeps the order of
 * compareFunction if there is one, and otherwise appends.
 */
#include "uikit/UIList.h"

UI_ELEMENT::~UI_ELEMENT()
{
    if (owner) owner->Remove(this);
}

// Empties the list without deleting anything; the elements can then join another list.
void UI_LIST::Detach()
{
    for (UI_ELEMENT* e = first; e;) {
        UI_ELEMENT* next = e->next;
        e->owner = nullptr;
        e->previous = e->next = nullptr;
        e = next;
    }
    first = last = current = nullptr;
}

UI_LIST::~UI_LIST()
{
    UI_LIST::DeleteAll();
}

void UI_LIST::DeleteAll()
{
    for (UI_ELEMENT* e = first; e;) {
        UI_ELEMENT* next = e->next;
        // Clearing the owner first keeps the element's destructor from calling Remove on the list
        // being emptied.
        e->owner = nullptr;
        e->previous = e->next = nullptr;
        delete e;
        e = next;
    }
    first = last = current = nullptr;
}

// Both pointers must be non-null, and after must already be in this list.
void UI_LIST::LinkAfter(UI_ELEMENT* element, UI_ELEMENT* after)
{
    element->owner = this;
    element->previous = after;
    element->next = after->next;
    if (after->next)
        after->next->previous = element;
    else
        last = element;
    after->next = element;
}

// A null reference appends. The element must not be in a list already, since its old neighbours
// are not relinked.
UI_ELEMENT* UI_LIST::InsertBefore(UI_ELEMENT* element, UI_ELEMENT* reference)
{
    if (!element) return nullptr;
    element->owner = this;
    if (!first) {
        element->previous = element->next = nullptr;
        first = last = element;
    } else if (!reference) {
        element->next = nullptr;
        LinkAfter(element, last);
    } else {
        element->next = reference;
        element->previous = reference->previous;
        if (reference->previous)
            reference->previous->next = element;
        else
            first = element;
        reference->previous = element;
    }
    return element;
}

UI_ELEMENT* UI_LIST::Add(UI_ELEMENT* element)
{
    if (!element) return nullptr;
    if (!compareFunction || !first) return InsertBefore(element, nullptr);
    // The end is tried first, so elements added in ascending order need one comparison, and one
    // equal to the last goes behind it.
    if (compareFunction(last, element) <= 0) return InsertBefore(element, nullptr);
    if (compareFunction(first, element) >= 0) return InsertBefore(element, first);
    // Bisect: low compares below the element, high above it.
    UI_ELEMENT* low = first;
    UI_ELEMENT* high = last;
    for (;;) {
        UI_ELEMENT* forward = low;
        UI_ELEMENT* backward = high;
        // Walks inward from both ends to find the middle, which saves comparisons rather than
        // steps. Adding 25 to 10, 20, 30, 40 tests 20 (low), then 30 (high); now the middle is low
        // itself, and 25 is linked after 20.
        while (forward != backward && forward->next != backward) {
            forward = forward->next;
            if (forward == backward) break;
            backward = backward->previous;
        }
        UI_ELEMENT* middle = forward;
        if (middle == low) {
            LinkAfter(element, low);
            return element;
        }
        const int c = compareFunction(middle, element);
        if (c > 0)
            high = middle;
        else if (c < 0)
            low = middle;
        else {
            LinkAfter(element, middle);
            return element;
        }
    }
}

// Returns the element that followed, or null after the last, so a caller can remove while walking.
// An element of another list comes back untouched.
UI_ELEMENT* UI_LIST::Remove(UI_ELEMENT* element)
{
    if (!element) return nullptr;
    if (element->owner != this) return element;
    UI_ELEMENT* following = element->next;
    if (element->previous)
        element->previous->next = element->next;
    else
        first = element->next;
    if (element->next)
        element->next->previous = element->previous;
    else
        last = element->previous;
    // The current mark does not move on to a neighbour; it becomes null.
    if (current == element) current = nullptr;
    element->previous = element->next = nullptr;
    element->owner = nullptr;
    return following;
}

int UI_LIST::Count() const
{
    int n = 0;
    for (const UI_ELEMENT* e = first; e; e = e->next) ++n;
    return n;
}

int UI_LIST::IndexOf(const UI_ELEMENT* element) const
{
    if (!element) return -1;
    int i = 0;
    for (const UI_ELEMENT* e = first; e; e = e->next, ++i)
        if (e == element) return i;
    return -1;
}

UI_LIST_BLOCK::~UI_LIST_BLOCK()
{
    // With the links dropped, the DeleteAll in the list destructor finds nothing, so the block's
    // elements are not deleted one by one.
    Detach();
    freeList.Detach();
}
