/*
 * Lays out, draws and runs the parts around a window's edge and title row, and turns pointer
 * events on them into move, size, state and close requests. Construction runs Request with code 0,
 * which sets kinds, ids and images. After that, HandleEvent maps a raw event to a logical code,
 * deals with the codes it knows and leaves the rest to a base class. Move and size go straight to
 * the window, while title double clicks and closing are queued and run after the handler has
 * returned. Images, click times and the generic menu are shared by all windows.
 */
#include "uikit/UIDecorations.h"

#include <algorithm>
#include <cstring>

#include "uikit/KitClock.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIWindowManager.h"

namespace {
// Pixels lie row by row, 7 to a row, with room for the tallest image of 11 rows.
struct Image {
    int width, height;
    std::uint8_t pixels[7 * 11];
};
// Each int is one row with bit 6 as the leftmost pixel; set bits become 1 and clear bits 0xFF. So
// 0x1C (0011100) marks columns 2 to 4. More than 11 rows would run past the array, and height has
// to match the number of rows given.
Image MakeImage(int height, std::initializer_list<int> rows)
{
    Image image{7, height, {}};
    int y = 0;
    for (int row : rows) {
        for (int x = 0; x < 7; ++x) image.pixels[y * 7 + x] = (row >> (6 - x)) & 1 ? 1 : 0xFF;
        ++y;
    }
    return image;
}
// Each button recolours its own copy, so the images are per button kind.
Image g_maximize = MakeImage(5, {0x08, 0x1C, 0x3E, 0x7F, 0x00});
Image g_minimize = MakeImage(5, {0x00, 0x7F, 0x3E, 0x1C, 0x08});
Image g_restoreMax = MakeImage(11, {0x00, 0x08, 0x1C, 0x3E, 0x7F, 0x00, 0x00, 0x7F, 0x3E, 0x1C, 0x08});
// Has to stay below g_restoreMax, since globals of one source file are initialised in order of
// definition.
Image g_restoreMin = g_restoreMax;
Image g_system = MakeImage(3, {0x7F, 0x7F, 0x7F});

// Times in hundredths of a second, kept once for all windows. They start about 1000 seconds before
// zero, so that the first press is not taken for the second half of a double click.
std::int32_t g_lastTitlePress = -100000, g_titleClick = -100000, g_lastSystemPress = -100000;

std::int32_t Now()
{
    return ReadKitClock().hundredths;
}

// The button only borrows the pixels, which is why the destructors below clear bitmapArray before
// the base class is destroyed.
void UseImage(UIW_BUTTON& b, Image& image)
{
    b.bitmapWidth = image.width;
    b.bitmapHeight = image.height;
    b.bitmapArray = image.pixels;
}

/// The foreground colour of the last palette into every drawn pixel.
void Recolour(UIW_BUTTON& b)
{
    UI_DISPLAY* d = Kit().display;
    if (!d || !b.bitmapArray || !b.lastPalette) return;
    const auto color = static_cast<std::uint8_t>(d->MapColor(b.lastPalette, true));
    // Tests against 0xFF, the undrawn pixel, and not against 1, so an image that has already taken
    // one colour can take another when the palette changes.
    for (int i = 0; i < b.bitmapWidth * b.bitmapHeight; ++i)
        if (b.bitmapArray[i] != 0xFF) b.bitmapArray[i] = color;
}

// The ids are negative and wrap in 16 bits: -5 is stored as 65531. Code that compares them has to
// cast back to int16_t, as OpenMenu does.
void ApplyIds(UI_WINDOW_OBJECT& o, int id, const char* name)
{
    o.numberId = static_cast<std::uint16_t>(id);
    o.SetName(name);
    o.advancedFlags |= WOAF_NON_CURRENT;
}

/// Square at one end of the title row (right end unless atLeft).
void PlaceInTitleRow(UI_WINDOW_OBJECT& o, bool atLeft)
{
    UI_DISPLAY* d = Kit().display;
    if (!d) return;
    // With a cell height of 20 and spaces of 2 and 2, side is 16. A row starting at top 50 then
    // gives a square from 49 to 65, the same rows UIW_TITLE takes in its own layout. The base
    // class must have set screenRegion before this adjusts it.
    const int side = d->cellHeight - d->preSpace - d->postSpace;
    UI_REGION& r = o.screenRegion;
    --r.top;
    if (atLeft) {
        --r.left;
        r.right = r.left + side;
    } else {
        ++r.right;
        r.left = r.right - side;
    }
    r.bottom = r.top + side;
}

/// Waits for the release, handing program events to the window manager; other events go to handler.
template <class Handler>
void WaitForRelease(UI_WINDOW_OBJECT& o, int kind, Handler handler)
{
    UI_EVENT_MANAGER* events = Kit().eventManager;
    if (!events) return;
    // Control stays in this loop until the release arrives, so code after the call runs with the
    // button up. The exception is an Exit event, which ends the wait early.
    for (;;) {
        UI_EVENT e;
        events->Get(e, 0);
        const NestedLoopEvent route = RouteNestedLoopEvent(*events, e);
        if (route == NestedLoopEvent::Exit) return;
        if (route == NestedLoopEvent::Handled) continue;
        // Mapped before the handler runs, because the handler gets the event by reference and may
        // change it. The release itself is still handed over before the loop ends.
        const bool release = o.MapLogicalEvent(kind, e) == 1005;
        handler(e);
        if (release) return;
    }
}

/// The window a decoration belongs to.
UIW_WINDOW* Window(const UI_WINDOW_OBJECT& o)
{
    return o.parent;
}
}  // namespace

