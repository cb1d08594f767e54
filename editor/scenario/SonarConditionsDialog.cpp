/*
 * Lets the user choose ocean, season and convergence zone band from three lists and applies them
 * to the open scenario's sonar data. One dialog at most is active, held in g_active. Its buttons
 * do not delete it: they post a shutdown event, and the action registered for that event,
 * CloseActive, deletes it later. OK applies the lists' positions through ApplySonarConditions
 * before posting; Cancel only posts.
 */
#include "editor/scenario/SonarConditionsDialog.h"

#include <algorithm>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "editor/scenario/ScenarioSettings.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/UserEventQueue.h"
#include "sensors/SonarData.h"
#include "uikit/GlobalUILock.h"
#include "uikit/UIButton.h"
#include "uikit/UIComboBox.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIString.h"
#include "uikit/UIWindowManager.h"

namespace {
SonarConditionsDialog* g_active = nullptr;

// Without a display these helpers assume 8 by 16 cells on a screen of 80 by 30. The lower limit of
// 1 keeps the divisions below from dividing by zero.
int CellWidth() { return Kit().display ? std::max(Kit().display->cellWidth, 1) : 8; }
int CellHeight() { return Kit().display ? std::max(Kit().display->cellHeight, 1) : 16; }
int Columns() { return Kit().display ? Kit().display->columns / CellWidth() : 80; }
int Lines() { return Kit().display ? Kit().display->lines / CellHeight() : 30; }

// The button's value is its position in the text array, which Selected later returns as the index.
UIW_COMBO_BOX* MakeList(const char* const* texts, int count, int row, int listHeight)
{
    auto* combo = new UIW_COMBO_BOX(1, row, 28, listHeight);
    for (int i = 0; i < count; ++i)
        combo->Add(new UIW_BUTTON(0, 0, 26, texts[i], BTF_NO_TOGGLE | BTF_NO_3D, 0, nullptr, i));
    return combo;
}

void CloseActive()
{
    SonarConditionsDialog* dialog = g_active;
    // A shutdown left by a dialog already replaced must not end the new one.
    if (!dialog || !dialog->Closing()) return;
    ThreadSafe guard(GlobalUILock());
    // Cleared before the delete, so the pointer never refers to a dialog that is being destroyed.
    g_active = nullptr;
    delete dialog;  // the destructor takes it off the window manager
}
}  // namespace

SonarConditionsDialog::SonarConditionsDialog()
    // Nine rows of controls under the title bar.
    : UIW_WINDOW((Columns() - kColumns) / 2, (Lines() - kRows - 1) / 2, kColumns, kRows + 1, 0, WOAF_MODAL)
{
    AddObject(new UIW_BORDER);
    AddObject(new UIW_TITLE("Sonar Conditions"));
    AddObject(new UIW_PROMPT(1, 0, "Ocean"));
    m_ocean = MakeList(kSonarOceans, 6, 1, 7);
    AddObject(m_ocean);
    AddObject(new UIW_PROMPT(1, 2, "Season"));
    m_season = MakeList(kSonarSeasons, 3, 3, 4);
    AddObject(m_season);
    AddObject(new UIW_PROMPT(1, 4, "Convergence Zone Conditions"));
    m_band = MakeList(kSonarZoneBands, 4, 5, 5);
    AddObject(m_band);
    m_cancel = new UIW_BUTTON(1, 7, 13, "~Cancel", BTF_NO_TOGGLE | BTF_AUTO_SIZE, WOF_JUSTIFY_CENTER, OnCancel);
    m_ok = new UIW_BUTTON(16, 7, 13, "~OK", BTF_NO_TOGGLE | BTF_AUTO_SIZE, WOF_JUSTIFY_CENTER, OnOK);
    AddObject(m_cancel);
    AddObject(m_ok);
    // The stored conditions are preselected; without a scenario the first entries.
    int ocean = 0, season = 0, band = 0;
    if (Session* s = CurrentSession(); s && s->arena && s->arena->Sonar()) {
        const SonarData& data = *s->arena->Sonar();
        // Stored values past the end of a list are brought down to its last entry, so an ocean of
        // 9 selects 5, the Arctic.
        ocean = static_cast<int>(std::min<std::uint32_t>(data.Ocean(), 5));
        season = static_cast<int>(std::min<std::uint32_t>(data.Season(), 2));
        band = static_cast<int>(std::min<std::uint32_t>(data.ZoneBand(), 3));
    }
    Select(m_ocean, ocean);
    Select(m_season, season);
    Select(m_band, band);
}

