/*
 * Builds and runs two dialogs that edit attack records in place: one moves weapons between mounts
 * and attacks, the other gives each ARM a target sensor. The opening functions take a DialogSpec,
 * whose list entries the rows point into, so those lists must not be resized while a dialog is
 * open. Clicks arrive at AttackButton or ArmButton, which find the dialog above the clicked row
 * and call its method. In the attack dialog each change keeps three numbers in step: the mount's
 * pool, the available row's copy and the real record. Both dialogs hold time compression from the
 * end of construction until destruction.
 */
#include "gameui/AttackDialog.h"

#include <algorithm>

#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "Arena/TimeCompression.h"
#include "Event/AttackEvents.h"
#include "gameui/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/ListWidgets.h"
#include "gameui/NameEntry.h"
#include "common/ResourceLoader.h"
#include "uikit/GlobalUILock.h"
#include "uikit/RedrawNow.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIString.h"
#include "uikit/UIVtList.h"
#include "uikit/UIWindowManager.h"

namespace {

constexpr int kAttackLayout = 0;  // laid out here, not from a description
constexpr std::uint32_t kAttackHelp = 0x40002;
constexpr std::uint32_t kRealTimeEnforced = 0x100;

AttackDialogWindow* g_attack = nullptr;
ARMAttackDialog* g_arm = nullptr;
// Gives each attack dialog a number of its own, so that a late answer from the count dialog can
// tell whether its dialog is still the current one.
std::uint32_t g_serial = 0;

int CellWidth() { return Kit().display ? std::max(Kit().display->cellWidth, 1) : 8; }
int CellHeight() { return Kit().display ? std::max(Kit().display->cellHeight, 1) : 16; }
// The display's columns and lines are divided by the cell size here, so the layout below counts in
// text cells; without a display it assumes 80 by 30.
int Columns() { return Kit().display ? Kit().display->columns / CellWidth() : 80; }
int Lines() { return Kit().display ? Kit().display->lines / CellHeight() : 30; }

template <class T>
T* At(T* o, int column, int row, int cells, int rows = 1)
{
    const int cw = CellWidth(), ch = CellHeight();
    // Right and bottom are the last pixels inside, hence the - 1. With cells of 8 by 16, column 1,
    // row 2 and 10 cells give {8, 32, 87, 47}.
    o->relativeRegion = {column * cw, row * ch, (column + cells) * cw - 1, (row + rows) * ch - 1};
    o->statusFlags |= WOS_GRAPHICS;
    return o;
}

std::string Text(std::uint32_t id, const char* fallback)
{
    std::string s = ResourceLoader::Load(id);
    return s.empty() ? fallback : s;
}

// A box of rows with its scroll bar, whole rows high (a height of cells shows a sliver of the next row).
UIW_VT_LIST* Box(UI_COMPARE compare, int column, int row, int width, int height)
{
    auto* list = At(new UIW_VT_LIST(0, 0, width * CellWidth(), height * CellHeight(), compare, WNF_NO_WRAP, 0), column, row, width, height);
    list->objectFlags |= WOF_BORDER;
    list->wholeRows = true;
    list->AddObject(new UIW_SCROLL_BAR(0, 0, SBF_VERTICAL, WOF_BORDER | WOF_SUPPORT_OBJECT));
    return list;
}

// A list lays its rows out again first; either way the object is drawn now, not at the next pass.
void Redraw(UI_WINDOW_OBJECT* o)
{
    // An object that is not on the screen has nothing to redraw, so the fill methods can also be
    // used while the dialog is still being built.
    if (!o || !o->screenId) return;
    if (auto* list = dynamic_cast<UIW_VT_LIST*>(o)) return RelayoutList(*list);
    RedrawNow(o);
}

void Mark(UI_WINDOW_OBJECT* o, bool on)
{
    if (!o) return;
    if (on) o->statusFlags |= WOS_SELECTED;
    else o->statusFlags &= ~WOS_SELECTED;
}

template <class W>
W* WindowOf(UI_WINDOW_OBJECT* o)
{
    for (; o; o = o->parent)
        if (auto* w = dynamic_cast<W*>(o)) return w;
    return nullptr;
}

// Live records first (the more damaging, then the sooner to hit), then by attacker, mount and weapon.
int CompareItems(UI_ELEMENT* a, UI_ELEMENT* b)
{
    const AttackRec* x = AttackDialogWindow::RecordOf(dynamic_cast<DataButton*>(static_cast<UI_WINDOW_OBJECT*>(a)));
    const AttackRec* y = AttackDialogWindow::RecordOf(dynamic_cast<DataButton*>(static_cast<UI_WINDOW_OBJECT*>(b)));
    // A row without a record counts as equal to any other, so nothing is read through a null
    // pointer.
    if (!x || !y) return 0;
    const bool lx = x->Live(), ly = y->Live();
    if (lx != ly) return lx ? -1 : 1;
    // Damage and time to impact count only between two live records; a pair that is not live goes
    // straight to the ids. Among live ones, damage 40 comes before 25, and at equal damage an
    // impact in 30 comes before one in 50.
    if (lx) {
        if (x->damageValue != y->damageValue) return x->damageValue > y->damageValue ? -1 : 1;
        if (x->timeToImpact != y->timeToImpact) return x->timeToImpact < y->timeToImpact ? -1 : 1;
    }
    if (x->attackerId != y->attackerId) return x->attackerId < y->attackerId ? -1 : 1;
    if (x->mountId != y->mountId) return x->mountId < y->mountId ? -1 : 1;
    if (x->weaponId != y->weaponId) return x->weaponId < y->weaponId ? -1 : 1;
    return 0;
}

/// A row of a box: the caller's item, its text from the left, drawn flat (a raised button's edges
/// take the room of the text's last lines).
DataButton* Row(UI_CALLBACK callback, const std::string& text, void* data, int code)
{
    // The row keeps the bare pointer it is given, so what it points to must last as long as the
    // row can be clicked.
    auto* b = new DataButton(callback, BTF_NO_TOGGLE | BTF_NO_3D, 0, text.c_str(), data, code);
    b->objectFlags &= ~WOF_JUSTIFY_CENTER;
    return b;
}

int AttackButton(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != 1002) return 0;
    auto* dialog = WindowOf<AttackDialogWindow>(object);
    auto* button = dynamic_cast<UIW_BUTTON*>(object);
    if (!dialog || !button) return code;
    auto* item = dynamic_cast<DataButton*>(object);
    // Only attacker and target rows really carry a dialog_list_member. Weapon rows carry an
    // AttackRec, so the pointer must not be followed before the switch has told the kinds apart.
    const auto* member = item ? static_cast<const dialog_list_member*>(item->data) : nullptr;
    switch (button->value) {
    case AttackDialogWindow::kAttacker:
        if (member) dialog->SelectAttacker(static_cast<std::uint16_t>(member->id));
        break;
    case AttackDialogWindow::kTarget:
        if (member) dialog->SelectTarget(static_cast<std::uint16_t>(member->id));
        break;
    case AttackDialogWindow::kAvailable:
    // Both weapon boxes share one path; ClickItem tells them apart by the row's value.
    case AttackDialogWindow::kAllocated: dialog->ClickItem(item); break;
    case AttackDialogWindow::kAllocateAll: dialog->AllocateAll(); break;
    case AttackDialogWindow::kDeallocateAll: dialog->DeallocateAll(); break;
    case AttackDialogWindow::kEnterNumber: dialog->EnterAllocationNumber(); break;
    default: break;
    }
    return code;
}

