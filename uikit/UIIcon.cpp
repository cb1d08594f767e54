/*
 * Shows a picture with an optional caption and turns clicks on either into callbacks or, for a
 * minimize icon, into events for its parent. Event -9 works out the size, -10 and -200 divide the
 * screen region into imageBox and titleBox, and the draw events and hit tests then use those two
 * boxes. SetText and SetImage replace the content at run time; Request offers the same operations
 * by number.
 */
#include "uikit/UIIcon.h"

#include <algorithm>
#include <cstring>

#include "uikit/KitClock.h"
#include "uikit/UIStrings.h"
#include "uikit/UIWindow.h"

namespace {
// Time of the last click in hundredths of a second, one value for all icons, used by both click
// cases in HandleEvent.
std::int32_t g_lastIconClick = -100000;

bool Inside(const UI_REGION& r, int x, int y)
{
    // Right and bottom edges belong to the region, so its width is right - left + 1.
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}
}  // namespace

UIW_ICON::UIW_ICON(int left, int top, const char* name, const char* label, std::uint16_t flags, std::uint16_t objectFlags, UI_CALLBACK userFunction)
    : UI_WINDOW_OBJECT(left, top, 0, 0, objectFlags), iconFlags(flags), iconName(ui_strdup(name))
{
    callback = userFunction;
    SetText(label);
    UIW_ICON::Request(0, nullptr, 0);
}

UIW_ICON::~UIW_ICON()
{
    // A title taken over under WOF_NO_ALLOCATE_DATA stays the caller's to release; the name and
    // the pixels are the icon's own arrays.
    if (OwnsTitle()) delete[] title;
    delete[] iconName;
    delete[] image;
}

void UIW_ICON::SetText(const char* label)
{
    // Passing the current title again skips the replacement, which would otherwise delete the
    // string before copying it. The hot key and the caption box are still worked out anew.
    if (label != title) {
        if (OwnsTitle()) {
            delete[] title;
            title = ui_strdup(label);
        } else {
            title = const_cast<char*>(label);
        }
    }
    hotKey = ExtractHotKey(title);
    UI_DISPLAY* d = Display();
    if (!screenId || !d) return;
    if (title && *title) {
        const int middle = (screenRegion.left + screenRegion.right) / 2;
        const int half = d->TextWidth(title, screenId, fontId) / 2;
        titleBox = {middle - half, screenRegion.bottom - d->TextHeight(title, screenId, fontId), middle + half, screenRegion.bottom};
        // The region only grows to hold the caption. A region from 100 to 131 has its middle at
        // 115; a caption 60 wide gives a box from 85 to 145, and the region takes those edges.
        screenRegion.left = std::min(screenRegion.left, titleBox.left);
        screenRegion.right = std::max(screenRegion.right, titleBox.right);
    }
    UI_EVENT redisplay(UIEventCode::Redisplay);
    HandleEvent(redisplay);
}

// The byte count comes from width and height, so both must be set before the call; at 32 x 32 it
// copies 1024 bytes. A negative size counts as zero and leaves no image.
void UIW_ICON::SetImage(const std::uint8_t* pixels)
{
    delete[] image;
    image = nullptr;
    // Draw hands these pointers to DrawBitmap by address, so leaving them set would keep images
    // made from the old pixels in use.
    colorImage = monoImage = nullptr;
    const int n = std::max(0, width) * std::max(0, height);
    if (pixels && n > 0) {
        image = new std::uint8_t[n];
        std::memcpy(image, pixels, n);
    }
}

