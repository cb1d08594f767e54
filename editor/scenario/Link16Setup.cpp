/*
 * Edits one unit's TADIL J numbers at a time in a private copy and writes them back to the unit on
 * request. ShowUnit fills the copy and the five fields; ApplyToUnit checks the fields, brings the
 * network's used numbers up to date and stores the copy. Presses arrive in static callbacks that
 * reach the dialog through g_active. Closing takes two steps: Press marks the dialog and posts a
 * user event, and CloseActive deletes it when that event runs.
 */
#include "editor/scenario/Link16Setup.h"

#include <algorithm>

#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/ListWidgets.h"
#include "gameui/UserEventQueue.h"
#include "scenario/SideManager.h"
#include "sensors/Network.h"
#include "uikit/GlobalUILock.h"
#include "uikit/UIButton.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIVtList.h"
#include "uikit/UIWindowManager.h"

namespace {

// Still null while the constructor runs, because OpenLink16SettingsDlg assigns it only afterwards.
Link16SettingsDlg* g_active = nullptr;

int CellHeight() { return Kit().display ? std::max(Kit().display->cellHeight, 1) : 16; }
int CellWidth() { return Kit().display ? std::max(Kit().display->cellWidth, 1) : 8; }

template <class T>
T* Placed(T* o, int left, int top, int width, int height)
{
    // Edges are inclusive, hence the - 1: left 8 with width 16 ends at 23. The object is returned
    // so that the call can sit inside AddObject.
    o->relativeRegion = {left, top, left + width - 1, top + height - 1};
    o->statusFlags |= WOS_GRAPHICS;
    return o;
}

void CloseActive()
{
    // The Closing test keeps a stray shutdown event from deleting a dialog that nobody asked to
    // close.
    Link16SettingsDlg* dialog = g_active;
    if (!dialog || !dialog->Closing()) return;
    ThreadSafe guard(GlobalUILock());
    g_active = nullptr;
    delete dialog;
}

// Null becomes an empty text and "123456" becomes "12345"; a shorter text stays short and is left
// to ValidateDigits to judge.
std::string Five(const char* text)
{
    std::string t(text ? text : "");
    if (t.size() > 5) t.resize(5);
    return t;
}

}  // namespace

Link16TrackIDControl::Link16TrackIDControl(int left, int top, bool nineteenBit)
    : UIW_STRING(left, top, 6, "00000", 6), m_nineteenBit(nineteenBit)
{
}

int Link16TrackIDControl::HandleEvent(UI_EVENT& event)
{
    // Leaving the field checks it.
    if (event.type == UIEventCode::NotCurrent) {
        // The base class handles the event first, and its result is returned whatever the check
        // finds.
        const int result = UIW_STRING::HandleEvent(event);
        Validate();
        return result;
    }
    return UIW_STRING::HandleEvent(event);
}

int Link16TrackIDControl::ValidateTrackID15()
{
    const std::string text = Five(Text());
    statusFlags &= ~0x20;
    if (TADIL_J::TADILJTrackID15::ValidateDigits(text)) {
        // The cut text is kept here, and ApplyToUnit reads this copy rather than the field's own
        // text.
        m_accepted = text;
        return 0;
    }
    SetText(-1, m_accepted.c_str());
    return 1;
}

int Link16TrackIDControl::ValidateTrackID19()
{
    const std::string text = Five(Text());
    statusFlags &= ~0x20;
    if (TADIL_J::TADILJTrackID19::ValidateDigits(text)) {
        m_accepted = text;
        return 0;
    }
    // Puts back the last text that passed the check or was given to Show, or "00000" before
    // either.
    SetText(-1, m_accepted.c_str());
    return 1;
}

void Link16TrackIDControl::Show(const std::string& text)
{
    // Taken without a check. Were it not updated here, a later refusal would bring back the number
    // of the unit shown before.
    m_accepted = text;
    SetText(-1, text.c_str());
}