// ---------------------------------------------------------------------------------------------------
UIW_BORDER::UIW_BORDER() : UI_WINDOW_OBJECT(0, 0, 0, 0, 0x220, 0x3)
{
    UIW_BORDER::Request(0, nullptr, 0);
}

void* UIW_BORDER::Request(int code, void* data, int kind)
{
    if (code == 0) {
        UI_WINDOW_OBJECT::Request(0, data, 18);
        SetKinds({1});
        ApplyIds(*this, -1, "NUMID_BORDER");
        statusFlags |= WOS_GRAPHICS;
        return data;
    }
    // A caller that names no kind gets the border's own, 1.
    return UI_WINDOW_OBJECT::Request(code, data, kind == 0 ? 1 : kind);
}

int UIW_BORDER::EdgeMask(int x, int y) const
{
    // The sizing zone is one cell height deep, measured from the inset screenRegion. With a region
    // from (4, 4) to (195, 95) and a height of 20, the point (10, 10) gives 0x1800, and (100, 50)
    // gives 0. On a border too narrow for both zones, left wins over right and top over bottom.
    const int w = Display() ? Display()->cellHeight : 8;
    int mask = 0;
    if (x <= screenRegion.left + w)
        mask |= 0x1000;
    else if (x >= screenRegion.right - w)
        mask |= 0x2000;
    if (y <= screenRegion.top + w)
        mask |= 0x0800;
    else if (y >= screenRegion.bottom - w)
        mask |= 0x8000;
    return mask;
}

