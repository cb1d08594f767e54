/*
 * Runs a modal dialog that moves weapons between a magazine and the mounts of a unit, working
 * directly on the records inside the spec it owns. A press on a list entry or button arrives at a
 * static callback, which finds the dialog through the parent chain and calls the matching press
 * method. That method changes the counts and slots together, then Refill rebuilds all three lists
 * and the typed-count limits. Closing is queued, and the destructor restores the game's time
 * state, hands accepted counts to the spec's callback and frees the spec.
 */
#include "gameui/ReloadDialog.h"

#include <algorithm>

#include "Arena/TimeCompression.h"
#include "gameui/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/ListWidgets.h"
#include "gameui/NameEntry.h"
#include "uikit/RedrawNow.h"
#include "uikit/GlobalUILock.h"
#include "uikit/UIButton.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIString.h"
#include "uikit/UIVtList.h"
#include "uikit/UIWindowManager.h"

namespace {
// Not an owner: the constructor sets it as its last step and the destructor clears it. While it is
// set, OpenReloadDialog refuses a second dialog.
ReloadDialog* g_active = nullptr;
std::uint16_t g_settingsWord = 0;

// The fallbacks of 8 by 16 pixels and 640 by 480 give a layout even without a display. Cell sizes
// are kept at 1 or more because the constructor divides by them.
int CellWidth() { return Kit().display ? std::max(Kit().display->cellWidth, 1) : 8; }
int CellHeight() { return Kit().display ? std::max(Kit().display->cellHeight, 1) : 16; }
int DisplayWidth() { return Kit().display ? Kit().display->columns : 640; }
int DisplayHeight() { return Kit().display ? Kit().display->lines : 480; }

// One body for every kind of object, through their base: a copy per kind, each folded into one by the
// optimiser, read as stores past the end of the smaller objects.
void PlaceAtCell(UI_WINDOW_OBJECT* o, int column, int row, int cells, int rows)
{
    const int cw = CellWidth(), ch = CellHeight();
    // Right and bottom are inclusive, hence the minus 1. With 8-pixel cells, column 2 and 10 cells
    // give 16 to 95, so a neighbour at column 12 starts at 96 without overlap.
    o->relativeRegion = {column * cw, row * ch, (column + cells) * cw - 1, (row + rows) * ch - 1};
    o->statusFlags |= WOS_GRAPHICS;
}

template <class T>
T* AtCell(T* o, int column, int row, int cells, int rows = 1)
{
    PlaceAtCell(o, column, row, cells, rows);
    return o;
}

UIW_VT_LIST* MakeList(int column, int row, int cells, int rows)
{
    auto* list = AtCell(new UIW_VT_LIST(0, 0, cells, rows, nullptr, WNF_NO_WRAP, 0), column, row, cells, std::max(rows, 1));
    // The scroll bar is a child of the list like the entries are, which is why Fill has to step
    // around it when it empties the list.
    list->AddObject(new UIW_SCROLL_BAR(0, 0, SBF_VERTICAL, WOF_BORDER | WOF_SUPPORT_OBJECT));
    return list;
}

ReloadDialog* DialogOf(UI_WINDOW_OBJECT* object)
{
    // Starts at the object itself and climbs, since an entry sits inside a list inside the dialog
    // while a button sits in the dialog directly.
    for (UI_WINDOW_OBJECT* o = object; o; o = o->parent)
        if (auto* d = dynamic_cast<ReloadDialog*>(o)) return d;
    return nullptr;
}

void QueueClose(UIW_WINDOW* window)
{
    if (!Kit().eventManager) return;
    // The close is queued rather than done here, so the dialog still exists while the handler that
    // asked for it finishes. Without an event manager nothing is queued.
    UI_EVENT close(UIEventCode::CloseFront);
    close.data = window;
    Kit().eventManager->Put(close, kQueueTail);
}
}  // namespace

dialog_list_member ReloadWeaponMember(const std::string& name, const ReloadWeapon& weapon)
{
    dialog_list_member m;
    m.text = name;
    m.id = weapon.weaponId;
    // The member gets its own copy of the record, so later changes made through ReloadWeaponOf do
    // not touch the caller's weapon.
    m.data = std::make_shared<ReloadWeapon>(weapon);
    return m;
}

