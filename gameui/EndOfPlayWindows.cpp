/*
 * Builds the two windows that halt or end play: a picture window for a pause or an outcome, and a
 * report window with five buttons over a text box. Each constructor records its window in a
 * file-level pointer and the destructor clears it, which is how the opening functions find a
 * window that already exists. A button's user function climbs the parent chain to its window and
 * calls Press there. Closing is not done on the spot: Press queues a close event carrying the
 * window's pointer, behind a flag that lets it be queued once.
 */
#include "gameui/EndOfPlayWindows.h"

#include <algorithm>
#include <sstream>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Session.h"
#include "Arena/TimeCompression.h"
#include "gameui/FrontEnd.h"
#include "gameui/GameBook.h"
#include "common/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/MenuBar.h"
#include "gameui/PcxPicture.h"
#include "gameui/ResetScenarioUI.h"
#include "gameui/UserEventQueue.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "scenario/VictoryManager.h"
#include "uikit/GlobalUILock.h"
#include "uikit/RedrawNow.h"
#include "uikit/UIButton.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIText.h"
#include "uikit/UIVtList.h"
#include "uikit/UIWindowManager.h"

namespace {
constexpr std::uint32_t kRightOrMiddle = 0x6600;
constexpr int kHelpKey = 0x8500;  // F11
// Set by the constructor for every kind, so while an outcome window exists OpenPauseWindow returns
// that window instead of making a pause window.
ModalPauseWindow* g_pause = nullptr;
BackEndWindow* g_backEnd = nullptr;

// These four fall back to an 8 by 16 cell and a 640 by 480 screen when there is no display, and
// cell sizes are at least 1, so the layout sums below work in either case.
int CellWidth() { return Kit().display ? std::max(Kit().display->cellWidth, 1) : 8; }
int CellHeight() { return Kit().display ? std::max(Kit().display->cellHeight, 1) : 16; }
int DisplayWidth() { return Kit().display ? Kit().display->columns : 640; }
int DisplayHeight() { return Kit().display ? Kit().display->lines : 480; }

template <class T>
T* AtPixel(T* o, int left, int top, int width, int height)
{
    // Region edges are inclusive: left 8 and width 112 give a right edge of 119.
    o->relativeRegion = {left, top, left + width - 1, top + height - 1};
    o->statusFlags |= WOS_GRAPHICS;
    return o;
}

// Only queues the close. The caller is still inside the window's own button handling, so the
// window must outlive this call; the event holds a plain pointer to it.
void PostClose(UIW_WINDOW* window)
{
    auto close = CreateUserEvent(kUserEventWindowClose);
    close->SetPointerParam(3, window);
    QueueUserEvent(std::move(close));
}

template <class W>
W* WindowOf(UI_WINDOW_OBJECT* object)
{
    // The search starts at the object itself and ends with null when no ancestor is of the wanted
    // type.
    for (UI_WINDOW_OBJECT* o = object; o; o = o->parent)
        if (auto* w = dynamic_cast<W*>(o)) return w;
    return nullptr;
}

int PausePressed(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    // Acts on the select code only; whatever the code, it is handed back unchanged.
    if (code == 1002)
        if (auto* w = WindowOf<ModalPauseWindow>(object)) w->Press();
    return code;
}

int BackEndPressed(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != 1002) return code;
    auto* button = dynamic_cast<UIW_BUTTON*>(object);
    if (auto* w = WindowOf<BackEndWindow>(object); w && button) w->Press(button->value);
    return code;
}

// Null when there is no world or the current side isn't found, so callers test the result before
// writing a report.
Side* PlayerSide()
{
    Arena* world = CurrentWorld();
    return world ? world->Sides().Find(world->Sides().CurrentSide()) : nullptr;
}

std::string Evaluation()
{
    Side* side = PlayerSide();
    if (!side) return {};
    std::ostringstream out;
    side->victory.WriteReport(out, false);
    return out.str();
}
}  // namespace

// --- ModalPauseWindow --------------------------------------------------------------------------------

const char* ModalPauseWindow::Title(int kind)
{
    switch (kind) {
    case kVictory: return "Congratulations, you have met the victory conditions!";
    case kDefeat: return "Sorry, you have failed to meet the victory conditions.";
    default: return "Game Paused";
    }
}

