/*
 * Draws and runs the menus and the tool bar: each class handles its numbered requests and its
 * events itself and passes the rest to its button or window base. An item holds its drop-down menu
 * as a member and opens it as a top-level window through the window manager, so the items'
 * destructors take a shown menu out again. Layout runs in two passes, first measuring the
 * children, then placing them in a column or in rows. Choosing an item acts first and closes the
 * temporary windows afterwards. An answer of -2 means that the object did not take the event.
 */
#include "uikit/UIMenu.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "uikit/UIEventManager.h"
#include "uikit/UIWindowManager.h"

namespace {
constexpr int kMenuFont = 2;

/// Images from row masks, the most significant of w bits leftmost; 1 set, 0xFF transparent.
struct MaskImage {
    // Pixels are packed with a row stride of width, not 10, so width times height must stay within
    // 100 and the first width * height bytes form the whole bitmap.
    int width, height;
    std::uint8_t pixels[10 * 10];
};
MaskImage MakeImage(int w, int h, std::initializer_list<int> rows)
{
    MaskImage image{w, h, {}};
    int y = 0;
    for (int row : rows) {
        // For w = 5 the mask 0x10 is shifted right by 4 at x = 0 and gives a set pixel; at x = 1
        // to 4 the tested bit is 0 and the pixel becomes 0xFF. The list must not hold more than h
        // rows, since y is not checked against the array.
        for (int x = 0; x < w; ++x) image.pixels[y * w + x] = (row >> (w - 1 - x)) & 1 ? 1 : 0xFF;
        ++y;
    }
    return image;
}
const MaskImage& CheckMark()
{
    static const MaskImage image = MakeImage(9, 10, {0x001, 0x001, 0x003, 0x002, 0x006, 0x084, 0x1CC, 0x068, 0x038, 0x010});
    return image;
}
const MaskImage& SubMenuArrow()
{
    static const MaskImage image = MakeImage(5, 9, {0x10, 0x18, 0x1C, 0x1E, 0x1F, 0x1E, 0x1C, 0x18, 0x10});
    return image;
}
/// The image in the foreground colour of palette (a copy: the shared image stays as it is).
std::vector<std::uint8_t> Colored(const MaskImage& image, const UI_PALETTE* palette)
{
    std::vector<std::uint8_t> out(image.pixels, image.pixels + image.width * image.height);
    const auto color = static_cast<std::uint8_t>(palette ? palette->colorForeground : 1);
    // Transparent pixels must keep 0xFF, so the colour replaces the set pixels alone; with no
    // palette they become colour 1.
    for (auto& p : out)
        if (p != 0xFF) p = color;
    return out;
}
}  // namespace

int SelectByHotKey(UIW_WINDOW& menu, UI_EVENT& event, int code)
{
    // The mask keeps the argument within the range tolower accepts. The letter is compared in
    // lower case, so a hotKey has to be stored in lower case to match.
    const int letter = std::tolower(event.key.value & 0xFF);
    for (UI_WINDOW_OBJECT* o = menu.First(); o; o = UIW_WINDOW::Next(o))
        if (o->IsSelectable() && o->hotKey && o->hotKey == letter) {
            // The item is made current before it receives Select, so the menu's current item
            // already agrees with the choice while the item's handler runs. With no match nothing
            // is sent and the caller gets its own code back.
            menu.AddObject(o);
            UI_EVENT select(UIEventCode::Select);
            return o->HandleEvent(select);
        }
    return code;
}

void CloseTemporaryWindows()
{
    UI_WINDOW_MANAGER* manager = Kit().windowManager;
    // The front window is read again on each pass because closing one menu brings the next to the
    // front. The guard ends the loop after 64 events should a window stay in front despite the
    // close event.
    for (int guard = 0; manager && manager->Front() && (manager->Front()->advancedFlags & WOAF_TEMPORARY) && guard < 64; ++guard) {
        UI_EVENT close(UIEventCode::CloseTemporary);
        manager->HandleEvent(close);
    }
}

// ---------------------------------------------------------------------------------------------------
UIW_POP_UP_MENU::UIW_POP_UP_MENU() : UIW_WINDOW(0, 0, 1, 1, WOF_BORDER, WOAF_TEMPORARY | WOAF_NO_DESTROY)
{
    windowFlags |= WNF_DRAG_SELECT;
    // A virtual call from the base constructor cannot reach this override, so the setup request 0
    // is made here, with the class named to show which version runs.
    UIW_POP_UP_MENU::Request(0, nullptr, 0);
}

