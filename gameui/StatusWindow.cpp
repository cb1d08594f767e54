/*
 * Runs the floating bar that shows the game's date, time and time compression. The open functions
 * hold the UI lock and reuse the one bar or build it from ClockFromWorld; ShowClock then refreshes
 * its fields. The bar grows by a "Staff Alert" button while a staff window is in the manager's
 * list. Its place is saved and restored through StatusBarRecord, where Read fits the values to the
 * screen and Apply moves the bar. The build setting decides the size and the extra client row, so
 * it must be set before the bar is made.
 */
#include "gameui/StatusWindow.h"

#include <algorithm>

#include "Arena/Arena.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/GameDateTime.h"
#include "gameui/FormWindowState.h"
#include "gameui/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/ProgramWidgets.h"
#include "common/ResourceLoader.h"
#include "gameui/StaffWindow.h"
#include "uikit/GlobalUILock.h"
#include "uikit/UIButton.h"
#include "uikit/UIDataField.h"
#include "uikit/UIDate.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIString.h"
#include "uikit/UITime.h"
#include "uikit/UIWindowManager.h"

namespace {
std::string TextOr(std::uint32_t id, const char* fallback)
{
    std::string text = ResourceLoader::Load(id);
    return text.empty() ? std::string(fallback) : text;
}

// The lower limit of 1 matters because the constructor divides by the cell width; 8 and 16 stand
// in when there is no display.
int CellWidth() { return Kit().display ? std::max(Kit().display->cellWidth, 1) : 8; }
int CellHeight() { return Kit().display ? std::max(Kit().display->cellHeight, 1) : 16; }

// Converts character cells to pixels with inclusive edges: column 6, row 0 and 10 cells of 8 by 16
// give left 48, top 0, right 127, bottom 15.
void Place(UI_WINDOW_OBJECT* o, int column, int row, int cells)
{
    const int cw = CellWidth(), ch = CellHeight();
    o->relativeRegion = {column * cw, row * ch, (column + cells) * cw - 1, row * ch + ch - 1};
    o->statusFlags |= WOS_GRAPHICS;
}

StatusBarBuild g_build = StatusBarBuild::Game;
// Asked on each ShowClock of a client bar; while empty, the request counts as 0 and reads as
// stopped.
std::function<int()> g_requested;

/// A window ending beyond an edge moves back by the overflow, not past the low edge.
void MoveInside(std::int32_t& start, std::int32_t size, std::int32_t low, std::int32_t high)
{
    // For example, start 600 with size 100 and high 640 becomes 540. A window larger than the
    // range starts at low and overhangs the high edge.
    if (start + size > high) start = std::max(low, high - size);
    start = std::max(start, low);
}

// Adding the open staff window to the manager again is what brings it forward. Without a manager
// or a staff window nothing happens, and the code is returned either way.
int BringStaffForward(UI_WINDOW_OBJECT*, UI_EVENT&, int code)
{
    if (code != 1005 && code != 1002) return code;
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (UIW_WINDOW* staff = windows ? FindWindowById(windows, Staff_Window::kId) : nullptr) windows->AddWindow(staff);
    return code;
}
}  // namespace

// Without a game date the record keeps its defaults, compression included.
ClockRecord ClockFromWorld()
{
    ClockRecord clock;
    StartDate date;
    if (!GetGameDateTime(date)) return clock;
    clock.year = date.year;
    clock.month = date.month;
    clock.day = date.day;
    clock.hour = date.hour;
    clock.minute = date.minute;
    clock.second = date.second;
    // Capped before narrowing to 16 bits: 40000 would otherwise turn into -25536 and be shown as
    // stopped.
    if (const Arena* world = CurrentWorld()) clock.compression = static_cast<std::int16_t>(std::min<int>(world->GetTimeCompression(), 0x7FFF));
    return clock;
}

void SetStatusBarBuild(StatusBarBuild build) { g_build = build; }
StatusBarBuild GetStatusBarBuild() { return g_build; }
void SetRequestedCompressionSource(std::function<int()> source) { g_requested = std::move(source); }

namespace {
const char kRequestedCaption[] = "Requested Time Compression:";
}

int Status_Window::Width() { return g_build == StatusBarBuild::Client ? kClientWidth : kWidth; }
int Status_Window::Height() { return g_build == StatusBarBuild::Client ? kClientHeight : kHeight; }

