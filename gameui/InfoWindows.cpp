/*
 * Implements three information windows: the about box, the memory statistics and a picture loaded
 * from a resource. They treat keys alike: Esc queues a close, then RouteKeyToMenuBar sees the key
 * before the base class does. Closing goes through the event queue, so a window is not destroyed
 * inside its own handler. The about and memory windows are looked up by id and reused when already
 * open, while picture windows are tracked in a set of live pointers that other code can query.
 */
#include "gameui/InfoWindows.h"

#include <algorithm>
#include <set>

#include "Arena/GameMain.h"
#include "Arena/CurrentSession.h"
#include "Arena/ProgramSettings.h"
#include "Arena/ScenarioHeader.h"
#include "gameui/GameBook.h"
#include "gameui/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/PcxPicture.h"
#include "common/ResourceLoader.h"
#include "uikit/GlobalUILock.h"
#include "uikit/RedrawNow.h"
#include "uikit/UIButton.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIString.h"
#include "uikit/UIWindowManager.h"

namespace {
constexpr std::int32_t kEsc = 0x011B;
constexpr std::uint32_t kRightOrMiddle = 0x6600;

// These four give fixed sizes when there is no display, so the windows can be laid out without
// one. A cell is at least one pixel each way.
int CellWidth() { return Kit().display ? std::max(Kit().display->cellWidth, 1) : 8; }
int CellHeight() { return Kit().display ? std::max(Kit().display->cellHeight, 1) : 16; }
int DisplayWidth() { return Kit().display ? Kit().display->columns : 640; }
int DisplayHeight() { return Kit().display ? Kit().display->lines : 480; }

// Right and bottom are inclusive, hence the minus 1: left 10 with width 20 ends at 29. The object
// is returned so that the call can sit inside AddObject.
template <class T>
T* AtPixel(T* o, int left, int top, int width, int height)
{
    o->relativeRegion = {left, top, left + width - 1, top + height - 1};
    o->statusFlags |= WOS_GRAPHICS;
    return o;
}

// The event carries the window to close and waits behind those already queued, so the caller may
// go on using the window until its handler returns. Without an event manager nothing happens.
void PutClose(UIW_WINDOW* window)
{
    if (!Kit().eventManager) return;
    UI_EVENT close(UIEventCode::CloseFront);
    close.data = window;
    Kit().eventManager->Put(close, kQueueTail);
}
}  // namespace

// --- AboutWindow -------------------------------------------------------------------------------------

namespace {
bool g_aboutMultiplayer = false;
}  // namespace

void SetAboutShowsMultiplayerVersion(bool show) { g_aboutMultiplayer = show; }

// The prompt is one cell wider than its text: 10 characters in 8-pixel cells take 88 pixels.
void AboutWindow::AddLine(UIW_WINDOW* window, int x, int y, const std::string& text)
{
    window->AddObject(AtPixel(new UIW_PROMPT(0, 0, static_cast<int>(text.size()), text.c_str(), 0), x, y,
                              static_cast<int>(text.size() + 1) * CellWidth(), CellHeight()));
}

// Centres a 640 by 480 window: on a 1024 by 768 display it starts at (192, 144).
AboutWindow::AboutWindow() : UIW_WINDOW((DisplayWidth() - 640) / 2, (DisplayHeight() - 480) / 2, 640, 480, 0, 448)
{
    numberId = kId;
    statusFlags |= WOS_GRAPHICS;
    const int cw = CellWidth(), ch = CellHeight();
    AddObject(new UIW_BORDER);
    AddObject(new UIW_TITLE("About Orvanel 3"));
    AddLine(this, 20 * cw, ch, "Orvanel 3");
    AddLine(this, 20 * cw, 2 * ch, "Naval and air warfare simulation");
    AddLine(this, 20 * cw, 3 * ch, "For training, study and play.");
    // A program without a version of its own (the game) shows the release's.
    FormatVersion v = GetSessionScenarioHeader().ProgramVersion();
    if (v == FormatVersion()) v = ScenarioHeader::ReleaseVersion();
    AddLine(this, 20 * cw, 7 * ch, "          Version: " + std::to_string(v.A()) + "." + std::to_string(v.B()) + "." + std::to_string(v.C()));
    AddLine(this, 2 * cw, 9 * ch, "Scenarios, databases and saved games are made with the editors and");
    AddLine(this, 2 * cw, 10 * ch, "programs of this package.");
    int buttonRow = 20;
    if (g_aboutMultiplayer) {
        AddLine(this, 20 * cw, 11 * ch, "Multiplayer Version: " + DefaultScenarioHeader().ProgramVersionText());
        ++buttonRow;
    }
    // With 8 by 16 cells x0 is 144. The first button ends at 303 and the second starts at 320, a
    // gap of two cells.
    const int x0 = 640 / 2 - 20 * cw - ch;
    AddObject(AtPixel(new UIW_BUTTON(0, 0, 20, "About The Team", 33, 1, AboutTeamPressed, 1), x0, buttonRow * ch, 20 * cw, ch + 8));
    AddObject(AtPixel(new UIW_BUTTON(0, 0, 20, "Close", 33, 1, AboutClosePressed, 2), x0 + 22 * cw, buttonRow * ch, 20 * cw, ch + 8));
}