dialog_list_member ReloadMountMember(const std::string& name, const ReloadMount& mount)
{
    dialog_list_member m;
    m.text = name;
    m.data = std::make_shared<ReloadMount>(mount);
    return m;
}

// The cast is unchecked: the caller must know which kind of record the member carries. A member
// without data gives null, which the callers test for.
ReloadWeapon* ReloadWeaponOf(dialog_list_member& member) { return static_cast<ReloadWeapon*>(member.data.get()); }
ReloadMount* ReloadMountOf(dialog_list_member& member) { return static_cast<ReloadMount*>(member.data.get()); }

std::int32_t ReloadSlotsFor(std::int32_t count, std::int32_t perSlot)
{
    perSlot = std::max(perSlot, 1);
    // With 4 per slot, 8 weapons give 11 / 4 = 2 slots and 9 give 12 / 4 = 3. A count of zero or
    // less takes none.
    return count <= 0 ? 0 : (count + perSlot - 1) / perSlot;
}

std::uint16_t GameSettingsWord() { return g_settingsWord; }
void SetGameSettingsWord(std::uint16_t value) { g_settingsWord = value; }

ReloadDialog::ReloadDialog(std::unique_ptr<DialogSpec> spec, const std::string& title)
    : UIW_WINDOW(CellWidth(), CellHeight(), DisplayWidth() - 4 * CellWidth(), DisplayHeight() - 3 * CellHeight(), 0, WOAF_MODAL),
      m_spec(std::move(spec))
{
    // The destructor tests this callback before calling it, so a spec without one just closes.
    m_accept = m_spec->ok;
    statusFlags |= WOS_GRAPHICS;
    const int cw = CellWidth(), ch = CellHeight();
    // On a 640 by 480 display with 8 by 16 cells, r is 30 - 10 = 20 rows and L is (80 - 10) / 2 =
    // 35 cells. The mount list then fills columns 2 to 36, and the two right-hand lists start at
    // column 39 with 9 rows each, at rows 2 and 13.
    const int r = std::max(DisplayHeight() / ch - 10, 2);
    const int L = std::max((DisplayWidth() / cw - 10) / 2, 16);
    // Must be set before Refill, because Cut derives the length of the names from it.
    m_listWidth = L;
    AddObject(new UIW_BORDER);
    AddObject(new UIW_TITLE(title.c_str()));
    AddObject(AtCell(new UIW_PROMPT(0, 0, 10, "Mount List", 0), 2, 1, 10));
    AddObject(m_mounts = MakeList(2, 2, L, r));
    AddObject(AtCell(new UIW_PROMPT(0, 0, 13, "Mount Weapons", 0), L + 4, 1, 13));
    AddObject(m_mountWeapons = MakeList(L + 4, 2, L, (r + 1) / 2 - 1));
    AddObject(AtCell(new UIW_PROMPT(0, 0, 16, "Magazine Weapons", 0), L + 4, r / 2 + 2, 16));
    AddObject(m_magazine = MakeList(L + 4, r / 2 + 3, L, (r + 1) / 2 - 1));
    struct Button {
        const char* text;
        int value, column, row, cells;
    };
    // The values are what ButtonPressed switches on. With L at 35, Remove and Cancel cover columns
    // 58 to 73 and so end flush with the right-hand lists.
    const Button buttons[] = {
        {"&Add Weapon", kAdd, 2, r + 3, 16},        {"&Enter Number of Weapons", kEnterNumber, L - 13, r + 3, 32},
        {"&Remove Weapon", kRemove, 2 * L - 12, r + 3, 16}, {"&Ok", kOk, 2, r + 5, 16},
        {"&Cancel", kCancel, 2 * L - 12, r + 5, 16},
    };
    for (const Button& b : buttons)
        AddObject(AtCell(new UIW_BUTTON(0, 0, b.cells, b.text, BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, ButtonPressed, b.value), b.column, b.row, b.cells));
    (void)ch;
    // All three lists must exist by now, since Refill fills each of them.
    Refill();

    // The replenishment waits for the player: the game stops, or runs at real time where it must.
    if (GameSettingsWord() & kRealTimeEnforced) {
        SuspendTimeCompression();
        m_suspended = true;
    } else if (!TimeCompression().stopped) {
        // Only a running game is stopped, and the flag records that. A game that was already
        // stopped sets neither flag and therefore stays stopped when the dialog closes.
        RequestTimeCompression(true);
        m_stoppedGame = true;
    }
    g_active = this;
}