SonarConditionsDialog::~SonarConditionsDialog()
{
    // The test matters when another dialog has become the active one: destroying this one must
    // then leave the pointer alone.
    if (g_active == this) g_active = nullptr;
    if (UI_WINDOW_MANAGER* windows = InterfaceWindowManager(); windows && Owner() == windows) windows->RemoveWindow(this);
}

// Gives -1 when there is no list or no current row, which ApplySonarConditions refuses.
int SonarConditionsDialog::Selected(UIW_COMBO_BOX* list)
{
    auto* row = list ? dynamic_cast<UIW_BUTTON*>(list->list.Current()) : nullptr;
    return row ? static_cast<int>(row->value) : -1;
}

// Walks the rows to the wanted position, moves the current mark from the old row to it and passes
// its text to the combo box. An index past the end changes nothing.
void SonarConditionsDialog::Select(UIW_COMBO_BOX* list, int index)
{
    int i = 0;
    for (UI_WINDOW_OBJECT* row = list->list.First(); row; row = UIW_WINDOW::Next(row), ++i) {
        if (i != index) continue;
        if (UI_WINDOW_OBJECT* old = list->list.Current()) old->statusFlags &= ~WOS_CURRENT;
        list->list.AddObject(row);  // an entry already there becomes the current one
        row->statusFlags |= WOS_CURRENT;
        list->Request(12, const_cast<char*>(static_cast<UIW_BUTTON*>(row)->GetText()), 0);
        return;
    }
}

// The flag lets only the first call post an event; later calls return false. Posting instead of
// deleting matters because the call comes from a button inside the dialog, which would otherwise
// be destroyed while its own function is running.
bool SonarConditionsDialog::PostShutdown()
{
    if (m_closing) return false;
    m_closing = true;
    if (auto e = CreateUserEvent(kUserEventSonarConditionsDialogShutdown)) UserEventQueue::Instance().PostOwned(std::move(e));
    return true;
}

int SonarConditionsDialog::OnOK(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != 1002) return code;
    auto* dialog = object ? dynamic_cast<SonarConditionsDialog*>(object->parent) : nullptr;
    // A second OK while the shutdown is pending must not apply the conditions again, as that would
    // draw a new zone spacing.
    if (!dialog || dialog->m_closing) return code;
    Session* s = CurrentSession();
    // Without a scenario there is nothing to change, and the dialog just closes.
    if (s && s->arena && s->arena->Sonar())
        ApplySonarConditions(*s->arena->Sonar(), s->arena->Random(), Selected(dialog->m_ocean), Selected(dialog->m_season),
                             Selected(dialog->m_band));
    dialog->PostShutdown();
    return code;
}

int SonarConditionsDialog::OnCancel(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != 1002) return code;
    auto* dialog = object ? dynamic_cast<SonarConditionsDialog*>(object->parent) : nullptr;
    if (dialog) dialog->PostShutdown();
    return code;
}

SonarConditionsDialog* OpenSonarConditionsDialog()
{
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (!windows) return nullptr;
    ThreadSafe guard(GlobalUILock());
    // Registered before the dialog exists, so its shutdown event finds an action whenever a button
    // is pressed.
    SetUserEventAction(kUserEventSonarConditionsDialogShutdown, CloseActive);
    // A dialog left open goes: the new one shows the conditions as they are now.
    delete g_active;
    g_active = new SonarConditionsDialog;
    windows->AddWindow(g_active);
    return g_active;
}

SonarConditionsDialog* ActiveSonarConditionsDialog() { return g_active; }
