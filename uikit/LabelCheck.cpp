/*
 * Finds texts that are drawn cut. Drawing code reports each text to NoteText, which uses the
 * object named by the innermost Drawing and the MapText count to tell labels from other texts, and
 * records in the current watch those whose printed part leaves the allowed box. CheckLabels sets
 * up such a watch, shows a window, then opens its menus and combo lists in turn so that their
 * texts are drawn and measured too. The watch, the drawing object and the map count are globals
 * without a lock, so drawing and checking belong on one thread.
 */
#include "uikit/LabelCheck.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include "uikit/UIButton.h"
#include "uikit/UIComboBox.h"
#include "uikit/UIMenu.h"
#include "uikit/UIString.h"
#include "uikit/UIVtList.h"
#include "uikit/UIWindowManager.h"

namespace {
LabelWatch* g_watch = nullptr;
const UI_WINDOW_OBJECT* g_drawing = nullptr;
int g_mapText = 0;

bool Inside(const UI_REGION& inner, const UI_REGION& outer)
{
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top && inner.bottom <= outer.bottom;
}

/// Typed text scrolls in its field: an editable one-line field is not a label.
bool TypedText(const UI_WINDOW_OBJECT* o)
{
    auto* field = dynamic_cast<const UIW_STRING*>(o);
    if (!field) return false;
    if ((field->objectFlags & (WOF_VIEW_ONLY | WOF_NON_SELECTABLE))) return false;
    // View-only on a window further up counts as well: the user cannot scroll such a field, so its
    // text is measured like a label.
    for (const UI_WINDOW_OBJECT* p = field->parent; p; p = p->parent)
        if (p->objectFlags & WOF_VIEW_ONLY) return false;
    return true;
}

/// A list's row wholly outside the list's view draws nothing: it is reached by scrolling, not cut. A
/// row showing in part is measured as any label.
bool ScrolledOutOfList(const UI_WINDOW_OBJECT* o, const UI_REGION& allowed)
{
    // Only an empty allowed box can mean a row scrolled away; the walk up the parents then tells a
    // list's row from a label that has no room at all.
    if (!o || !RegionIsEmpty(allowed)) return false;
    for (const UI_WINDOW_OBJECT* p = o->parent; p; p = p->parent)
        if (dynamic_cast<const UIW_VT_LIST*>(p)) return true;
    return false;
}

std::string WindowText(UI_WINDOW_OBJECT* w)
{
    if (auto* menu = dynamic_cast<UIW_POP_UP_MENU*>(w)) {
        if (auto* item = dynamic_cast<UIW_BUTTON*>(menu->owner)) return "menu " + item->GetText(true);
        return "menu";
    }
    if (auto* title = static_cast<const char*>(w->Request(11, nullptr, 0))) {
        std::string t = title;
        t.erase(std::remove(t.begin(), t.end(), '&'), t.end());
        // A title made only of markers is empty by now and falls through to the id, so the report
        // still names something.
        if (!t.empty()) return t;
    }
    return "window id " + std::to_string(w->windowId ? w->windowId : w->numberId);
}

/// The name of the top-level window (or open menu) drawing with that screen id.
std::string WindowOf(int screenId)
{
    if (UI_WINDOW_MANAGER* manager = Kit().windowManager)
        for (UI_WINDOW_OBJECT* o = manager->First(); o; o = UIW_WINDOW::Next(o))
            if (o->screenId == screenId) return WindowText(o);
    return "screen id " + std::to_string(screenId);
}
}  // namespace

std::string Describe(const CutLabel& cut)
{
    std::ostringstream o;
    o << cut.window << ": \"" << cut.text << "\" needs (" << cut.needed.left << "," << cut.needed.top << ")-(" << cut.needed.right << ","
      << cut.needed.bottom << "), has (" << cut.allowed.left << "," << cut.allowed.top << ")-(" << cut.allowed.right << ","
      << cut.allowed.bottom << ")";
    return o.str();
}

std::string Describe(const std::vector<CutLabel>& cuts)
{
    std::string all;
    for (const CutLabel& c : cuts) all += Describe(c) + "\n";
    return all;
}

LabelWatch::LabelWatch(Sink sink) : m_sink(std::move(sink)) { g_watch = this; }
LabelWatch::~LabelWatch()
{
    // A newer watch may have taken over; only the one in force clears the pointer.
    if (g_watch == this) g_watch = nullptr;
}

bool LabelWatch::Active() { return g_watch != nullptr; }

// Drawings nest: the previous object is put back at the end, so a parent's text drawn after its
// child's is still judged by the parent.
LabelWatch::Drawing::Drawing(const UI_WINDOW_OBJECT* object) : m_previous(g_drawing) { g_drawing = object; }
LabelWatch::Drawing::~Drawing() { g_drawing = m_previous; }
LabelWatch::MapText::MapText() { ++g_mapText; }
LabelWatch::MapText::~MapText() { --g_mapText; }