ReloadDialog::~ReloadDialog()
{
    // Time is restored before the callback runs, and the callback sees a spec that is still whole,
    // because it is freed last.
    if (g_active == this) g_active = nullptr;
    if (m_suspended) ResumeTimeCompression();
    if (m_stoppedGame) RequestTimeCompression(false);
    if (accepted && m_accept) {
        m_spec->cursor = 0;
        m_accept(*m_spec);
    }
    FreeDialogSpec(std::move(m_spec));
}

std::string ReloadDialog::Cut(const std::string& name) const
{
    // Leaves 16 cells of the list for the numbers. A width of 35 keeps 19 characters, widths above
    // 64 keep 48, and the minimum width of 16 still keeps one.
    const int keep = std::max(std::min(m_listWidth, 64) - 16, 1);
    return name.substr(0, static_cast<std::size_t>(keep));
}

std::string ReloadDialog::MountText(int index) const
{
    // FillMounts asks for one row even when there are no mounts, and this is the text of that row.
    if (Mounts().empty()) return "NO MOUNT";
    dialog_list_member& m = Mounts()[static_cast<std::size_t>(index)];
    const ReloadMount* rec = ReloadMountOf(m);
    return Cut(m.text) + " x " + std::to_string(rec ? rec->usedSlots : 0) + " / " + std::to_string(rec ? rec->totalSlots : 0);
}

std::string ReloadDialog::MountWeaponText(int index) const
{
    // MountWeapons must not be null here. FillMountWeapons ensures that by passing a count of 0
    // when there is no selected mount.
    dialog_list_member& m = (*MountWeapons())[static_cast<std::size_t>(index)];
    const ReloadWeapon* w = ReloadWeaponOf(m);
    if (!w) return Cut(m.text);
    return Cut(m.text) + " (" + std::to_string(w->perSlot) + ") x " + std::to_string(w->count) + " / " + std::to_string(w->maximum);
}

std::string ReloadDialog::MagazineText(int index) const
{
    dialog_list_member& m = Magazine()[static_cast<std::size_t>(index)];
    const ReloadWeapon* w = ReloadWeaponOf(m);
    if (!w) return Cut(m.text);
    return Cut(m.text) + " x " + std::to_string(w->count) + " / " + std::to_string(w->maximum);
}

DialogList* ReloadDialog::MountWeapons() const
{
    // m_mount starts at 0, so an empty mount list fails this test. Other methods take a non-null
    // result as proof that m_mount is a valid index.
    if (m_mount < 0 || m_mount >= static_cast<int>(Mounts().size())) return nullptr;
    return &Mounts()[static_cast<std::size_t>(m_mount)].sub;
}

ReloadWeapon* ReloadDialog::SelectedMountWeapon() const
{
    DialogList* weapons = MountWeapons();
    if (!weapons) return nullptr;
    // A pressed mount weapon takes precedence. The flag is tested as well as the index because
    // PressMagazine clears only the flag and leaves the old index behind.
    if (m_mountWeaponPressed && m_mountWeapon >= 0 && m_mountWeapon < static_cast<int>(weapons->size()))
        return ReloadWeaponOf((*weapons)[static_cast<std::size_t>(m_mountWeapon)]);
    // Otherwise the mount's entry for the magazine weapon last pressed.
    if (m_magazineEntry < 0 || m_magazineEntry >= static_cast<int>(Magazine().size())) return nullptr;
    const ReloadWeapon* wanted = ReloadWeaponOf(Magazine()[static_cast<std::size_t>(m_magazineEntry)]);
    for (dialog_list_member& m : *weapons)
        if (ReloadWeapon* w = ReloadWeaponOf(m); w && wanted && w->weaponId == wanted->weaponId) return w;
    return nullptr;
}