// The field order is the stored format and must match Read: four 16-bit values, one byte, four
// more 16-bit values. The icon's size is written in plain pixels, while the other measures are
// scaled.
void StatusBarRecord::Write(ByteWriter& w, const WindowScale& scale) const
{
    // Multiplies by a and divides by b: with a 1000 and b 640, 320 is stored as 500. The 64-bit
    // product cannot overflow, a negative position is stored as 0, and b is kept at 1 or more
    // against division by zero.
    auto scaled = [&](std::int32_t v) { return static_cast<std::uint16_t>(std::clamp<std::int64_t>(std::int64_t{v} * scale.a / std::max(scale.b, 1), 0, 0xFFFF)); };
    w.u16(scaled(left));
    w.u16(scaled(top));
    w.u16(scaled(width));
    w.u16(scaled(height));
    w.u8(minimized ? 1 : 0);
    w.u16(scaled(iconLeft));
    w.u16(scaled(iconTop));
    w.u16(static_cast<std::uint16_t>(std::clamp(iconWidth, 0, 0xFFFF)));
    w.u16(static_cast<std::uint16_t>(std::clamp(iconHeight, 0, 0xFFFF)));
}

// Takes all fields off the reader before testing it, so a short record returns false and leaves
// this object unchanged.
bool StatusBarRecord::Read(ByteReader& r, const WindowScale& scale, int cellHeight)
{
    const std::int32_t a = std::max(scale.a, 1);
    // Reverses the scaling in Write, 500 giving 320 again. Both divisions drop the fraction, so a
    // position can come back one pixel lower: 321 is stored as 501 and read as 320.
    auto unscaled = [&](std::uint16_t v) { return static_cast<std::int32_t>(std::int64_t{v} * scale.b / a); };
    const std::uint16_t l = r.u16(), t = r.u16();
    r.u16();  // the stored size gives way to the bar's own
    r.u16();
    const std::uint8_t m = r.u8();
    const std::uint16_t il = r.u16(), it = r.u16(), iw = r.u16(), ih = r.u16();
    if (!r.ok()) return false;
    // Highest top allowed for the bar and its icon, 14 with cells 16 high.
    const std::int32_t floorTop = cellHeight - 2;
    width = Status_Window::Width();
    height = Status_Window::Height();
    left = unscaled(l);
    top = std::max(floorTop, unscaled(t));
    // Needs width and height set first, since the overflow is measured with the bar's present
    // size.
    MoveInside(left, width, 0, scale.screenWidth);
    MoveInside(top, height, floorTop, scale.screenHeight);
    minimized = m == 1;
    // Capped to the screen, so that MoveInside can always fit the icon across.
    iconWidth = std::min<std::int32_t>(iw, scale.screenWidth);
    iconHeight = std::min<std::int32_t>(ih, scale.screenHeight);
    iconLeft = unscaled(il);
    iconTop = std::max(floorTop, unscaled(it));
    MoveInside(iconLeft, iconWidth, 0, scale.screenWidth);
    MoveInside(iconTop, iconHeight, floorTop, scale.screenHeight);
    return true;
}

// Values above 5 are rounded down to a multiple of 5, and from 60 up they are shown in whole
// minutes: 7 gives 5 seconds, 63 gives 1 minute, and 119 becomes 115 and also gives 1. Zero and
// below keep their value under the stopped caption.
ShownCompression CompressionForDisplay(int c)
{
    if (c > 5) c -= c % 5;
    if (c <= 0) return {c, 0x7B005C};
    if (c < 60) return {c, 0x7B005B};
    return {c / 60, 0x7B005A};
}

