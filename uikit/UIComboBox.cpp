/*
 * Joins a text field, an arrow button and a drop-down list into one control. The field and button
 * are children of the combo window, while the list is a member that Drop hands to the window
 * manager when it is to be seen. Keys move the list's current row whether or not the list is
 * shown, and HandleEvent then sends Request 512, which makes ShowRow copy the row's text into the
 * field or let the row draw itself there. WOS_INTERNAL_ACTION on the list marks changes the combo
 * makes itself, during which Request 512 is ignored.
 */
#include "uikit/UIComboBox.h"

#include <algorithm>
#include <cstring>

#include "uikit/UIEventManager.h"
#include "uikit/UIWindowManager.h"

namespace {
std::uint8_t* ComboArrow()
{
    // One image shared by all combo buttons and built on first use, so no button may free or
    // change it.
    static std::uint8_t image[7 * 9];
    static bool made = false;
    if (!made) {
        // Bit 6 of a row is the leftmost pixel and bit 0 the rightmost; set bits become 1 and
        // clear bits 0xFF.
        const std::uint8_t rows[9] = {0x1C, 0x1C, 0x1C, 0x7F, 0x3E, 0x1C, 0x08, 0x00, 0x7F};
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 7; ++x) image[y * 7 + x] = (rows[y] >> (6 - x)) & 1 ? 1 : 0xFF;
        made = true;
    }
    return image;
}
}  // namespace

// Position and width are placeholders; the combo sets the real region when it handles -200 or -10.
UIW_COMBO_STRING::UIW_COMBO_STRING() : UIW_STRING(0, 0, 1, "", 128, 0, WOF_BORDER) {}

int UIW_COMBO_STRING::HandleEvent(UI_EVENT& event)
{
    const int code = MapLogicalEvent(13, event);
    // While a row is shown in the field's place, drawing events skip UIW_STRING, whose own text
    // would paint over the row.
    if (userPointer && (code == -204 || code == -203 || code == -202 || code == -13)) return UI_WINDOW_OBJECT::HandleEvent(event);
    return UIW_STRING::HandleEvent(event);
}

UIW_COMBO_BUTTON::UIW_COMBO_BUTTON() : UIW_BUTTON(0, 0, 1, "", BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER | WOF_BORDER, nullptr, 0)
{
    advancedFlags |= WOAF_NON_CURRENT;
    // UIW_BUTTON derives a depth of 0 or 2 in its set-up, so the thinner edge is set after it here
    // and again after each event passed on to it.
    depth = 1;
}

UIW_COMBO_BUTTON::~UIW_COMBO_BUTTON()
{
    // The base destructor runs next and must find nothing to delete, whatever the static flag says
    // by then.
    bitmapArray = nullptr;
}

int UIW_COMBO_BUTTON::HandleEvent(UI_EVENT& event)
{
    const int code = MapLogicalEvent(2, event);
    switch (code) {
        case 1003:
            if (!Contains(event.position.column, event.position.line)) return -2;
            // The press does not open the list itself: it queues a Select event, and the combo's
            // 1002 case calls Drop.
            if (Kit().eventManager) Kit().eventManager->Put(UI_EVENT(UIEventCode::Select), kQueueTail);
            return code;
        case -9: {
            const int result = UIW_BUTTON::HandleEvent(event);
            // Set before the shared image is stored, so that FreeBitmap never deletes it.
            buttonFlags |= BTF_STATIC_BITMAPARRAY;
            bitmapWidth = 7;
            bitmapHeight = 9;
            bitmapArray = ComboArrow();
            depth = 1;
            return result;
        }
        default: {
            const int result = UIW_BUTTON::HandleEvent(event);
            depth = 1;
            return result;
        }
    }
}

// ---------------------------------------------------------------------------------------------------
UIW_COMBO_BOX::UIW_COMBO_BOX(int left, int top, int width, int height)
    : UIW_WINDOW(left, top, width, height, WOF_VIEW_ONLY, 0), list(0, 0, width, height - 1, nullptr, 0x21, WOAF_TEMPORARY | WOAF_NO_DESTROY)
{
    windowFlags |= 0x21;
    // Runs once the list member exists, since the set-up reaches into it and creates the field and
    // the button.
    UIW_COMBO_BOX::Request(0, nullptr, 0);
}