ReloadWeapon* ReloadDialog::MatchingMagazine(std::uint16_t weaponId, bool preferSelected) const
{
    // Several magazine entries may carry the same weapon id. The selected one is tried first, so
    // weapons move to or from the highlighted row; otherwise the first match is used.
    if (preferSelected && m_magazineEntry >= 0 && m_magazineEntry < static_cast<int>(Magazine().size()))
        if (ReloadWeapon* w = ReloadWeaponOf(Magazine()[static_cast<std::size_t>(m_magazineEntry)]); w && w->weaponId == weaponId) return w;
    for (dialog_list_member& m : Magazine())
        if (ReloadWeapon* w = ReloadWeaponOf(m); w && w->weaponId == weaponId) return w;
    return nullptr;
}

void ReloadDialog::Fill(UIW_VT_LIST* list, int count, int value, int selected, std::string (ReloadDialog::*text)(int) const)
{
    for (UI_WINDOW_OBJECT* o = list->First(); o;) {
        // The next entry is fetched before the deletion, since the link to it is lost with the
        // object.
        UI_WINDOW_OBJECT* next = UIW_WINDOW::Next(o);
        if (o != list->verticalScrollBar) {
            list->RemoveObject(o);
            delete o;
        }
        o = next;
    }
    for (int i = 0; i < count; ++i) {
        const std::string shown = (this->*text)(i);
        // The row index travels in the data pointer and the list's kind in value. EntryPressed
        // reads both back to find the record, so rows must be added in the order of the spec's
        // members.
        auto* entry = new DataButton(EntryPressed, BTF_NO_3D, 0, shown.c_str(), reinterpret_cast<void*>(static_cast<std::intptr_t>(i)), value);
        if (i == selected) entry->statusFlags |= WOS_SELECTED | WOS_CURRENT;
        list->AddObject(entry);
    }
    if (list->screenId) {
        list->Request(6, nullptr, 0);
        RedrawNow(list);
    }
}

void ReloadDialog::FillMounts()
{
    // The placeholder row is never selected, and pressing it does nothing because PressMount
    // rejects index 0 when the list is empty.
    const int n = Mounts().empty() ? 1 : static_cast<int>(Mounts().size());
    Fill(m_mounts, n, kMount, Mounts().empty() ? -1 : m_mount, &ReloadDialog::MountText);
}

void ReloadDialog::FillMountWeapons()
{
    DialogList* weapons = MountWeapons();
    Fill(m_mountWeapons, weapons ? static_cast<int>(weapons->size()) : 0, kMountWeapon, m_mountWeaponPressed ? m_mountWeapon : -1,
         &ReloadDialog::MountWeaponText);
}

void ReloadDialog::FillMagazine()
{
    Fill(m_magazine, static_cast<int>(Magazine().size()), kMagazine, m_magazineEntry, &ReloadDialog::MagazineText);
}

void ReloadDialog::Refill()
{
    FillMounts();
    FillMountWeapons();
    FillMagazine();
    // The limits depend on the selection and on the counts, so they are renewed whenever the lists
    // are.
    UpdateCountLimits();
}

void ReloadDialog::PressMount(int index)
{
    if (index < 0 || index >= static_cast<int>(Mounts().size())) return;
    m_mount = index;
    // The old index belonged to the previous mount's weapons and would point at an unrelated entry
    // in the new sub-list.
    m_mountWeapon = -1;
    m_mountWeaponPressed = false;
    Refill();
}

