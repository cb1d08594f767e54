/*
 * Turns pointer and key events into selections of a button, and draws its face as text, bitmap,
 * check box or radio mark. HandleEvent keeps the depressed bit in step with the pointer and passes
 * a completed selection to Activate, which tells single from double clicks and calls the callback;
 * a held repeating button stays in RepeatLoop instead until the release. Request is the coded way
 * to read and change the same fields, and its set-up branch derives flags and depth that Draw
 * relies on. The times of the last click and last repeat are shared by all buttons.
 */
#include "uikit/UIButton.h"

#include <algorithm>
#include <cstring>

#include "uikit/KitClock.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIMenu.h"
#include "uikit/UIStrings.h"
#include "uikit/UIWindow.h"
#include "uikit/UIWindowManager.h"

std::int32_t KitHundredths()
{
    return ReadKitClock().hundredths;
}

namespace {
/// Shared by every button: the last click and the last repeat.
std::int32_t g_lastClick = -100000;
std::int32_t g_lastRepeat = -100000;

// For these values SendMessage hands over the enclosing window in place of the button.
bool IsWindowCommand(int type)
{
    return type == 1013 || type == 1014 || type == -25 || type == -11 || type == -5 || type == -4;
}
}  // namespace

UIW_BUTTON::UIW_BUTTON(int left, int top, int width, const char* label, std::uint16_t flags, std::uint16_t objectFlags,
                       UI_CALLBACK userFunction, int buttonValue)
    : UI_WINDOW_OBJECT(left, top, width, 1, objectFlags), buttonFlags(flags), value(buttonValue)
{
    callback = userFunction;
    SetText(label);
    // Qualified because a virtual call made during construction would not reach a derived class
    // anyway; the button's own set-up runs here.
    UIW_BUTTON::Request(0, nullptr, 0);
}

UIW_BUTTON::~UIW_BUTTON()
{
    // Ownership is read from WOF_NO_ALLOCATE_DATA here and in SetText, so that flag must not
    // change while a text is held.
    if (OwnsText()) delete[] text;
    FreeBitmap();
}

void UIW_BUTTON::FreeBitmap()
{
    // A static array belongs to someone else and is only forgotten. The flag must still describe
    // the old array at this point, which is why Request 264 clears it after this call.
    if (!(buttonFlags & BTF_STATIC_BITMAPARRAY)) delete[] bitmapArray;
    bitmapArray = nullptr;
    colorImage = monoImage = nullptr;
}

void UIW_BUTTON::SetText(const char* label)
{
    if (!label) return;
    // Setting the pointer the button already holds keeps the buffer and only refreshes the hot key
    // and the screen; this serves callers that edited the text in place. Without ownership the
    // label is not copied, so it must outlive its use by the button.
    if (label != text) {
        if (OwnsText()) delete[] text;
        text = OwnsText() ? ui_strdup(label) : const_cast<char*>(label);
    }
    hotKey = ExtractHotKey(text);
    if (screenId) {
        UI_EVENT redisplay(UIEventCode::Redisplay);
        HandleEvent(redisplay);
    }
}

