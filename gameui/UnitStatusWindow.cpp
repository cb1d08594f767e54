/*
 * Shows the selected unit, group, base or contact as labelled rows and repaints as little as it
 * can. Update refills the sheet, then calls Relayout for another id or RefreshRows for the same
 * one; RefreshRows itself turns to Relayout when rows appear, vanish or change length. The row
 * controls and both buttons are made once and belong to the board, while the added flags tell
 * which of them the window holds now, so each add or remove has to keep the flags in step. The
 * status text functions work from an id alone and need no board.
 */
#include "gameui/UnitStatusWindow.h"
#include "gameui/PlatformDisplay.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "Arena/Entities/Group.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Map/Map_Window.h"
#include "gameui/Game2UIQueries.h"
#include "gameui/GameErrors.h"
#include "gameui/GameWindows.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/ProgramWidgets.h"
#include "gameui/ReportWindow.h"
#include "common/ResourceLoader.h"
#include "gameui/SideSelection.h"
#include "gameui/Game2UI.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "uikit/GlobalUILock.h"
#include "uikit/OrvanelDisplay.h"
#include "uikit/UIButton.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIString.h"
#include "uikit/UIWindowManager.h"
#include "zephlib/Logger.h"

namespace {
constexpr int kEsc = 283;
constexpr std::int32_t kRightOrMiddle = 0x6600;
constexpr int kReportRow = UnitStatusInfo::kRows;  // the damage report's control pair

std::string TextOr(std::uint32_t id, const char* fallback) { return ResourceLoader::LoadOr(id, fallback); }

// Without a display a cell counts as 8 by 16; with one it is at least 1, so sizes made from it
// never become zero.
int CellWidth() { return Kit().display ? std::max(Kit().display->cellWidth, 1) : 8; }
int CellHeight() { return Kit().display ? std::max(Kit().display->cellHeight, 1) : 16; }

Contact* NetworkContact(std::uint16_t id)
{
    Network* net = GetCurrentNetwork();
    return net && id ? net->FindContact(id) : nullptr;
}

// Bases ('B') are left out, as GetBaseFacilitiesText serves them.
bool GroupLetter(char letter) { return letter == 'G' || letter == 'A' || letter == 'g'; }

// Own field numbers: the kit numbers an unnumbered field from its window's id and moves the id on.
UI_WINDOW_OBJECT* Numbered(UI_WINDOW_OBJECT* o, std::uint16_t number)
{
    // A number the object already has is kept.
    if (!o->numberId) o->numberId = number;
    return o;
}

}  // namespace

void CreateStatusRowControls(StatusRowControls& c)
{
    // Labels are numbered from 0xFD00 and values from 0xFD40, so row 3 has 0xFD03 and 0xFD43. The
    // two ranges would collide from 65 rows on.
    for (int i = 0; i < StatusRowControls::kCount; ++i) {
        const char* label = i == kReportRow ? UnitStatusInfo::kDamageReportLabel : UnitStatusInfo::Label(i);
        c.labels[i] = new UIW_PROMPT(0, 0, 15 * CellWidth(), label, 0);
        c.labels[i]->statusFlags |= WOS_GRAPHICS;
        c.labels[i]->numberId = static_cast<std::uint16_t>(0xFD00 + i);
        // One less than the row's bytes, which leaves room for the closing zero.
        const int maxLength = i == kReportRow ? UnitStatusInfo::kReportBytes - 1 : UnitStatusInfo::kRowBytes - 1;
        c.values[i] = new UIW_STRING(0, 0, CellWidth(), "", maxLength, 0, WOF_VIEW_ONLY | WOF_NON_SELECTABLE);
        c.values[i]->statusFlags |= WOS_GRAPHICS;
        c.values[i]->numberId = static_cast<std::uint16_t>(0xFD40 + i);
        c.added[i] = false;
    }
}