UIW_COMBO_BOX::~UIW_COMBO_BOX()
{
    // The manager holds a pointer to a member of this object, so a shown list has to leave it
    // before the member is destroyed.
    if (UI_WINDOW_MANAGER* manager = Kit().windowManager; manager && list.Owner() == manager) manager->RemoveWindow(&list);
    list.DeleteAll();
}

// Unless rows are shown in place, the pointer refers to m_text and is good only until the text is
// next read or set through the combo.
const char* UIW_COMBO_BOX::Text()
{
    return static_cast<const char*>(Request(11, nullptr, 0));
}

void* UIW_COMBO_BOX::Request(int code, void* data, int kind)
{
    // Kind 1008 is the combo's own level; requests go down to the window as 1007.
    if (kind == 0) kind = 1008;
    switch (code) {
        case 0:
            UIW_WINDOW::Request(0, data, 1007);
            SetKinds({1008, 1010, 1001, 1007});
            list.SetKinds({1008, 1010, 1001, 1007});
            list.windowFlags |= 0x20;
            list.parent = this;
            // The children are made only on the first set-up, so repeating code 0 does not add
            // them twice.
            if (!button) {
                button = new UIW_COMBO_BUTTON;
                string = new UIW_COMBO_STRING;
                AddObject(button);
                AddObject(string);
            }
            if (!Editable()) string->objectFlags |= WOF_VIEW_ONLY;
            AfterSetUp(kind);
            return data;
        case 6:
            UIW_WINDOW::Request(6, data, kind);  // the combo makes itself anew below, once
            AfterSetUp(kind);
            return data;
        case 1:
        case 2:
            // The combo's own children are searched first, then the rows of the list.
            if (void* found = UIW_WINDOW::Request(code, data, kind)) return found;
            return list.Request(code, data, 0);
        case 11:
        case 15: {
            if (windowFlags & kComboShowObject) return list.Request(code, data, 0);
            // The field is the source of the text, so what the user typed is copied to m_text
            // before it is returned. For code 15 the buffer must have room for all of it.
            m_text = string ? string->Text() : "";
            if (code == 15 && data) std::strcpy(static_cast<char*>(data), m_text.c_str());
            return const_cast<char*>(m_text.c_str());
        }
        case 12:
            if (windowFlags & kComboShowObject) return list.Request(code, data, 0);
            m_text = data ? static_cast<const char*>(data) : "";
            // Text set before the combo is on the screen is also kept, and given to the field
            // again once -200 or -10 has laid it out.
            m_holdText = !screenId;
            if (string) string->SetText(-1, m_text.c_str());
            return data;
        case 263:
        case 264: return list.Request(code, data, 0);
        case 128:
        case 129:
            list.Request(code, data, 0);
            return UIW_WINDOW::Request(code, data, kind);
        case 512: {
            // While the combo itself moves through the list, rows becoming current are not shown
            // one by one; HandleEvent sends one request at the end.
            if (list.statusFlags & WOS_INTERNAL_ACTION) return data;
            ShowRow(static_cast<UI_WINDOW_OBJECT*>(data));
            return data;
        }
        default: return UIW_WINDOW::Request(code, data, kind == 1008 ? 1007 : kind);
    }
}

void UIW_COMBO_BOX::AfterSetUp(int kind)
{
    if (CompareFunction()) list.SetCompareFunction(CompareFunction());
    // Rows shown in place draw themselves: the list and the combo are owner-drawn then.
    if (windowFlags & kComboShowObject) {
        statusFlags |= WOS_OWNERDRAW;
        list.statusFlags |= WOS_OWNERDRAW;
    } else {
        statusFlags &= ~WOS_OWNERDRAW;
        list.statusFlags &= ~WOS_OWNERDRAW;
    }
    // Rebuilds only for the combo's own kind, and with Initialize before Create, because the
    // height is worked out in the first and the children are placed in the second.
    if (kind == 1008 && (statusFlags & WOS_REDISPLAY) && screenId) {
        UI_EVENT size(UIEventCode::Initialize), create(UIEventCode::Create);
        HandleEvent(size);
        HandleEvent(create);
    }
}

