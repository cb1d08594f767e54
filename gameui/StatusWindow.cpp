#include "gameui/StatusWindow.h"

#include <algorithm>

#include "Arena/Arena.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/GameDateTime.h"
#include "gameui/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/ResourceLoader.h"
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

int CellWidth() { return Kit().display ? std::max(Kit().display->cellWidth, 1) : 8; }
int CellHeight() { return Kit().display ? std::max(Kit().display->cellHeight, 1) : 16; }

void Place(UI_WINDOW_OBJECT* o, int column, int row, int cells)
{
    const int cw = CellWidth(), ch = CellHeight();
    o->relativeRegion = {column * cw, row * ch, (column + cells) * cw - 1, row * ch + ch - 1};
    o->statusFlags |= WOS_GRAPHICS;
}

int BringStaffForward(UI_WINDOW_OBJECT*, UI_EVENT&, int code)
{
    if (code != 1005 && code != 1002) return code;
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (UIW_WINDOW* staff = windows ? FindWindowById(windows, Staff_Window::kId) : nullptr) windows->AddWindow(staff);
    return code;
}
}  // namespace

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
    if (const Arena* world = CurrentWorld()) clock.compression = static_cast<std::int16_t>(std::min<int>(world->GetTimeCompression(), 0x7FFF));
    return clock;
}

ShownCompression CompressionForDisplay(int c)
{
    if (c > 5) c -= c % 5;
    if (c <= 0) return {c, 0x7B005C};
    if (c < 60) return {c, 0x7B005B};
    return {c / 60, 0x7B005A};
}

Status_Window::Status_Window(const ClockRecord& clock, int left, const std::string& title)
    : UIW_WINDOW(left, 20, kWidth, kHeight)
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
    const int fieldColumn = static_cast<int>(compressionCaption.size()) + 1;
    Place(m_compression, fieldColumn, 2, 3);
    AddObject(m_compression);
    const std::string unit = TextOr(0x7B0058, "Seconds");
    m_unit = new UIW_PROMPT(0, 0, 12 * CellWidth(), unit.c_str(), 0);
    Place(m_unit, fieldColumn + 4, 2, 12);
    AddObject(m_unit);
    if (!zone.empty()) caption(zone, 22, 0);
    const int buttonColumn = (kWidth / CellWidth() - 16) / 2;
    m_alert = new UIW_BUTTON(0, 0, 16 * CellWidth(), TextOr(0x7B007E, "Staff Alert").c_str(), BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, BringStaffForward);
    Place(m_alert, buttonColumn, 4, 16);
    ShowClock(clock);
}

Status_Window::~Status_Window()
{
    if (m_alertShown) RemoveObject(m_alert);
    delete m_alert;
}

void Status_Window::ShowClock(const ClockRecord& clock)
{
    if (IsMinimized()) return;
    const int fields[6] = {clock.year, clock.month, clock.day, clock.hour, clock.minute, clock.second};
    std::copy(std::begin(fields), std::end(fields), m_last);
    UI_DATE d;
    d.SetDate(1900 + clock.year, std::clamp<int>(clock.month, 1, 12), std::clamp<int>(clock.day, 1, 31));
    m_date->SetValue(&d);
    UI_TIME t;
    t.SetValue(std::min<int>(clock.hour, 23) * 360000 + std::min<int>(clock.minute, 59) * 6000 + std::min<int>(clock.second, 59) * 100);
    m_time->SetValue(&t);
    const ShownCompression shown = CompressionForDisplay(clock.compression);
    int value = shown.value;
    m_compression->SetValue(&value);
    const char* fallback = shown.unitResource == 0x7B005C ? "Stopped" : shown.unitResource == 0x7B005B ? "Seconds" : "Minutes";
    m_unit->SetText(TextOr(shown.unitResource, fallback).c_str());
    PlaceStaffAlertButton();
    if (screenId && Kit().eventManager) {
        UI_EVENT redraw = RegionEvent(static_cast<int>(UIEventCode::Redisplay), screenRegion);
        UIW_WINDOW::HandleEvent(redraw);
    }
}

void Status_Window::PlaceStaffAlertButton(const UIW_WINDOW* leaving)
{
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    bool alertOpen = false;
    if (windows)
        for (UI_WINDOW_OBJECT* o = windows->First(); o; o = Next(o))
            if (o != leaving && o->numberId == Staff_Window::kId && dynamic_cast<Staff_Window*>(o)) alertOpen = true;
    if (alertOpen == m_alertShown) return;
    const bool shown = screenId != 0 && windows;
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
        if (alertOpen)
            if (UIW_WINDOW* staff = FindWindowById(windows, Staff_Window::kId)) windows->AddWindow(staff);
    }
}

std::string Status_Window::TimeText() const { return m_time->Text(); }
std::string Status_Window::DateText() const { return m_date->Text(); }
std::string Status_Window::CompressionText() const { return m_compression->Text(); }
std::string Status_Window::UnitText() const { return m_unit->Text(); }

int Status_Window::HandleEvent(UI_EVENT& event)
{
    // The kit numbers new children from their window's own id: the window keeps its id.
    const int result = Handle(event);
    numberId = kId;
    return result;
}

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

Status_Window* CurrentStatusWindow()
{
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    return windows ? dynamic_cast<Status_Window*>(FindWindowById(windows, Status_Window::kId)) : nullptr;
}

Status_Window* OpenStatusWindow()
{
    ThreadSafe guard(GlobalUILock());
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (!windows) return nullptr;
    if (Status_Window* bar = CurrentStatusWindow()) {
        windows->AddWindow(bar);
        return bar;
    }
    const int width = Kit().display ? Kit().display->columns : 640;
    auto* bar = new Status_Window(ClockFromWorld(), std::max(0, width - Status_Window::kWidth), TextOr(0x7B0042, "Game Status"));
    windows->AddWindow(bar);
    return bar;
}

void StaffAlertsChanged(const UIW_WINDOW* leaving)
{
    if (Status_Window* bar = CurrentStatusWindow()) bar->PlaceStaffAlertButton(leaving);
}