int UIW_BORDER::HandleEvent(UI_EVENT& event)
{
    const int code = MapLogicalEvent(1, event);
    UIW_WINDOW* w = Window(*this);
    switch (code) {
        case 1001:
        case 1003: {
            // A window that may not be sized, or is maximized or minimized, gets neither the
            // sizing command nor a sizing pointer.
            if (!w || (w->advancedFlags & WOAF_NO_SIZE) || (w->statusFlags & (WOS_MAXIMIZED | WOS_MINIMIZED))) return UI_WINDOW_OBJECT::HandleEvent(event);
            const int mask = EdgeMask(event.position.column, event.position.line);
            if (code == 1003) {
                // The edge mask travels in the event and tells the window which sides follow the
                // pointer.
                UI_EVENT size(UIEventCode::SizeWindow, mask);
                size.position = event.position;
                w->HandleEvent(size);
                return code;
            }
            int image = 1296;
            // Corners come first, since a corner mask would also pass the single edge tests below.
            // Opposite corners share an image: 0x1800 is left and top, 0xA000 right and bottom;
            // 0x9000 is left and bottom, 0x2800 right and top.
            if ((mask & 0x1800) == 0x1800 || (mask & 0xA000) == 0xA000)
                image = 1302;
            else if ((mask & 0x9000) == 0x9000 || (mask & 0x2800) == 0x2800)
                image = 1303;
            else if (mask & 0x3000)
                image = 1300;
            else if (mask & 0x8800)
                image = 1301;
            SendDeviceEvent(image, kMouseDevice);
            return code;
        }
        case -203:
        case -202: {
            // The base class works on a copy, so the region tested and drawn with below is the one
            // that came in.
            UI_EVENT copy = event;
            const int result = UI_WINDOW_OBJECT::HandleEvent(copy);
            // The test uses the window's region because the frame bands lie outside this object's
            // own, smaller region. Damage to the bands alone would otherwise go unnoticed.
            if (w && RectanglesIntersect(event.region, w->screenRegion)) statusFlags |= WOS_REDISPLAY;
            if ((statusFlags & WOS_REDISPLAY) && Display()) {
                Draw(event, code);
                statusFlags &= ~WOS_REDISPLAY;
            }
            return result;
        }
        case -200:
        case -10: {
            const int result = UI_WINDOW_OBJECT::HandleEvent(event);
            // Replaces whatever the base class worked out, so this has to follow its call.
            if (w) screenRegion = w->screenRegion;
            // A maximized MDI window has its border pushed one pixel outside, and Draw skips it.
            // Otherwise the region is the inner edge of a 4 pixel frame: a window from (0, 0) to
            // (199, 99) gives (4, 4) to (195, 95).
            if (w && (w->statusFlags & WOS_MAXIMIZED) && (w->advancedFlags & WOAF_MDI_OBJECT))
                screenRegion = {screenRegion.left - 1, screenRegion.top - 1, screenRegion.right + 1, screenRegion.bottom + 1};
            else
                screenRegion = {screenRegion.left + 4, screenRegion.top + 4, screenRegion.right - 4, screenRegion.bottom - 4};
            return result;
        }
        default: return UI_WINDOW_OBJECT::HandleEvent(event);
    }
}