void* UIW_POP_UP_MENU::Request(int code, void* data, int kind)
{
    if (code == 0) {
        // The base setup goes first, so that the kinds and the font set below are the ones that
        // remain. WOS_GRAPHICS marks the region as already in pixels, which makes the layout code
        // skip the Initialize event for such an object.
        UIW_WINDOW::Request(0, data, 1007);
        SetKinds({1002, 2105, 1007});
        fontId = kMenuFont;
        statusFlags |= WOS_GRAPHICS;
        return data;
    }
    // The base class knows its own kind as 1007, so 0 and this class's 1002 are both translated to
    // it; another kind, such as 2105, goes through unchanged.
    return UIW_WINDOW::Request(code, data, kind == 0 || kind == 1002 ? 1007 : kind);
}

void UIW_POP_UP_MENU::Open(UI_WINDOW_OBJECT*, int left, int top)
{
    // An open menu is not added a second time, and an empty one does not open at all, so callers
    // may call this without testing for items first.
    if (Shown() || !First() || !Kit().windowManager) return;
    // Just the corner is known here. The region starts as a single pixel, and the layout in
    // HandleEvent works out right and bottom from left and top.
    relativeRegion = {left, top, left, top};
    // Both the list's current pointer and each item's own flag must be cleared, or an item left
    // current at the last closing would still be marked at the next opening.
    SetCurrent(nullptr);
    for (UI_WINDOW_OBJECT* o = First(); o; o = Next(o)) o->statusFlags &= ~WOS_CURRENT;
    // The menu is a member of its item and not an allocation of its own, so the manager must not
    // delete it; WOAF_NO_DESTROY is set in the constructor for that.
    Kit().windowManager->AddWindow(this);
}

int UIW_POP_UP_MENU::HandleEvent(UI_EVENT& event)
{
    const int code = MapLogicalEvent(1002, event);
    // The close request names this menu in data and waits at the queue's tail, so the menu is not
    // closed in the middle of its own event handling. The key itself still goes on to the switch
    // below.
    if (event.type == UIEventCode::Keyboard && (event.rawCode & 0xFFFF) == 0x011B && Kit().eventManager) {
        UI_EVENT close(UIEventCode::CloseFront);
        close.data = this;
        Kit().eventManager->Put(close, kQueueTail);
    }
    switch (code) {
        case 10:
            if (!(event.key.shiftState & 8)) return SelectByHotKey(*this, event, code);
            return UIW_WINDOW::HandleEvent(event);
        case 1005: {
            const int x = event.position.column, y = event.position.line;
            // A 1005 outside the menu but over the item it dropped from is answered here and does
            // not reach the window's handling.
            if (!Contains(x, y) && owner && owner->Contains(x, y)) return code;
            return UIW_WINDOW::HandleEvent(event);
        }
        case 1050:
        case 1051: {
            // Items stand in a column, so 1050 and 1051 step to the previous and next item. The
            // menu bar does the same with 1052 and 1053, because its items stand side by side.
            UI_EVENT made(code == 1050 ? UIEventCode::PreviousField : UIEventCode::NextField);
            return UIW_WINDOW::HandleEvent(made);
        }
        case 1054:
        case 1055: return -2;
        case -200:
        case -10: {
            // Sizes come first, because the common width is known only after the last item has
            // been measured. Then the menu's own region is set and moved onto the display, the
            // items are stacked, and the base window handles the event with the finished regions.
            UI_DISPLAY* d = Display();
            int width = 0, height = 0;
            for (UI_WINDOW_OBJECT* o = First(); o; o = Next(o)) {
                UI_EVENT init(UIEventCode::Initialize);
                if (!(o->statusFlags & WOS_GRAPHICS)) o->HandleEvent(init);
                // The item's own sizing, each time: the kit's cell conversion alone gave a first opening
                // other rows and widths than the later ones.
                UI_EVENT size(UIEventCode::Create);
                o->HandleEvent(size);
                // The qualified call runs the button's version of request 6 and passes over the
                // item's override. The cast is unchecked, so the children of a pop-up menu must be
                // buttons.
                static_cast<UIW_BUTTON*>(o)->UIW_BUTTON::Request(6, nullptr, 18);
                // Each item as wide as its own text asks (its create handling measures it so too).
                if (auto* item = dynamic_cast<UIW_POP_UP_ITEM*>(o)) item->Measure();
                // Regions include their right and bottom edges, hence the + 1: left 0 and right 9
                // make a width of 10.
                width = std::max(width, o->relativeRegion.right - o->relativeRegion.left + 1);
                height += o->relativeRegion.bottom - o->relativeRegion.top + 1;
            }
            // The border takes one pixel on each side. Two items 60 and 80 wide and 16 high, in a
            // temporary bordered menu at (100, 50), give width 80 and height 32, so right is 100 +
            // 80 - 1 + 2 = 181 and bottom is 83.
            const int grow = (objectFlags & WOF_BORDER) && (advancedFlags & WOAF_TEMPORARY) ? 2 : 0;
            relativeRegion.right = relativeRegion.left + width - 1 + grow;
            relativeRegion.bottom = relativeRegion.top + height - 1 + grow;
            // A menu reaching past the right or bottom edge is moved, not shrunk. With 640 columns
            // and right at 659 the shift is 20, which puts right at 639 and takes left along by
            // the same amount.
            if (d && (!owner || (advancedFlags & WOAF_TEMPORARY))) {
                if (relativeRegion.right >= d->columns) {
                    const int shift = relativeRegion.right - (d->columns - 1);
                    relativeRegion.left -= shift;
                    relativeRegion.right -= shift;
                }
                if (relativeRegion.bottom >= d->lines) {
                    const int shift = relativeRegion.bottom - (d->lines - 1);
                    relativeRegion.top -= shift;
                    relativeRegion.bottom -= shift;
                }
            }
            int y = 0;
            for (UI_WINDOW_OBJECT* o = First(); o; o = Next(o)) {
                const int h = o->relativeRegion.bottom - o->relativeRegion.top + 1;
                // Positions count from the menu's inner corner. Items keep their measured height
                // but take the full width, so a separator measured one pixel wide spans the menu
                // too.
                o->relativeRegion = {0, y, width - 1, y + h - 1};
                y += h;
            }
            return UIW_WINDOW::HandleEvent(event);
        }
        default: return UIW_WINDOW::HandleEvent(event);
    }
}