// Fields are created with placeholder values and filled by ShowClock at the end. That call must
// stay last, because it uses the fields, the unit prompt and the alert button.
Status_Window::Status_Window(const ClockRecord& clock, int left, const std::string& title)
    : UIW_WINDOW(left, 20, Width(), Height(), 0, WOAF_FLOATING)
{
    numberId = kId;
    statusFlags |= WOS_GRAPHICS;
    AddObject(new UIW_BORDER);
    AddObject(new UIW_MINIMIZE_BUTTON);
    AddObject(new UIW_SYSTEM_BUTTON);
    AddObject(new UIW_TITLE(title.c_str()));
    const std::string timeCaption = TextOr(0x7B0057, "Time:");
    const std::string dateCaption = TextOr(0x7B0056, "Date:");
    const std::string compressionCaption = TextOr(0x7B0055, "Compression:");
    const std::string zone = ResourceLoader::Load(0x7B005D);
    auto caption = [this](const std::string& text, int column, int row) {
        auto* p = new UIW_PROMPT(0, 0, static_cast<int>(text.size()) * CellWidth(), text.c_str(), 0);
        Place(p, column, row, static_cast<int>(text.size()));
        AddObject(p);
    };
    caption(timeCaption, 1, 0);
    UI_TIME t;
    t.SetValue(0);
    m_time = new UIW_TIME(0, &t);
    Place(m_time, static_cast<int>(timeCaption.size()) + 1, 0, 10);
    AddObject(m_time);
    caption(dateCaption, 1, 1);
    UI_DATE d;
    d.SetDate(1991, 1, 1);
    m_date = new UIW_DATE(0, &d);
    Place(m_date, static_cast<int>(dateCaption.size()) + 1, 1, 18);
    AddObject(m_date);
    caption(compressionCaption, 1, 2);
    int zero = 0;
    m_compression = new UIW_INTEGER(0, 0, 3 * CellWidth(), &zero, "-9999..9999", WOF_VIEW_ONLY | WOF_NON_SELECTABLE);
    // The caption starts in column 1, so its length plus 1 is the first free column:
    // "Compression:" has 12 characters, which puts the number at column 13 and the unit at 17.
    const int fieldColumn = static_cast<int>(compressionCaption.size()) + 1;
    Place(m_compression, fieldColumn, 2, 3);
    AddObject(m_compression);
    const std::string unit = TextOr(0x7B0058, "Seconds");
    m_unit = new UIW_PROMPT(0, 0, 12 * CellWidth(), unit.c_str(), 0);
    Place(m_unit, fieldColumn + 4, 2, 12);
    AddObject(m_unit);
    // The zone has no fallback text; without the resource its place stays empty.
    if (!zone.empty()) caption(zone, 22, 0);
    const bool client = g_build == StatusBarBuild::Client;
    if (client) {
        // The client's fourth row: what this player last asked the server for.
        const std::string requested = kRequestedCaption;
        caption(requested, 1, 3);
        // This field and its unit exist in the client build alone; ShowClock and the text getters
        // test the pointers before use.
        m_requested = new UIW_INTEGER(0, 0, 3 * CellWidth(), &zero, "-9999..9999", WOF_VIEW_ONLY | WOF_NON_SELECTABLE);
        const int column = static_cast<int>(requested.size()) + 1;
        Place(m_requested, column, 3, 3);
        AddObject(m_requested);
        m_requestedUnit = new UIW_PROMPT(0, 0, 12 * CellWidth(), unit.c_str(), 0);
        Place(m_requestedUnit, column + 4, 3, 12);
        AddObject(m_requestedUnit);
    }
    // Centres the 16 cell button: a bar 320 pixels wide has 40 columns of 8, so the button would
    // start at column 12.
    const int buttonColumn = (Width() / CellWidth() - 16) / 2;
    // Created here but not added as a child. PlaceStaffAlertButton adds and removes it as alerts
    // come and go, and the destructor deletes it.
    m_alert = new UIW_BUTTON(0, 0, 16 * CellWidth(), TextOr(0x7B007E, "Staff Alert").c_str(), BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, BringStaffForward);
    Place(m_alert, buttonColumn, client ? 5 : 4, 16);
    AddMinimizedIcon(title);
    ShowClock(clock);
}

void Status_Window::AddMinimizedIcon(const std::string& title)
{
    constexpr std::uint32_t kIcon = 0x30002;
    const std::string* bytes = ResourceLoader::LoadBytes(kIcon);
    // The size is tested before the bytes are freed. They serve for this check alone, as the icon
    // is made from the resource id.
    const bool usable = bytes && bytes->size() >= kIconResourceBytes;
    if (bytes) ResourceLoader::Free(kIcon);
    if (usable) {
        auto* icon = new Orvanel_Icon(kIcon, title.c_str());
        AddObject(icon);
        UIW_WINDOW::Request(141, icon, 0);
        return;
    }
    // Without resource files at all the loader has said so already.
    if (!ResourceLoader::Files().empty()) ReportNonfatalError(TextOr(0x7B0059, "The status bar's icon could not be made."));
}

// A shown button is also in the window's child list, so it is taken out before being deleted;
// otherwise the base class would still hold it.
Status_Window::~Status_Window()
{
    if (m_alertShown) RemoveObject(m_alert);
    delete m_alert;
}