int ArmButton(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != 1002) return 0;
    auto* dialog = WindowOf<ARMAttackDialog>(object);
    auto* item = dynamic_cast<DataButton*>(object);
    if (!dialog || !item) return code;
    if (item->value == ARMAttackDialog::kArm) dialog->SelectArm(item);
    if (item->value == ARMAttackDialog::kSensor) dialog->PickSensor(item);
    return code;
}

UIW_BUTTON* Command(const char* text, int column, int row, int code, UI_CALLBACK callback)
{
    // The & that marks the hot key is counted as well, so "&Ok" takes 3 + 3 = 6 cells.
    const int cells = static_cast<int>(std::string_view(text).size()) + 3;
    auto* b = At(new UIW_BUTTON(0, 0, cells * CellWidth(), text, BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, callback, code), column, row, cells);
    return b;
}

void Show(UIW_WINDOW* window)
{
    if (UI_WINDOW_MANAGER* windows = InterfaceWindowManager()) windows->AddWindow(window);
}

}  // namespace

// --- CompressionHold ---------------------------------------------------------------------------------

void CompressionHold::Begin()
{
    // Without a session the realism bits count as 0, so the hold takes the plain stop below.
    Session* s = CurrentSession();
    const std::uint16_t realism = s ? static_cast<std::uint16_t>(s->realismLevel) : 0;
    if (realism & kRealTimeEnforced) {
        SuspendTimeCompression();
        m_suspended = true;
    } else if (!TimeCompression().stopped) {
        RequestTimeCompression(true);
        m_stopped = true;
    }
}