// Lays out the unit list on the left and fields and buttons on the right, lists the eligible units
// and shows the first one. Without a display the fallback sizes apply; without a window manager
// the dialog is still built but not added to one.
Link16SettingsDlg::Link16SettingsDlg()
    : UIW_WINDOW(CellWidth(), CellHeight(),
                 (Kit().display ? Kit().display->columns : 1024) - 2 * CellWidth(),
                 (Kit().display ? Kit().display->lines : 768) - 2 * CellHeight(), 0, 0)
{
    statusFlags |= WOS_GRAPHICS;
    const int ch = CellHeight(), cw = CellWidth();
    AddObject(new UIW_BORDER);
    AddObject(new UIW_TITLE("Link 16 Setup"));
    AddObject(Placed(new UIW_PROMPT(cw, ch, "Eligible Units", 0), cw, ch, 40 * cw, ch));
    const int height = relativeRegion.bottom - relativeRegion.top;
    // The list starts at row 2 and ends 3 * ch above `height`, so its last row starts at height -
    // 4 * ch, the top of the Close button, unless the minimum of four rows applies.
    m_list = MakeRowList(cw, 2 * ch, 40 * cw, std::max(4 * ch, height - 5 * ch));
    AddObject(m_list);
    const char* prompts[kFieldCount] = {"Own Track ID", "Start of Reporting Track ID Block", "End of Reporting Track ID Block",
                                        "Start of Launched Craft Track ID Block", "End of Launched Craft Track ID Block"};
    // Prompts and fields alternate: field 0 has its prompt on row 1 and its box on row 2, field 4
    // on rows 9 and 10, which leaves row 12 free for Revert. The prompts stand in the order of the
    // Field enum.
    for (int f = 0; f < kFieldCount; ++f) {
        const int row = 1 + 2 * f;
        AddObject(Placed(new UIW_PROMPT(43 * cw, row * ch, prompts[f], 0), 43 * cw, row * ch, 40 * cw, ch));
        // The reporting block takes the 19-bit kind and the other three fields the 15-bit kind;
        // ApplyToUnit relies on the same split when it picks its types.
        const bool nineteen = f == kReportingFirst || f == kReportingLast;
        m_fields[f] = Placed(new Link16TrackIDControl(43 * cw, (row + 1) * ch, nineteen), 43 * cw, (row + 1) * ch, 8 * cw, ch);
        AddObject(m_fields[f]);
    }
    AddObject(Placed(new UIW_BUTTON(43 * cw, 12 * ch, 12 * cw, "Revert", BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, &OnButton, kRevert),
                     43 * cw, 12 * ch, 12 * cw, ch));
    AddObject(Placed(new UIW_BUTTON(43 * cw, 14 * ch, 12 * cw, "Set Unit", BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, &OnButton, kSetUnit),
                     43 * cw, 14 * ch, 12 * cw, ch));
    // Level with the list's last row: the title bar takes a row above the client area.
    AddObject(Placed(new UIW_BUTTON(43 * cw, height - 4 * ch, 12 * cw, "~Close", BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, &OnButton, kClose),
                     43 * cw, height - 4 * ch, 12 * cw, ch));

    Arena* world = CurrentWorld();
    const std::uint16_t current = world ? world->Sides().GetCurrentSideId() : 0;
    std::uint16_t first = 0;
    if (world && current)
        for (Unit* u = world->Units().First(); u; u = IDListOfFileMgr<Unit>::Next(u)) {
            const std::uint16_t side = u->sideId.Get();
            // The unit's own side passes without asking; for others it is the current side's view
            // that counts.
            if (side != current && !world->Sides().AreFriendly(current, side)) continue;
            // The id given here comes back as the button's value, by which OnUnitButton and
            // ApplyToUnit find the unit.
            DataButton* row = AddListRow(*m_list, &OnUnitButton, FormatUnitLabel(*u), u->GetId(), u->GetId());
            if (!first) {
                first = u->GetId();
                row->statusFlags |= WOS_SELECTED;
            }
        }
    RelayoutList(*m_list);
    // Must follow the creation of the fields, since ShowUnit writes into them.
    if (first) ShowUnit(first);
    if (UI_WINDOW_MANAGER* windows = InterfaceWindowManager()) windows->AddWindow(this);
}

Link16SettingsDlg::~Link16SettingsDlg()
{
    // Covers a deletion that does not come through CloseActive, which has already cleared the
    // pointer.
    if (g_active == this) g_active = nullptr;
    if (UI_WINDOW_MANAGER* windows = InterfaceWindowManager()) windows->RemoveWindow(this);
}

std::string Link16SettingsDlg::FormatUnitLabel(Unit& unit)
{
    std::string label = unit.tadilInfo.OwnTrackIDText() + " " + unit.name + " " + std::to_string(unit.GetId());
    if (label.size() > 63) label.resize(63);
    return label;
}

std::vector<std::string> Link16SettingsDlg::Labels() const
{
    std::vector<std::string> labels;
    for (UI_WINDOW_OBJECT* o = m_list->First(); o; o = Next(o))
        if (auto* b = dynamic_cast<UIW_BUTTON*>(o)) labels.push_back(b->GetText());
    return labels;
}

// An id that finds no unit clears the selection but leaves the fields as they were; ApplyToUnit
// then does nothing.
void Link16SettingsDlg::ShowUnit(std::uint16_t unitId)
{
    Arena* world = CurrentWorld();
    m_unit = world ? world->Units().Find(unitId) : nullptr;
    m_unitId = m_unit ? unitId : 0;
    if (!m_unit) return;
    m_copy = m_unit->tadilInfo;
    Refresh();
}

// Reads the copy, not the unit, so Revert goes back to the values last shown or last stored by
// ApplyToUnit.
void Link16SettingsDlg::Refresh()
{
    m_fields[kOwn]->Show(m_copy.OwnTrackIDText());
    m_fields[kReportingFirst]->Show(m_copy.ReportingBlockFirstText());
    m_fields[kReportingLast]->Show(m_copy.ReportingBlockLastText());
    m_fields[kCraftFirst]->Show(m_copy.CraftBlockFirstText());
    m_fields[kCraftLast]->Show(m_copy.CraftBlockLastText());
}

