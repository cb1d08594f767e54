/*
 * Shows the side's orders or the scenario description for reading, or a form for editing the
 * scenario's name and description. The mode given at construction decides the title, the text and
 * the controls, and OpenScenarioText reuses an open window of the same mode. Cancel, Escape and
 * Continue all end in QueueClose, which queues one close event per window. In edit mode Continue
 * first writes the entries to the session's scenario header and, if the caller gave a text, saves
 * the game under it.
 */
#include "gameui/ScenarioTextWindow.h"

#include <algorithm>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/ScenarioHeader.h"
#include "Arena/Session.h"
#include "gameui/FrontEnd.h"
#include "gameui/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/UserEventQueue.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "uikit/GlobalUILock.h"
#include "uikit/RedrawNow.h"
#include "uikit/UIButton.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIString.h"
#include "uikit/UIText.h"
#include "uikit/UIVtList.h"
#include "uikit/UIWindowManager.h"

namespace {
constexpr std::int32_t kEsc = 283;
constexpr std::uint32_t kRightOrMiddle = 0x6600;

int CellWidth() { return Kit().display ? std::max(Kit().display->cellWidth, 1) : 8; }
int CellHeight() { return Kit().display ? std::max(Kit().display->cellHeight, 1) : 16; }
int DisplayWidth() { return Kit().display ? Kit().display->columns : 640; }
int DisplayHeight() { return Kit().display ? Kit().display->lines : 480; }

// Takes a width and height and stores inclusive edges: left 8 and width 112 give 8 to 119.
template <class T>
T* AtPixel(T* o, int left, int top, int width, int height)
{
    o->relativeRegion = {left, top, left + width - 1, top + height - 1};
    o->statusFlags |= WOS_GRAPHICS;
    return o;
}

int ButtonPressed(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != 1002) return code;
    auto* button = dynamic_cast<UIW_BUTTON*>(object);
    ScenarioText_Window* w = nullptr;
    // Climbs from the button itself through its parents, so the window is found however deeply the
    // button is nested.
    for (UI_WINDOW_OBJECT* o = object; o && !w; o = o->parent) w = dynamic_cast<ScenarioText_Window*>(o);
    if (!w || !button) return code;
    if (button->value == 1) w->Continue();
    else w->Cancel();
    return code;
}

// Empty when there is no session, arena or current side, so the orders window then opens blank.
std::string OrdersText()
{
    Session* s = CurrentSession();
    Side* side = s && s->arena ? s->arena->Sides().GetCurrentSide() : nullptr;
    return side ? side->briefing : std::string();
}
}  // namespace

// The caller's text matters in edit mode alone, where it is both the title and the argument of the
// later save. It is cut to 255 characters here, so both uses see the same string.
ScenarioText_Window::ScenarioText_Window(const std::string& text, int mode)
    : UIW_WINDOW(DisplayWidth() / 2 - kWidth / 2, DisplayHeight() / 2 - kHeight / 2, kWidth, kHeight, 0, 64),
      m_mode(mode), m_callerText(text.substr(0, 255))
{
    numberId = mode == kOrders ? kOrdersId : kDescriptionId;
    statusFlags |= WOS_GRAPHICS;
    const int cw = CellWidth(), ch = CellHeight();
    const ScenarioHeader& header = GetSessionScenarioHeader();
    std::string shown;
    if (mode == kOrders) {
        m_title = "Orders";
        shown = OrdersText();
    } else if (mode == kEdit) {
        m_title = m_callerText.empty() ? "Scenario Description" : m_callerText;
        shown = header.Description();
    } else {
        m_title = header.Name();
        shown = header.Description();
    }
    // One byte of kTextBytes is held back, matching the limit given to the text control below.
    shown = shown.substr(0, kTextBytes - 1);
    AddObject(new UIW_BORDER);
    AddObject(new UIW_TITLE(m_title.c_str()));
    // The edit form stacks name, description and buttons. With 16-pixel cell height the text box
    // starts at 44 and ends 72 above kHeight, and the buttons start 56 above it, which leaves one
    // line of 16 between them.
    if (mode == kEdit) {
        AddObject(AtPixel(new UIW_PROMPT(0, 0, 14, "Scenario Name:", 0), cw, 4, 15 * cw, ch));
        const std::string name = header.Name().substr(0, kNameBytes - 1);
        // This is the one place where m_name is set; in the reading modes it stays null, hence the
        // tests before its use.
        AddObject(m_name = AtPixel(new UIW_STRING(0, 0, 35, name.c_str(), kNameBytes - 1), 16 * cw, 4, 36 * cw, ch + 2));
        AddObject(AtPixel(new UIW_PROMPT(0, 0, 20, "Scenario Description", 0), cw, ch + 10, 22 * cw, ch));
        m_text = AtPixel(new UIW_TEXT(0, 0, 50, 10, shown.c_str(), kTextBytes - 1, WOF_BORDER), cw, 2 * ch + 12, kWidth - 3 * cw - 8,
                         kHeight - 6 * ch - 20);
        AddObject(AtPixel(new UIW_BUTTON(0, 0, 10, "C~ontinue", BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, ButtonPressed, 1), cw,
                          kHeight - 3 * ch - 8, 12 * cw, ch + 8));
        AddObject(AtPixel(new UIW_BUTTON(0, 0, 10, "~Cancel", BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, ButtonPressed, 0),
                          kWidth - 14 * cw, kHeight - 3 * ch - 8, 12 * cw, ch + 8));
    } else {
        m_text = AtPixel(new UIW_TEXT(0, 0, 50, 10, shown.c_str(), kTextBytes - 1, WOF_BORDER | WOF_VIEW_ONLY), cw, 4,
                         kWidth - 2 * cw - 8, kHeight - 2 * ch - 16);
    }
    m_text->AddObject(new UIW_SCROLL_BAR(0, 0, SBF_VERTICAL, WOF_BORDER | WOF_SUPPORT_OBJECT));
    AddObject(m_text);
}