void CompressionHold::End()
{
    if (m_suspended) ResumeTimeCompression();
    if (m_stopped) RequestTimeCompression(false);
    // Cleared so that a second End, or one without a Begin, releases nothing.
    m_suspended = m_stopped = false;
}

// --- AttackDialogWindow ------------------------------------------------------------------------------

AttackDialogWindow::AttackDialogWindow(std::unique_ptr<DialogSpec> spec, const std::string& title)
    : Dialog_Window(kAttackLayout, 0, 0, title), m_serial(++g_serial)
{
    const int cw = CellWidth(), ch = CellHeight();
    const int columns = Columns(), lines = Lines();
    relativeRegion = {cw, ch, (columns - 1) * cw - 1, (lines - 1) * ch - 1};
    // On a screen of 80 by 30 cells, w is (80 - 8) / 2 = 36 and h is (30 - 11) / 2 = 9: the upper
    // boxes fill rows 2 to 10, the lower ones rows 12 to 20, and the right-hand pair starts at
    // column 38. The minimums keep the boxes usable on a very small screen.
    const int w = std::max((columns - 8) / 2, 10), h = std::max((lines - 11) / 2, 3);
    AddControl(0, At(new UIW_PROMPT(0, 0, w * cw, Text(8061070, "Attacking Units").c_str(), 0), 1, 1, w));
    AddControl(0, At(new UIW_PROMPT(0, 0, w * cw, Text(8061072, "Targets").c_str(), 0), 1, h + 2, w));
    AddControl(0, At(new UIW_PROMPT(0, 0, w * cw, Text(8061071, "Available Weapons").c_str(), 0), w + 2, 1, w));
    AddControl(0, At(new UIW_PROMPT(0, 0, w * cw, Text(8061073, "Allocated Weapons").c_str(), 0), w + 2, h + 2, w));
    m_attackers = Box(nullptr, 1, 2, w, h);
    m_targets = Box(nullptr, 1, h + 3, w, h);
    m_available = Box(CompareItems, w + 2, 2, w, h);
    m_allocated = Box(CompareItems, w + 2, h + 3, w, h);
    for (UIW_VT_LIST* box : {m_attackers, m_targets, m_available, m_allocated}) AddControl(0, box);
    int column = 1;
    for (auto [text, code] : {std::pair{"&Allocate All", kAllocateAll}, std::pair{"&Enter Allocation Number", kEnterNumber},
                              std::pair{"&Deallocate All", kDeallocateAll}}) {
        m_buttons.push_back(Command(text, column, 2 * h + 4, code, AttackButton));
        // A button is as wide as its text plus 3 cells, so adding 5 leaves two cells between
        // neighbours: the three start at columns 1, 19 and 48.
        column += static_cast<int>(std::string_view(text).size()) + 5;
        AddControl(0, m_buttons.back());
    }
    m_buttons.push_back(Command("&Ok", 1, 2 * h + 6, kOk, PostDialogAccept));
    AddControl(kTagAccept, m_buttons.back());
    m_buttons.push_back(Command("&Cancel", 10, 2 * h + 6, kCancel, PostDialogCancel));
    AddControl(kTagCancel, m_buttons.back());
    // The window holds every line it lays out.
    relativeRegion.bottom = std::max(relativeRegion.bottom, relativeRegion.top + (2 * h + 8) * ch + 10);

    // The title must be set before the move, after which spec is empty and the data is reached
    // through Spec().
    spec->title = title;
    BindSpec(std::move(spec));
    DialogSpec& s = *Spec();
    // The lists are, in order, attackers, targets, mount pools and attack records. With fewer than
    // four, none is read and the boxes stay empty.
    if (s.lists.size() >= 4) {
        // The pools and records are borrowed: the entries' data pointers keep them, so they may be
        // edited through these vectors but not deleted.
        for (dialog_list_member& m : s.lists[2])
            if (m.data) m_pools.push_back(static_cast<VirtualMount*>(m.data.get()));
        for (dialog_list_member& m : s.lists[3])
            if (m.data) m_records.push_back(static_cast<AttackRec*>(m.data.get()));
        for (int which : {0, 1}) {
            UIW_VT_LIST* box = which == 0 ? m_attackers : m_targets;
            // By reference, because each row stores the address of its entry; a copy would be gone
            // after the loop step.
            for (dialog_list_member& m : s.lists[static_cast<std::size_t>(which)])
                box->AddObject(Row(AttackButton, m.text, &m, which == 0 ? kAttacker : kTarget));
        }
        if (!s.lists[0].empty()) m_attacker = static_cast<std::uint16_t>(s.lists[0].front().id);
        if (!s.lists[1].empty()) m_target = static_cast<std::uint16_t>(s.lists[1].front().id);
    }
    Mark(m_attackers->First(), true);
    Mark(m_targets->First(), true);
    // Both fills filter by m_attacker and m_target, so they come after the first attacker and
    // target have been chosen.
    FillAvailable();
    FillAllocated();
    m_hold.Begin();
}