void ReloadDialog::PressMagazine(int index)
{
    if (index < 0 || index >= static_cast<int>(Magazine().size())) return;
    // The first press selects and a further press on the same entry moves one weapon. Entry 0 is
    // selected from the start, so its first press already moves one.
    const bool again = index == m_magazineEntry;
    m_magazineEntry = index;
    // Cleared before SelectedMountWeapon is called, so that the target is found by the magazine
    // entry's weapon id and not by an earlier press in the mount.
    m_mountWeaponPressed = false;
    if (again) {
        ReloadWeapon* from = ReloadWeaponOf(Magazine()[static_cast<std::size_t>(index)]);
        ReloadMount* mount = MountWeapons() ? ReloadMountOf(Mounts()[static_cast<std::size_t>(m_mount)]) : nullptr;
        ReloadWeapon* to = SelectedMountWeapon();
        if (from && mount && to && from->count > 0 && to->count < to->maximum) {
            // Only a weapon that opens a new slot costs one. With 4 per slot, going from 3 to 4
            // costs 0 and from 4 to 5 costs 1, so a mount with no free slots can still top up a
            // partly filled one.
            const std::int32_t extra = ReloadSlotsFor(to->count + 1, to->perSlot) - ReloadSlotsFor(to->count, to->perSlot);
            if (mount->usedSlots + extra <= mount->totalSlots) {
                mount->usedSlots += extra;
                ++to->count;
                --from->count;
            }
        }
    }
    Refill();
}

void ReloadDialog::PressMountWeapon(int index)
{
    DialogList* weapons = MountWeapons();
    if (!weapons || index < 0 || index >= static_cast<int>(weapons->size())) return;
    // Needs the flag too: after a press in the magazine, the same mount weapon must be selected
    // again before a press removes anything.
    const bool again = m_mountWeaponPressed && index == m_mountWeapon;
    m_mountWeapon = index;
    m_mountWeaponPressed = true;
    if (again) {
        ReloadWeapon* from = ReloadWeaponOf((*weapons)[static_cast<std::size_t>(index)]);
        ReloadMount* mount = ReloadMountOf(Mounts()[static_cast<std::size_t>(m_mount)]);
        ReloadWeapon* to = from ? MatchingMagazine(from->weaponId, true) : nullptr;
        if (from && mount && to && from->count > 0 && to->count < to->maximum) {
            // The reverse of adding: with 4 per slot, going from 5 to 4 frees one slot and from 4
            // to 3 frees none. It is computed before the count drops.
            mount->usedSlots -= ReloadSlotsFor(from->count, from->perSlot) - ReloadSlotsFor(from->count - 1, from->perSlot);
            --from->count;
            ++to->count;
        }
    }
    Refill();
}

// Passing the current entry makes PressMagazine see a repeated press, so one weapon moves if the
// magazine, maximum and slots allow it.
void ReloadDialog::AddWeapon() { PressMagazine(m_magazineEntry); }

void ReloadDialog::RemoveWeapon()
{
    if (m_mountWeaponPressed) PressMountWeapon(m_mountWeapon);
}

void ReloadDialog::UpdateCountLimits()
{
    // Both limits stay 0 when the mount, its weapon or a matching magazine entry is lacking.
    m_lower = m_upper = 0;
    ReloadWeapon* w = SelectedMountWeapon();
    ReloadWeapon* m = w ? MatchingMagazine(w->weaponId, true) : nullptr;
    ReloadMount* mount = MountWeapons() ? ReloadMountOf(Mounts()[static_cast<std::size_t>(m_mount)]) : nullptr;
    if (!w || !m || !mount) return;
    // Example: 6 loaded of at most 20, 4 per slot, 2 free slots, and a magazine holding 11 of 12.
    // The magazine has room for 1, so the lower limit is 5. The upper limit is the least of 20, 6
    // + 11 = 17 and (2 + 2) * 4 = 16, so 16.
    const std::int32_t room = std::max(m->maximum - m->count, 0);
    m_lower = std::max(w->count - room, 0);
    const std::int32_t freeSlots = std::max(mount->totalSlots - mount->usedSlots, 0);
    const std::int32_t bySlots = (ReloadSlotsFor(w->count, w->perSlot) + freeSlots) * std::max(w->perSlot, 1);
    m_upper = std::min({w->maximum, w->count + std::max(m->count, 0), bySlots});
}