// Shows a list row in the field, or empties the field for null. In show-object mode the row
// borrows the field's region, clip, screen and status, draws itself and gets its own values back,
// so each field changed here must also be restored or the row would later draw in the wrong place
// of the list.
void UIW_COMBO_BOX::ShowRow(UI_WINDOW_OBJECT* row)
{
    if (!string) return;
    if (!row) {
        string->userPointer = nullptr;
        string->SetText(-1, "");
        return;
    }
    if (windowFlags & kComboShowObject) {
        // The row draws itself in the field's place.
        const UI_REGION clip = row->clipRegion, region = row->screenRegion;
        const int id = row->screenId;
        const std::uint16_t flags = row->objectFlags, status = row->statusFlags;
        UIW_WINDOW* owner = row->parent;
        row->clipRegion = string->clipRegion;
        row->screenRegion = string->screenRegion;
        row->screenId = string->screenId;
        // The two lowest bits stay the row's own, the rest come from the field.
        row->objectFlags = static_cast<std::uint16_t>((string->objectFlags & ~0x3) | (flags & 0x3));
        row->statusFlags = string->statusFlags;
        if (IsCurrent()) row->parent = this;
        // Tells the field to leave its drawing to the row from now on.
        string->userPointer = row;
        UI_EVENT redisplay(UIEventCode::Redisplay);
        row->HandleEvent(redisplay);
        row->clipRegion = clip;
        row->screenRegion = region;
        row->screenId = id;
        row->objectFlags = flags;
        row->statusFlags = status;
        row->parent = owner;
        return;
    }
    string->SetText(-1, static_cast<const char*>(row->Request(11, nullptr, 0)));
}

void UIW_COMBO_BOX::Drop()
{
    UI_WINDOW_MANAGER* manager = Kit().windowManager;
    UI_DISPLAY* d = Display();
    // A list already held by the manager is open, so a second request does nothing.
    if (!manager || !d || list.Owner() == manager) return;
    list.windowFlags |= 0x20;
    list.statusFlags |= WOS_GRAPHICS;
    const int listHeight = list.relativeRegion.bottom - list.relativeRegion.top;
    // The list lines up with the combo's right edge, one pixel below it, and an editable combo
    // makes it one cell narrower. For a combo from 100 to 299 with a cell width of 8 the width is
    // 199 - 8 = 191, and the list starts at 299 - 191 = 108.
    const int width = screenRegion.right - screenRegion.left - (Editable() ? d->cellWidth : 0);
    list.relativeRegion = {screenRegion.right - width, screenRegion.bottom + 1, screenRegion.right, screenRegion.bottom + 1 + listHeight};
    manager->AddWindow(&list);
}