int UIW_BORDER::Draw(const UI_EVENT&, int code)
{
    UI_DISPLAY* d = Display();
    UIW_WINDOW* w = Window(*this);
    if (!d || !w) return 0;
    if ((w->statusFlags & WOS_MAXIMIZED) && (w->advancedFlags & WOAF_MDI_OBJECT)) return 0;
    // A -203 over the whole window draws the frame too: it comes when a window that covered this one
    // closes, or on a redisplay of the screen, and nothing else repaints the bands.
    const UI_REGION& win = w->screenRegion;
    const UI_REGION& own = screenRegion;
    const UI_PALETTE* outline = LookupPalette(2100, 0);
    d->DrawRectangle(screenId, win.left, win.top, win.right, win.bottom, outline, 1, false, false, &clipRegion);
    d->DrawRectangle(screenId, own.left, own.top, own.right, own.bottom, outline, 1, false, false, &clipRegion);
    const UI_PALETTE* palette = lastPalette ? lastPalette : LookupPalette(0, code);
    // The four fills cover the space between the two outlines without overlapping. For a window
    // from (0, 0) to (199, 99), the top band is columns 1 to 198 of rows 1 to 3, and the left band
    // is columns 1 to 3 of rows 4 to 95.
    const UI_REGION in{win.left + 1, win.top + 1, win.right - 1, win.bottom - 1};
    d->DrawRectangle(screenId, in.left, in.top, in.right, own.top - 1, palette, 0, true, false, &clipRegion);
    d->DrawRectangle(screenId, in.left, own.bottom + 1, in.right, in.bottom, palette, 0, true, false, &clipRegion);
    d->DrawRectangle(screenId, in.left, own.top, own.left - 1, own.bottom, palette, 0, true, false, &clipRegion);
    d->DrawRectangle(screenId, own.right + 1, own.top, in.right, own.bottom, palette, 0, true, false, &clipRegion);
    if (!(w->advancedFlags & WOAF_NO_SIZE)) {
        // Marks off the corners at the same distance EdgeMask uses, so the lines show where sizing
        // changes from one edge to two. Change both together.
        const int c = d->cellHeight;
        d->DrawRectangle(screenId, own.left + c, win.top, own.right - c, own.top, outline, 1, false, false, &clipRegion);
        d->DrawRectangle(screenId, own.left + c, own.bottom, own.right - c, win.bottom, outline, 1, false, false, &clipRegion);
        d->DrawRectangle(screenId, win.left, own.top + c, own.left, own.bottom - c, outline, 1, false, false, &clipRegion);
        d->DrawRectangle(screenId, own.right, own.top + c, win.right, own.bottom - c, outline, 1, false, false, &clipRegion);
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------------
UIW_TITLE::UIW_TITLE(const char* label, std::uint16_t flags)
    : UIW_BUTTON(0, 0, 0, label, BTF_NO_TOGGLE | BTF_DOWN_CLICK, static_cast<std::uint16_t>(flags | 0x224), nullptr, 0)
{
    UIW_TITLE::Request(0, nullptr, 0);
}

void* UIW_TITLE::Request(int code, void* data, int kind)
{
    switch (code) {
        case 0: {
            void* r = UIW_BUTTON::Request(0, data, 0);
            SetKinds({17, 2});
            ApplyIds(*this, -5, "NUMID_TITLE");
            // As a font argument this is entry 2 with kFontNoHotKey set, so an '&' in a title is
            // not treated as a hot-key mark.
            fontId = 0x1002;
            depth = 0;
            return r;
        }
        case 12: SetTitle(static_cast<const char*>(data)); return data;
        // The button class knows nothing of kind 17, so the title's own kind and an unnamed one
        // are passed on as 2.
        default: return UIW_BUTTON::Request(code, data, kind == 0 || kind == 17 ? 2 : kind);
    }
}

void UIW_TITLE::SetTitle(const char* label)
{
    if (!label) return;
    // Put back after SetText, so new text cannot change the title's hot key.
    const int key = hotKey;
    const int id = screenId;
    screenId = 0;  // the text changes without the button's redisplay
    SetText(label);
    screenId = id;
    hotKey = key;
    if (parent && parent->screenId) {
        UI_EVENT redisplay(UIEventCode::Redisplay);
        HandleEvent(redisplay);
    }
}

int UIW_TITLE::HandleEvent(UI_EVENT& event)
{
    const int code = MapLogicalEvent(17, event);
    UIW_WINDOW* w = Window(*this);
    switch (code) {
        case 1003: {
            if (!Contains(event.position.column, event.position.line)) return -2;
            const std::int32_t now = Now();
            // A press soon after the last one starts no move, which leaves its release free to
            // complete a double click below. The time is stored before the window handles the
            // move, so time spent moving counts towards the interval.
            if (w && KitInterval(g_lastTitlePress, now) > kDoubleClick_h100 && !(w->advancedFlags & WOAF_NO_MOVE) && !(w->statusFlags & WOS_MAXIMIZED)) {
                g_lastTitlePress = now;
                UI_EVENT move(UIEventCode::MoveWindow, 1);
                move.position = event.position;
                w->HandleEvent(move);
            }
            return code;
        }
        case 1005: {
            const std::int32_t now = Now();
            // Two releases close together on a sizeable window post the command held in value. A
            // release that completes no pair is remembered as the possible first half of the next.
            if (w && !(w->advancedFlags & WOAF_NO_SIZE) && KitInterval(g_titleClick, now) < kDoubleClick_h100) {
                UI_EVENT posted(static_cast<UIEventCode>(value));
                posted.data = w;
                if (Kit().eventManager) Kit().eventManager->Put(posted, kQueueTail);
            } else {
                g_titleClick = now;
            }
            return code;
        }
        case -203:
        case -202:
        case -17: {
            // Code -17 is a plain repaint request, as SetTitle sends, and skips the base class
            // handling.
            const int result = code == -17 ? code : UI_WINDOW_OBJECT::HandleEvent(event);
            UI_DISPLAY* d = Display();
            if (d && screenId) {
                if (!lastPalette) lastPalette = LookupPalette(0, code);
                // Drawing works on a copy, so screenRegion keeps the laid out size.
                UI_REGION r = screenRegion;
                if (objectFlags & WOF_BORDER) DrawBorder(code, r, screenId);
                DrawTextInRegion(r, screenId, text, lastPalette, true, code);
            }
            statusFlags &= ~WOS_REDISPLAY;
            return result;
        }
        case -10: {
            const int result = UI_WINDOW_OBJECT::HandleEvent(event);
            if (UI_DISPLAY* d = Display()) {
                // The old top is kept because the height counts from it, not from the raised one.
                // With top 50, cell height 20 and spaces of 2, the title covers rows 49 to 65.
                const int top = screenRegion.top;
                --screenRegion.left;
                --screenRegion.top;
                ++screenRegion.right;
                screenRegion.bottom = top + d->cellHeight - d->preSpace - d->postSpace - 1;
            }
            return result;
        }
        default: return UIW_BUTTON::HandleEvent(event);
    }
}

// ---------------------------------------------------------------------------------------------------
UIW_STATE_BUTTON::UIW_STATE_BUTTON(const Look& look)
    : UIW_BUTTON(0, 0, 0, "", BTF_NO_TOGGLE | BTF_SEND_MESSAGE | BTF_STATIC_BITMAPARRAY, 0x225, nullptr, look.command), m_look(look)
{
    // Request reads m_look, so it can only run here, once the base class and the member have been
    // built.
    UIW_STATE_BUTTON::Request(0, nullptr, 0);
}

UIW_STATE_BUTTON::~UIW_STATE_BUTTON()
{
    bitmapArray = nullptr;  // the images are shared
}

void* UIW_STATE_BUTTON::Request(int code, void* data, int kind)
{
    if (code == 0) {
        void* r = UIW_BUTTON::Request(0, data, 0);
        SetKinds({m_look.kind, 2});
        ApplyIds(*this, m_look.numberId, m_look.name);
        hotKey = m_look.hotKey;
        depth = 1;
        UseImage(*this, m_look.kind == 7 ? g_maximize : g_minimize);
        return r;
    }
    return UIW_BUTTON::Request(code, data, kind == 0 || kind == m_look.kind ? 2 : kind);
}

int UIW_STATE_BUTTON::HandleEvent(UI_EVENT& event)
{
    const int code = MapLogicalEvent(m_look.kind, event);
    UIW_WINDOW* w = Window(*this);
    switch (code) {
        case 1003:
        case 1004:
        case 1005:
            // Returns -2, the same answer as for a press outside the button.
            if (m_look.ignoredWhileMaximized && w && (w->statusFlags & WOS_MAXIMIZED)) return -2;
            if (code != 1003) return UIW_BUTTON::HandleEvent(event);
            if (UIW_BUTTON::HandleEvent(event) == -2) return -2;
            // Later events go directly to the UIW_BUTTON handler. Sending them through this one
            // could start a second wait inside the first.
            WaitForRelease(*this, m_look.kind, [&](UI_EVENT& e) { UIW_BUTTON::HandleEvent(e); });
            return 1005;
        case -203:
        case -202:
            UI_WINDOW_OBJECT::HandleEvent(event);
            // Comes before the UIW_BUTTON call, so the image is already in the palette's
            // foreground colour when the button handles the redisplay.
            Recolour(*this);
            return UIW_BUTTON::HandleEvent(event);
        case -200:
        case -10: {
            // The window's state is read again at each layout, so command, image and selected flag
            // change together. On a maximized window the maximize button's value goes from -5 to
            // -25, and back once the window is restored.
            const bool restore = w && (w->statusFlags & m_look.stateBit);
            if (restore)
                statusFlags |= WOS_SELECTED;
            else
                statusFlags &= ~WOS_SELECTED;
            value = restore ? -25 : m_look.command;
            const bool maximize = m_look.kind == 7;
            UseImage(*this, restore ? (maximize ? g_restoreMax : g_restoreMin) : (maximize ? g_maximize : g_minimize));
            const int result = UI_WINDOW_OBJECT::HandleEvent(event);
            PlaceInTitleRow(*this, false);
            if (m_look.dropsImages) colorImage = monoImage = nullptr;
            return result;
        }
        default: return UIW_BUTTON::HandleEvent(event);
    }
}

// Not ignored while maximized, since it is then the way back to the normal size.
UIW_MAXIMIZE_BUTTON::UIW_MAXIMIZE_BUTTON() : UIW_STATE_BUTTON({7, -2, "NUMID_MAXIMIZE", kHotKeyMaximize, -5, WOS_MAXIMIZED, false, true}) {}

// Ignored while the window is maximized, so a maximized window has to be restored before this
// button can minimize it.
UIW_MINIMIZE_BUTTON::UIW_MINIMIZE_BUTTON() : UIW_STATE_BUTTON({8, -3, "NUMID_MINIMIZE", kHotKeyMinimize, -4, WOS_MINIMIZED, true, false}) {}

// ---------------------------------------------------------------------------------------------------
namespace {
UIW_POP_UP_MENU* g_genericMenu = nullptr;
int g_genericUsers = 0;

// Builds the menu for the first holder and counts each call, so every call needs one
// ReleaseGenericMenu. A row without text becomes a separator.
UIW_POP_UP_MENU* HoldGenericMenu()
{
    if (!g_genericMenu) {
        g_genericMenu = new UIW_POP_UP_MENU;
        struct Row {
            const char* text;
            std::uint16_t flag;
        };
        for (const Row& r : {Row{"&Restore", MNIF_RESTORE}, Row{"&Move", MNIF_MOVE}, Row{"&Size", MNIF_SIZE}, Row{"Mi&nimize", MNIF_MINIMIZE},
                             Row{"Ma&ximize", MNIF_MAXIMIZE}, Row{nullptr, MNIF_SEPARATOR}, Row{"&Close", MNIF_CLOSE}})
            g_genericMenu->AddObject(r.text ? new UIW_POP_UP_ITEM(r.text, r.flag, BTF_NO_3D) : new UIW_POP_UP_ITEM());
    }
    ++g_genericUsers;
    return g_genericMenu;
}

void ReleaseGenericMenu()
{
    // With two holders, the first release leaves the count at 1 and keeps the menu; the second
    // reaches 0 and deletes it.
    if (--g_genericUsers > 0 || !g_genericMenu) return;
    // Taken off the window manager first, which would otherwise keep a pointer to a deleted menu.
    if (UI_WINDOW_MANAGER* manager = Kit().windowManager; manager && g_genericMenu->Owner() == manager) manager->RemoveWindow(g_genericMenu);
    delete g_genericMenu;
    g_genericMenu = nullptr;
}
}  // namespace

UIW_SYSTEM_BUTTON::UIW_SYSTEM_BUTTON(std::uint16_t flags) : UIW_BUTTON(0, 0, 0, "", 0, 0x225, nullptr, 0), systemFlags(flags)
{
    menu.owner = this;
    UIW_SYSTEM_BUTTON::Request(0, nullptr, 0);
}

UIW_SYSTEM_BUTTON::~UIW_SYSTEM_BUTTON()
{
    bitmapArray = nullptr;
    // The button's own menu is a member and dies with it, so it must leave the window manager
    // before that.
    if (UI_WINDOW_MANAGER* manager = Kit().windowManager; manager && menu.Owner() == manager) manager->RemoveWindow(&menu);
    if (m_holdsGeneric) ReleaseGenericMenu();
}

UIW_POP_UP_MENU* UIW_SYSTEM_BUTTON::GenericMenu()
{
    return g_genericMenu;
}

void* UIW_SYSTEM_BUTTON::Request(int code, void* data, int kind)
{
    if (kind == 0) kind = 1006;
    switch (code) {
        case 0: {
            void* r = UIW_BUTTON::Request(0, data, 0);
            SetKinds({1006, 2});
            ApplyIds(*this, -4, "NUMID_SYSTEM");
            hotKey = kHotKeySystem;
            depth = 1;
            buttonFlags |= BTF_STATIC_BITMAPARRAY;
            UseImage(*this, g_system);
            // The flag m_holdsGeneric keeps a repeated code 0 from counting this button twice, and
            // makes the destructor release only what was taken.
            if ((systemFlags & SYF_GENERIC) && !m_holdsGeneric) {
                HoldGenericMenu();
                m_holdsGeneric = true;
            }
            return r;
        }
        case 1:
        case 2:
            // The button answers first; its menu is asked only when the button finds nothing.
            if (void* found = UIW_BUTTON::Request(code, data, 2)) return found;
            return menu.Request(code, data, 0);
        case 3:
        case 4:
        case 5:
            // Kind 1006, also used when none is named, reaches systemFlags. Any other kind means
            // the flags of a base class.
            if (kind != 1006) return UIW_BUTTON::Request(code, data, kind);
            return FlagWordRequest(code, data, systemFlags);
        case 128:
        case 129: return menu.Request(code, data, kind);
        default: return UIW_BUTTON::Request(code, data, kind == 1006 ? 2 : kind);
    }
}

UIW_POP_UP_MENU* UIW_SYSTEM_BUTTON::Menu()
{
    // The generic menu wins even when the button's own has items. An own menu without items counts
    // as none, and the result is null.
    if ((systemFlags & SYF_GENERIC) && g_genericMenu) return g_genericMenu;
    return menu.First() ? &menu : nullptr;
}

int UIW_SYSTEM_BUTTON::OpenMenu()
{
    UIW_POP_UP_MENU* m = Menu();
    UIW_WINDOW* w = Window(*this);
    if (!m || !w) return -2;
    if (m->Shown()) return 1002;
    // The generic menu serves many buttons, so it is pointed at this one on each opening.
    m->owner = this;
    const bool maximized = w->statusFlags & WOS_MAXIMIZED, minimized = w->statusFlags & WOS_MINIMIZED;
    // Entries are matched to the window's present state just before they show. On a maximized,
    // unlocked window without a parent only -22 and -17 can be selected; a minimized one may also
    // offer -18. Items with other ids keep their flags.
    for (UI_WINDOW_OBJECT* item = m->First(); item; item = UIW_WINDOW::Next(item)) {
        bool enabled;
        switch (static_cast<std::int16_t>(item->numberId)) {
            case -22: enabled = !w->parent && !(w->advancedFlags & WOAF_LOCKED); break;
            case -21:
            case -20: enabled = !maximized && !minimized; break;
            case -19: enabled = !(w->advancedFlags & WOAF_NO_SIZE) && !maximized && !minimized; break;
            case -18: enabled = !(w->advancedFlags & WOAF_NO_MOVE) && !maximized; break;
            case -17: enabled = maximized || minimized; break;
            default: continue;
        }
        if (enabled)
            item->objectFlags &= ~WOF_NON_SELECTABLE;
        else
            item->objectFlags |= WOF_NON_SELECTABLE;
    }
    m->Open(this, screenRegion.left, screenRegion.bottom);
    // Follows the loop above because it depends on the flags set there: the first item still
    // selectable is handed to AddObject.
    for (UI_WINDOW_OBJECT* item = m->First(); item; item = UIW_WINDOW::Next(item))
        if (item->IsSelectable()) {
            m->AddObject(item);
            break;
        }
    return 1002;
}

int UIW_SYSTEM_BUTTON::HandleEvent(UI_EVENT& event)
{
    const int code = MapLogicalEvent(1006, event);
    UIW_WINDOW* w = Window(*this);
    switch (code) {
        case 1003: {
            if (!Contains(event.position.column, event.position.line)) return -2;
            const std::int32_t now = Now();
            // Only a window without a parent closes on a double press. For others the second press
            // just goes on to the menu.
            if (w && !w->parent && KitInterval(g_lastSystemPress, now) < kDoubleClick_h100) {
                // Reset so that a third quick press does not count as another double press.
                g_lastSystemPress = -100000;
                // Swallows the events up to the release, so that it does not land on whatever lies
                // beneath once the window has closed.
                WaitForRelease(*this, 1006, [](UI_EVENT&) {});
                UI_EVENT close(UIEventCode::CloseFront);
                close.data = w;
                // Queued and not run here, because closing the window may destroy this button
                // while its handler is still active.
                if (Kit().eventManager) Kit().eventManager->Put(close, kQueueTail);
                return code;
            }
            g_lastSystemPress = now;
            [[fallthrough]];
        }
        case 1002: {
            // Without a menu to show, the button behaves like an ordinary one.
            if (!Menu()) return UIW_BUTTON::HandleEvent(event);
            return OpenMenu();
        }
        case -402:
        case -401:
        case -400: return MenuStructure(event, code, menu, [&] { return UIW_BUTTON::HandleEvent(event); });
        case -203:
        case -202:
            UI_WINDOW_OBJECT::HandleEvent(event);
            Recolour(*this);
            return UIW_BUTTON::HandleEvent(event);
        case -200:
        case -10: {
            UseImage(*this, g_system);
            const int result = UI_WINDOW_OBJECT::HandleEvent(event);
            PlaceInTitleRow(*this, true);
            return result;
        }
        default: return UIW_BUTTON::HandleEvent(event);
    }
}