std::string UIW_BUTTON::GetText(bool strip) const
{
    std::string label = text ? text : "";
    if (!strip) return label;
    // "&Save && Exit " comes out as "Save & Exit": a single marker is dropped, a double one leaves
    // one '&', and the outer spaces go last.
    std::string out;
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (label[i] == '&') {
            if (i + 1 < label.size() && label[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += label[i];
    }
    const auto first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

void UIW_BUTTON::SetBitmap(int width, int height, const std::uint8_t* array)
{
    // The size has to be stored first, because Request 264 works out how many bytes to copy from
    // it.
    bitmapWidth = width;
    bitmapHeight = height;
    Request(264, const_cast<std::uint8_t*>(array), 0);
}

void* UIW_BUTTON::Request(int code, void* data, int kind)
{
    // Kind 0 means the button's own level. Codes 0 and 6 leave the switch and run the shared
    // set-up below it; the other codes return from inside the switch.
    if (kind == 0) kind = 2;
    void* result = data;
    switch (code) {
        case 0:
            UI_WINDOW_OBJECT::Request(0, data, 18);
            SetKinds({2, 18});
            hotKey = ExtractHotKey(text);
            break;
        case 3:
        case 4:
        case 5:
            if (kind != 2) return UI_WINDOW_OBJECT::Request(code, data, kind);
            // Only the reading code, 3, may come without data; the other two need a flag word to
            // work with. Codes 7 to 9 below follow the same rule for buttonStatus.
            if (!data && code != 3) return nullptr;
            return FlagWordRequest(code, data, buttonFlags);
        case 6: UI_WINDOW_OBJECT::Request(6, data, 18); break;
        case 7:
        case 8:
        case 9:
            if (kind != 2) return UI_WINDOW_OBJECT::Request(code, data, kind);
            if (!data && code != 7) return nullptr;
            // Codes 7, 8 and 9 are the same three operations as 3, 4 and 5, applied to the status
            // word.
            return FlagWordRequest(code - 4, data, buttonStatus);
        case 10:
            if (screenId) {
                UI_EVENT redisplay(UIEventCode::Redisplay);
                HandleEvent(redisplay);
            }
            return data;
        case 11: return text;
        case 12: SetText(static_cast<const char*>(data)); return data;
        case 15:
            // The caller's buffer must hold the whole label and its terminating zero; no length is
            // passed.
            if (data) std::strcpy(static_cast<char*>(data), text ? text : "");
            return data;
        case 257:
            if (data) *static_cast<int*>(data) = value;
            return &value;
        case 258:
            if (data) value = *static_cast<int*>(data);
            return data;
        case 259: return &bitmapWidth;
        case 260: bitmapWidth = data ? *static_cast<int*>(data) : 0; return data;
        case 261: return &bitmapHeight;
        case 262: bitmapHeight = data ? *static_cast<int*>(data) : 0; return data;
        case 263:
            // When only the display's images are left, the array is read back from them once and
            // then kept.
            if (!bitmapArray && Display() && (colorImage || monoImage))
                Display()->BitmapHandleToArray(screenId, &bitmapWidth, &bitmapHeight, &bitmapArray, nullptr, nullptr);
            return bitmapArray;
        case 264: {
            FreeBitmap();
            buttonFlags &= ~BTF_STATIC_BITMAPARRAY;
            // One byte per pixel. A zero or negative size gives n = 0 and leaves the button
            // without a bitmap.
            const int n = std::max(0, bitmapWidth) * std::max(0, bitmapHeight);
            if (data && n > 0) {
                bitmapArray = new std::uint8_t[n];
                std::memcpy(bitmapArray, data, n);
            }
            return data;
        }
        default: return UI_WINDOW_OBJECT::Request(code, data, kind);
    }
    // After initialise and redisplay.
    if ((buttonFlags & BTF_SEND_MESSAGE) && !callback) callback = &UIW_BUTTON::SendMessage;
    // Marks are drawn flat, so this must come before depth is derived from BTF_NO_3D.
    if (buttonFlags & (BTF_CHECK_BOX | BTF_RADIO_BUTTON)) {
        buttonFlags |= BTF_NO_3D | BTF_NO_TOGGLE;
        buttonFlags &= ~BTF_AUTO_SIZE;
        objectFlags &= ~WOF_JUSTIFY_CENTER;
    }
    depth = (buttonFlags & BTF_NO_3D) ? 0 : 2;
    // A request passed on with another kind sets the fields but does not rebuild here, so a
    // derived class can finish its own changes before it starts the rebuild.
    if (kind == 2 && (statusFlags & WOS_REDISPLAY)) {
        UI_EVENT init(UIEventCode::Initialize), create(UIEventCode::Create);
        HandleEvent(init);
        HandleEvent(create);
    }
    return result;
}

int UIW_BUTTON::SendMessage(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code)
{
    // Only selections (1002) and double clicks (1012) post a message; other callback codes pass
    // through unchanged.
    if ((code != 1002 && code != 1012) || (object->statusFlags & WOS_NON_SELECTABLE_MOUSE)) return code;
    std::uint16_t flags = 0;
    object->Request(3, &flags, 2);
    // On a double-click button a single pointer click arrives as 1002 with a release event and
    // posts nothing, while the 1012 of the second click does. A selection whose event itself maps
    // to 1002, as from a key, still posts.
    if ((flags & BTF_DOUBLE_CLICK) && code == 1002 && object->MapLogicalEvent(object->searchKind, event) != 1002) return code;
    int type = 0;
    object->Request(257, &type, 0);
    UI_EVENT message(static_cast<UIEventCode>(type));
    message.data = object;
    if (IsWindowCommand(type)) {
        UI_WINDOW_OBJECT* window = object;
        // Climbs to the nearest object of kind 1007 that is not also of kind 2105. If the chain
        // ends first, the message carries a null pointer.
        while (window && !(window->HasKind(1007) && !window->HasKind(2105))) {
            // A shown menu is a top-level window: go on from the item it drops from.
            auto* menu = dynamic_cast<UIW_POP_UP_MENU*>(window);
            window = window->parent ? window->parent : (menu ? menu->owner : nullptr);
        }
        message.data = window;
    }
    if (Kit().eventManager) Kit().eventManager->Put(message, kQueueTail);
    return code;
}

void UIW_BUTTON::ShowDepressed()
{
    if ((buttonFlags & BTF_NO_3D) || depth == 0 || !Display() || !screenId) return;
    // Inset by one to match Draw, which gives the outermost pixel to the outline when depth is
    // above 1. A negative depth draws the shadow for the depressed state.
    UI_REGION r{screenRegion.left + 1, screenRegion.top + 1, screenRegion.right - 1, screenRegion.bottom - 1};
    Display()->BeginDraw(screenId, screenRegion.left, screenRegion.top, screenRegion.right, screenRegion.bottom);
    DrawShadow(screenId, r, (buttonStatus & kButtonDepressed) ? -depth : depth, false, 0);
    Display()->EndDraw(screenId);
}

// Calls the callback first and then looks at whether the selected state changed. Members are read
// after the callback returns, so the callback must not destroy the button; closing a window is
// better left to a queued message, as SendMessage does.
int UIW_BUTTON::Activate(UI_EVENT& event)
{
    // Only pointer releases take part in double-click timing; keys and presses select at once.
    const bool release = static_cast<int>(event.type) == 30 && MapLogicalEvent(2, event) == 1005;
    const bool wasSelected = statusFlags & WOS_SELECTED;
    int result;
    const std::int32_t now = KitHundredths();
    auto single = [&] {
        UI_EVENT made = event;
        made.type = UIEventCode::LeftRelease;
        g_lastClick = now;
        return CallUserFunction(made, 1002);
    };
    if (!release) {
        result = CallUserFunction(event, 1002);
    } else if (!(buttonFlags & BTF_DOUBLE_CLICK) || !callback || (parent && parent->HasKind(1001)) ||
               KitInterval(g_lastClick, now) >= kDoubleClick_h100) {
        result = single();
    } else {
        // The pair is used up, so a third quick release is not timed from the second one. The
        // callback has by then seen 1002 for the first release and gets 1012 for this one, called
        // directly and not through CallUserFunction.
        g_lastClick = -100000;
        UI_EVENT copy = event;
        result = callback(this, copy, 1012);
    }
    if ((buttonFlags & (BTF_CHECK_BOX | BTF_RADIO_BUTTON)) && wasSelected != bool(statusFlags & WOS_SELECTED) && screenId) {
        // Draw with code -204 paints with lastPalette instead of choosing one for marks, so it has
        // to be set beforehand.
        lastPalette = LookupPalette(0, -204);
        UI_EVENT redraw = event;
        if (Display()) {
            Display()->BeginDraw(screenId, screenRegion.left, screenRegion.top, screenRegion.right, screenRegion.bottom);
            Draw(redraw, -204);
            Display()->EndDraw(screenId);
        }
    }
    return result;
}

// Runs its own event loop while the button is held. Repeats are made only when the queue is empty
// and the last known pointer position is inside, so leaving the button pauses them and coming back
// resumes them. Events that RouteNestedLoopEvent does not take and that are not pointer events are
// dropped.
int UIW_BUTTON::RepeatLoop(UI_EVENT& press)
{
    UI_EVENT_MANAGER* events = Kit().eventManager;
    if (!events) return 1003;
    int x = press.position.column, y = press.position.line;
    for (;;) {
        UI_EVENT e;
        if (events->Get(e, kQueueNoWait) == 0) {
            const NestedLoopEvent route = RouteNestedLoopEvent(*events, e);
            if (route == NestedLoopEvent::Exit) {
                // Exit ends the hold and reaches the main loop next.
                buttonStatus &= ~kButtonDepressed;
                ShowDepressed();
                return 1003;
            }
            if (route == NestedLoopEvent::Handled) continue;
            const int type = static_cast<int>(e.type);
            if (type == 30) {
                x = e.position.column;
                y = e.position.line;
                // The depressed bit is still set, so HandleEvent treats this as the end of a
                // normal press: it clears the bit and, for a release inside without
                // BTF_DOWN_CLICK, activates the button once more.
                if (MapLogicalEvent(2, e) == 1005) return HandleEvent(e);
            }
            continue;
        }
        const std::int32_t now = KitHundredths();
        // Measured from the last repeat of whichever button was held, so after a pause the first
        // call comes as soon as the queue is empty.
        if (Contains(x, y) && KitInterval(g_lastRepeat, now) > kRepeat_h100 - 1) {
            UI_EVENT made = press;
            made.type = UIEventCode::LeftDrag;
            made.position = {x, y};
            CallUserFunction(made, 1002);
            g_lastRepeat = now;
        }
        events->IdleWait(1);
    }
}

// Searches the siblings in the direction of the key and wraps at the ends: from the last of three
// buttons, 1051 goes on to the first. Coming back to this button ends a search that finds nothing,
// so the button must be in its parent's list.
int UIW_BUTTON::MoveAmongButtons(int code)
{
    if (!parent) return code;
    const bool forward = code == 1051 || code == 1053;
    UI_WINDOW_OBJECT* o = this;
    for (;;) {
        o = forward ? UIW_WINDOW::Next(o) : UIW_WINDOW::Previous(o);
        if (!o) o = forward ? parent->First() : parent->Last();
        if (o == this || !o) return code;
        if (o->HasKind(2) && o->IsSelectable()) break;
    }
    UI_EVENT make(UIEventCode::AddObject);
    make.data = o;
    parent->HandleEvent(make);
    return code;
}

int UIW_BUTTON::HandleEvent(UI_EVENT& event)
{
    const int code = MapLogicalEvent(2, event);
    switch (code) {
        case 1003:
        case 1004:
        case 1005: {
            if (statusFlags & WOS_NON_SELECTABLE_MOUSE) return UI_WINDOW_OBJECT::HandleEvent(event);
            // Kept to tell whether the shadow needs redrawing and, on a release, whether this
            // button was depressed at all.
            const std::uint16_t before = buttonStatus;
            if (UI_WINDOW_OBJECT::HandleEvent(event) == -2) {
                buttonStatus &= ~kButtonDepressed;
                if (before != buttonStatus) ShowDepressed();
                return -2;
            }
            if (code == 1005) {
                // A release over a button that was not depressed, for instance after a press
                // elsewhere, selects nothing.
                if (!(before & kButtonDepressed)) return code;
                buttonStatus &= ~kButtonDepressed;
            } else {
                buttonStatus |= kButtonDepressed;
            }
            if (before != buttonStatus) ShowDepressed();
            // Tested before the click flags, so a repeating button does not also activate on the
            // press.
            if (code == 1003 && (buttonFlags & BTF_REPEAT)) return RepeatLoop(event);
            if ((code == 1003 && (buttonFlags & BTF_DOWN_CLICK)) || (code == 1005 && !(buttonFlags & BTF_DOWN_CLICK)))
                return Activate(event);
            return code;
        }
        case 1002: return Activate(event);
        case -204:
        case -203:
        case -202:
        case -13: {
            const int result = UI_WINDOW_OBJECT::HandleEvent(event);
            // The flag is cleared only after a real draw; without a display or screen it stays set
            // for a later event.
            if ((statusFlags & WOS_REDISPLAY) && Display() && screenId) {
                Display()->BeginDraw(screenId, screenRegion.left, screenRegion.top, screenRegion.right, screenRegion.bottom);
                Draw(event, code);
                Display()->EndDraw(screenId);
                statusFlags &= ~WOS_REDISPLAY;
            }
            return result;
        }
        case -9:
        case -10: {
            const int result = UI_WINDOW_OBJECT::HandleEvent(event);
            UI_DISPLAY* d = Display();
            if ((buttonFlags & BTF_AUTO_SIZE) && d) {
                // The bottom edge stays and the top moves. A bitmap 32 high on a 3D button without
                // border needs 32 + 2 + 6 = 40, and a centred label in a cell of 20 makes it 60.
                // Without a bitmap the height is the minimum, 20 * 10 / 9 = 22.
                int height = bitmapHeight + ((objectFlags & WOF_BORDER) ? 4 : 2) + ((buttonFlags & BTF_NO_3D) ? 0 : 6);
                if ((objectFlags & WOF_JUSTIFY_CENTER) && text && *text) height += d->cellHeight;
                if (!bitmapArray && !colorImage) height = 0;
                height = std::max(height, d->cellHeight * 10 / 9);
                relativeRegion.top = relativeRegion.bottom - height + 1;
                screenRegion.top = screenRegion.bottom - height + 1;
            }
            return result;
        }
        case 1050:
        case 1051:
        case 1052:
        case 1053: return MoveAmongButtons(code);
        default: return UI_WINDOW_OBJECT::HandleEvent(event);
    }
}

// Mirrors the space Draw uses: 4 pixels of margin on both sides, the shadow, and the outline for
// depths above 1. A text 40 wide at depth 2 without border needs 40 + 8 + 4 + 2 = 54. Without a
// display a character counts as 8 wide.
int ButtonWidthFor(const char* text, int depth, bool border)
{
    UI_DISPLAY* d = Kit().display;
    std::string shown = text ? text : "";
    std::replace(shown.begin(), shown.end(), '~', '&');  // a hot-key marker either way
    const int textWidth = d ? d->TextWidth(shown.c_str(), 1, 1) : 8 * static_cast<int>(shown.size());
    return textWidth + 8 + 2 * depth + (depth > 1 ? 2 : 0) + (border ? 2 : 0);
}

// A text height of 13, also the fallback without a display, gives 13 + 1 + 4 + 2 = 20 at depth 2
// without border.
int ButtonHeightFor(int depth, bool border)
{
    UI_DISPLAY* d = Kit().display;
    const int textHeight = d ? d->TextHeight("M", 1, 1) : 13;
    return textHeight + 1 + 2 * depth + (depth > 1 ? 2 : 0) + (border ? 2 : 0);
}

int UIW_BUTTON::Draw(const UI_EVENT&, int code)
{
    UI_DISPLAY* d = Display();
    if (!d) return 0;
    UI_REGION r = screenRegion;
    if (objectFlags & WOF_BORDER) DrawBorder(code, r, screenId);
    if (depth > 1) {
        const UI_PALETTE* outline = LookupPalette(2100, 0);
        d->DrawLine(screenId, r.left + 1, r.top, r.right - 1, r.top, outline, 1, false, &clipRegion);
        d->DrawLine(screenId, r.left + 1, r.bottom, r.right - 1, r.bottom, outline, 1, false, &clipRegion);
        d->DrawLine(screenId, r.left, r.top + 1, r.left, r.bottom - 1, outline, 1, false, &clipRegion);
        d->DrawLine(screenId, r.right, r.top + 1, r.right, r.bottom - 1, outline, 1, false, &clipRegion);
        r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    }
    const bool mark = buttonFlags & (BTF_CHECK_BOX | BTF_RADIO_BUTTON);
    // Code -204 keeps the palette of the last draw. Other codes choose anew for flat buttons and
    // marks; a 3D face looks one up only when none is stored.
    const UI_PALETTE* palette = lastPalette;
    if (mark && code != -204)
        palette = LookupPalette(1007, code);
    else if ((buttonFlags & BTF_NO_3D) && code != -204)
        palette = LookupPalette(parent && parent->HasKind(1001) && !parent->HasKind(1008) ? 1001 : 1007, code);
    if (!palette) palette = LookupPalette(0, code);
    lastPalette = palette;
    if (buttonFlags & BTF_NO_3D) {
        // In a parent of kind 1010 the fill starts at the parent's origin, so an indented row also
        // paints the strip to its left: screen left 120 with relative left 20 fills from 100.
        const int left = parent && parent->HasKind(1010) ? screenRegion.left - relativeRegion.left : r.left;
        d->DrawRectangle(screenId, left, r.top, r.right, r.bottom, palette, 0, true, false, &clipRegion);
    } else {
        DrawShadow(screenId, r, (buttonStatus & kButtonDepressed) ? -depth : depth, true, code);
    }
    UI_REGION box = r;
    box.left += 4;
    if (objectFlags & (WOF_JUSTIFY_CENTER | WOF_JUSTIFY_RIGHT)) box.right -= 4;
    if (!bitmapArray && !mark) {
        DrawTextInRegion(box, screenId, text, palette, false, code);
        return 1;
    }
    // A mark is a square sized by the font, so check boxes and radio buttons ignore the bitmap
    // size.
    const int side = d->TextHeight("M", screenId, fontId) + 2;
    const int w = mark ? side : bitmapWidth, h = mark ? side : bitmapHeight;
    const bool hasText = text && *text;
    int x = box.left;
    if (objectFlags & WOF_JUSTIFY_RIGHT)
        x = box.right - w + 1;
    else if (objectFlags & WOF_JUSTIFY_CENTER)
        x = (box.left + box.right - w + 1) / 2;
    // A centred image with a label goes to the top to leave room for the text below. Otherwise it
    // is centred in height: a box of 100..139 and an image 16 high give y = 112, with 12 pixels
    // free on either side.
    const int y = (objectFlags & WOF_JUSTIFY_CENTER) && hasText ? box.top + 2 : (box.top + box.bottom - h + 1) / 2;
    const UI_PALETTE* outline = LookupPalette(2100, 0);
    const bool selected = statusFlags & WOS_SELECTED;
    if (buttonFlags & BTF_CHECK_BOX) {
        d->DrawRectangle(screenId, x, y, x + side - 1, y + side - 1, outline, 1, false, false, &clipRegion);
        if (selected) {
            d->DrawLine(screenId, x, y, x + side - 1, y + side - 1, outline, 1, false, &clipRegion);
            d->DrawLine(screenId, x + side - 1, y, x, y + side - 1, outline, 1, false, &clipRegion);
        }
    } else if (buttonFlags & BTF_RADIO_BUTTON) {
        d->DrawEllipse(screenId, x + side / 2, y + side / 2, 0, 360, side / 2, side / 2, palette, false, false, &clipRegion);
        if (selected) d->DrawEllipse(screenId, x + side / 2, y + side / 2, 0, 360, side / 4, side / 4, outline, true, false, &clipRegion);
    } else {
        // The image pointers go by address, so the display can fill them in for later draws;
        // FreeBitmap clears them whenever the array changes.
        d->DrawBitmap(screenId, x, y, w, h, bitmapArray, nullptr, &clipRegion, &colorImage, &monoImage);
    }
    if (hasText) {
        UI_REGION t = box;
        // Right justification is switched off only for this text call, since the label's region
        // already ends 4 pixels left of the image. The flags must be put back, as layout and later
        // draws read them.
        const std::uint16_t saved = objectFlags;
        if (objectFlags & WOF_JUSTIFY_CENTER) {
            t.top = box.bottom - d->cellHeight + 4;
        } else if (objectFlags & WOF_JUSTIFY_RIGHT) {
            t.right = x - 4;
            objectFlags &= ~WOF_JUSTIFY_RIGHT;
        } else {
            t.left = x + w + 4;
        }
        DrawTextInRegion(t, screenId, text, palette, false, code);
        objectFlags = saved;
    }
    return 1;
}