bool ReloadDialog::SetMountWeaponCount(int count)
{
    UpdateCountLimits();
    ReloadWeapon* w = SelectedMountWeapon();
    ReloadWeapon* m = w ? MatchingMagazine(w->weaponId, true) : nullptr;
    ReloadMount* mount = MountWeapons() ? ReloadMountOf(Mounts()[static_cast<std::size_t>(m_mount)]) : nullptr;
    if (!w || !m || !mount || count < m_lower || count > m_upper) return false;
    // The slots and the magazine are adjusted by the difference from the old count, so w->count
    // must change last. With 4 per slot, going from 6 to 9 takes one more slot and 3 weapons from
    // the magazine; a lower count gives weapons back.
    mount->usedSlots += ReloadSlotsFor(count, w->perSlot) - ReloadSlotsFor(w->count, w->perSlot);
    m->count -= count - w->count;
    w->count = count;
    Refill();
    return true;
}

void ReloadDialog::EnterNumber()
{
    // Opens only when there is a weapon to count. The entry then calls back through CountForEntry
    // and CountEntered.
    if (SelectedMountWeapon()) OpenNameOrNumberDialog(this, 6);
}

int ReloadDialog::CountForEntry(int) const
{
    const ReloadWeapon* w = SelectedMountWeapon();
    return w ? w->count : 0;
}

void ReloadDialog::CountEntered(int, int count) { SetMountWeaponCount(count); }

int ReloadDialog::EntryPressed(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != 1002) return code;
    ReloadDialog* d = DialogOf(object);
    if (!d) return code;
    auto* b = static_cast<DataButton*>(object);
    // Undoes the cast made in Fill. The index refers to the list named by value, and the press
    // methods check its range again.
    const int index = static_cast<int>(reinterpret_cast<std::intptr_t>(b->data));
    switch (b->value) {
    case kMount: d->PressMount(index); break;
    case kMountWeapon: d->PressMountWeapon(index); break;
    case kMagazine: d->PressMagazine(index); break;
    default: break;
    }
    return code;
}

int ReloadDialog::ButtonPressed(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != 1002) return code;
    ReloadDialog* d = DialogOf(object);
    if (!d) return code;
    switch (static_cast<UIW_BUTTON*>(object)->value) {
    case kAdd: d->AddWeapon(); break;
    case kRemove: d->RemoveWeapon(); break;
    case kEnterNumber: d->EnterNumber(); break;
    case kCancel:
    case kOk:
        // Stored before the close is queued, because the destructor decides by it whether the
        // counts are handed over.
        d->accepted = static_cast<UIW_BUTTON*>(object)->value == kOk;
        QueueClose(d);
        break;
    default: break;
    }
    return code;
}

int ReloadDialog::HandleEvent(UI_EVENT& event)
{
    constexpr std::int32_t kEsc = 283;
    constexpr std::uint32_t kRightOrMiddle = 0x6600;
    int code = static_cast<int>(event.type);
    if (event.type == UIEventCode::Keyboard) {
        if ((event.rawCode & 0xFFFF) == kEsc) {
            // Esc counts as Cancel, even if Ok was pressed while the close was still waiting in
            // the queue.
            accepted = false;
            QueueClose(this);
            return code;
        }
        // Other keys are offered to the menu bar first. Only the results 10 and 1010 go on to the
        // window; with any other result the key ends here.
        code = RouteKeyToMenuBar(event);
        if (code != 10 && code != 1010) return code;
    }
    if (code == 30 && (static_cast<std::uint32_t>(event.rawCode) & kRightOrMiddle)) return code;
    return UIW_WINDOW::HandleEvent(event);
}

bool OpenReloadDialog(std::unique_ptr<DialogSpec> spec)
{
    if (!spec) return false;
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    // Mounts and Magazine index lists 0 and 1 without a check, so a spec with fewer lists must not
    // get past this point. The function owns the spec from the call on, so a refusal frees it.
    if (!windows || spec->lists.size() < 2 || g_active) {
        FreeDialogSpec(std::move(spec));
        return false;
    }
    ThreadSafe guard(GlobalUILock());
    windows->AddWindow(new ReloadDialog(std::move(spec)));
    return true;
}

ReloadDialog* ActiveReloadDialog() { return g_active; }
