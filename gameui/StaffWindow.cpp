/*
 * Builds the staff alert pop-up, answers its keys and buttons, and ties its lifetime to the game's
 * time compression. ShowStaffWindow takes the UI lock, creates the window and adds it to the
 * manager; the constructor suspends compression and moves the shared StaffPlacement on for the
 * next alert. A button stores its value in answer and queues a close. The destructor then does the
 * rest: it gives the place back, updates the status bar, runs the callback, and either resumes
 * compression or keeps real time.
 */
#include "gameui/StaffWindow.h"

#include <algorithm>

#include "Arena/TimeCompression.h"
#include "gameui/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "common/ResourceLoader.h"
#include "gameui/StatusWindow.h"
#include "uikit/GlobalUILock.h"
#include "uikit/UIButton.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIText.h"
#include "uikit/UIWindowManager.h"

namespace {
constexpr std::int32_t kEsc = 0x011B, kEnter = 0x1C0D;
constexpr std::uint32_t kRightOrMiddle = 0x6600;
constexpr int kPopUpFlag = 0x0002;

// An empty load result gives the fallback, so captions stay readable when the resource is not
// there.
std::string TextOr(std::uint32_t id, const char* fallback)
{
    std::string text = ResourceLoader::Load(id);
    return text.empty() ? std::string(fallback) : text;
}

// The close is queued, not carried out here, so the window outlives the handler that asked for it.
// Without an event manager the request is dropped.
void PutClose(UI_WINDOW_OBJECT* target)
{
    if (!Kit().eventManager) return;
    UI_EVENT close(UIEventCode::CloseFront);
    close.data = target;
    Kit().eventManager->Put(close, kQueueTail);
}

// The next place: 15 right and 10 down, back to 100 where the window would leave the screen.
StaffWindowPlacement& TakePlace(int& left, int& top)
{
    // Returns the current place and advances the shared one. The axes wrap separately: on a 640 by
    // 480 screen left runs 100, 115 and so on to 340, then 355 + 300 passes 640 and it returns to
    // 100; top returns to 100 after 250.
    StaffWindowPlacement& p = StaffPlacement();
    left = p.left;
    top = p.top;
    const int width = Kit().display ? Kit().display->columns : 640;
    const int height = Kit().display ? Kit().display->lines : 480;
    p.left += 15;
    p.top += 10;
    if (p.left + Staff_Window::kWidth > width) p.left = 100;
    if (p.top + Staff_Window::kHeight > height) p.top = 100;
    return p;
}

// Check boxes keep no toggle of their own in the kit: the tick changes on the select code.
int ToggleKeep(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code == 1002) object->statusFlags ^= WOS_SELECTED;
    return code;
}
}  // namespace

StaffWindowPlacement& StaffPlacement()
{
    static StaffWindowPlacement placement;
    return placement;
}

// The base class reads the shared place before the body runs, so TakePlace must stay in the body:
// it hands out this same place and advances it for the next alert.
Staff_Window::Staff_Window(const std::string& text, std::int32_t userValue, Callback callback)
    : UIW_WINDOW(StaffPlacement().left, StaffPlacement().top, kWidth, kHeight), m_userValue(userValue), m_callback(callback)
{
    int left = 0, top = 0;
    TakePlace(left, top);
    numberId = kId;
    windowFlags |= kPopUpFlag;
    statusFlags |= WOS_GRAPHICS;
    AddObject(new UIW_BORDER);
    const std::string title = TextOr(0x7B007E, "Staff Alert");
    AddObject(new UIW_TITLE(title.c_str()));
    const int cw = Kit().display ? std::max(Kit().display->cellWidth, 1) : 8;
    const int ch = Kit().display ? std::max(Kit().display->cellHeight, 1) : 16;
    // The text is cut to kMaxText characters, the same limit the text field is given.
    const std::string shown = text.substr(0, kMaxText);
    // With 8 by 16 cells the text starts at 8 and is 158 high, ending at 166, which leaves one
    // line free above the button row at 182.
    m_text = new UIW_TEXT(cw / 2, ch / 2, kWidth - 2 * cw, kHeight - 4 * ch - ch / 2, shown.c_str(), kMaxText,
                          WOF_BORDER | WOF_VIEW_ONLY);
    m_text->statusFlags |= WOS_GRAPHICS;
    AddObject(m_text);
    const int row = kHeight - 3 * ch;
    // Left to right: the affirmative button, "Keep 1-1" (its box and label one line high), "~No"; each
    // as wide as its label needs. The affirmative button is current, so Enter presses it.
    const int buttonWidth = std::max(8 * cw, std::max(ButtonWidthFor("C~ontinue"), ButtonWidthFor("~Yes")));
    const int keepWidth = ButtonWidthFor("Keep 1-1", 0) + ch;
    const int rowHeight = std::max(ch + 2, ButtonHeightFor());
    // Regions include their last pixel, hence the -1 on both far edges.
    auto place = [&](UIW_BUTTON* b, int x, int width) {
        b->relativeRegion = {x, row, x + width - 1, row + rowHeight - 1};
        b->statusFlags |= WOS_GRAPHICS;
        AddObject(b);
        return b;
    };
    int x = cw;
    // The button values are the answer: 1 here, 0 for "~No". ButtonPressed copies them, and the
    // destructor passes them to the callback as a bool.
    m_affirmative = place(new UIW_BUTTON(0, 0, 1, callback ? "~Yes" : "C~ontinue", BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, ButtonPressed, 1), x,
                          buttonWidth);
    x += buttonWidth + cw;
    m_keep = place(new UIW_BUTTON(0, 0, 1, "Keep 1-1", BTF_CHECK_BOX, 0, ToggleKeep), x, keepWidth);
    if (callback) {
        x += keepWidth + cw;
        place(new UIW_BUTTON(0, 0, 1, "~No", BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, ButtonPressed, 0), x, buttonWidth);
    }
    for (UI_WINDOW_OBJECT* o = First(); o; o = Next(o)) o->statusFlags |= WOS_GRAPHICS;
    m_affirmative->statusFlags |= WOS_CURRENT;
    // The tick left by the alert that closed last carries over to this one.
    if (StaffPlacement().keepRealTime) m_keep->statusFlags |= WOS_SELECTED;
    // Counterpart of the ResumeTimeCompression call in the destructor; each window suspends once.
    SuspendTimeCompression();
}