ModalPauseWindow::ModalPauseWindow(std::uint32_t pictureId, int kind)
    : UIW_WINDOW((DisplayWidth() - 300) / 2, (DisplayHeight() - 200) / 2, 500, 300, 0, WOAF_NO_SIZE), m_kind(kind)
{
    statusFlags |= WOS_GRAPHICS;
    g_pause = this;
    m_picture = std::make_unique<PcxPicture>(pictureId, true);
    // A picture that fails is reported but not fatal: the window keeps the region given to its
    // base class and still gets its title and button.
    if (m_picture->status != PcxPicture::kDecoded || m_picture->width == 0) {
        ReportNonfatalError(m_picture->status == PcxPicture::kMissing ? "Invalid resource number for this picture."
                                                                      : "Could not allocate for this PCX object.");
    } else {
        // Round the picture, centred on it: 12 wider and 28 taller, the title above, the picture 7 in
        // from the left and 5 above the bottom. A title longer than that widens the window round it.
        const int pw = m_picture->width, ph = m_picture->height;
        int left = (DisplayWidth() - pw) / 2;
        int right = left + pw + 12;
        const int titleWidth = ButtonWidthFor(Title(kind), 0) + 2 * CellWidth();
        // On a 640 wide display, a picture 100 wide gives edges 270 and 382, which is 113 pixels.
        // A title needing 400 moves them to 120 and 519, exactly 400 and still centred.
        if (right - left + 1 < titleWidth) {
            left = (DisplayWidth() - titleWidth) / 2;
            right = left + titleWidth - 1;
        }
        const int top = (DisplayHeight() - ph) / 2;
        relativeRegion = {left, top, right, top + ph + 28};
    }
    AddObject(new UIW_BORDER);
    AddObject(new UIW_TITLE(Title(kind)));
    const char* label = kind == kPause ? "~Resume" : "Continue";
    // The position given here is provisional; PlaceButton sets the real one once the window is on
    // the screen.
    m_button = new UIW_BUTTON(0, 0, 10, label, BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, PausePressed, 1);
    m_button->statusFlags |= WOS_GRAPHICS;
    AddObject(m_button);
}

ModalPauseWindow::~ModalPauseWindow()
{
    // A pause window's end restarts the clock it stood for; an outcome window leaves it alone.
    if (m_kind == kPause && Menu_Bar::Current() && IsMapLoaded() && TimeCompression().stopped) TogglePause();
    // A later window may have taken over the pointer, and destroying the older one must not erase
    // it.
    if (g_pause == this) g_pause = nullptr;
}

// Pressing the button doesn't restart the clock itself. It queues the close, and the destructor
// toggles the pause when the window goes.
void ModalPauseWindow::Press()
{
    // A second press before the queue is served would otherwise post another close for the same
    // pointer.
    if (m_closing) return;
    // Restarted from the menu meanwhile: the pause is over, this window waits for the next one.
    if (m_kind == kPause && !TimeCompression().stopped) return;
    m_closing = true;
    PostClose(this);
}

int ModalPauseWindow::HandleEvent(UI_EVENT& event)
{
    const int code = static_cast<int>(event.type);
    // Events with these button bits stop here and never reach the base window.
    if (code == 30 && (static_cast<std::uint32_t>(event.rawCode) & kRightOrMiddle)) return code;
    if (event.type == UIEventCode::Create || event.type == UIEventCode::Create2) {
        // The base class goes first because PlaceButton needs the screen id and the client region,
        // and does nothing without a screen id.
        const int result = UIW_WINDOW::HandleEvent(event);
        PlaceButton();
        return result;
    }
    // Drawing order matters: the base window first, then the picture over it, then the button
    // again, which the picture has just painted over.
    const int result = UIW_WINDOW::HandleEvent(event);
    if ((event.type == UIEventCode::BecomeCurrent || event.type == UIEventCode::Redisplay) && screenId && Display() && m_picture &&
        m_picture->status == PcxPicture::kDecoded) {
        const UI_REGION r = PictureRegion();
        Display()->DrawBitmap(screenId, r.left, r.top, m_picture->width, m_picture->height, m_picture->pixels.data(), nullptr, &screenRegion);
        // The button stands over the picture's foot.
        UI_EVENT redraw(UIEventCode::Redisplay);
        if (m_button) m_button->HandleEvent(redraw);
    }
    return result;
}