// ---------------------------------------------------------------------------------------------------
UIW_POP_UP_ITEM::UIW_POP_UP_ITEM() : UIW_POP_UP_ITEM(nullptr, MNIF_SEPARATOR, BTF_NO_TOGGLE) {}

UIW_POP_UP_ITEM::UIW_POP_UP_ITEM(const char* label, std::uint16_t flags, std::uint16_t buttonFlags, UI_CALLBACK userFunction, int itemValue)
    : UIW_BUTTON(0, 0, std::max(1, static_cast<int>(label ? std::string(label).size() : 1)), label ? label : "",
                 static_cast<std::uint16_t>(buttonFlags | BTF_NO_3D), 0, userFunction, itemValue),
      itemFlags(flags)
{
    // The menu must know its item: the menu uses owner to recognise events over the item, and a
    // sub-menu's items use it to tell that they are one level down.
    menu.owner = this;
    UIW_POP_UP_ITEM::Request(0, nullptr, 0);
}

UIW_POP_UP_ITEM::~UIW_POP_UP_ITEM()
{
    UI_WINDOW_MANAGER* manager = Kit().windowManager;
    // The destructor body runs before the member menu is destroyed, so the manager lets go of the
    // menu while it is still whole. The Owner test makes sure that it is linked into this
    // manager's list.
    if (menu.Shown() && manager && menu.Owner() == manager) manager->RemoveWindow(&menu);
}

// Derives the button settings from itemFlags. It runs at setup and again on request 6, so a
// changed text or flag word takes effect then; running it twice with the same flags changes
// nothing more.
void UIW_POP_UP_ITEM::ApplyItemFlags()
{
    // An item without text becomes a separator and loses whatever other flags it had.
    if (!text || !*text) itemFlags = MNIF_SEPARATOR;
    struct Command {
        std::uint16_t flag;
        int id, value;
    };
    // The table's order decides when several command flags are set: the first match wins, so
    // MNIF_RESTORE with MNIF_CLOSE gives restore. MNIF_SWITCH carries the item's own value back
    // into it, so that value survives.
    const Command commands[] = {{MNIF_RESTORE, -17, -25}, {MNIF_MOVE, -18, 1013}, {MNIF_SIZE, -19, 1014},     {MNIF_MINIMIZE, -20, -4},
                                           {MNIF_MAXIMIZE, -21, -5}, {MNIF_CLOSE, -22, -11}, {MNIF_SWITCH, -23, value}};
    for (const Command& c : commands)
        if (itemFlags & c.flag) {
            numberId = static_cast<std::uint16_t>(c.id);
            value = c.value;
            break;
        }
    // The low byte covers MNIF_SEPARATOR through MNIF_CLOSE (0x080). MNIF_SEND_MESSAGE is 0x200
    // and lies outside it, hence the separate test on the next line.
    if (itemFlags & 0xFF) buttonFlags |= BTF_SEND_MESSAGE | BTF_NO_3D;
    if (itemFlags & MNIF_SEND_MESSAGE) buttonFlags |= BTF_SEND_MESSAGE;
    buttonFlags |= BTF_NO_3D;
    objectFlags &= ~WOF_BORDER;
    // SendMessage is a default: a callback given by the caller stays in place.
    if ((buttonFlags & BTF_SEND_MESSAGE) && !callback) callback = &UIW_BUTTON::SendMessage;
    if (itemFlags & (MNIF_NON_SELECTABLE | MNIF_SEPARATOR)) objectFlags |= WOF_NON_SELECTABLE;
    depth = 0;
}

