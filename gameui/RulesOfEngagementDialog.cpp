/*
 * Shows a modal dialog whose two check boxes start from the current side's rule set and, on Save,
 * become a new one. A file-wide pointer holds the one open dialog: opening sets it and the
 * destructor clears it. The buttons do not delete the dialog. They post a user event, and the
 * action registered for it at opening removes and deletes the window later; Cancel takes the same
 * path without saving.
 */
#include "gameui/RulesOfEngagementDialog.h"

#include <algorithm>

#include "Arena/Arena.h"
#include "Arena/Entities/WorldAccessors.h"
#include "common/PropertySet.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/UserEventQueue.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "uikit/GlobalUILock.h"
#include "uikit/UIButton.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIString.h"
#include "uikit/UIWindowManager.h"
#include "MISSION/MissionBuild.h"
#include "MPLR/GameEventSender.h"
#include "MPLR/Messages.h"

namespace {
RulesOfEngagementDialog* g_active = nullptr;

int CellWidth() { return Kit().display ? std::max(Kit().display->cellWidth, 1) : 8; }
int CellHeight() { return Kit().display ? std::max(Kit().display->cellHeight, 1) : 16; }
int Columns() { return Kit().display ? Kit().display->columns / CellWidth() : 80; }
int Lines() { return Kit().display ? Kit().display->lines / CellHeight() : 30; }

// Null without a world, and possibly without a current side, so both callers test the result.
Side* PlayerSide()
{
    Arena* world = CurrentWorld();
    return world ? world->Sides().GetCurrentSide() : nullptr;
}

// Replaces the region from the constructor with one counted in cells, one cell high and with
// inclusive edges. With 8-pixel cells, column 5 and 10 cells give 40 to 119.
template <class T>
T* At(T* o, int column, int row, int cells)
{
    const int cw = CellWidth(), ch = CellHeight();
    o->relativeRegion = {column * cw, row * ch, (column + cells) * cw - 1, row * ch + ch - 1};
    o->statusFlags |= WOS_GRAPHICS;
    return o;
}

// The selected bit is the box's whole state: the constructor presets it, code 1002 flips it and
// Save reads it.
int ToggleBox(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code == 1002) object->statusFlags ^= WOS_SELECTED;
    return code;
}

// Runs as the action of the shutdown event, outside the button callback, because it deletes the
// window that owns the button. If a second event arrives, the destructor has already cleared
// g_active and nothing happens.
void CloseActive()
{
    RulesOfEngagementDialog* dialog = g_active;
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (!dialog || !windows) return;
    ThreadSafe guard(GlobalUILock());
    // Removal comes first, so that the manager is not left with a pointer to a deleted window.
    windows->RemoveWindow(dialog);
    delete dialog;
}
}  // namespace

RulesOfEngagementDialog::RulesOfEngagementDialog()
    : UIW_WINDOW((Columns() - kColumns) / 2 * CellWidth(), (Lines() - kRows) / 3 * CellHeight(), kColumns * CellWidth(),
                 kRows * CellHeight(), 0, WOAF_MODAL)
{
    statusFlags |= WOS_GRAPHICS;
    // Ticking one box leaves the other as it is.
    windowFlags |= WNF_SELECT_MULTIPLE;
    AddObject(new UIW_BORDER);
    AddObject(new UIW_TITLE("Rules of Engagement"));
    AddObject(At(new UIW_PROMPT(0, 0, 29 * CellWidth(), "Automatically Engage Contacts", 0), 1, 0, 29));
    AddObject(At(new UIW_PROMPT(0, 0, 12 * CellWidth(), "Weapons Free", 0), 1, 1, 12));
    AddObject(At(new UIW_PROMPT(0, 0, 13 * CellWidth(), "Weapons Tight", 0), 15, 1, 13));
    AddObject(At(new UIW_PROMPT(0, 0, 12 * CellWidth(), "Self-defence", 0), 31, 2, 12));
    m_free = At(new UIW_BUTTON(0, 0, 10 * CellWidth(), "", BTF_CHECK_BOX, 0, ToggleBox), 5, 2, 10);
    m_tight = At(new UIW_BUTTON(0, 0, 10 * CellWidth(), "", BTF_CHECK_BOX, 0, ToggleBox), 20, 2, 10);
    AddObject(m_free);
    AddObject(m_tight);
    // Buttons in whole cells near the right edge, whatever the cell width.
    AddObject(At(new UIW_BUTTON(0, 0, 10 * CellWidth(), "Save", BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, ButtonPressed, kSave), kColumns - 26, 4, 10));
    AddObject(At(new UIW_BUTTON(0, 0, 10 * CellWidth(), "~Cancel", BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, ButtonPressed, kCancel), kColumns - 14, 4, 10));
    // A missing side, set or property leaves the box clear; any nonzero integer ticks it.
    if (Side* side = PlayerSide()) {
        const SmartPointer<PropertySet>& rules = side->operations.RulesOfEngagement();
        if (PropertySet* set = rules.Get()) {
            std::int32_t v = 0;
            if (set->GetInteger(kFreeProperty, v) && v) m_free->statusFlags |= WOS_SELECTED;
            if (set->GetInteger(kTightProperty, v) && v) m_tight->statusFlags |= WOS_SELECTED;
        }
    }
}

RulesOfEngagementDialog::~RulesOfEngagementDialog()
{
    if (g_active == this) g_active = nullptr;
}

// Fills a fresh set instead of changing the present one, so whoever still holds the old set sees
// no change. Both properties are written, with 0 for a clear box, and without a side nothing
// happens.
void RulesOfEngagementDialog::Save()
{
    Side* side = PlayerSide();
    if (!side) return;
    auto set = AdoptSmart<PropertySet>(new PropertySet);
    set->SetInteger(kFreeProperty, (m_free->statusFlags & WOS_SELECTED) ? 1 : 0);
    set->SetInteger(kTightProperty, (m_tight->statusFlags & WOS_SELECTED) ? 1 : 0);
    side->operations.SetRulesOfEngagement(set);
    // A client keeps them for its own view and sends them: the server's are the ones that act.
    if (missions::GetBuild() == missions::Build::Client) SendClientMessage(MessageSetRulesOfEngagement(side->GetId(), *set));
}

int RulesOfEngagementDialog::ButtonPressed(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != 1002) return code;
    // The dialog is found as the button's direct parent, so the buttons must be added to the
    // dialog itself and not to a group inside it.
    auto* dialog = dynamic_cast<RulesOfEngagementDialog*>(object->parent);
    if (!dialog) return code;
    // Saving comes before the event is posted, while the boxes surely still exist.
    if (static_cast<UIW_BUTTON*>(object)->value == kSave) dialog->Save();
    if (auto e = CreateUserEvent(kUserEventROEShutdown)) UserEventQueue::Instance().PostOwned(std::move(e));
    return code;
}

RulesOfEngagementDialog* OpenRulesOfEngagementDialog()
{
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (!windows) return nullptr;
    ThreadSafe guard(GlobalUILock());
    // An open dialog is handed to the manager again instead of being rebuilt, so ticks not yet
    // saved are kept.
    if (g_active) {
        windows->AddWindow(g_active);
        return g_active;
    }
    // Registered before the dialog is shown, so that a button press finds its action in place.
    SetUserEventAction(kUserEventROEShutdown, CloseActive);
    g_active = new RulesOfEngagementDialog;
    windows->AddWindow(g_active);
    return g_active;
}

RulesOfEngagementDialog* ActiveRulesOfEngagementDialog() { return g_active; }