void DeleteStatusRowControls(UIW_WINDOW& window, StatusRowControls& c)
{
    for (int i = 0; i < StatusRowControls::kCount; ++i) {
        // An added control has to leave the window before it is deleted, or the window would keep
        // a pointer to freed memory.
        if (c.added[i]) {
            window.RemoveObject(c.labels[i]);
            window.RemoveObject(c.values[i]);
        }
        delete c.labels[i];
        delete c.values[i];
        c.labels[i] = nullptr;
        c.values[i] = nullptr;
        c.added[i] = false;
    }
}

bool GetUnitStatusText(std::uint16_t id, UnitStatusInfo* sheet)
{
    if (!sheet) RaiseFatalError("Status.cpp::GetUnitStatusText:  statusInfo == NULL");
    if (id == 0) {
        sheet->Set(UnitStatusInfo::kNote, TextOr(0x7B0225, "No unit selected").substr(0, 32));
        sheet->flags = 0;
        return true;
    }
    // Membership alone picks the source: a member whose unit is gone is not looked up as a
    // contact.
    if (IsInPlayerNetwork(id)) {
        if (Unit* u = FindUnit(id)) {
            u->GetStatus(*sheet);
            return true;
        }
        // Only the flags are reset here, so rows left from an earlier fill stay unless the caller
        // clears the sheet first, as Update does.
        sheet->flags = 0;
        return true;
    }
    if (Contact* c = NetworkContact(id)) {
        c->GetStatus(*sheet, GetCurrentNetwork());
        return true;
    }
    sheet->flags = 0;
    return true;
}

std::string GetSensorStatusText(std::uint16_t id)
{
    if (id == 0) return {};
    if (IsInPlayerNetwork(id)) {
        // When a member's unit is gone, control drops to the note at the end.
        if (Unit* u = FindUnit(id)) return u->WriteSensorTable().substr(0, 8000);
    } else if (Contact* c = NetworkContact(id)) {
        // One zeroed byte more than the length passed on, so the text still ends if all 8000 are
        // written.
        std::vector<char> buffer(8001, '\0');
        c->GetEmitterList(buffer.data(), 8000);
        return buffer.data();
    }
    return TextOr(0x7B0226, "No sensor report is available.");
}

std::string GetMountStatusText(std::uint16_t id, std::size_t capacity)
{
    if (id == 0) return {};
    if (IsInPlayerNetwork(id)) {
        if (Unit* u = FindUnit(id)) return u->WriteWeaponsText(capacity);
        return TextOr(0x7B0227, "No mount report is available.");
    }
    // Given for each id outside the player's network, whether or not a contact of it exists.
    return TextOr(0x7B0228, "Contacts have no mount report.");
}

std::string GetGroupRosterText(std::uint16_t groupId)
{
    Unit* u = groupId ? FindUnit(groupId) : nullptr;
    // The letter and the actual type both have to fit; otherwise the roster is empty.
    auto* g = u && GroupLetter(u->TypeLetter()) ? dynamic_cast<Group*>(u) : nullptr;
    if (!g) return {};
    std::string text;
    for (Unit* m : g->MemberUnits()) {
        std::string line = m->name;
        if (m->GetId() == g->guide) line += " - Group Communication Center";
        line += '\n';
        // Stops before the first line that would pass 8000 characters, so no member's line is cut
        // in half.
        if (text.size() + line.size() > 8000) break;
        text += line;
    }
    return text;
}

std::string GetBaseFacilitiesText(std::uint16_t baseId)
{
    Unit* u = baseId ? FindUnit(baseId) : nullptr;
    auto* g = u && u->TypeLetter() == 'B' ? dynamic_cast<Group*>(u) : nullptr;
    if (!g) return {};
    std::string text;
    for (Unit* m : g->MemberUnits()) {
        // Members of other kinds are skipped before the length test and use up none of the 8000
        // characters.
        if (m->TypeLetter() != 'F') continue;
        std::string line = m->name;
        if (m->GetId() == g->guide) line += " Group Communication Center";
        line += '\n';
        if (text.size() + line.size() > 8000) break;
        text += line;
    }
    return text;
}

// ---- the board ----