void* UIW_POP_UP_ITEM::Request(int code, void* data, int kind)
{
    if (kind == 0) kind = 19;
    switch (code) {
        case 0:
        case 6: {
            void* r = UIW_BUTTON::Request(code, data, code == 0 ? 0 : 18);
            if (code == 0) SetKinds({19, 2106, 2});
            fontId = kMenuFont;
            ApplyItemFlags();
            return r;
        }
        case 1:
        case 2:
            // The button answers first, and its null sends the lookup on into the sub-menu, so
            // objects there can be found through this item.
            if (void* found = UIW_BUTTON::Request(code, data, kind)) return found;
            return menu.Request(code, data, 0);
        case 3:
        case 4:
        case 5:
            // Kind 19, which also stands for 0 after the first line, addresses the item's own flag
            // word; other kinds reach the words of the button.
            if (kind != 19) return UIW_BUTTON::Request(code, data, kind);
            return FlagWordRequest(code, data, itemFlags);
        case 128:
        case 129:
            menu.Request(code, data, kind);
            return UIW_BUTTON::Request(code, data, kind);
        default: return UIW_BUTTON::Request(code, data, kind == 19 ? 2 : kind);
    }
}

int UIW_POP_UP_ITEM::HandleEvent(UI_EVENT& event)
{
    int code = MapLogicalEvent(19, event);
    // Event 1005 over an item still marked as pressed counts as choosing it. The mark is cleared
    // here because the event then takes the 1002 path.
    if (code == 1005 && Contains(event.position.column, event.position.line) && (buttonStatus & kButtonDepressed)) {
        buttonStatus &= ~kButtonDepressed;
        code = 1002;
    }
    // This is the menu the item sits in, null for another kind of parent. Its own owner, used
    // below, is the item that menu dropped from.
    auto* owner = dynamic_cast<UIW_POP_UP_MENU*>(parent);
    switch (code) {
        case 1002:
        case 1052:
        case 1053: {
            if (!owner || !owner->Shown()) return -2;
            const bool hasSub = menu.First() != nullptr;
            if ((code == 1002 || code == 1053) && hasSub) {
                // The sub-menu overlaps its parent: an item with right at 200 and top at 60 opens
                // it at (192, 59).
                menu.Open(this, screenRegion.right - 8, screenRegion.top - 1);
                return code;
            }
            if (code == 1002) {
                UI_EVENT select = event;
                // A mouse event is replaced by a plain Select in the local copy, and the caller's
                // event stays as it was. The button acts before the menus are closed, and its
                // result is kept across the closing.
                const int result = UIW_BUTTON::HandleEvent(select.type == UIEventCode::Mouse ? (select = UI_EVENT(UIEventCode::Select)) : select);
                CloseTemporaryWindows();
                return result;
            }
            // Within a sub-menu 1052 closes one level, by a single close event to the manager. In
            // a first-level menu it takes the path below, as 1053 does for an item without a
            // sub-menu.
            if (code == 1052 && owner->owner && owner->owner->HasKind(19)) {
                UI_EVENT close(UIEventCode::CloseTemporary);
                if (Kit().windowManager) Kit().windowManager->HandleEvent(close);
                return code;
            }
            CloseTemporaryWindows();
            if (UI_EVENT_MANAGER* events = Kit().eventManager) {
                // The order in the queue matters: the menu bar turns the 1052 or 1053 into a step
                // to its neighbouring item, and Down comes after that step.
                events->Put(UI_EVENT(static_cast<UIEventCode>(code)), kQueueTail);
                events->Put(UI_EVENT(UIEventCode::Down), kQueueTail);
            }
            return code;
        }
        case -402:
        case -401:
        // The lambda names the base class because a plain HandleEvent call would land in this same
        // case again.
        case -400: return MenuStructure(event, code, menu, [&] { return UIW_BUTTON::HandleEvent(event); });
        case -10:
        case -200: {
            // Measure runs after the base object has handled the event, so the size taken from the
            // text is the one that stays.
            const int result = UI_WINDOW_OBJECT::HandleEvent(event);
            Measure();
            return result;
        }
        case -9:
            statusFlags |= WOS_OWNERDRAW;
            return UIW_BUTTON::HandleEvent(event);
        default: return UIW_BUTTON::HandleEvent(event);
    }
}