AttackDialogWindow::~AttackDialogWindow()
{
    // A later dialog may already have taken the pointer over; the older one must not clear it on
    // its way out.
    if (g_attack == this) g_attack = nullptr;
    // Retired rows belong to no box any more, so they are freed here and nowhere else.
    for (DataButton* b : m_retired) delete b;
    m_hold.End();
}

int AttackDialogWindow::HandleEvent(UI_EVENT& event)
{
    constexpr std::uint32_t kRightOrMiddle = 0x6600;
    const int type = static_cast<int>(event.type);
    // Decided before the base class gets the event, which it takes by reference and could alter.
    // The topic itself is set afterwards, so it is the last one set.
    const bool help = event.type == UIEventCode::BecomeCurrent ||
                      (type == 30 && !(static_cast<std::uint32_t>(event.rawCode) & kRightOrMiddle));
    const int result = Dialog_Window::HandleEvent(event);
    if (help) SetHelpTopic(ResourceLoader::Load(kAttackHelp).c_str());
    return result;
}

AttackRec* AttackDialogWindow::RecordOf(DataButton* item)
{
    // Attacker and target rows are DataButtons too, but their data is a dialog_list_member; the
    // value has to be checked before the cast.
    if (!item || (item->value != kAvailable && item->value != kAllocated)) return nullptr;
    return static_cast<AttackRec*>(item->data);
}

UIW_BUTTON* AttackDialogWindow::ActionButton(int code) const
{
    for (UIW_BUTTON* b : m_buttons)
        if (b->value == code) return b;
    return nullptr;
}

VirtualMount* AttackDialogWindow::PoolOf(const AttackRec& a) const
{
    // Records that match the same mount share its one count, so a weapon given to one target is no
    // longer there for another.
    for (VirtualMount* v : m_pools)
        if (v->Matches(a)) return v;
    return nullptr;
}

AttackRec* AttackDialogWindow::RealRecord(const AttackRec& copy) const
{
    // The copy supplies the mount and the weapon, the dialog's selection the attacker and the
    // target. That holds because FillAvailable copies only records of the selected pair and runs
    // again when either changes.
    for (AttackRec* r : m_records)
        if (r->mountId == copy.mountId && r->attackerId == m_attacker && r->weaponId == copy.weaponId && r->targetId == m_target) return r;
    return nullptr;
}