Unit_Status_Window::Unit_Status_Window()
    : UIW_WINDOW(InterfaceDisplay() ? InterfaceDisplay()->columns - kWidth : 0, kTop, kWidth + 1, kBottom - kTop + 1, 0, WOAF_FLOATING)
{
    numberId = kId;
    statusFlags |= WOS_GRAPHICS;
    ThreadSafe guard(GlobalUILock());
    AddObject(Numbered(new UIW_BORDER, 0xFE00));
    AddObject(Numbered(new UIW_MAXIMIZE_BUTTON, 0xFE01));
    AddObject(Numbered(new UIW_MINIMIZE_BUTTON, 0xFE02));
    AddObject(Numbered(new UIW_SYSTEM_BUTTON, 0xFE03));
    m_title = new UIW_TITLE("Unit Status");
    AddObject(Numbered(m_title, 0xFE04));
    // The row controls and the two buttons are only made here. Relayout at the end of the
    // constructor adds them, so they and the title have to exist by then.
    CreateStatusRowControls(m_rows);
    m_database = new UIW_BUTTON(16, 5, 100, "DATABASE", BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, ButtonFunction, kDatabaseValue);
    m_report = new UIW_BUTTON(120, 5, 100, "REPORT", BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, ButtonFunction, kReportValue);
    Numbered(m_database, 0xFE05);
    Numbered(m_report, 0xFE06);
    m_database->statusFlags |= WOS_GRAPHICS;
    m_report->statusFlags |= WOS_GRAPHICS;
    const std::string caption = TextOr(kIconCaption, "Unit Status");
    const std::string* bytes = ResourceLoader::LoadBytes(kIconImage);
    // The size is tested before Free, because the bytes must not be read after it. The icon is
    // then made from the resource id, not from these bytes.
    const bool usable = bytes && bytes->size() >= kIconResourceBytes;
    if (bytes) ResourceLoader::Free(kIconImage);
    if (usable) {
        auto* icon = new Orvanel_Icon(kIconImage, caption.c_str());
        AddObject(Numbered(icon, 0xFE07));
        UIW_WINDOW::Request(141, icon, 0);
        m_icon = icon;
    } else if (!ResourceLoader::Files().empty()) {
        ReportNonfatalError(TextOr(kIconFailedText, "The unit status window's icon could not be made."));
    }
    m_sheet.Clear();
    // Fills in the note for an empty selection, which matches m_shownId being 0 and gives Relayout
    // a row to place.
    GetUnitStatusText(0, &m_sheet);
    Relayout();
}

Unit_Status_Window::~Unit_Status_Window()
{
    // Rows and buttons are taken off the window before they are deleted, so the base destructor
    // finds no pointer to a freed object. Controls that are not on the board at this moment are
    // freed here too.
    DeleteStatusRowControls(*this, m_rows);
    if (m_buttonsAdded) {
        RemoveObject(m_database);
        RemoveObject(m_report);
    }
    delete m_database;
    delete m_report;
}

std::string Unit_Status_Window::Title() const { return m_title ? m_title->GetText() : ""; }

const UIW_STRING* Unit_Status_Window::ShownField(int row) const
{
    // The range is tested first, since a row outside it must not index the added flags.
    if (row < 0 || row >= StatusRowControls::kCount || !m_rows.added[row]) return nullptr;
    return m_rows.values[row];
}

void Unit_Status_Window::Update()
{
    if (IsMinimized() || (statusFlags & 0x100)) return;
    // Once the main map is closed the selection counts as empty and the board returns to its note.
    const std::uint16_t id = IsWindowOpen(Map_Window::kMainMapId) ? SelectedUnitId() : 0;
    m_sheet.Clear();
    GetUnitStatusText(id, &m_sheet);
    if (id != m_shownId) {
        m_shownId = id;
        Relayout();
    } else {
        RefreshRows();
    }
}