UI_REGION ModalPauseWindow::PictureRegion() const
{
    const int w = m_picture ? m_picture->width : 0, h = m_picture ? m_picture->height : 0;
    // 7 in from the left (centred when a long title widened the window) and 5 above the bottom edge.
    const int spare = screenRegion.right - screenRegion.left + 1 - (w + 12);
    // With window edges 120 to 519 and a picture 100 wide, spare is 400 - 112 = 288, so the
    // picture starts at 120 + 7 + 144 = 271. A negative spare counts as zero, which keeps the 7
    // pixel inset.
    const int left = screenRegion.left + 7 + std::max(0, spare) / 2;
    return {left, screenRegion.bottom - 5 - h + 1, left + w - 1, screenRegion.bottom - 5};
}

// Works in screen coordinates, then subtracts the client origin because the button's region is
// relative to it. For a picture from 177 to 476, a button 96 wide and a client left of 172, the
// centre is 326 and the button runs from 106 to 201.
void ModalPauseWindow::PlaceButton()
{
    if (!m_button || !screenId) return;
    const UI_REGION client = clipList.First() ? clipList.First()->region : screenRegion;
    // Without a decoded picture the button is centred on the client area instead.
    const UI_REGION picture = m_picture && m_picture->status == PcxPicture::kDecoded ? PictureRegion() : client;
    const int width = std::max(ButtonWidthFor(m_button->GetText()) + 2 * CellWidth(), 12 * CellWidth());
    const int height = ButtonHeightFor() + 2;
    const int centre = (picture.left + picture.right) / 2;
    const int bottom = std::min(picture.bottom, client.bottom) - 6;
    m_button->relativeRegion = {centre - width / 2 - client.left, bottom - height + 1 - client.top, centre - width / 2 - client.left + width - 1,
                                bottom - client.top};
    // The button is sent a create event after its region changes, so that it takes up the new
    // place.
    UI_EVENT create(UIEventCode::Create);
    m_button->HandleEvent(create);
}

ModalPauseWindow* CurrentPauseWindow() { return g_pause; }

// Returns the existing window if there is one, and null when there is neither a window nor a
// window manager. Opening the window does not stop the clock; that is left to the caller.
ModalPauseWindow* OpenPauseWindow()
{
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (g_pause || !windows) return g_pause;
    ThreadSafe guard(GlobalUILock());
    auto* w = new ModalPauseWindow(ModalPauseWindow::kPausePicture, ModalPauseWindow::kPause);
    windows->AddWindow(w);
    return w;
}

// --- BackEndWindow -----------------------------------------------------------------------------------

BackEndWindow::BackEndWindow(bool terminatedEarly)
    : UIW_WINDOW((DisplayWidth() - kWidth) / 2, (DisplayHeight() - kHeight) / 2, kWidth, kHeight, 0, WOAF_NO_SIZE),
      m_terminatedEarly(terminatedEarly)
{
    statusFlags |= WOS_GRAPHICS;
    RequestTimeCompression(true);
    g_backEnd = this;
    const int ch = CellHeight(), cw = CellWidth();
    AddObject(new UIW_BORDER);
    AddObject(new UIW_TITLE("End of Scenario Evaluation"));
    struct ButtonText {
        const char* text;
        int value;
    };
    const ButtonText buttons[] = {{"~End Scenario", kEndScenario}, {"~My Losses", kMyLosses}, {"~All Losses", kAllLosses},
                                  {"E~valuation", kEvaluation}, {"~Quit Game", kQuit}};
    // Leaves 8 pixels at each side and four gaps of 6. A window 600 wide would give (600 - 16 -
    // 24) / 5 = 112 per button, with left edges at 8, 126, 244, 362 and 480.
    const int buttonWidth = (kWidth - 16 - 4 * 6) / 5;
    int left = 8;
    for (const ButtonText& b : buttons) {
        // The value stored in the button is what BackEndPressed reads back and passes to Press.
        AddObject(AtPixel(new UIW_BUTTON(0, 0, 14, b.text, BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, BackEndPressed, b.value), left,
                          kHeight - 3 * ch - 10, buttonWidth, ch + 8));
        left += buttonWidth + 6;
    }
    m_text = AtPixel(new UIW_TEXT(0, 0, 70, 16, "", -1, WOF_BORDER | WOF_VIEW_ONLY), 8, 4, kWidth - 28, kHeight - 5 * ch - 20);
    m_text->AddObject(new UIW_SCROLL_BAR(0, 0, SBF_VERTICAL, WOF_BORDER | WOF_SUPPORT_OBJECT));
    AddObject(m_text);
    (void)cw;
    // Puts the early-end note, if there is one, into the text box. The first report is then
    // appended without a reset, so it follows the note.
    AddText("", true);
}