// Only code 1002 acts. The credits code goes into the queue, and AboutWindow::HandleEvent answers
// it by closing the window and opening the book.
int AboutWindow::AboutTeamPressed(UI_WINDOW_OBJECT*, UI_EVENT&, int code)
{
    if (code == 1002 && Kit().eventManager) Kit().eventManager->Put(UI_EVENT(static_cast<UIEventCode>(kCreditsCode)), kQueueTail);
    return code;
}

// A static callback has no window of its own, so it climbs from the button through the parents to
// the AboutWindow.
int AboutWindow::AboutClosePressed(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code == 1002)
        for (UI_WINDOW_OBJECT* o = object; o; o = o->parent)
            if (auto* w = dynamic_cast<AboutWindow*>(o)) PutClose(w);
    return code;
}

int AboutWindow::HandleEvent(UI_EVENT& event)
{
    const int code = static_cast<int>(event.type);
    if (event.type == UIEventCode::Keyboard) {
        if ((event.rawCode & 0xFFFF) == kEsc) PutClose(this);
        const int routed = RouteKeyToMenuBar(event);
        // 10 and 1010 mean the menu bar did not take the key, which then goes on to the base
        // class. Esc follows this path too, after its close is queued.
        if (routed != 10 && routed != 1010) return routed;
    }
    // Code 30 with any of these bits set stops here, and the base class does not see it.
    if (code == 30 && (static_cast<std::uint32_t>(event.rawCode) & kRightOrMiddle)) return code;
    if (code == kCreditsCode) {
        // The close is only queued, so this window still exists while the book opens.
        PutClose(this);
        OpenHelpBook("Credits", UIW_GAME_BOOK::kCreditsBase);
        return code;
    }
    return UIW_WINDOW::HandleEvent(event);
}

AboutWindow* OpenAboutWindow()
{
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (!windows) return nullptr;
    ThreadSafe guard(GlobalUILock());
    // An open window is handed to AddWindow again instead of building a second one. The cast
    // rejects a window of another type with the same id.
    if (auto* open = dynamic_cast<AboutWindow*>(FindWindowById(windows, AboutWindow::kId))) {
        windows->AddWindow(open);
        return open;
    }
    auto* w = new AboutWindow;
    windows->AddWindow(w);
    w->numberId = AboutWindow::kId;  // the children's numbering counts on the window's id
    return w;
}

// --- CoreWindow --------------------------------------------------------------------------------------

MemoryFigures ComputeMemoryFigures(std::uint64_t atStart, std::uint64_t usedByInterface, std::uint64_t availableNow)
{
    // With 1000 at the start, 200 for the interface and 500 free now, the game has used 300. With
    // 900 free now the sum is 1100 and the game's share is 0.
    MemoryFigures f;
    f.atStart = atStart;
    f.usedByInterface = usedByInterface;
    // Memory freed since the start (other programs ended) would make the difference negative: 0.
    const std::uint64_t taken = usedByInterface + availableNow;
    f.usedByGame = atStart > taken ? atStart - taken : 0;
    f.left = availableNow;
    return f;
}