void* UIW_ICON::Request(int code, void* data, int kind)
{
    if (kind == 0) kind = 5;
    switch (code) {
        case 0:
            UI_WINDOW_OBJECT::Request(0, data, 18);
            SetKinds({5});
            // Event -9 does the reverse, setting ICF_MINIMIZE_OBJECT from this flag, so either
            // flag marks a minimize icon.
            if (iconFlags & ICF_MINIMIZE_OBJECT) objectFlags |= WOF_SUPPORT_OBJECT;
            fontId = 0;
            hotKey = ExtractHotKey(title);
            statusFlags |= WOS_OWNERDRAW;
            return data;
        case 3:
        case 4:
        case 5:
            // Only requests for kind 5, which is also what kind 0 was turned into, reach the
            // icon's own flag word; other kinds are left to the base class.
            if (kind != 5) return UI_WINDOW_OBJECT::Request(code, data, kind);
            return FlagWordRequest(code, data, iconFlags);
        case 6:
            if (!(iconFlags & ICF_MINIMIZE_OBJECT)) UI_WINDOW_OBJECT::Request(6, data, 18);
            statusFlags |= WOS_OWNERDRAW;
            // A minimize icon passes the change to its parent. Another icon sets itself up again,
            // Initialize before Create, but only while WOS_REDISPLAY is set.
            if (iconFlags & ICF_MINIMIZE_OBJECT) {
                if (parent) parent->Request(141, this, 0);
            } else if (kind == 5 && (statusFlags & WOS_REDISPLAY)) {
                UI_EVENT init(UIEventCode::Initialize), create(UIEventCode::Create);
                HandleEvent(init);
                HandleEvent(create);
            }
            return data;
        case 11: return title;
        case 12: SetText(static_cast<const char*>(data)); return data;
        case 15:
            if (data) std::strcpy(static_cast<char*>(data), title ? title : "");
            return data;
        case 263:
            // Pixels are fetched back from the display only when the icon has no array but does
            // have a device image; width and height are passed along to be filled in too.
            if (!image && Display() && (colorImage || monoImage)) Display()->IconHandleToArray(screenId, nullptr, &width, &height, &image, nullptr);
            return image;
        case 264: SetImage(static_cast<const std::uint8_t*>(data)); return data;
        default: return UI_WINDOW_OBJECT::Request(code, data, kind);
    }
}

bool UIW_ICON::InBoxes(int x, int y) const
{
    return Inside(imageBox, x, y) || (title && *title && Inside(titleBox, x, y));
}