void UIW_POP_UP_ITEM::Measure()
{
    UI_DISPLAY* d = Display();
    if (!d) return;
    if (itemFlags & MNIF_SEPARATOR) {
        objectFlags |= WOF_NON_SELECTABLE;
        // One pixel wide, so a separator does not widen the menu.
        relativeRegion.right = relativeRegion.left;
        relativeRegion.bottom = relativeRegion.top + d->cellHeight / 2;
    } else {
        // With a text 50 wide and a cell height of 16, right is left + 66, or left + 82 when there
        // is a sub-menu. Without a display the region keeps its former size.
        relativeRegion.right = relativeRegion.left + d->TextWidth(text, screenId, fontId) + d->cellHeight * (menu.First() ? 2 : 1);
        relativeRegion.bottom = relativeRegion.top + d->cellHeight - d->preSpace - d->postSpace;
    }
}

int UIW_POP_UP_ITEM::Draw(const UI_EVENT&, int code)
{
    statusFlags &= ~WOS_REDISPLAY;
    UI_DISPLAY* d = Display();
    if (!d) return 0;
    UI_REGION r = screenRegion;
    if (objectFlags & WOF_BORDER) DrawBorder(code, r, screenId);
    const UI_PALETTE* palette = lastPalette ? lastPalette : LookupPalette(0, code);
    d->DrawRectangle(screenId, r.left, r.top, r.right, r.bottom, palette, 0, true, false, &clipRegion);
    if (itemFlags & MNIF_SEPARATOR) {
        const int y = (r.top + r.bottom) / 2;
        d->DrawLine(screenId, r.left, y, r.right, y, LookupPalette(2100, 0), 1, false, &clipRegion);
        return 1;
    }
    if ((statusFlags & WOS_SELECTED) && (itemFlags & MNIF_CHECK_MARK)) {
        const auto image = Colored(CheckMark(), palette);
        d->DrawBitmap(screenId, r.left + 4, r.top + (r.bottom - r.top - 10) / 2, 9, 10, image.data(), nullptr, &clipRegion);
    }
    // The text starts at the same offset with or without a check mark, so the labels of a menu
    // line up.
    DrawTextInRegion({r.left + 2 * d->cellWidth + 4, r.top, r.right, r.bottom}, screenId, text, palette, false, code);
    if (menu.First()) {
        const auto image = Colored(SubMenuArrow(), palette);
        d->DrawBitmap(screenId, r.right - 8, r.top + (r.bottom - r.top - 9) / 2, 5, 9, image.data(), nullptr, &clipRegion);
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------------
UIW_PULL_DOWN_ITEM::UIW_PULL_DOWN_ITEM(const char* label, UI_CALLBACK userFunction)
    : UIW_BUTTON(0, 0, static_cast<int>(std::string(label ? label : "").size()), label, BTF_NO_TOGGLE | BTF_DOWN_CLICK | BTF_NO_3D,
                 WOF_JUSTIFY_CENTER, userFunction, 0)
{
    menu.owner = this;
    UIW_PULL_DOWN_ITEM::Request(0, nullptr, 0);
}

UIW_PULL_DOWN_ITEM::~UIW_PULL_DOWN_ITEM()
{
    UI_WINDOW_MANAGER* manager = Kit().windowManager;
    if (menu.Shown() && manager && menu.Owner() == manager) manager->RemoveWindow(&menu);
}

void* UIW_PULL_DOWN_ITEM::Request(int code, void* data, int kind)
{
    switch (code) {
        case 0: {
            void* r = UIW_BUTTON::Request(0, data, 0);
            SetKinds({1003, 2106, 2});
            fontId = kMenuFont;
            return r;
        }
        case 1:
        case 2:
            if (void* found = UIW_BUTTON::Request(code, data, kind)) return found;
            return menu.Request(code, data, 0);
        case 128:
        case 129:
            menu.Request(code, data, kind);
            return UIW_BUTTON::Request(code, data, kind);
        default: return UIW_BUTTON::Request(code, data, kind == 0 || kind == 1003 ? 2 : kind);
    }
}

int UIW_PULL_DOWN_ITEM::HandleEvent(UI_EVENT& event)
{
    int code = MapLogicalEvent(1003, event);
    if (code == 1003) {
        // The base object sees the event first and can refuse it with -2; otherwise 1003 goes on
        // as a choice, 1002.
        if (UI_WINDOW_OBJECT::HandleEvent(event) == -2) return -2;
        code = 1002;
    }
    switch (code) {
        case 1002:
            // An item with a callback runs it in place of opening its menu on 1002. It gets a
            // copy, so its changes do not reach the caller's event. 1050 and 1051 open the menu
            // even then.
            if (callback) {
                UI_EVENT copy = event;
                return callback(this, copy, 1002);
            }
            [[fallthrough]];
        case 1050:
        case 1051:
            menu.Open(this, screenRegion.left, screenRegion.bottom + 1);
            return code;
        case -402:
        case -401:
        case -400: return MenuStructure(event, code, menu, [&] { return UIW_BUTTON::HandleEvent(event); });
        case -9: {
            statusFlags |= WOS_OWNERDRAW;
            const int result = UIW_BUTTON::HandleEvent(event);
            if (UI_DISPLAY* d = Display()) {
                // A text 40 wide with cells of 8 gives right = left + 55, which is 56 pixels: the
                // text and two cells. The bar's layout later reads this width when it places the
                // item.
                relativeRegion.right = relativeRegion.left + d->TextWidth(text, screenId, fontId) + 2 * d->cellWidth - 1;
                relativeRegion.bottom = relativeRegion.top + d->cellHeight - d->preSpace - d->postSpace;
            }
            return result;
        }
        default: return UIW_BUTTON::HandleEvent(event);
    }
}

int UIW_PULL_DOWN_ITEM::Draw(const UI_EVENT&, int code)
{
    UI_DISPLAY* d = Display();
    if (!d) return 0;
    UI_REGION r = screenRegion;
    if (objectFlags & WOF_BORDER) DrawBorder(code, r, screenId);
    const UI_PALETTE* palette = lastPalette ? lastPalette : LookupPalette(0, code);
    d->DrawRectangle(screenId, r.left, r.top, r.right, r.bottom, palette, 0, true, false, &clipRegion);
    const std::uint16_t saved = objectFlags;
    // The constructor asks for centred text, so the justify bits are taken out for this one
    // drawing call and put back after it; the label then starts 4 pixels from the left edge.
    objectFlags &= ~(WOF_JUSTIFY_CENTER | WOF_JUSTIFY_RIGHT);
    DrawTextInRegion({r.left + 4, r.top, r.right, r.bottom}, screenId, text, palette, false, code);
    objectFlags = saved;
    return 1;
}

// ---------------------------------------------------------------------------------------------------
UIW_PULL_DOWN_MENU::UIW_PULL_DOWN_MENU(int indent) : UIW_WINDOW(0, 0, 1, 1, 0x224, 0), indentation(indent)
{
    windowFlags |= WNF_DRAG_SELECT;
    UIW_PULL_DOWN_MENU::Request(0, nullptr, 0);
}

void* UIW_PULL_DOWN_MENU::Request(int code, void* data, int kind)
{
    if (code == 0) {
        UIW_WINDOW::Request(0, data, 1007);
        SetKinds({1004, 2105, 1007});
        fontId = kMenuFont;
        hotKey = kHotKeyAll;
        statusFlags |= WOS_GRAPHICS;
        // The First test keeps a repeated setup from adding a second margin. The margin is a
        // non-selectable item of blanks, and the bar's list owns it once it is added.
        if (indentation > 0 && !First()) {
            auto* margin = new UIW_PULL_DOWN_ITEM(std::string(indentation, ' ').c_str());
            margin->objectFlags |= WOF_NON_SELECTABLE;
            AddObject(margin);
        }
        return data;
    }
    if (code == 6 && (kind == 0 || kind == 1004)) {
        // A shown bar passes the request to its parent instead of laying itself out alone.
        if (screenId && parent) parent->Request(6, nullptr, 0);
        return data;
    }
    return UIW_WINDOW::Request(code, data, kind == 0 || kind == 1004 ? 1007 : kind);
}

int UIW_PULL_DOWN_MENU::HandleEvent(UI_EVENT& event)
{
    const int code = MapLogicalEvent(1004, event);
    switch (code) {
        case 10:
            if (!(event.key.shiftState & 8)) return SelectByHotKey(*this, event, code);
            return UIW_WINDOW::HandleEvent(event);
        case 1050:
        // The bar does not act on these itself: the current item opens its menu, and without a
        // current item the answer is -2.
        case 1051: return Current() ? Current()->HandleEvent(event) : -2;
        case 1052:
        case 1053: {
            UI_EVENT made(code == 1052 ? UIEventCode::PreviousField : UIEventCode::NextField);
            return UIW_WINDOW::HandleEvent(made);
        }
        case 1054:
        case 1055: return -2;
        case -200:
        case -10: {
            const int result = UI_WINDOW_OBJECT::HandleEvent(event);
            UI_DISPLAY* d = Display();
            if (!d) return result;
            // The old clip region has to go before the new one is added below, or the list would
            // grow with each layout.
            clipList.DeleteAll();
            objectFlags |= WOF_BORDER;
            // The frame is pushed out by one pixel on the left, right and top, which leaves the
            // full inner area to the items.
            ++screenRegion.right;
            --screenRegion.left;
            --screenRegion.top;
            const int h = d->cellHeight - d->preSpace - d->postSpace;
            // With h = 14 the top border is one line, the row takes the next 14, and the bottom
            // border lies at top + 15.
            screenRegion.bottom = screenRegion.top + h + 1;
            relativeRegion.bottom = h;
            relativeRegion.right = screenRegion.right - screenRegion.left - 1;
            int x = 0, rowTop = 0;
            for (UI_WINDOW_OBJECT* o = First(); o; o = Next(o)) {
                if (!(o->statusFlags & WOS_GRAPHICS)) {
                    UI_EVENT init(UIEventCode::Initialize);
                    o->HandleEvent(init);
                }
                const int w = o->relativeRegion.right - o->relativeRegion.left;
                // Here w is one less than the pixel width. In a bar 100 wide with items 40 wide,
                // the third item gives 39 + 80 + 1 = 120 and starts a new row. The x > 0 test lets
                // an item wider than the bar stay at the start of its row.
                if (w + x + 1 > relativeRegion.right && x > 0) {
                    rowTop += h;
                    screenRegion.bottom += h;
                    x = 0;
                }
                o->relativeRegion = {x, rowTop, x + w, rowTop + h - 1};
                x += w + 1;
            }
            // The clip region is the inside of the border, so it is added once wrapping has
            // settled the bottom edge and before the items are created inside it.
            clipList.Add(new UI_REGION_ELEMENT(screenId, {screenRegion.left + 1, screenRegion.top + 1, screenRegion.right - 1, screenRegion.bottom - 1}));
            for (UI_WINDOW_OBJECT* o = First(); o; o = Next(o)) {
                UI_EVENT create(UIEventCode::Create);
                o->HandleEvent(create);
            }
            return result;
        }
        default: return UIW_WINDOW::HandleEvent(event);
    }
}

// ---------------------------------------------------------------------------------------------------
UIW_TOOL_BAR::UIW_TOOL_BAR(int width) : UIW_WINDOW(0, 0, width, 20, WOF_NON_FIELD_REGION, 0)
{
    windowFlags |= WNF_NO_WRAP;
    UIW_TOOL_BAR::Request(0, nullptr, 0);
}

void* UIW_TOOL_BAR::Request(int code, void* data, int kind)
{
    if (code == 0 || code == 6) {
        UIW_WINDOW::Request(code, data, kind == 0 ? 1009 : kind);  // the bar makes itself anew below, once
        if (code == 0) {
            SetKinds({1009, 1007});
            statusFlags |= WOS_GRAPHICS;  // a strip 20 pixels high
        }
        // The bar is laid out again only when the request is meant for the bar itself, a redisplay
        // is wanted and it is on a screen.
        if ((kind == 0 || kind == 1009) && (statusFlags & WOS_REDISPLAY) && screenId) {
            UI_EVENT init(UIEventCode::Initialize), create(UIEventCode::Create);
            HandleEvent(init);
            // The parent's client area no longer holds the strip the bar covers: laid out alone, the bar
            // would drop below itself. The parent lays out the bar and its own area together.
            if (parent) {
                UI_EVENT recompute(UIEventCode::Create2);
                parent->HandleEvent(recompute);
            } else {
                HandleEvent(create);
            }
        }
        return data;
    }
    return UIW_WINDOW::Request(code, data, kind == 0 || kind == 1009 ? 1007 : kind);
}

int UIW_TOOL_BAR::HandleEvent(UI_EVENT& event)
{
    const int code = MapLogicalEvent(1009, event);
    switch (code) {
        case 1052:
        case 1053:
            // A current child of kind 13 gets the first chance at 1052 and 1053; when it answers
            // -2 the bar moves to another field instead.
            if (Current() && Current()->HasKind(13)) {
                const int r = Current()->HandleEvent(event);
                if (r != -2) return r;
            }
            [[fallthrough]];
        case 1050:
        case 1051: {
            UI_EVENT made(code == 1050 || code == 1052 ? UIEventCode::PreviousField : UIEventCode::NextField);
            return UIW_WINDOW::HandleEvent(made);
        }
        case 1054:
        case 1055: return -2;
        case -400: {
            // The old region is kept because the handling below can change screenRegion. If bottom
            // goes from 60 to 40, the parent is told with -204 that the strip from 40 to 60 is
            // uncovered.
            const UI_REGION old = screenRegion;
            const int r = UIW_WINDOW::HandleEvent(event);
            if (parent) {
                UI_EVENT recompute(UIEventCode::Create2);
                parent->HandleEvent(recompute);
                if (screenRegion.bottom < old.bottom) {
                    UI_EVENT uncovered = RegionEvent(-204, {old.left, screenRegion.bottom, old.right, old.bottom});
                    parent->HandleEvent(uncovered);
                }
            }
            return r;
        }
        case -200:
        case -10: return Place(event);
        default: return UIW_WINDOW::HandleEvent(event);
    }
}

int UIW_TOOL_BAR::Place(UI_EVENT& event)
{
    clipList.DeleteAll();
    // Placed as a non-client strip along the top of the parent's client area, framed by a border that
    // overlaps the parent's frame.
    const std::uint16_t flags = objectFlags;
    // The flag is forced on just while the base object places the bar. Afterwards the saved flags
    // return, with the border added.
    objectFlags |= WOF_NON_FIELD_REGION;
    const int result = UI_WINDOW_OBJECT::HandleEvent(event);
    objectFlags = flags | WOF_BORDER;
    ++screenRegion.right;
    --screenRegion.left;
    --screenRegion.top;
    screenRegion.bottom = screenRegion.top + (relativeRegion.bottom - relativeRegion.top) + 2;
    // Without wrapping, the children keep their own positions and merely receive the event; no
    // clip region is added on this path.
    if (windowFlags & WNF_NO_WRAP) {
        for (UI_WINDOW_OBJECT* o = First(); o; o = Next(o)) o->HandleEvent(event);
        return result;
    }
    if (!First()) return result;
    int rowHeight = 0;
    for (UI_WINDOW_OBJECT* o = First(); o; o = Next(o)) {
        if (!(o->statusFlags & WOS_GRAPHICS)) {
            UI_EVENT init(UIEventCode::Initialize);
            o->HandleEvent(init);
        }
        // One height, that of the tallest child, serves as the step between rows, so rows of mixed
        // children do not overlap.
        rowHeight = std::max(rowHeight, o->relativeRegion.bottom - o->relativeRegion.top + 1);
    }
    const int width = screenRegion.right - screenRegion.left - 1;
    int x = 0, rowTop = 0;
    for (UI_WINDOW_OBJECT* o = First(); o; o = Next(o)) {
        const int w = o->relativeRegion.right - o->relativeRegion.left;
        const int h = o->relativeRegion.bottom - o->relativeRegion.top;
        if (w + x + 1 > width && x > 0) {
            rowTop += rowHeight;
            // Each extra row makes the bar taller; the first row is covered by the height set
            // above.
            screenRegion.bottom += rowHeight;
            x = 0;
        }
        o->relativeRegion = {x, rowTop, x + w, rowTop + h};
        x += w + 1;
    }
    screenRegion.bottom += 2;
    clipList.Add(new UI_REGION_ELEMENT(screenId, {screenRegion.left + 1, screenRegion.top + 1, screenRegion.right - 1, screenRegion.bottom - 1}));
    for (UI_WINDOW_OBJECT* o = First(); o; o = Next(o)) {
        // The children are told after their regions and the bar's clip region are final, so they
        // work from finished values.
        UI_EVENT create(UIEventCode::Create2);
        o->HandleEvent(create);
    }
    return result;
}