// Cases that may change the current row leave the switch with break and reach the comparison at
// the end, which updates the field; cases that return skip it.
int UIW_COMBO_BOX::HandleEvent(UI_EVENT& event)
{
    const int code = MapLogicalEvent(1008, event);
    UI_WINDOW_OBJECT* before = list.Current();
    int result = code;
    switch (code) {
        case 1002:
            // In an editable field a typed space is text and must not open the list.
            if (event.type == UIEventCode::Keyboard && (event.key.value & 0xFF) == ' ' && Editable()) return string->HandleEvent(event);
            Drop();
            return code;
        case 1054:
        case 1055: return -2;
        case 1056:
        case 1057:
            if (Editable()) return string->HandleEvent(event);
            [[fallthrough]];
        case 1050:
        case 1051:
        case 1058:
        case 1059: {
            // Holds back Request 512 during the move; it has to be cleared again before the end of
            // this method, where the request is meant to work.
            list.statusFlags |= WOS_INTERNAL_ACTION;
            if (code == 1056 || code == 1057) {
                if (UI_WINDOW_OBJECT* o = code == 1056 ? list.First() : list.Last()) {
                    if (list.Current()) list.Current()->statusFlags &= ~WOS_CURRENT;
                    list.SetCurrent(o);
                    o->statusFlags |= WOS_CURRENT;
                }
            } else if (!list.Current() && list.First()) {
                list.SetCurrent(list.First());
            } else if (list.Current()) {
                UI_WINDOW_OBJECT* o = (code == 1050 || code == 1058) ? UIW_WINDOW::Previous(list.Current()) : UIW_WINDOW::Next(list.Current());
                // At either end there is no neighbour, and the current row stays as it is.
                if (o) {
                    list.Current()->statusFlags &= ~WOS_CURRENT;
                    list.SetCurrent(o);
                    o->statusFlags |= WOS_CURRENT;
                }
            }
            list.statusFlags &= ~WOS_INTERNAL_ACTION;
            break;
        }
        case -402:
            result = UIW_WINDOW::HandleEvent(event);
            list.HandleEvent(event);
            return result;
        case -401:
            // Rows belong to the list, so their event goes there; other objects are handled by the
            // combo window. The event must carry an object.
            if (static_cast<UI_WINDOW_OBJECT*>(event.data)->Owner() == &list) return list.HandleEvent(event);
            return UIW_WINDOW::HandleEvent(event);
        case -400: {
            auto* o = static_cast<UI_WINDOW_OBJECT*>(event.data);
            if (o && o->Owner() == &list) {
                // A row of the list becomes its current one; an object from elsewhere is added to
                // the list, not to the combo window.
                if (list.Current()) list.Current()->statusFlags &= ~WOS_CURRENT;
                list.SetCurrent(o);
                o->statusFlags |= WOS_CURRENT;
            } else {
                list.AddObject(o);
            }
            break;
        }
        case -204:
        case -203:
        case -202:
        case -13:
            // The field, not the arrow button, is to be the current child when the combo draws.
            SetCurrent(string);
            result = UIW_WINDOW::HandleEvent(event);
            // A row shown in the field's place is drawn by the row itself: the field draws nothing there.
            if (windowFlags & kComboShowObject) before = nullptr;
            break;
        case -200:
        case -10: {
            result = UIW_WINDOW::HandleEvent(event);
            UI_DISPLAY* d = Display();
            if (d && button && string) {
                button->screenRegion = screenRegion;
                // With a cell height of 20 the button starts 15 left of the combo's right edge.
                // The field ends one cell width before the button when editable, else one pixel
                // before it.
                button->screenRegion.left = screenRegion.right - d->cellHeight * 3 / 4;
                string->screenRegion = screenRegion;
                string->screenRegion.right = button->screenRegion.left - (Editable() ? d->cellWidth : 1);
                string->active = string->screenRegion;
            }
            list.statusFlags |= WOS_INTERNAL_ACTION;
            list.HandleEvent(event);
            list.statusFlags &= ~WOS_INTERNAL_ACTION;
            if (m_holdText && string) {
                string->SetText(-1, m_text.c_str());
                m_holdText = false;
            }
            return result;
        }
        case -9: {
            result = UIW_WINDOW::HandleEvent(event);
            // The list handles the event before the rows are measured below, since in show-object
            // mode the tallest row sets the combo's height.
            list.HandleEvent(event);
            if (UI_DISPLAY* d = Display()) {
                int height = d->cellHeight - d->preSpace - d->postSpace;
                if (windowFlags & kComboShowObject)
                    for (UI_WINDOW_OBJECT* o = list.First(); o; o = Next(o))
                        height = std::max(height, o->relativeRegion.bottom - o->relativeRegion.top);
                relativeRegion.bottom = relativeRegion.top + height;
            }
            return result;
        }
        default: return UIW_WINDOW::HandleEvent(event);
    }
    // In show-object mode a drawing event has set the old row to null, so this holds whenever a
    // current row exists: Request 512 then draws that row again over the repainted field.
    if (list.Current() != before) {
        if (before && before != list.Current()) {
            // Rows of a closed list are not on the screen: only a shown list redraws them.
            UI_EVENT off(UIEventCode::NotCurrent);
            // The old row is told before the new one is shown in the field.
            if (Kit().windowManager && list.Owner() == Kit().windowManager) before->HandleEvent(off);
        }
        Request(512, list.Current(), 0);
    }
    return result;
}
