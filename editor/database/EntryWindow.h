#pragma once
// The frame every database entry window shares: a hook copies a record into a dialog specification's
// items, the window turns each item into a field (by a table in item order), and when the user commits
// (&Ok, &Previous, &Next) its destruction parses every field back into its item and calls the
// store-back, then opens the neighbour asked for. Sub-record categories show one pair of lists at a
// time (the record's current entries and every record of the type) with an arc list for those that
// carry arcs. Nothing here touches a record: the items are the only channel both ways.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/DialogSpec.h"
#include "gameui/ListWidgets.h"
#include "uikit/UIWindow.h"

class UIW_VT_LIST;

/// What an item becomes in an entry window.
enum class EntryItem : std::uint8_t {
    Unsigned16,  ///< number item shown 0..65535
    Signed16,    ///< number item shown -32768..32767
    Big,         ///< big-number item, unsigned 32-bit
    Real,        ///< real item
    Text,        ///< string item
    OneChoice,   ///< list item, one selected entry
    Check,       ///< list item, any entries ticked
    Current,     ///< list item: a sub-record category's current entries
    Annex,       ///< list item: the category's every record (never read back)
    Arcs,        ///< list item: the arc boxes (never read back)
    Neighbour,   ///< number item: previous or next record id (never read back; the last two items)
    View,        ///< list item shown with its marks, never changed nor read back
    Hidden,      ///< list item without a field (never read back)
    HiddenNumber,  ///< number item without a field (never read back)
};

/// One item's field. Positions are character cells (column, row).
struct EntryFieldSpec {
    EntryItem kind = EntryItem::Unsigned16;
    const char* prompt = nullptr;  ///< none: no prompt
    int promptColumn = 0, promptRow = 0;
    int column = 0, row = 0;
    int width = 8, height = 1;  ///< lists: width and height in cells
    const char* range = nullptr;  ///< numbers: the range text
    int maxLength = 0;  ///< texts: the kit's maximum length, terminator counted
    bool scrollBar = true;  ///< lists
};

/// A caption without a field.
struct EntryHeading {
    const char* text;
    int column, row;
};

/// A sub-record category: its button and its two list items (current, annex).
struct EntryCategory {
    const char* button;
    int column;
    int buttonCode, currentCode, annexCode;
    std::size_t currentItem, annexItem;
    bool arcs = false;
};

/// A pair shown at all times (the items' own places): a single click on an annex entry adds it to
/// the current list, on a current entry removes it. The current list starts as the record has it
/// (empty too); "NONE" stands in it once its last entry went.
struct EntryPair {
    std::size_t currentItem, annexItem;
    int currentCode, annexCode;
    bool currentSorted = false;  ///< the current list in text order too (else in the order added)
};

/// An entry window's table.
struct EntryLayout {
    std::string caption;
    bool titleBar = true;
    std::vector<EntryFieldSpec> items;  ///< in item order
    std::vector<std::size_t> displayOrder;  ///< item indices in keyboard order; empty: item order
    std::vector<EntryHeading> headings;
    std::vector<EntryCategory> categories;
    std::vector<EntryPair> pairs;
    int categoryRow = 24, pairRow = 25, pairHeight = 8;
    // The shared area across the whole width: a current entry holds its arcs' text after its name, the
    // arc list its captions.
    int currentColumn = 1, currentWidth = 52, arcColumn = 54, arcWidth = 29, annexColumn = 84, annexWidth = 43;
    std::size_t arcItem = static_cast<std::size_t>(-1);  ///< the arc list's item; none by default
    int arcCode = 1019;
    int buttonRow = 34;
    int buttonColumns[4] = {1, 19, 37, 55};  ///< &Ok, &Previous, &Next, &Cancel
};

/// An entry of an entry window's lists: a DataButton with its value and, in arc categories, its arcs.
class EntryButton : public DataButton {
public:
    EntryButton(UI_CALLBACK callback, std::uint16_t buttonFlags, int width, const std::string& text, std::uint32_t value, int code);
    std::uint32_t Value() const { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(data)); }
    std::uint8_t arcs = 0;
};