BackEndWindow::~BackEndWindow()
{
    if (g_backEnd == this) g_backEnd = nullptr;
}

// The report string holds the whole text, and the box is given all of it each time. A reset drops
// the earlier report but writes the early-end note again, so the note heads whichever report is
// shown.
void BackEndWindow::AddText(const std::string& text, bool reset)
{
    if (reset) {
        m_report.clear();
        if (m_terminatedEarly) m_report = std::string(kTerminatedEarly) + "\n\n";
    }
    m_report += text;
    if (!m_text) return;
    // The length passed includes the terminating zero.
    m_text->SetText(static_cast<int>(m_report.size()) + 1, m_report.c_str());
    // During construction the box has no screen id yet, so nothing is drawn.
    if (m_text->screenId) RedrawNow(m_text);
}

void BackEndWindow::Press(int button)
{
    switch (button) {
    case kQuit:
        // Put at the tail, so events already waiting are handled before the exit.
        if (UI_EVENT_MANAGER* events = InterfaceEventManager()) events->Put(UI_EVENT(UIEventCode::Exit), kQueueTail);
        break;
    case kEndScenario: {
        // Guards the whole sequence: a second press must not reset the interface or open the front
        // end again.
        if (m_closing) break;
        m_closing = true;
        PostClose(this);
        ResetScenarioUI();
        if (Session* s = CurrentSession()) s->closing = 1;
        OpenFrontEnd();
        break;
    }
    case kMyLosses: {
        std::ostringstream out;
        // Without a player side the report is empty, and the box is cleared down to the early-end
        // note.
        if (Side* side = PlayerSide()) side->victory.WriteLossReport(out);
        AddText(out.str(), true);
        break;
    }
    case kAllLosses: {
        // One stream collects the losses of every side in list order; it stays empty when there is
        // no world.
        std::ostringstream out;
        if (Arena* world = CurrentWorld())
            for (Side* s = world->Sides().Sides().First(); s; s = SideList::Next(s)) s->victory.WriteLossReport(out);
        AddText(out.str(), true);
        break;
    }
    // Writes the report with the flag false, unlike the announcing report made when the window
    // opens.
    case kEvaluation: AddText(Evaluation(), true); break;
    default: break;
    }
}

int BackEndWindow::HandleEvent(UI_EVENT& event)
{
    const int code = static_cast<int>(event.type);
    if (code == 30 && (static_cast<std::uint32_t>(event.rawCode) & kRightOrMiddle)) return code;
    // Only the low 16 bits are compared, so higher bits in the raw code don't matter. The key is
    // used up here and not passed to the base window.
    if (event.type == UIEventCode::Keyboard && (event.rawCode & 0xFFFF) == kHelpKey) {
        OpenHelpBook("Evaluation");
        return code;
    }
    return UIW_WINDOW::HandleEvent(event);
}

BackEndWindow* CurrentBackEndWindow() { return g_backEnd; }

BackEndWindow* OpenBackEndWindow(bool terminatedEarly)
{
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (!windows) return nullptr;
    ThreadSafe guard(GlobalUILock());
    // An existing window is handed to the manager again with its text as it stands; the
    // terminatedEarly argument then has no effect, and no new report is written.
    if (g_backEnd) {
        windows->AddWindow(g_backEnd);
        return g_backEnd;
    }
    auto* w = new BackEndWindow(terminatedEarly);
    windows->AddWindow(w);
    // The player's evaluation, which also announces the outcome.
    std::ostringstream out;
    if (Side* side = PlayerSide()) side->victory.WriteReport(out, true);
    w->AddText(out.str(), false);
    return w;
}