std::string ScenarioText_Window::Text() const { return m_text ? m_text->Text() : std::string(); }

// Has no effect in the reading modes, which have no name field.
void ScenarioText_Window::SetEnteredName(const std::string& name)
{
    if (m_name) m_name->SetText(kNameBytes - 1, name.substr(0, kNameBytes - 1).c_str());
}

// Changes the control in any mode, but the scenario header only follows when Continue runs in edit
// mode.
void ScenarioText_Window::SetEnteredText(const std::string& text)
{
    if (m_text) m_text->SetText(kTextBytes - 1, text.substr(0, kTextBytes - 1).c_str());
}

// The event carries this window's pointer, so a second one could reach the receiver after the
// window is gone. m_closing is set at the first request and never reset, which turns Escape
// followed by a button press into a single close.
void ScenarioText_Window::QueueClose()
{
    if (m_closing) return;
    m_closing = true;
    auto close = CreateUserEvent(kUserEventWindowClose);
    close->SetPointerParam(3, this);
    QueueUserEvent(std::move(close));
}

void ScenarioText_Window::Continue()
{
    // Also keeps a repeated Continue from writing the header and saving the game twice.
    if (m_closing) return;
    if (m_mode == kEdit) {
        std::string name = m_name ? std::string(m_name->Text()).substr(0, kNameBytes - 1) : std::string();
        // An empty name or one made of blanks becomes "Untitled"; a name such as " Alpha " keeps
        // its blanks.
        if (name.find_first_not_of(' ') == std::string::npos) name = "Untitled";
        ScenarioHeader& header = GetSessionScenarioHeader();
        // The header is updated before the save is requested, so that the save can take up the new
        // name and description.
        header.SetName(name);
        header.SetDescription(Text());
        if (!m_callerText.empty()) SaveGameFromRequester(m_callerText);
    }
    QueueClose();
}

// The header is written in Continue alone, so leaving this way drops the entries.
void ScenarioText_Window::Cancel() { QueueClose(); }

int ScenarioText_Window::HandleEvent(UI_EVENT& event)
{
    const int code = static_cast<int>(event.type);
    // Escape acts like Cancel, even in edit mode with changed fields.
    if (event.type == UIEventCode::Keyboard && (event.rawCode & 0xFFFF) == kEsc) {
        QueueClose();
        return code;
    }
    // Events with one of these bits set end here, before the help topic and the base window.
    if (code == 30 && (static_cast<std::uint32_t>(event.rawCode) & kRightOrMiddle)) return code;
    // Takes the same path as the button, which lets the reading modes be closed by this code
    // although they have no buttons.
    if (code == kContinueCode) {
        Continue();
        return code;
    }
    if (event.type == UIEventCode::BecomeCurrent || code == 30) SetHelpTopic("Scenario Information");
    return UIW_WINDOW::HandleEvent(event);
}

ScenarioText_Window* OpenScenarioText(int mode, const std::string& text)
{
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (!windows) return nullptr;
    ThreadSafe guard(GlobalUILock());
    const std::uint16_t id = mode == ScenarioText_Window::kOrders ? ScenarioText_Window::kOrdersId : ScenarioText_Window::kDescriptionId;
    // Compares modes and not window ids, because the edit and the reading form share
    // kDescriptionId. A window found this way keeps its contents, and the text passed in is
    // ignored.
    for (UI_WINDOW_OBJECT* o = windows->First(); o; o = UIW_WINDOW::Next(o))
        if (auto* open = dynamic_cast<ScenarioText_Window*>(o); open && open->Mode() == mode) {
            windows->AddWindow(open);
            return open;
        }
    auto* w = new ScenarioText_Window(text, mode);
    windows->AddWindow(w);
    w->numberId = id;  // the children's numbering counts on the window's id
    return w;
}