void Unit_Status_Window::Relayout()
{
    ++m_relayouts;
    // Everything comes off first, so the filled rows can be added again in row order without gaps.
    for (int i = 0; i < StatusRowControls::kCount; ++i) {
        if (!m_rows.added[i]) continue;
        RemoveObject(m_rows.labels[i]);
        RemoveObject(m_rows.values[i]);
        m_rows.added[i] = false;
    }
    if (m_buttonsAdded) {
        RemoveObject(m_database);
        RemoveObject(m_report);
        m_buttonsAdded = false;
    }
    const int cw = CellWidth(), h = std::max(CellHeight() - 4, 1);
    // The longest label among the filled rows sets where the values start, so the value column can
    // move when rows come or go.
    std::size_t w = 0;
    for (int i = 0; i < UnitStatusInfo::kRows; ++i)
        if (!m_sheet.Empty(i)) w = std::max(w, std::strlen(UnitStatusInfo::Label(i)));
    int line = 2;
    auto place = [&](int i, const std::string& text) {
        const int length = static_cast<int>(text.size());
        m_rows.labels[i]->relativeRegion = {cw, line * h, 16 * cw - 1, (line + 1) * h - 1};
        const int left = (static_cast<int>(w) + 2) * cw;
        m_rows.values[i]->relativeRegion = {left, line * h, left + (length + 1) * cw - 1, (line + 1) * h - 1};
        m_rows.values[i]->SetText(i == kReportRow ? UnitStatusInfo::kReportBytes - 1 : UnitStatusInfo::kRowBytes - 1,
                                  text.c_str());
        AddObject(m_rows.labels[i]);
        AddObject(m_rows.values[i]);
        m_rows.added[i] = true;
        ++line;
    };
    for (int i = 0; i < UnitStatusInfo::kRows; ++i)
        if (!m_sheet.Empty(i)) place(i, m_sheet.Text(i));
    // Needs both the flag and some text; it comes last, below the ordinary rows.
    if ((m_sheet.flags & UnitStatusInfo::kDamageReport) && !m_sheet.DamageReport().empty())
        place(kReportRow, m_sheet.DamageReport());
    // A line high, or as high as a button face needs to show its label whole.
    const int top = 5, bottom = top + std::max(h, ButtonHeightFor()) - 1;
    m_database->relativeRegion = {16, top, 16 + 100 - 1, bottom};
    m_report->relativeRegion = {16 + 100 + 4, top, 16 + 200 + 4 - 1, bottom};
    AddObject(m_database);
    AddObject(m_report);
    m_buttonsAdded = true;
    // After the last row, line equals the number of lines used, the two button lines included.
    FitHeightToRows(line);
    const char* title = "Unit Status";
    // The first flag that matches wins, so a contact that is also a group is titled as a contact.
    if (m_sheet.flags & UnitStatusInfo::kContact) title = "Contact Status";
    else if (m_sheet.flags & UnitStatusInfo::kGroup) title = "Group Status";
    else if (m_sheet.flags & UnitStatusInfo::kBase) title = "Base Status";
    m_title->SetTitle(title);
    Redraw();
}

void Unit_Status_Window::FitHeightToRows(int lines)
{
    // Every row shown whole: the board reaches down as far as its rows (never shorter than its usual
    // place, never past the screen's bottom).
    UI_DISPLAY* d = InterfaceDisplay();
    // A minimised or maximised board does not have its normal place in relativeRegion, so its
    // height is left alone.
    if (!d || IsMinimized() || (statusFlags & WOS_MAXIMIZED)) return;
    const int h = std::max(CellHeight() - 4, 1);
    const int usual = kBottom - kTop + 1;
    // The usual height is 265. With cells 16 high, 20 rows and the 2 button lines need 22 * 12 +
    // 24 = 288, so the board grows.
    int wanted = std::max(lines * h + CellHeight() + 8, usual);
    // On a short screen the board rises rather than cut its last rows.
    int top = relativeRegion.top;
    // On a screen of 400 lines a board at 122 has room for 278; needing 288, it moves up to 112.
    if (wanted > d->lines - top) top = std::max(0, std::min(top, d->lines - wanted));
    // A board taller than the whole screen ends up at the top and is cut to the screen's height.
    wanted = std::max(1, std::min(wanted, d->lines - top));
    // An unchanged place skips the Create event and the repaint.
    if (top == relativeRegion.top && relativeRegion.bottom - relativeRegion.top + 1 == wanted) return;
    // Taken before the Create event, so the repaint can still cover the area the board had until
    // now.
    const UI_REGION old = screenRegion;
    relativeRegion.top = top;
    relativeRegion.bottom = top + wanted - 1;
    // Off the screen only the region is stored, with nothing to repaint.
    if (!screenId) return;
    UI_EVENT create(UIEventCode::Create);
    HandleEvent(create);
    RepaintTopLevelChange(*this, old);
}