DataButton* AttackDialogWindow::AllocatedItemOf(const AttackRec* record) const
{
    for (UI_WINDOW_OBJECT* o = m_allocated->First(); o; o = UIW_WINDOW::Next(o))
        if (auto* b = dynamic_cast<DataButton*>(o); b && b->data == record) return b;
    return nullptr;
}

void AttackDialogWindow::Relabel(DataButton* item)
{
    if (AttackRec* r = RecordOf(item)) {
        item->SetText(r->Label().c_str());
        Redraw(item);
    }
}

void AttackDialogWindow::Retire(UIW_VT_LIST* box, DataButton* item)
{
    if (!item) return;
    // The selection must not go on naming a row that has left its box, or the next command would
    // act on it.
    if (item == m_selAvailable) m_selAvailable = nullptr;
    if (item == m_selAllocated) m_selAllocated = nullptr;
    box->RemoveObject(item);
    // Not deleted yet: the row may be the very one whose click is being handled, as when ReturnOne
    // takes away the last weapon.
    m_retired.push_back(item);
}

void AttackDialogWindow::Redisplay(UIW_VT_LIST* box) { Redraw(box); }

void AttackDialogWindow::ShowAllocated(AttackRec& record)
{
    record.shown = 1;
    // A record has at most one row: a second allocation changes the text of the one already there.
    if (DataButton* item = AllocatedItemOf(&record)) {
        Relabel(item);
        return;
    }
    auto* item = Row(AttackButton, record.Label(), &record, kAllocated);
    m_allocated->AddObject(item);
    // Takes the selection only if there is none, so allocating more does not move the player's
    // choice.
    if (!m_selAllocated) {
        m_selAllocated = item;
        Mark(item, true);
    }
    Redisplay(m_allocated);
}

void AttackDialogWindow::FillAvailable()
{
    while (auto* o = dynamic_cast<DataButton*>(m_available->First())) Retire(m_available, o);
    // Emptied only after the rows are out of the box, since each row points at one of these
    // copies.
    m_copies.clear();
    m_selAvailable = nullptr;
    for (const AttackRec* r : m_records) {
        if (r->attackerId != m_attacker || r->targetId != m_target) continue;
        AttackRec copy = *r;
        const VirtualMount* pool = PoolOf(*r);
        // The copy shows what the mount still has, not what the attack already uses. A record
        // holds its number in one byte, so a pool of 300 shows 255; a record without a pool shows
        // 0.
        copy.quantity = static_cast<std::uint8_t>(std::min<std::uint16_t>(pool ? pool->count : 0, 255));
        m_copies.push_back(copy);
        m_available->AddObject(Row(AttackButton, copy.Label(), &m_copies.back(), kAvailable));
    }
    m_selAvailable = dynamic_cast<DataButton*>(m_available->First());
    Mark(m_selAvailable, true);
    m_number = m_selAvailable ? RecordOf(m_selAvailable)->quantity : 0;
    Redisplay(m_available);
}

void AttackDialogWindow::FillAllocated()
{
    while (auto* o = dynamic_cast<DataButton*>(m_allocated->First())) Retire(m_allocated, o);
    m_selAllocated = nullptr;
    for (AttackRec* r : m_records) {
        // Filters by target alone, so weapons of every attacker on this target are listed. That is
        // why SelectAttacker does not need to fill this box again.
        if (r->targetId != m_target || !r->Live()) continue;
        r->shown = 1;
        m_allocated->AddObject(Row(AttackButton, r->Label(), r, kAllocated));
    }
    m_selAllocated = dynamic_cast<DataButton*>(m_allocated->First());
    Mark(m_selAllocated, true);
    Redisplay(m_allocated);
}

void AttackDialogWindow::SelectAttacker(std::uint16_t id)
{
    m_attacker = id;
    for (UI_WINDOW_OBJECT* o = m_attackers->First(); o; o = UIW_WINDOW::Next(o)) {
        auto* b = dynamic_cast<DataButton*>(o);
        Mark(o, b && static_cast<const dialog_list_member*>(b->data)->id == id);
    }
    Redisplay(m_attackers);
    FillAvailable();
}