int UIW_ICON::HandleEvent(UI_EVENT& event)
{
    const int code = MapLogicalEvent(5, event);
    UI_DISPLAY* d = Display();
    const int x = event.position.column, y = event.position.line;
    switch (code) {
        case 1003: {
            if (!(iconFlags & ICF_MINIMIZE_OBJECT)) return UI_WINDOW_OBJECT::HandleEvent(event);
            // With -2 the icon declines a press that hits neither the picture nor the caption.
            if (!InBoxes(x, y)) return -2;
            const std::int32_t now = ReadKitClock().hundredths;
            // Presses 30 hundredths apart send Restore to the parent; at 50 or more the press
            // begins a window move.
            UI_EVENT sent(KitInterval(g_lastIconClick, now) > 49 ? UIEventCode::MoveWindow : UIEventCode::Restore, 1);
            sent.position = event.position;
            g_lastIconClick = now;
            if (parent) parent->HandleEvent(sent);
            return code;
        }
        case 1005: {
            if (!InBoxes(x, y)) return UI_WINDOW_OBJECT::HandleEvent(event);
            const std::int32_t now = ReadKitClock().hundredths;
            if ((iconFlags & ICF_DOUBLE_CLICK) && KitInterval(g_lastIconClick, now) < kDoubleClick_h100) {
                // WOS_INTERNAL_ACTION is set while the callback or Validate runs, so a
                // double-click arriving in the meantime is swallowed here instead of starting the
                // action a second time.
                if (statusFlags & (WOS_NON_SELECTABLE_MOUSE | WOS_INTERNAL_ACTION)) return code;
                statusFlags |= WOS_INTERNAL_ACTION;
                int result;
                if (callback) {
                    // The callback works on a copy, so its changes do not reach the caller's
                    // event.
                    UI_EVENT copy = event;
                    result = callback(this, copy, 1012);
                } else {
                    result = Validate(1) ? -1 : code;
                }
                statusFlags &= ~WOS_INTERNAL_ACTION;
                return result;
            }
            g_lastIconClick = now;
            return CallUserFunction(event, 1002);
        }
        case -13:
        case -202:
        case -203:
        case -204: {
            const int result = UI_WINDOW_OBJECT::HandleEvent(event);
            // Drawing follows the base handler and happens only while WOS_REDISPLAY is set.
            // Clearing the flag afterwards keeps later draw events from painting again until
            // something sets it.
            if ((statusFlags & WOS_REDISPLAY) && d && screenId) {
                d->BeginDraw(screenId, screenRegion.left, screenRegion.top, screenRegion.right, screenRegion.bottom);
                Draw(event, code);
                d->EndDraw(screenId);
                statusFlags &= ~WOS_REDISPLAY;
            }
            return result;
        }
        case -200:
        case -10: {
            const int result = UI_WINDOW_OBJECT::HandleEvent(event);
            imageBox = screenRegion;
            if (title && *title && d) {
                // The picture is centred at the top and the caption lies along the bottom. For a
                // region from 85 to 145 and a width of 32, left is (85 + 145 + 1 - 32) / 2 = 99
                // and right is 130.
                const int w = std::min(width, screenRegion.right - screenRegion.left + 1);
                imageBox.left = (screenRegion.left + screenRegion.right + 1 - w) / 2;
                imageBox.right = imageBox.left + w - 1;
                imageBox.bottom = imageBox.top + height - 1;
                titleBox = {screenRegion.left, screenRegion.bottom - d->TextHeight(title, screenId, fontId), screenRegion.right, screenRegion.bottom};
            }
            return result;
        }
        case -9: {
            const int result = UI_WINDOW_OBJECT::HandleEvent(event);
            if (objectFlags & WOF_SUPPORT_OBJECT) iconFlags |= ICF_MINIMIZE_OBJECT;
            if (d) {
                // One spare pixel on each side of the picture. With a 32 x 32 image, 8 x 16 cells
                // and a caption of 60 x 14, a centred icon is max(34, 68) = 68 wide and 34 + 4 +
                // 14 = 52 high; otherwise the caption adds its width plus 4, giving 98 x 34.
                int w = width + 2, h = height + 2;
                if (title && *title) {
                    if (objectFlags & WOF_JUSTIFY_CENTER) {
                        h += d->cellHeight / 4 + d->TextHeight(title, screenId, fontId);
                        w = std::max(w, d->cellWidth + d->TextWidth(title, screenId, fontId));
                    } else {
                        w += d->TextWidth(title, screenId, fontId) + 4;
                    }
                }
                relativeRegion.right = relativeRegion.left + w - 1;
                relativeRegion.bottom = relativeRegion.top + h - 1;
            }
            return result;
        }
        default: return UI_WINDOW_OBJECT::HandleEvent(event);
    }
}

int UIW_ICON::Draw(const UI_EVENT&, int code)
{
    UI_DISPLAY* d = Display();
    if (!d) return 0;
    const UI_PALETTE* palette = lastPalette ? lastPalette : LookupPalette(0, code);
    UI_REGION box = imageBox;
    if (objectFlags & WOF_BORDER) DrawBorder(code, box, screenId);
    if (image) {
        if (iconFlags & ICF_MINIMIZE_OBJECT) {
            // The background is painted before the bitmap. The icon's own palette serves when its
            // parent lies inside another object; without such a grandparent the 2106 entry is
            // used.
            const UI_PALETTE* fill = parent && parent->parent ? palette : LookupPalette(2106, -204);
            d->DrawRectangle(screenId, box.left, box.top, box.right, box.bottom, fill, 0, true, false, &clipRegion);
        }
        d->DrawBitmap(screenId, box.left, box.top, width, height, image, nullptr, &clipRegion, &colorImage, &monoImage);
    } else {
        d->DrawRectangle(screenId, box.left, box.top, box.right, box.bottom, palette, 0, true, false, &clipRegion);
    }
    if (title && *title) DrawTextInRegion(titleBox, screenId, title, palette, false, code);
    return 1;
}