void Unit_Status_Window::RefreshRows()
{
    if (m_sheet.flags & UnitStatusInfo::kDamageReport) {
        const bool shown = m_rows.added[kReportRow] && m_rows.values[kReportRow]->Text()[0] != '\0';
        // Report text, changed or not, leads to a full layout, as does a shown report that has
        // become empty. The report row is never refreshed on its own.
        if (!m_sheet.DamageReport().empty() || shown) {
            Relayout();
            return;
        }
    }
    std::vector<int> changed;
    for (int i = 0; i < UnitStatusInfo::kRows; ++i) {
        const bool empty = m_sheet.Empty(i);
        // True when a filled row is not on the board or an empty one still is.
        if (empty != !m_rows.added[i]) {
            Relayout();
            return;
        }
        if (empty) continue;
        const std::string text = m_sheet.Text(i);
        const char* shown = m_rows.values[i]->Text();
        // A field's width was made from its text's length, so "9" turning into "10" needs a new
        // layout, while "10" turning into "11" does not.
        if (text.size() != std::strlen(shown)) {
            Relayout();
            return;
        }
        // Changes are collected first because a later row may still call for Relayout, which draws
        // all rows anyway.
        if (text != shown) changed.push_back(i);
    }
    for (int i : changed) {
        m_rows.values[i]->SetText(UnitStatusInfo::kRowBytes - 1, m_sheet.Text(i).c_str());
        ++m_fieldRedraws;
        Redraw(m_rows.values[i]);
    }
}

void Unit_Status_Window::Redraw(UI_WINDOW_OBJECT* only)
{
    if (!screenId) return;
    if (only) {
        UI_EVENT redraw = RegionEvent(static_cast<int>(UIEventCode::Redisplay), only->screenRegion);
        only->HandleEvent(redraw);
        return;
    }
    UI_EVENT redraw = RegionEvent(static_cast<int>(UIEventCode::Redisplay), screenRegion);
    // Goes straight to the base class, past this class's own event handling.
    UIW_WINDOW::HandleEvent(redraw);
}

int Unit_Status_Window::HandleEvent(UI_EVENT& event)
{
    if (event.type == UIEventCode::Keyboard && !IsMinimized()) {
        // The close is queued rather than done here, so the board is not taken down while its own
        // handler is running. The event carries this board as the window to close.
        if ((event.rawCode & 0xFFFF) == kEsc && Kit().eventManager) {
            UI_EVENT close(UIEventCode::CloseFront);
            close.data = this;
            Kit().eventManager->Put(close, kQueueTail);
            return static_cast<int>(event.type);
        }
        const int routed = RouteKeyToMenuBar(event);
        // With either of these two results the key carries on to the ordinary window handling
        // below; any other result ends it here.
        if (routed != 10 && routed != 1010) return routed;
    }
    // Right and middle button events stop here and never reach the base window.
    if (event.type == UIEventCode::Mouse && (event.rawCode & kRightOrMiddle)) return 30;
    if (event.type == UIEventCode::BecomeCurrent) SetHelpTopic(TextOr(0x40002, "Unit Status").c_str());
    return UIW_WINDOW::HandleEvent(event);
}