void AttackDialogWindow::SelectTarget(std::uint16_t id)
{
    m_target = id;
    for (UI_WINDOW_OBJECT* o = m_targets->First(); o; o = UIW_WINDOW::Next(o)) {
        auto* b = dynamic_cast<DataButton*>(o);
        Mark(o, b && static_cast<const dialog_list_member*>(b->data)->id == id);
    }
    Redisplay(m_targets);
    FillAllocated();
    // The attacker of the first weapon allocated against it, when there is one.
    if (const AttackRec* first = RecordOf(m_selAllocated)) {
        // This also fills the available box, now for the new target, hence the return before the
        // call below.
        SelectAttacker(first->attackerId);
        return;
    }
    FillAvailable();
}

void AttackDialogWindow::ClickItem(DataButton* item)
{
    if (!item) return;
    if (item->value == kAvailable) {
        // The first click on a row only selects it; a click on the selected row moves one weapon.
        if (item != m_selAvailable) {
            Mark(m_selAvailable, false);
            Redraw(m_selAvailable);
            m_selAvailable = item;
            Mark(item, true);
            // The count dialog offers this number, so it must follow the selection.
            m_number = RecordOf(item)->quantity;
            return;
        }
        AllocateOne();
        return;
    }
    if (item->value == kAllocated) {
        if (item != m_selAllocated) {
            Mark(m_selAllocated, false);
            Redraw(m_selAllocated);
            m_selAllocated = item;
            Mark(item, true);
            return;
        }
        ReturnOne();
    }
}

void AttackDialogWindow::AllocateOne()
{
    AttackRec* copy = RecordOf(m_selAvailable);
    // A used-up row stays in the box with quantity 0; further clicks on it end here.
    if (!copy || copy->status != 0 || copy->quantity == 0) return;
    AttackRec* real = RealRecord(*copy);
    VirtualMount* pool = PoolOf(*copy);
    // Everything is checked before the first count changes, so a refusal leaves pool, copy and
    // record in agreement. The limit of 255 keeps the record's byte from wrapping to 0.
    if (!real || !pool || pool->count == 0 || real->quantity == 255) return;
    --pool->count;
    --copy->quantity;
    m_number = copy->quantity;
    Relabel(m_selAvailable);
    ++real->quantity;
    ShowAllocated(*real);
}

void AttackDialogWindow::AllocateNumber(int n)
{
    AttackRec* copy = RecordOf(m_selAvailable);
    if (!copy || n <= 0 || n > m_number || copy->status != 0 || copy->quantity == 0) return;
    AttackRec* real = RealRecord(*copy);
    VirtualMount* pool = PoolOf(*copy);
    // All counts must allow the whole number; nothing is moved in part. With a pool of 12, a copy
    // of 12 and a record of 3, entering 5 leaves 7, 7 and 8.
    if (!real || !pool || pool->count < n || n > copy->quantity || real->quantity + n > 255) return;
    m_number = static_cast<std::uint16_t>(m_number - n);
    pool->count = static_cast<std::uint16_t>(pool->count - n);
    copy->quantity = static_cast<std::uint8_t>(copy->quantity - n);
    copy->shown = 1;
    Relabel(m_selAvailable);
    real->quantity = static_cast<std::uint8_t>(real->quantity + n);
    ShowAllocated(*real);
}

void AttackDialogWindow::AllocateAll()
{
    AttackRec* copy = RecordOf(m_selAvailable);
    if (!copy || copy->status != 0 || copy->quantity == 0) return;
    AttackRec* real = RealRecord(*copy);
    VirtualMount* pool = PoolOf(*copy);
    if (!real || !pool) return;
    // A record counts at most 255 weapons: the rest stays in the pool.
    const int moved = std::min<int>(pool->count, 255 - real->quantity);
    copy->quantity = static_cast<std::uint8_t>(pool->count - moved);
    m_number = copy->quantity;
    Relabel(m_selAvailable);
    real->quantity = static_cast<std::uint8_t>(real->quantity + moved);
    pool->count = static_cast<std::uint16_t>(pool->count - moved);
    ShowAllocated(*real);
}