void LabelWatch::NoteText(int screenId, const std::string& text, const UI_REGION& needed, const UI_REGION& allowed)
{
    // With no Drawing alive g_drawing is null; both object tests then answer false and the text is
    // measured as a label.
    if (!g_watch || g_mapText > 0 || text.find_first_not_of(' ') == std::string::npos || TypedText(g_drawing)) return;
    if (ScrolledOutOfList(g_drawing, allowed)) return;
    if (!RegionIsEmpty(allowed) && Inside(needed, allowed)) return;
    // Blanks at either end are not glyphs: only the printed part has to fit.
    const std::size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
    // Takes all characters as equally wide. " OK " standing at 0 to 31 has cells of 32 / 4 = 8;
    // one blank at each end leaves 8 to 23 as the printed part.
    const int cell = text.empty() ? 0 : (needed.right - needed.left + 1) / static_cast<int>(text.size());
    UI_REGION printed = needed;
    printed.left += static_cast<int>(first) * cell;
    printed.right -= static_cast<int>(text.size() - 1 - last) * cell;
    // An empty allowed box never passes: a label with no room at all is recorded as cut.
    if (!RegionIsEmpty(allowed) && Inside(printed, allowed)) return;
    const std::string window = WindowOf(screenId);
    const std::string shown = text.substr(first, last - first + 1);
    // Every redraw reports the same text again; the first record for a window name and text is
    // kept, with the boxes it had then.
    for (const Seen& s : g_watch->m_cut)
        if (s.window == window && s.cut.text == shown) return;
    g_watch->m_cut.push_back({screenId, window, CutLabel{window, shown, printed, allowed}});
    // The sink gets a reference into m_cut, so it must not clear the watch or cause more texts to
    // be drawn while it still uses it.
    if (g_watch->m_sink) g_watch->m_sink(g_watch->m_cut.back().cut);
}

std::vector<CutLabel> LabelWatch::Cut() const
{
    std::vector<CutLabel> cuts;
    for (const Seen& s : m_cut) cuts.push_back(s.cut);
    return cuts;
}

void LabelWatch::Clear() { m_cut.clear(); }

namespace {
void Redisplay(UI_WINDOW_OBJECT& o)
{
    UI_EVENT e(UIEventCode::Redisplay);
    o.HandleEvent(e);
}

void CloseOpenMenus()
{
    UI_WINDOW_MANAGER* manager = Kit().windowManager;
    // Stops at the first front window that is not temporary, and after 64 removals at the latest,
    // so a window that stays in front cannot hold the loop for ever.
    for (int guard = 0; manager && manager->Front() && (manager->Front()->advancedFlags & WOAF_TEMPORARY) && guard < 64; ++guard)
        manager->RemoveWindow(static_cast<UIW_WINDOW*>(manager->Front()));
}

// Declared ahead because OpenMenu and OpenSubMenus call each other, one round for each menu level.
void OpenMenu(UIW_POP_UP_MENU& menu, UI_WINDOW_OBJECT& owner, int left, int top);

/// Opens the sub-menus of an open menu one after another.
void OpenSubMenus(UIW_POP_UP_MENU& menu)
{
    for (UI_WINDOW_OBJECT* o = menu.First(); o; o = UIW_WINDOW::Next(o))
        if (auto* item = dynamic_cast<UIW_POP_UP_ITEM*>(o); item && item->menu.First()) {
            OpenMenu(item->menu, *item, item->screenRegion.right - 8, item->screenRegion.top - 1);
            // Back to this menu alone: the sub-menu and any deeper ones leave the screen.
            UI_WINDOW_MANAGER* manager = Kit().windowManager;
            while (manager && manager->Front() && manager->Front() != &menu && (manager->Front()->advancedFlags & WOAF_TEMPORARY))
                manager->RemoveWindow(static_cast<UIW_WINDOW*>(manager->Front()));
        }
}

void OpenMenu(UIW_POP_UP_MENU& menu, UI_WINDOW_OBJECT& owner, int left, int top)
{
    if (!menu.First()) return;
    menu.Open(&owner, left, top);
    // A menu that did not get onto the screen is not searched, as sub-menus are placed by the
    // screen regions of its items.
    if (!menu.Shown()) return;
    OpenSubMenus(menu);
}

/// Every pull-down and combo box in the tree, support objects included.
void Walk(UI_WINDOW_OBJECT& o, std::vector<UIW_PULL_DOWN_ITEM*>& pullDowns, std::vector<UIW_COMBO_BOX*>& combos)
{
    if (auto* item = dynamic_cast<UIW_PULL_DOWN_ITEM*>(&o)) pullDowns.push_back(item);
    if (auto* combo = dynamic_cast<UIW_COMBO_BOX*>(&o)) combos.push_back(combo);
    auto* w = dynamic_cast<UIW_WINDOW*>(&o);
    if (!w) return;
    for (UI_ELEMENT* e = w->supportList.First(); e; e = e->Next()) Walk(*static_cast<UI_WINDOW_OBJECT*>(e), pullDowns, combos);
    for (UI_WINDOW_OBJECT* c = w->First(); c; c = UIW_WINDOW::Next(c)) Walk(*c, pullDowns, combos);
}
}  // namespace

std::vector<CutLabel> CheckLabels(UIW_WINDOW& window)
{
    UI_WINDOW_MANAGER* manager = Kit().windowManager;
    // An empty result also comes back when there is no window manager, so it does not by itself
    // prove that the labels were measured.
    if (!manager) return {};
    // The watch must exist before the window is added, or texts drawn by AddWindow itself would be
    // missed.
    LabelWatch watch;
    manager->AddWindow(&window);
    Redisplay(window);
    std::vector<UIW_PULL_DOWN_ITEM*> pullDowns;
    std::vector<UIW_COMBO_BOX*> combos;
    // The whole tree is collected before anything opens, so the walk does not run while menus and
    // lists come and go.
    Walk(window, pullDowns, combos);
    for (UIW_PULL_DOWN_ITEM* item : pullDowns) {
        OpenMenu(item->menu, *item, item->screenRegion.left, item->screenRegion.bottom + 1);
        CloseOpenMenus();
    }
    for (UIW_COMBO_BOX* combo : combos) {
        UI_EVENT drop(UIEventCode::Select);
        combo->HandleEvent(drop);
        // The dropped list is taken down by name, since CloseOpenMenus removes only temporary
        // windows; a list the manager does not own did not open and is left alone.
        if (combo->list.Owner() == manager) manager->RemoveWindow(&combo->list);
        CloseOpenMenus();
    }
    return watch.Cut();
}