// Closing without a button, as with Esc, leaves answer at 0, so the callback hears false. It runs
// before compression is resumed. The child pointers are still usable here because the base class
// is destroyed after this body.
Staff_Window::~Staff_Window()
{
    StaffWindowPlacement& p = StaffPlacement();
    // A closed alert frees its slot for the next one.
    p.left = std::min(p.left, relativeRegion.left);
    p.top = std::min(p.top, relativeRegion.top);
    // Names this window as leaving, so that the status bar's search skips it even if the manager
    // still lists it.
    StaffAlertsChanged(this);
    if (m_callback) m_callback(m_userValue, answer != 0);
    p.keepRealTime = m_keep && (m_keep->statusFlags & WOS_SELECTED);
    if (p.keepRealTime) {
        // With "Keep 1-1" ticked, ResumeTimeCompression is not called; the nesting count is
        // cleared instead, unless time is stopped.
        if (!TimeCompression().stopped) TimeCompression().dialogNesting = 0;
    } else {
        ResumeTimeCompression();
    }
}

const char* Staff_Window::Text() const { return m_text ? m_text->Text() : ""; }

// Reacts to the select code 1002 and passes other codes through. Handle also calls it directly for
// Enter, so keyboard and mouse answers take the same path.
int Staff_Window::ButtonPressed(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != 1002) return code;
    auto* button = static_cast<UIW_BUTTON*>(object);
    auto* window = dynamic_cast<Staff_Window*>(object->parent);
    if (!window) return code;
    window->answer = static_cast<std::uint16_t>(button->value);
    PutClose(window);
    return 1002;
}

int Staff_Window::HandleEvent(UI_EVENT& event)
{
    // The kit numbers new children from their window's own id: the window keeps its id.
    const int result = Handle(event);
    numberId = kId;
    return result;
}

int Staff_Window::Handle(UI_EVENT& event)
{
    if (event.type == UIEventCode::Keyboard) {
        // Esc names no target window and does not return, so the key still goes on to the menu
        // bar.
        if ((event.rawCode & 0xFFFF) == kEsc) PutClose(nullptr);
        // Enter answers with the button in focus, and with the affirmative one from anywhere else.
        if ((event.rawCode & 0xFFFF) == kEnter && !(event.key.shiftState & 0xC)) {
            auto* focused = dynamic_cast<UIW_BUTTON*>(Current());
            // "Keep 1-1" has a different callback, so Enter on it gives the affirmative answer and
            // leaves the tick alone.
            if (!focused || focused->callback != &ButtonPressed) focused = m_affirmative;
            if (focused) {
                UI_EVENT select(UIEventCode::Select);
                return ButtonPressed(focused, select, 1002);
            }
        }
        // The bar's accelerators first; a key the bar does not take is the window's (its buttons' hot keys).
        const int routed = RouteKeyToMenuBar(event);
        if (routed != static_cast<int>(UIEventCode::Keyboard) && routed != -2) return routed;
    }
    // Right and middle button events end here and never reach the window's children.
    if (event.type == UIEventCode::Mouse && (static_cast<std::uint32_t>(event.rawCode) & kRightOrMiddle))
        return static_cast<int>(UIEventCode::Mouse);
    if (event.type == UIEventCode::BecomeCurrent || event.type == UIEventCode::Mouse)
        SetHelpTopic(TextOr(0x40008, "Staff Alert").c_str());
    return UIW_WINDOW::HandleEvent(event);
}

Staff_Window* ShowStaffWindow(const std::string& text, std::int32_t userValue, Staff_Window::Callback callback)
{
    ThreadSafe guard(GlobalUILock());
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    // Without a manager nothing is constructed, so compression is not suspended and the callback
    // is never called.
    if (!windows) return nullptr;
    auto* w = new Staff_Window(text, userValue, callback);
    windows->AddWindow(w);
    // Must follow AddWindow: the status bar looks for open alerts in the manager's list.
    StaffAlertsChanged();
    return w;
}