PlacedWindowRecord Unit_Status_Window::Record() const
{
    PlacedWindowRecord record;
    // While minimised, relativeRegion is the icon's place, so the board's own place comes from
    // restoreRegion.
    const UI_REGION& r = IsMinimized() ? restoreRegion : relativeRegion;
    record.left = r.left;
    record.top = r.top;
    // The record holds right - left and bottom - top, as the region's edges are both inside it.
    record.width = r.right - r.left;
    record.height = r.bottom - r.top;
    record.minimized = IsMinimized();
    // Without an icon the record gets an 80 by 20 place at the board's top left corner.
    const UI_REGION icon = m_icon ? m_icon->relativeRegion : UI_REGION{r.left, r.top, r.left + 80, r.top + 20};
    record.iconLeft = icon.left;
    record.iconTop = icon.top;
    record.iconWidth = icon.right - icon.left;
    record.iconHeight = icon.bottom - icon.top;
    return record;
}

void Unit_Status_Window::Apply(const PlacedWindowRecord& record)
{
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    // The board leaves the window manager before its region and flags change, and is added again
    // at the end with the new ones.
    if (windows && screenId) windows->RemoveWindow(this);
    // Reverses Record: left 100 and width 250 give right 350, so a saved place comes back
    // unchanged.
    const UI_REGION region{record.left, record.top, record.left + record.width, record.top + record.height};
    if (m_icon)
        m_icon->relativeRegion = {record.iconLeft, record.iconTop, record.iconLeft + record.iconWidth, record.iconTop + record.iconHeight};
    // A record that says minimised is honoured only if the board has an icon; otherwise the board
    // opens at its normal place.
    if (record.minimized && m_icon) {
        restoreRegion = region;
        relativeRegion = m_icon->relativeRegion;
        statusFlags = (statusFlags & ~WOS_MAXIMIZED) | WOS_MINIMIZED;
    } else {
        relativeRegion = region;
        statusFlags &= ~(WOS_MINIMIZED | WOS_MAXIMIZED);
    }
    if (windows) windows->AddWindow(this);
}

int Unit_Status_Window::ButtonFunction(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != static_cast<int>(UIEventCode::Select) || !object) return 0;
    auto* button = dynamic_cast<UIW_BUTTON*>(object);
    Unit_Status_Window* board = nullptr;
    // A static callback has no board of its own, so it climbs the button's parents until it meets
    // one.
    for (UI_WINDOW_OBJECT* p = object->parent; p && !board; p = p->parent) board = dynamic_cast<Unit_Status_Window*>(p);
    if (!button || !board) return 0;
    if (button->value == kDatabaseValue) board->Database();
    else if (button->value == kReportValue) board->Report();
    return 0;
}

void Unit_Status_Window::Database()
{
    if (!IsWindowOpen(Map_Window::kMainMapId)) return;
    if (Display_Window* open = FindPlatformDisplay()) open->Reopen();
    else OpenPlatformDisplay(SelectedUnitIds(), SelectedUnitId());
}

void Unit_Status_Window::Report()
{
    // With nothing selected there is nothing to report on.
    if (m_shownId == 0) return;
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (!windows) return;
    auto* report = new Report_Window(m_shownId, m_sheet);
    windows->AddWindow(report);
    report->numberId = Report_Window::kId;  // its lists' line fields are numbered from it
}

Unit_Status_Window* FindUnitStatusWindow()
{
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (!windows) return nullptr;
    // The id and the type both have to match, so another kind of window with the same number is
    // passed over.
    for (UI_WINDOW_OBJECT* o = windows->First(); o; o = UIW_WINDOW::Next(o))
        if (o->numberId == Unit_Status_Window::kId)
            if (auto* w = dynamic_cast<Unit_Status_Window*>(o)) return w;
    return nullptr;
}

Unit_Status_Window* OpenUnitStatusWindow()
{
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (!windows) return nullptr;
    // Held while the constructor and possibly other calls take the same lock again, so the lock
    // has to allow nesting within one thread.
    ThreadSafe guard(GlobalUILock());
    if (Unit_Status_Window* open = FindUnitStatusWindow()) {
        windows->AddWindow(open);
        return open;
    }
    auto* board = new Unit_Status_Window;
    windows->AddWindow(board);
    // The constructor filled the board for id 0; this replaces the note with the current selection
    // at once.
    board->Update();
    return board;
}