CoreWindow::CoreWindow() : UIW_WINDOW(DisplayWidth() - 353, DisplayHeight() - 198, kWidth, kHeight, 4, 64)
{
    numberId = kId;
    statusFlags |= WOS_GRAPHICS;
    const int cw = CellWidth(), ch = CellHeight();
    AddObject(new UIW_BORDER);
    AddObject(new UIW_TITLE("System Memory Statistics"));
    // Captions, rows and initial texts are matched by index, and the same index picks the field in
    // m_values. Refresh relies on 2 being the game's use and 4 the total left, so reordering the
    // rows means changing it as well.
    const char* captions[5] = {"Bytes Available at Start:", "Bytes Used by Interface:", "Bytes Used by Game Engine:", "Largest Block Left:",
                               "Total Memory Left:"};
    const double rows[5] = {0.5, 2.5, 3.5, 5.5, 6.5};
    const std::string start = std::to_string(Program().startFreeMemory), used = std::to_string(Program().startupMemoryUse);
    const std::string initial[5] = {start, used, " ", " ", " "};
    for (int i = 0; i < 5; ++i) {
        const int y = static_cast<int>(rows[i] * ch);
        AddObject(AtPixel(new UIW_PROMPT(0, 0, 27, captions[i], 0), cw, y, 27 * cw, ch));
        m_values[i] = AtPixel(new UIW_STRING(0, 0, 15, initial[i].c_str(), 24, 0, 0x410), 29 * cw, y, 15 * cw, ch);
        AddObject(m_values[i]);
    }
}

// A row outside 0-4, or one without a field, gives an empty string.
std::string CoreWindow::Row(int row) const { return row >= 0 && row < 5 && m_values[row] ? m_values[row]->Text() : std::string(); }

// The start and interface figures are set once in the constructor; only the two that depend on the
// free memory now are rewritten.
void CoreWindow::Refresh()
{
    const MemoryFigures f = ComputeMemoryFigures(Program().startFreeMemory, Program().startupMemoryUse, MeasureFreeMemory());
    const std::string game = std::to_string(f.usedByGame), left = std::to_string(f.left);
    m_values[2]->SetText(24, game.c_str());
    m_values[4]->SetText(24, left.c_str());
    // The texts are set in any case, but drawing needs a screen, which the window may not have
    // yet.
    if (screenId) {
        RedrawNow(m_values[2]);
        RedrawNow(m_values[4]);
    }
}

bool CoreWindow::Load(ByteReader& r)
{
    // The record is read strictly in this order: four 16-bit values, one byte, then four 16-bit
    // values that are skipped, 17 bytes in all.
    const std::uint16_t left = r.u16(), top = r.u16(), width = r.u16(), height = r.u16();
    const std::uint8_t minimized = r.u8();
    r.u16(), r.u16(), r.u16(), r.u16();
    // Checked before the region is touched, so an unreadable record leaves the window where the
    // constructor put it.
    if (!r.ok()) return false;
    const int ch = CellHeight();
    // The top is kept at ch - 2 or lower on the screen, 14 with 16-pixel cells. On a display 1024
    // wide, a left of 900 with width 300 moves to 724.
    int x = left, y = std::max<int>(top, ch - 2);
    // Kept on the screen: a record from a larger display moves the window in.
    if (x + width > DisplayWidth()) x = std::max(DisplayWidth() - width, 0);
    if (y + height > DisplayHeight()) y = std::max(DisplayHeight() - height, ch - 2);
    // A width or height of 0 becomes one pixel, so the inclusive region never ends before it
    // starts.
    relativeRegion = {x, y, x + std::max<int>(width, 1) - 1, y + std::max<int>(height, 1) - 1};
    (void)minimized;
    return true;
}

int CoreWindow::HandleEvent(UI_EVENT& event)
{
    const int code = static_cast<int>(event.type);
    if (event.type == UIEventCode::Keyboard) {
        if ((event.rawCode & 0xFFFF) == kEsc) PutClose(this);
        const int routed = RouteKeyToMenuBar(event);
        if (routed != 10 && routed != 1010) return routed;
    }
    // The refresh code is used up here, whereas Initialize and BecomeCurrent below only add a step
    // and still go to the base class.
    if (code == kRefreshCode) {
        Refresh();
        return kRefreshCode;
    }
    if (event.type == UIEventCode::Initialize) Refresh();
    if (event.type == UIEventCode::BecomeCurrent) SetHelpTopic("System Memory Statistics");
    return UIW_WINDOW::HandleEvent(event);
}