void Status_Window::ShowClock(const ClockRecord& clock)
{
    // A minimized bar is not refreshed; its fields keep their old values until the first call
    // after it is restored.
    if (IsMinimized()) return;
    const int fields[6] = {clock.year, clock.month, clock.day, clock.hour, clock.minute, clock.second};
    std::copy(std::begin(fields), std::end(fields), m_last);
    UI_DATE d;
    // The clock's year counts from 1900, so 91 is shown as 1991. A month or day of 0 is raised to
    // 1.
    d.SetDate(1900 + clock.year, std::clamp<int>(clock.month, 1, 12), std::clamp<int>(clock.day, 1, 31));
    m_date->SetValue(&d);
    UI_TIME t;
    // The time is in hundredths of a second: 13:05:30 is 4680000 + 30000 + 3000 = 4713000. Each
    // part is capped first, so an excessive value cannot carry into the next unit.
    t.SetValue(std::min<int>(clock.hour, 23) * 360000 + std::min<int>(clock.minute, 59) * 6000 + std::min<int>(clock.second, 59) * 100);
    m_time->SetValue(&t);
    const ShownCompression shown = CompressionForDisplay(clock.compression);
    int value = shown.value;
    m_compression->SetValue(&value);
    auto unitText = [](const ShownCompression& c) {
        const char* fallback = c.unitResource == 0x7B005C ? "Stopped" : c.unitResource == 0x7B005B ? "Seconds" : "Minutes";
        return TextOr(c.unitResource, fallback);
    };
    m_unit->SetText(unitText(shown).c_str());
    if (m_requested) {
        const ShownCompression asked = CompressionForDisplay(g_requested ? g_requested() : 0);
        int askedValue = asked.value;
        m_requested->SetValue(&askedValue);
        m_requestedUnit->SetText(unitText(asked).c_str());
    }
    PlaceStaffAlertButton();
    // Skipped while the bar is off the screen, as during construction. The event goes straight to
    // the base class, past the key and mouse handling in Handle.
    if (screenId && Kit().eventManager) {
        UI_EVENT redraw = RegionEvent(static_cast<int>(UIEventCode::Redisplay), screenRegion);
        UIW_WINDOW::HandleEvent(redraw);
    }
}

// Compares whether a staff window is open with whether the button is shown, and changes the bar
// when they differ. The leaving window is not counted, because its destructor calls this while it
// may still be listed.
void Status_Window::PlaceStaffAlertButton(const UIW_WINDOW* leaving)
{
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    bool alertOpen = false;
    if (windows)
        for (UI_WINDOW_OBJECT* o = windows->First(); o; o = Next(o))
            if (o != leaving && o->numberId == Staff_Window::kId && dynamic_cast<Staff_Window*>(o)) alertOpen = true;
    // Keeps repeated calls harmless: ShowClock comes here on each update, and without this test
    // the bar would grow by kAlertRoom every time.
    if (alertOpen == m_alertShown) return;
    const bool shown = screenId != 0 && windows;
    // A bar on the screen is taken off before its region and children change, and added again
    // afterwards with the new size.
    if (shown) windows->RemoveWindow(this);
    if (alertOpen) {
        relativeRegion.bottom += kAlertRoom;
        AddObject(m_alert);
    } else {
        RemoveObject(m_alert);
        relativeRegion.bottom -= kAlertRoom;
    }
    m_alertShown = alertOpen;
    if (shown) {
        windows->AddWindow(this);
        // Adding the bar again puts it in front, so the staff window is added once more to stay
        // above it.
        if (alertOpen)
            if (UIW_WINDOW* staff = FindWindowById(windows, Staff_Window::kId)) windows->AddWindow(staff);
    }
}

std::string Status_Window::TimeText() const { return m_time->Text(); }
std::string Status_Window::DateText() const { return m_date->Text(); }
std::string Status_Window::CompressionText() const { return m_compression->Text(); }
std::string Status_Window::UnitText() const { return m_unit->Text(); }
std::string Status_Window::RequestedText() const { return m_requested ? m_requested->Text() : std::string(); }
std::string Status_Window::RequestedUnitText() const { return m_requestedUnit ? m_requestedUnit->Text() : std::string(); }

StatusBarRecord Status_Window::Record() const
{
    StatusBarRecord record;
    // While minimized, the place to save is the one the bar will be restored to.
    const UI_REGION& r = IsMinimized() ? restoreRegion : relativeRegion;
    record.left = r.left;
    record.top = r.top;
    record.width = r.right - r.left + 1;
    // The alert button's room is not part of the bar's size.
    record.height = r.bottom - r.top + 1 - (m_alertShown ? kAlertRoom : 0);
    record.minimized = IsMinimized();
    // Without an icon, a 32 by 32 square at the bar's upper left corner is recorded.
    const UI_REGION icon = minimizedIcon ? minimizedIcon->relativeRegion : UI_REGION{r.left, r.top, r.left + 31, r.top + 31};
    record.iconLeft = icon.left;
    record.iconTop = icon.top;
    record.iconWidth = icon.right - icon.left + 1;
    record.iconHeight = icon.bottom - icon.top + 1;
    return record;
}