void Link16SettingsDlg::ApplyToUnit()
{
    // The unit may have gone since it was shown.
    Arena* world = CurrentWorld();
    // The id is looked up again and the pointers compared before m_unit is dereferenced, since the
    // pointer may be stale.
    if (!m_unit || !world || world->Units().Find(m_unitId) != m_unit) {
        m_unit = nullptr;
        return;
    }
    // Only texts the fields' kinds accept are stored.
    for (Link16TrackIDControl* f : m_fields)
        if (f->Validate() != 0) return;
    // Reached when all five fields passed; the first refusal leaves both the copy and the unit
    // unchanged.
    TADIL_J::TADILJTrackID15 own, craftFirst, craftLast;
    TADIL_J::TADILJTrackID19 reportingFirst, reportingLast;
    own.Set(m_fields[kOwn]->Accepted());
    reportingFirst.Set(m_fields[kReportingFirst]->Accepted());
    reportingLast.Set(m_fields[kReportingLast]->Accepted());
    craftFirst.Set(m_fields[kCraftFirst]->Accepted());
    craftLast.Set(m_fields[kCraftLast]->Accepted());
    m_copy.SetOwnTrackID(own);
    m_copy.SetReportingTrackIDBlock(reportingFirst, reportingLast);
    m_copy.SetCraftTrackIDBlock(craftFirst, craftLast);
    if (Network* network = FindNetwork(m_unit->networkId.Get())) {
        // Has to be read before the unit's information is overwritten below, or it would equal the
        // new number.
        const std::uint32_t old = m_unit->tadilInfo.GetOwnTrackID().Get();
        // The old number stays in the set while another member still holds it.
        bool heldElsewhere = false;
        for (Unit* u = world->Units().First(); u; u = IDListOfFileMgr<Unit>::Next(u))
            if (u != m_unit && u->networkId.Get() == m_unit->networkId.Get() && u->tadilInfo.GetOwnTrackID().Get() == old)
                heldElsewhere = true;
        // Forgetting comes before using: when the number has not changed, it is dropped and
        // entered again, while the reverse order would lose it. Zero counts as no number in both
        // steps.
        if (old && !heldElsewhere) network->ForgetTrackNumber(old);
        if (own.Get()) network->UseTrackNumber(own.Get());
    }
    m_unit->tadilInfo = m_copy;
    // The label begins with the track number, so the unit's row needs a new text.
    for (UI_WINDOW_OBJECT* o = m_list->First(); o; o = Next(o))
        if (auto* b = dynamic_cast<UIW_BUTTON*>(o); b && b->value == m_unitId) {
            b->SetText(FormatUnitLabel(*m_unit).c_str());
            RelayoutList(*m_list);
            break;
        }
}

void Link16SettingsDlg::Press(int button)
{
    // A second press of Close would otherwise post a second shutdown event.
    if (m_closing) return;
    switch (button) {
    case kRevert: Refresh(); return;
    case kSetUnit: ApplyToUnit(); return;
    case kClose:
        m_closing = true;
        // The dialog is not deleted here because its own button is still handling the press; the
        // action is set before the event is posted so that it is in place when the event runs.
        SetUserEventAction(kUserEventLink16DialogShutdown, CloseActive);
        if (auto e = CreateUserEvent(kUserEventLink16DialogShutdown)) UserEventQueue::Instance().PostOwned(std::move(e));
        return;
    default: return;
    }
}

void Link16SettingsDlg::ChooseUnit(std::uint16_t unitId)
{
    if (m_closing) return;
    // Changing units stores the edits of the one being left, as Set Unit would.
    ApplyToUnit();
    ShowUnit(unitId);
}

int Link16SettingsDlg::OnButton(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != 1002) return code;
    auto* b = dynamic_cast<UIW_BUTTON*>(object);
    // A press that finds no active dialog opens one, unlike OnUnitButton, which ignores it.
    Link16SettingsDlg* dialog = g_active ? g_active : OpenLink16SettingsDlg();
    if (b && dialog) dialog->Press(b->value);
    return code;
}

int Link16SettingsDlg::OnUnitButton(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != 1002) return code;
    auto* b = dynamic_cast<UIW_BUTTON*>(object);
    if (b && g_active) g_active->ChooseUnit(static_cast<std::uint16_t>(b->value));
    return code;
}

Link16SettingsDlg* OpenLink16SettingsDlg()
{
    if (g_active) return g_active;
    ThreadSafe guard(GlobalUILock());
    // The caller does not own the result; CloseActive deletes it.
    g_active = new Link16SettingsDlg;
    return g_active;
}

Link16SettingsDlg* ActiveLink16SettingsDlg() { return g_active; }
