/*
 * Lists candidate aircraft as rows that can be marked, several at a time, and turns the marks into
 * the answer of the dialog. The rows and the two push buttons report to one static handler, which
 * finds the window and calls Toggle, Ok or Cancel. The DialogSpec stays with the window until Ok
 * or Cancel hands it on, and row i stands for item i of its first list.
 */
#include "gameui/InterceptACWindow.h"

#include <algorithm>

#include "common/DialogSpec.h"
#include "gameui/Game2UIIntercept.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/ListWidgets.h"
#include "Arena/Entities/UnitStatusInfo.h"
#include "gameui/UnitStatusWindow.h"
#include "uikit/GlobalUILock.h"
#include "uikit/UIButton.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIString.h"
#include "uikit/UIText.h"
#include "uikit/UIVtList.h"
#include "uikit/UIWindowManager.h"
#include "uikit/UIWindowObject.h"

namespace {
int CellHeight() { return Kit().display ? std::max(Kit().display->cellHeight, 1) : 16; }

template <class T>
T* Placed(T* o, int left, int top, int right, int bottom)
{
    o->relativeRegion = {left, top, right, bottom};
    o->statusFlags |= WOS_GRAPHICS;
    return o;
}
}  // namespace

InterceptACWindow::InterceptACWindow(std::unique_ptr<DialogSpec> spec)
    : ListPickWindow(20, 20, kWidth, kHeight), m_spec(std::move(spec))
{
    numberId = kId;
    statusFlags |= WOS_GRAPHICS;
    // With 16-pixel cells the list gets 350 - 160 = 190 pixels from y 16, the lower heading runs
    // from 206 to 221, the status text from 222 to 301, and the buttons start at 307.
    const int ch = CellHeight();
    AddObject(new UIW_BORDER);
    AddObject(new UIW_MINIMIZE_BUTTON);
    AddObject(new UIW_TITLE("Assign Aircraft to Intercept Target"));
    AddObject(Placed(new UIW_PROMPT(3, 0, "   Aircraft                     Loadout            Distance  Endurance", 0), 3, 0,
                     kWidth - 12, ch - 1));
    m_list = MakeRowList(3, ch, 570, kHeight - 10 * ch);
    AddObject(m_list);
    // m_buttons.size() is read before the push, so the rows carry 0, 1, 2 and so on, the index
    // Toggle expects back.
    if (m_spec && !m_spec->lists.empty())
        for (dialog_list_member& m : m_spec->lists.front())
            m_buttons.push_back(AddListRow(*m_list, &ButtonPressed, m.text, m_buttons.size(), kCandidate));
    AddObject(Placed(new UIW_PROMPT(3, kHeight - 9 * ch, "                         Aircraft Information", 0), 3, kHeight - 9 * ch,
                     kWidth - 12, kHeight - 8 * ch - 1));
    m_info = Placed(new UIW_TEXT(3, kHeight - 8 * ch, 570, 5 * ch, "", 2048, WOF_BORDER | WOF_VIEW_ONLY), 3, kHeight - 8 * ch,
                    3 + 570 - 1, kHeight - 3 * ch - 1);
    AddObject(m_info);
    const int y = kHeight + 5 - 3 * ch;
    AddObject(Placed(new UIW_BUTTON(3, y, 98, "~Ok", BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, &ButtonPressed, kOk), 3, y, 3 + 97, y + ch));
    AddObject(Placed(new UIW_BUTTON(475, y, 98, "~Cancel", BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, &ButtonPressed, kCancel), 475, y,
                     475 + 97, y + ch));
    // Comes last because Toggle also fills m_info, which must exist by then.
    if (!m_buttons.empty()) Toggle(0);
}

InterceptACWindow::~InterceptACWindow() = default;

bool InterceptACWindow::Marked(std::size_t index) const
{
    // An index past the rows counts as unmarked, so Ok can ask about any item.
    return index < m_buttons.size() && (m_buttons[index]->statusFlags & WOS_SELECTED);
}

void InterceptACWindow::Toggle(std::size_t index)
{
    if (index >= m_buttons.size()) return;
    m_buttons[index]->statusFlags ^= WOS_SELECTED;
    // Marking and unmarking both show the clicked row's sheet, so the text follows the last click,
    // not the marks.
    if (m_spec && !m_spec->lists.empty() && index < m_spec->lists.front().size())
        ShowInformation(static_cast<std::uint16_t>(m_spec->lists.front()[index].id));
}

void InterceptACWindow::ShowInformation(std::uint16_t unitId)
{
    UnitStatusInfo sheet;
    m_infoText.clear();
    // When the lookup fails the text stays empty, so the former aircraft's sheet does not linger.
    if (GetUnitStatusText(unitId, &sheet))
        for (int i = 0; i < UnitStatusInfo::kRows; ++i)
            if (!sheet.Empty(i)) m_infoText += std::string(UnitStatusInfo::Label(i)) + " " + sheet.Text(i) + "\n";
    // 2047 characters and the closing zero fill the 2048 given to the field.
    if (m_infoText.size() > 2047) m_infoText.resize(2047);
    if (m_info) m_info->SetText(2048, m_infoText.c_str());
}

void InterceptACWindow::Ok()
{
    // Empty once the list has been handed on, so a second press does nothing.
    if (!m_spec) return;
    if (!m_spec->lists.empty()) {
        DialogList& items = m_spec->lists.front();
        for (std::size_t i = 0; i < items.size(); ++i) items[i].state = Marked(i) ? 1 : 0;
    }
    // The states are set before this, as the list is out of reach after the move.
    InterceptDialogDone(std::move(m_spec));
    Close();
}

void InterceptACWindow::Cancel()
{
    if (m_spec) FreeDialogSpec(std::move(m_spec));
    Close();
}

int InterceptACWindow::ButtonPressed(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != 1002) return code;
    auto* b = dynamic_cast<UIW_BUTTON*>(object);
    // A static handler has no window of its own, so it climbs the parents to the outermost object
    // and then checks its type.
    UI_WINDOW_OBJECT* top = object;
    while (top && top->parent) top = top->parent;
    auto* w = dynamic_cast<InterceptACWindow*>(top);
    if (!b || !w) return code;
    switch (b->value) {
        case kCandidate:
            w->Toggle(static_cast<std::size_t>(RowData(b)));
            break;
        case kOk: w->Ok(); break;
        case kCancel: w->Cancel(); break;
        default: break;
    }
    return 0;
}


void OpenInterceptWindow(std::unique_ptr<DialogSpec> spec)
{
    if (!spec) return;
    ThreadSafe guard(GlobalUILock());
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    // With no window manager there is nowhere to show the list, and it is freed as Cancel would
    // free it.
    if (!windows) {
        FreeDialogSpec(std::move(spec));
        return;
    }
    auto* w = new InterceptACWindow(std::move(spec));
    windows->AddWindow(w);
    w->numberId = InterceptACWindow::kId;  // the kit numbered the window's children from it
}