void AttackDialogWindow::ReturnOne()
{
    AttackRec* real = RecordOf(m_selAllocated);
    if (!real || real->quantity == 0) return;
    VirtualMount* pool = PoolOf(*real);
    // Without a matching pool the weapon still leaves the record, but no mount gets it back.
    if (pool) ++pool->count;
    --real->quantity;
    if (real->quantity > 0) Relabel(m_selAllocated);
    else {
        // The record itself stays in m_records with quantity 0, so it can be allocated again
        // later.
        Retire(m_allocated, m_selAllocated);
        Redisplay(m_allocated);
    }
    // The allocated box also lists other attackers' weapons; the available box changes only when
    // the returned one belongs to the attacker on show. Filling it again puts the selection back
    // on the first row.
    if (pool && pool->unitId == m_attacker) FillAvailable();
}

void AttackDialogWindow::DeallocateAll()
{
    AttackRec* real = RecordOf(m_selAllocated);
    if (!real || real->quantity == 0) return;
    VirtualMount* pool = PoolOf(*real);
    // The whole quantity goes back before it is zeroed; the other way round the pool would gain
    // nothing. Only the selected record is emptied, not every row in the box.
    if (pool) pool->count = static_cast<std::uint16_t>(pool->count + real->quantity);
    real->quantity = 0;
    Retire(m_allocated, m_selAllocated);
    Redisplay(m_allocated);
    if (pool && pool->unitId == m_attacker) FillAvailable();
}

void AttackDialogWindow::EnterAllocationNumber()
{
    const std::uint32_t serial = m_serial;
    // Captures the serial by value and not this, which could point to a deleted dialog by the time
    // the number arrives. The pointer alone would not do either, since another dialog may have
    // been opened meanwhile.
    OpenCountDialog(6, m_number, [serial](int n) {
        // The attack dialog may have closed while the number was typed.
        if (!g_attack || g_attack->m_serial != serial) return false;
        g_attack->AllocateNumber(n);
        // True says only that the dialog was still there; AllocateNumber may have refused the
        // number without a sign.
        return true;
    });
}

// --- ARMAttackDialog ---------------------------------------------------------------------------------

ARMAttackDialog::ARMAttackDialog(std::unique_ptr<DialogSpec> spec) : Dialog_Window(kAttackLayout, 0, 0, "ARM Target Selection")
{
    const int cw = CellWidth(), ch = CellHeight();
    const int columns = Columns(), lines = Lines();
    // On a screen of 80 by 30 cells, w is (80 - 12) / 2 = 34 and h is 30 - 10 = 20. With cells of
    // 8 by 16 the region below becomes {16, 32, 623, 458}.
    const int w = std::max((columns - 12) / 2, 10), h = std::max(lines - 10, 3);
    relativeRegion = {2 * cw, 2 * ch, (columns - 2) * cw - 1, 2 * ch + (h + 6) * ch + 10};
    AddControl(0, At(new UIW_PROMPT(0, 0, w * cw, "Allocated ARMs", 0), 1, 1, w));
    AddControl(0, At(new UIW_PROMPT(0, 0, w * cw, "Target Sensors", 0), w + 2, 1, w));
    m_arms = Box(nullptr, 1, 2, w, h);
    m_sensors = Box(nullptr, w + 2, 2, w, h);
    AddControl(0, m_arms);
    AddControl(0, m_sensors);
    m_buttons.push_back(Command("&Ok", 1, h + 4, kOk, PostDialogAccept));
    AddControl(kTagAccept, m_buttons.back());
    m_buttons.push_back(Command("&Cancel", 10, h + 4, kCancel, PostDialogCancel));
    AddControl(kTagCancel, m_buttons.back());

    spec->title = "ARM Target Selection";
    BindSpec(std::move(spec));
    DialogSpec& s = *Spec();
    if (!s.lists.empty())
        for (dialog_list_member& m : s.lists[0]) m_arms->AddObject(Row(ArmButton, m.text, &m, kArm));
    // Fills the sensor box for the first ARM at once; without any ARM it stays empty and
    // PickSensor does nothing.
    if (auto* first = dynamic_cast<DataButton*>(m_arms->First())) SelectArm(first);
    m_hold.Begin();
}