/// The kit leaves check and radio entries' marks to their lists: these user functions set them on the
/// select code. One choice: this entry becomes the list's only selected one; a check entry toggles.
int PickOneEntry(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
int ToggleEntry(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);

/// Puts the close event (-11) for the object's root window at the tail of the event queue.
void PostCloseOf(UI_WINDOW_OBJECT* object);

class DBEntryWindow : public UIW_WINDOW {
public:
    using Hook = std::function<UIW_WINDOW*(std::uint16_t id)>;
    static constexpr int kOk = 0, kCancel = 1, kNext = 7, kPrevious = 8;
    static constexpr const char* kPlaceholder = "NONE";

    /// A window for the spec when its items match the table (kinds and count); otherwise the mismatch
    /// is logged, the spec freed and null returned. `reopen` opens a record of the same type (the
    /// neighbours); `discard` runs when the window closes without a commit (a record the hook made).
    static DBEntryWindow* Create(std::unique_ptr<DialogSpec> spec, const EntryLayout& layout, Hook reopen,
                                 std::function<void()> discard = nullptr);
    ~DBEntryWindow() override;
    /// Esc closes the window as &Cancel does.
    int HandleEvent(UI_EVENT& event) override;

    /// The user function of the window's buttons and list entries.
    static int ButtonHandler(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);

    // What tests and the outside look at.
    const DialogSpec& Spec() const { return *m_spec; }
    const EntryLayout& Layout() const { return m_layout; }
    UI_WINDOW_OBJECT* Field(std::size_t item) const { return item < m_fields.size() ? m_fields[item] : nullptr; }
    UIW_VT_LIST* List(std::size_t item) const;
    UIW_BUTTON* Button(int value) const;
    UIW_BUTTON* CategoryButton(std::size_t category) const;
    std::size_t ShownCategory() const { return m_shown; }
    EntryButton* SelectedEntry() const { return m_selected; }
    std::uint16_t PreviousId() const { return m_previous; }
    std::uint16_t NextId() const { return m_next; }
    bool Committing() const { return m_commit; }

    /// The button handler's work for one button value (tests call it as a click would). Windows with
    /// widgets of their own take their values first.
    virtual int Act(UIW_BUTTON* button, int code);

protected:
    /// The items, for windows that read their own widgets back (in their destructor, before the frame's).
    DialogSpec& MutableSpec() { return *m_spec; }
    DBEntryWindow(std::unique_ptr<DialogSpec> spec, const EntryLayout& layout, Hook reopen, std::function<void()> discard);
    /// Whether the spec's items match the table; a mismatch is logged, the spec freed and `discard` run.
    static bool Accepts(std::unique_ptr<DialogSpec>& spec, const EntryLayout& layout, const std::function<void()>& discard);

private:
    void Build();
    UI_WINDOW_OBJECT* MakeField(std::size_t item);
    UIW_VT_LIST* MakeList(std::size_t item, int left, int top, int width, int height, bool scrollBar, std::uint16_t buttonFlags,
                          int code, bool sorted);
    void ShowCategory(std::size_t category);
    void AddFromAnnex(EntryButton* annexEntry);
    void RemoveCurrent(EntryButton* entry);
    void AddTo(UIW_VT_LIST* list, EntryButton* annexEntry, int currentCode, int width);
    void RemoveFrom(UIW_VT_LIST* list, EntryButton* entry, int width);
    const EntryPair* PairOfCode(int code, bool& current) const;
    void SelectCurrent(EntryButton* entry);
    void ArcBoxClicked(EntryButton* box);
    void RefreshArcs();
    const EntryCategory* CategoryOfCode(int code, bool& current) const;
    void ReadBack();
    UIW_VT_LIST* ArcList() const;  ///< null without an arc category

    std::unique_ptr<DialogSpec> m_spec;
    EntryLayout m_layout;
    Hook m_reopen;
    std::function<void()> m_discard;
    std::vector<UI_WINDOW_OBJECT*> m_fields;  ///< per item; null where the item has no own field
    std::vector<UIW_VT_LIST*> m_lists;        ///< per item; null where the item is no list
    std::vector<UIW_BUTTON*> m_buttons;       ///< &Ok, &Previous, &Next, &Cancel
    std::vector<UIW_BUTTON*> m_categoryButtons;
    std::size_t m_shown = 0;
    EntryButton* m_selected = nullptr;
    EntryButton* m_lastRemoved = nullptr;
    std::uint16_t m_previous = 0, m_next = 0;
    bool m_commit = false;
};

/// Whether an item kind of the table matches the spec's item kind.
bool EntryItemMatches(EntryItem item, DialogItemKind kind);
