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
constexpr std::int32_t kEsc = 0x011B;
constexpr std::uint32_t kRightOrMiddle = 0x6600;
constexpr int kPopUpFlag = 0x0002;

std::string TextOr(std::uint32_t id, const char* fallback)
{
    std::string text = ResourceLoader::Load(id);
    return text.empty() ? std::string(fallback) : text;
}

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

}  // namespace

StaffWindowPlacement& StaffPlacement()
{
    static StaffWindowPlacement placement;
    return placement;
}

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
    const std::string shown = text.substr(0, kMaxText);
    m_text = new UIW_TEXT(cw / 2, ch / 2, kWidth - 2 * cw, kHeight - 4 * ch - ch / 2, shown.c_str(), kMaxText,
                          WOF_BORDER | WOF_VIEW_ONLY);
    m_text->statusFlags |= WOS_GRAPHICS;
    AddObject(m_text);
    const int row = kHeight - 3 * ch;
    if (callback) {
        AddObject(new UIW_BUTTON(cw, row, 8 * cw, "~Yes", BTF_NO_TOGGLE | BTF_AUTO_SIZE, WOF_JUSTIFY_CENTER, ButtonPressed, 1));
        m_keep = new UIW_BUTTON(11 * cw, row, 12 * cw, "Keep 1-1", BTF_CHECK_BOX, 0);
        AddObject(m_keep);
        AddObject(new UIW_BUTTON(25 * cw, row, 8 * cw, "~No", BTF_NO_TOGGLE | BTF_AUTO_SIZE, WOF_JUSTIFY_CENTER, ButtonPressed, 0));
    } else {
        AddObject(new UIW_BUTTON(cw, row, 12 * cw, "C~ontinue", BTF_NO_TOGGLE | BTF_AUTO_SIZE, WOF_JUSTIFY_CENTER, ButtonPressed, 1));
        m_keep = new UIW_BUTTON(15 * cw, row, 12 * cw, "Keep 1-1", BTF_CHECK_BOX, 0);
        AddObject(m_keep);
    }
    for (UI_WINDOW_OBJECT* o = First(); o; o = Next(o)) o->statusFlags |= WOS_GRAPHICS;
    if (StaffPlacement().keepRealTime) m_keep->buttonStatus |= kButtonDepressed;
    SuspendTimeCompression();
}

Staff_Window::~Staff_Window()
{
    StaffWindowPlacement& p = StaffPlacement();
    // A closed alert frees its slot for the next one.
    p.left = std::min(p.left, relativeRegion.left);
    p.top = std::min(p.top, relativeRegion.top);
    StaffAlertsChanged(this);
    if (m_callback) m_callback(m_userValue, answer != 0);
    p.keepRealTime = m_keep && (m_keep->buttonStatus & kButtonDepressed);
    if (p.keepRealTime) {
        if (!TimeCompression().stopped) TimeCompression().dialogNesting = 0;
    } else {
        ResumeTimeCompression();
    }
}

const char* Staff_Window::Text() const { return m_text ? m_text->Text() : ""; }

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
        if ((event.rawCode & 0xFFFF) == kEsc) PutClose(nullptr);
        const int routed = RouteKeyToMenuBar(event);
        if (routed != static_cast<int>(UIEventCode::Keyboard)) return routed;
    }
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
    if (!windows) return nullptr;
    auto* w = new Staff_Window(text, userValue, callback);
    windows->AddWindow(w);
    StaffAlertsChanged();
    return w;
}