ARMAttackDialog::~ARMAttackDialog()
{
    if (g_arm == this) g_arm = nullptr;
    for (DataButton* b : m_retired) delete b;
    m_hold.End();
}

UIW_BUTTON* ARMAttackDialog::ActionButton(int code) const
{
    for (UIW_BUTTON* b : m_buttons)
        if (b->value == code) return b;
    return nullptr;
}

void ARMAttackDialog::Retire(DataButton* item)
{
    m_sensors->RemoveObject(item);
    m_retired.push_back(item);
}

void ARMAttackDialog::SelectArm(DataButton* item)
{
    if (!item) return;
    for (UI_WINDOW_OBJECT* o = m_arms->First(); o; o = UIW_WINDOW::Next(o)) Mark(o, o == item);
    Redraw(m_arms);
    m_selected = item;
    auto* member = static_cast<dialog_list_member*>(item->data);
    const auto* arm = static_cast<const ArmItem*>(member->data.get());
    // Sensor 0 stands for no choice, which marks the "NONE" row below. If the stored sensor is not
    // among this ARM's entries, no row is marked.
    const std::uint16_t current = arm ? arm->record.targetSensorId : 0;
    while (auto* o = dynamic_cast<DataButton*>(m_sensors->First())) Retire(o);
    for (dialog_list_member& sub : member->sub) {
        auto* b = Row(ArmButton, sub.text, &sub, kSensor);
        Mark(b, sub.id == current);
        m_sensors->AddObject(b);
    }
    // Its null data is what PickSensor turns back into sensor 0.
    auto* none = Row(ArmButton, "NONE", nullptr, kSensor);
    Mark(none, current == 0);
    m_sensors->AddObject(none);
    Redraw(m_sensors);
}

void ARMAttackDialog::PickSensor(DataButton* item)
{
    if (!m_selected || !item) return;
    auto* member = static_cast<dialog_list_member*>(m_selected->data);
    auto* arm = static_cast<ArmItem*>(member->data.get());
    if (!arm) return;
    const auto* sub = static_cast<const dialog_list_member*>(item->data);
    // Goes straight into the record the spec holds, so selecting another ARM and coming back shows
    // the choice again.
    arm->record.targetSensorId = sub ? static_cast<std::uint16_t>(sub->id) : 0;
    for (UI_WINDOW_OBJECT* o = m_sensors->First(); o; o = UIW_WINDOW::Next(o)) Mark(o, o == item);
    Redraw(m_sensors);
}

// --- opening -----------------------------------------------------------------------------------------

void OpenAttackDialog(const std::string& title, std::unique_ptr<DialogSpec> spec)
{
    if (!spec) return;
    // Without a window manager the same spec goes to ShowDialog, and neither this window nor its
    // time hold is created.
    if (!InterfaceWindowManager()) {
        ShowDialog(std::move(spec), 0, 0, title);
        return;
    }
    // Held while the dialog is built and added, so that other holders of the lock never meet it
    // half made.
    ThreadSafe guard(GlobalUILock());
    g_attack = new AttackDialogWindow(std::move(spec), title);
    Show(g_attack);
}

void OpenARMAttackDialog(std::unique_ptr<DialogSpec> spec)
{
    if (!spec) return;
    if (!InterfaceWindowManager()) {
        ShowDialog(std::move(spec), 0, 0, "ARM Target Selection");
        return;
    }
    ThreadSafe guard(GlobalUILock());
    // The constructor reads the spec without a check, so the null test above has to come first.
    g_arm = new ARMAttackDialog(std::move(spec));
    Show(g_arm);
}

AttackDialogWindow* ActiveAttackDialog() { return g_attack; }
ARMAttackDialog* ActiveARMAttackDialog() { return g_arm; }