CoreWindow* OpenCoreWindow(const std::string* record)
{
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (!windows) return nullptr;
    ThreadSafe guard(GlobalUILock());
    // When the window is already open, the record is ignored and the window keeps its place.
    if (auto* open = dynamic_cast<CoreWindow*>(FindWindowById(windows, CoreWindow::kId))) {
        windows->AddWindow(open);
        return open;
    }
    auto* w = new CoreWindow;
    // The place is set before the window is added. Load's result is not needed, because a failed
    // load keeps the default place.
    if (record) {
        ByteReader r(*record);
        w->Load(r);
    }
    windows->AddWindow(w);
    w->numberId = CoreWindow::kId;  // the children's numbering counts on the window's id
    return w;
}

// --- DemoWinB ----------------------------------------------------------------------------------------

namespace {
// The constructor enters each window and the destructor takes it out, so a pointer kept elsewhere
// can be checked without following it.
std::set<const DemoWinB*>& OpenPictureWindows()
{
    static std::set<const DemoWinB*> open;
    return open;
}
}  // namespace

// The resource id is one above the number passed in: n = 4 loads picture 5. The size given here
// holds only until a decoded picture replaces it.
DemoWinB::DemoWinB(std::int32_t n)
    : UIW_WINDOW((DisplayWidth() - 300) / 2, (DisplayHeight() - 200) / 2, 500, 300, 4, 64),
      m_pictureId(static_cast<std::uint32_t>(n + 1))
{
    statusFlags |= WOS_GRAPHICS;
    OpenPictureWindows().insert(this);
    AddObject(new UIW_BORDER);
    AddObject(new UIW_SYSTEM_BUTTON);
    AddObject(new UIW_TITLE("Database Picture"));
    m_picture = std::make_unique<PcxPicture>(m_pictureId, true);
    if (m_picture->status == PcxPicture::kDecoded && m_picture->width != 0) {
        const int left = (DisplayWidth() - m_picture->width) / 2, top = (DisplayHeight() - m_picture->height) / 2;
        // The picture's own size is centred, then room for the frame is added at the right and
        // bottom. A 320 by 200 picture on 640 by 480 gives left 160, top 140, right 492 and bottom
        // 368.
        relativeRegion = {left, top, left + m_picture->width + 12, top + m_picture->height + 28};
    } else {
        // A picture that cannot be shown is reported, but the window is still built, at its
        // initial size and without an image.
        ThreadSafe guard(GlobalUILock());
        ReportNonfatalError("Invalid resource number for this picture.");
    }
}

DemoWinB::~DemoWinB() { OpenPictureWindows().erase(this); }

bool IsPictureWindowOpen(const DemoWinB* window, const void* opener)
{
    // The set is searched before opener is read, so a pointer to a deleted window is never
    // followed. A null opener accepts any open picture window.
    return window && OpenPictureWindows().count(window) != 0 && (!opener || window->opener == opener);
}

int DemoWinB::HandleEvent(UI_EVENT& event)
{
    if (event.type == UIEventCode::Keyboard) {
        if ((event.rawCode & 0xFFFF) == kEsc) PutClose(this);
        const int routed = RouteKeyToMenuBar(event);
        if (routed != 10 && routed != 1010) return routed;
    }
    const int code = static_cast<int>(event.type);
    // Only these three codes go on to draw the picture; other events end in the base class.
    if (code != -204 && code != -203 && code != -202) return UIW_WINDOW::HandleEvent(event);
    // The loaded text is a temporary that lives until the end of this statement, which is enough
    // because SetHelpTopic copies it.
    if (code == -204) SetHelpTopic(ResourceLoader::Load(0x4001D).c_str());
    // The base class runs first, so the picture is drawn over whatever the window itself paints.
    const int result = UIW_WINDOW::HandleEvent(event);
    if (screenId && Kit().display && m_picture && m_picture->status == PcxPicture::kDecoded && m_picture->width != 0) {
        // Its bottom-left corner 5 pixels above the window's bottom, 7 in from its left.
        const int left = screenRegion.left + 7, top = screenRegion.bottom - 5 - m_picture->height;
        // With the window's bottom at 368 and a picture 200 high, top is 163.
        Kit().display->DrawBitmap(screenId, left, top, m_picture->width, m_picture->height, m_picture->pixels.data(), nullptr,
                                  &screenRegion);
    }
    return result;
}