// Takes left and top from the record as they are; fitting them to the screen is done in Read. The
// size comes from the build and the alert button's room, not from the record.
void Status_Window::Apply(const StatusBarRecord& record)
{
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    const bool shown = windows && screenId;
    if (shown) windows->RemoveWindow(this);
    const int height = Height() + (m_alertShown ? kAlertRoom : 0);
    relativeRegion = {record.left, record.top, record.left + Width() - 1, record.top + height - 1};
    if (shown) windows->AddWindow(this);
}

int Status_Window::HandleEvent(UI_EVENT& event)
{
    // The kit numbers new children from their window's own id: the window keeps its id.
    const int result = Handle(event);
    numberId = kId;
    return result;
}

// Keys are offered to the menu bar first, and a result other than 10 or 1010 ends the handling. A
// minimized bar passes the rest to the base class at once, so Esc queues no close for it and right
// clicks are not swallowed.
int Status_Window::Handle(UI_EVENT& event)
{
    constexpr std::int32_t kEsc = 283;
    constexpr std::uint32_t kRightOrMiddle = 0x6600;
    if (IsMinimized()) {
        if (event.type == UIEventCode::Keyboard) {
            const int routed = RouteKeyToMenuBar(event);
            if (routed != 10 && routed != 1010) return routed;
        }
        return UIW_WINDOW::HandleEvent(event);
    }
    if (event.type == UIEventCode::Keyboard) {
        // The close names this bar and is queued, so it takes effect after the current event. The
        // key still goes on to the menu bar.
        if ((event.rawCode & 0xFFFF) == kEsc && Kit().eventManager) {
            UI_EVENT close(UIEventCode::CloseFront);
            close.data = this;
            Kit().eventManager->Put(close, kQueueTail);
        }
        const int routed = RouteKeyToMenuBar(event);
        if (routed != 10 && routed != 1010) return routed;
    }
    if (event.type == UIEventCode::Mouse && (static_cast<std::uint32_t>(event.rawCode) & kRightOrMiddle)) return 30;
    if (event.type == UIEventCode::Mouse || event.type == UIEventCode::BecomeCurrent)
        SetHelpTopic(TextOr(0x40009, "Status Bar").c_str());
    if (event.type == UIEventCode::Initialize) std::fill(std::begin(m_last), std::end(m_last), -1);
    return UIW_WINDOW::HandleEvent(event);
}

// The cast also gives null when a window of another class carries the id.
Status_Window* CurrentStatusWindow()
{
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    return windows ? dynamic_cast<Status_Window*>(FindWindowById(windows, Status_Window::kId)) : nullptr;
}

// The lock covers both the search and the adding, so two callers holding it in turn cannot each
// create a bar.
Status_Window* OpenStatusWindow()
{
    ThreadSafe guard(GlobalUILock());
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (!windows) return nullptr;
    // An open bar is added again to bring it forward and keeps its place.
    if (Status_Window* bar = CurrentStatusWindow()) {
        windows->AddWindow(bar);
        return bar;
    }
    const int width = Kit().display ? Kit().display->columns : 640;
    // Set against the right edge of the screen, or at 0 when the screen is narrower than the bar.
    auto* bar = new Status_Window(ClockFromWorld(), std::max(0, width - Status_Window::Width()), TextOr(0x7B0042, "Game Status"));
    windows->AddWindow(bar);
    return bar;
}

Status_Window* OpenStatusWindowAt(const StatusBarRecord& record)
{
    ThreadSafe guard(GlobalUILock());
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (!windows) return nullptr;
    Status_Window* bar = CurrentStatusWindow();
    if (!bar) {
        bar = new Status_Window(ClockFromWorld(), record.left, TextOr(0x7B0042, "Game Status"));
        windows->AddWindow(bar);
    }
    // The constructor takes only a left position and starts at top 20, so a new bar needs Apply as
    // much as an existing one does.
    bar->Apply(record);
    return bar;
}

// Called once a staff window has been added, and from a staff window's destructor with itself as
// leaving. Without a status bar it does nothing.
void StaffAlertsChanged(const UIW_WINDOW* leaving)
{
    if (Status_Window* bar = CurrentStatusWindow()) bar->PlaceStaffAlertButton(leaving);
}
