/*
 * Implements an editable text field and a non-selectable label, with a paste buffer common to the
 * fields and a parser for range lists. For the field, HandleEvent maps an event to a logical code
 * and Edit applies it to text, length, cursor and mark. The common tail of Edit then lets
 * CursorUpdate settle the scroll position before RedrawText paints, because painting starts at
 * leftmost. Changes of window state go through DrawActive instead, which works out the active
 * rectangle again. Request with code 0 sets the starting state and has to run before the first
 * SetText.
 */
#include "uikit/UIString.h"
#include "uikit/LabelCheck.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "uikit/UIEventManager.h"
#include "uikit/UIStrings.h"
#include "uikit/UIWindow.h"

// One buffer serves the whole program, so text cut in one field can be pasted in another. It is
// built on first use, and callers get a reference they may overwrite.
std::string& KitPasteBuffer()
{
    static std::string buffer;
    return buffer;
}

// Reads one entry of a list separated by slashes and returns the start of the next entry, or null
// after the last. "1..9/20" gives 1 and 9 and returns "20"; that entry then gives 20 for both
// ends. An empty side, as in "..9", leaves its string empty.
const char* ParseRange(const char* range, std::string& minimum, std::string& maximum)
{
    minimum.clear();
    maximum.clear();
    // Both strings are already cleared here, so a null range yields empty limits and not those of
    // an earlier call.
    if (!range) return nullptr;
    const char* p = range;
    while (*p && *p != '/' && !(p[0] == '.' && p[1] == '.')) minimum += *p++;
    // The loop above stops at a dot only when a second one follows, so a decimal point stays in
    // the number: "1.5..2" has the minimum 1.5.
    if (*p == '.') {
        while (*p == '.') ++p;
        while (*p && *p != '/') maximum += *p++;
    } else {
        maximum = minimum;
    }
    return *p == '/' ? p + 1 : nullptr;
}

// ---------------------------------------------------------------------------------------------------
UIW_STRING::UIW_STRING(int left, int top, int width, const char* initial, int maximum, std::uint16_t flags,
                       std::uint16_t objectFlags, UI_CALLBACK userFunction)
    : UI_WINDOW_OBJECT(left, top, width, 1, objectFlags), stringFlags(flags)
{
    callback = userFunction;
    // maxLength counts the terminator: a maximum of 11 leaves room for 10 characters. With -1 the
    // field is just large enough for its initial text.
    maxLength = maximum == -1 ? ui_strlen(initial) + 1 : maximum;
    if (OwnsText() && maxLength > 0) {
        text = new char[maxLength + 1];
        text[0] = 0;
    }
    // Must precede SetText, which reads the kFieldUnanswered flag set here and would otherwise
    // keep the initial text of an unanswered field.
    UIW_STRING::Request(0, nullptr, 0);
    SetText(-1, initial ? initial : (OwnsText() ? "" : nullptr));
}

UIW_STRING::~UIW_STRING()
{
    // A pointer marked STF_BORROWED is left for its owner to free.
    if (OwnsText() && !(stringFlags & STF_BORROWED)) delete[] text;
}

// A null newText changes neither text nor limit and only redisplays a shown field. A newMax of -1
// keeps the present limit. A field that does not own its text just takes over the pointer, so the
// caller's buffer must stay alive as long as the field uses it.
void UIW_STRING::SetText(int newMax, const char* newText)
{
    if (newText) {
        if (newMax > maxLength && OwnsText()) {
            char* grown = new char[newMax + 1];
            const int keep = std::max(0, std::min(ui_strlen(text), maxLength - 1));
            if (text) std::memcpy(grown, text, keep);
            grown[keep] = 0;
            // Request 14 passes the field's own text to change only the limit. Repointing it
            // before the old buffer is freed avoids a dangling pointer and makes the copy below
            // skip itself.
            if (newText == text) newText = grown;
            delete[] text;
            text = grown;
        }
        if (newMax >= 0) maxLength = newMax;
        if (newText != text && OwnsText() && text) {
            // Longer text is cut to maxLength - 1 characters. memmove is used because newText may
            // point into the field's own buffer.
            const int n = std::max(0, std::min(ui_strlen(newText), maxLength - 1));
            std::memmove(text, newText, n);
            text[n] = 0;
        } else if (!OwnsText()) {
            text = const_cast<char*>(newText);
        }
        // An unanswered field shows blank whatever text it was given, and its cursor then stays at
        // 0.
        if ((statusFlags & kFieldUnanswered) && text && OwnsText()) text[0] = 0;
        if (!(stringFlags & STF_BORROWED)) length = ui_strlen(text);
        cursor = (objectFlags & WOF_AUTO_CLEAR) && !(statusFlags & kFieldUnanswered) ? length : 0;
        ClearMark();
        leftmost = 0;
    }
    if (Shown()) {
        UI_EVENT redisplay(UIEventCode::Redisplay);
        HandleEvent(redisplay);
    }
}

// Answers numbered requests, with kind 0 taken as 13. Most codes return from inside the switch;
// codes 0 and 6 break out of it and so reach the re-creation step at the end.
void* UIW_STRING::Request(int code, void* data, int kind)
{
    if (kind == 0) kind = 13;
    switch (code) {
        case 0:
            UI_WINDOW_OBJECT::Request(0, data, 18);
            SetKinds({13, 18});
            insertMode = 1;
            scrollStep = 5;
            textExtent = cursor = leftmost = 0;
            ClearMark();
            fontId |= kFontNoHotKey;
            if (objectFlags & 0x0080) statusFlags |= kFieldUnanswered;
            break;
        case 3:
        case 4:
        case 5:
            if (kind != 13) return UI_WINDOW_OBJECT::Request(code, data, kind);
            // For kind 13 the flag requests work on stringFlags; any other kind is passed to the
            // base class.
            return FlagWordRequest(code, data, stringFlags);
        case 6: UI_WINDOW_OBJECT::Request(6, data, 18); break;
        case 11: return text;
        case 12: SetText(-1, static_cast<const char*>(data)); return data;
        case 13:
            if (data) *static_cast<int*>(data) = maxLength;
            // The pointer returned is to the live member, so writing through it changes the limit
            // without resizing the buffer.
            return &maxLength;
        case 14:
            if (data) SetText(*static_cast<int*>(data), text);
            return data;
        case 15:
            if (data) std::strcpy(static_cast<char*>(data), Text());
            return data;
        default: return UI_WINDOW_OBJECT::Request(code, data, kind);
    }
    // A field already due for redisplay is initialized and created again, so that its geometry
    // matches the changed settings.
    if (kind == 13 && (statusFlags & WOS_REDISPLAY)) {
        UI_EVENT init(UIEventCode::Initialize), create(UIEventCode::Create);
        HandleEvent(init);
        HandleEvent(create);
    }
    return data;
}

// The order decides when flags are combined: with both case flags set, upper case is applied last
// and wins.
int UIW_STRING::FilterCharacter(int c) const
{
    if ((stringFlags & STF_UNDERSCORE) && c == ' ') c = '_';
    if (stringFlags & STF_LOWER_CASE) c = std::tolower(c);
    if (stringFlags & STF_UPPER_CASE) c = std::toupper(c);
    return c;
}

// Removes [begin, end) after clamping both ends to the text, so an oversized or reversed range
// does no harm. Cursor and mark are not adjusted; callers must do that.
void UIW_STRING::RemoveRange(int begin, int end)
{
    begin = std::clamp(begin, 0, length);
    end = std::clamp(end, begin, length);
    if (end == begin || !text) return;
    // The extra one moves the terminator too. Taking 2..4 out of "abcdef" moves 3 bytes and leaves
    // "abef" with length 4.
    std::memmove(text + begin, text + end, length - end + 1);
    length -= end - begin;
}

// Finds the character under a screen column by adding up widths from leftmost until a right edge
// passes x. With active.left 10 and characters 8 wide, x = 20 passes the edge at 18 but not the
// one at 26, so the result is leftmost + 1. A column beyond the text gives length.
int UIW_STRING::IndexAt(int x)
{
    UI_DISPLAY* d = Display();
    int sum = active.left, i = leftmost;
    for (; d && i < length; ++i) {
        const char one[2] = {text[i], 0};
        sum += d->TextWidth(one, screenId, fontId | kFontNoHotKey);
        if (sum > x) break;
    }
    return i;
}

// Places the typed character and then drains further printable keys already queued, so that fast
// typing costs one redraw. Returns how many characters were placed, overwritten ones included; a
// character that does not fit is dropped and not counted.
int UIW_STRING::TypeKeys(UI_EVENT& event)
{
    int inserted = 0;
    UI_EVENT_MANAGER* events = Kit().eventManager;
    for (UI_EVENT e = event;;) {
        const int c = e.key.value & 0xFF;
        if (ui_isprint(c)) {
            const int ch = FilterCharacter(c);
            // Overwrite mode inserts in front of a line break, which would otherwise be replaced
            // and join two lines.
            const bool atLineEnd = cursor < length && (text[cursor] == '\r' || text[cursor] == '\n');
            if (length < maxLength - 1 && (insertMode || cursor == length || atLineEnd)) {
                std::memmove(text + cursor + 1, text + cursor, length - cursor + 1);
                text[cursor++] = static_cast<char>(ch);
                ++length;
                ++inserted;
            } else if (!insertMode && cursor < length) {
                text[cursor++] = static_cast<char>(ch);
                ++inserted;
            }
        }
        UI_EVENT next;
        // The next event is only peeked at. It is taken from the queue further down, once it has
        // proved to be another printable key, so other events stay queued in order.
        if (!events || events->Get(next, kQueueNoWait | kQueuePeek | kQueueNoPoll) != 0) break;
        const int nc = next.key.value & 0xFF;
        if (next.type != event.type || MapLogicalEvent(13, next) != 10 || !ui_isprint(nc) || nc == '\n') break;
        events->Get(e, kQueueNoWait | kQueueNoPoll);
    }
    return inserted;
}

// Deletes the mark if there is one, whatever the code; otherwise 1108 takes one character, 1109 a
// word and the remaining code everything up to the end. Returns the number of characters removed.
int UIW_STRING::DeleteKeys(UI_EVENT& event, int code)
{
    int deleted = 0;
    if (HasMark()) {
        deleted = markEnd - markBegin;
        RemoveRange(markBegin, markEnd);
        cursor = markBegin;
        ClearMark();
    } else if (code == 1108) {
        if (cursor < length) {
            RemoveRange(cursor, cursor + 1);
            deleted = 1;
        }
    } else if (code == 1109) {
        // The word around the cursor goes together with the blanks after it. In "one two three"
        // with the cursor at 5, begin is 4 and end is 8, which leaves "one three" and the cursor
        // at 4.
        int begin = cursor;
        while (begin > 0 && text[begin - 1] != ' ') --begin;
        int end = cursor;
        while (end < length && text[end] != ' ') ++end;
        while (end < length && text[end] == ' ') ++end;
        deleted = end - begin;
        RemoveRange(begin, end);
        cursor = begin;
    } else {
        deleted = length - cursor;
        RemoveRange(cursor, length);
    }
    // The same key already waiting: Delete removes one more each, the others once in all.
    UI_EVENT_MANAGER* events = Kit().eventManager;
    UI_EVENT next;
    while (events && events->Get(next, kQueueNoWait | kQueuePeek | kQueueNoPoll) == 0 && next.type == event.type &&
           next.rawCode == event.rawCode && MapLogicalEvent(13, next) == code) {
        // Taken out for all three codes, so repeats of a word or line deletion are swallowed
        // without deleting more.
        events->Get(next, kQueueNoWait | kQueueNoPoll);
        if (code == 1108 && cursor < length) {
            RemoveRange(cursor, cursor + 1);
            ++deleted;
        }
    }
    return deleted;
}

// Carries out one logical code. Cases that change text, cursor or mark break to the common tail,
// which updates the mark and the screen; the others return directly. A result of -2 means the
// field could not act on the code, for instance a step left at position 0. Some cases call Edit
// again, and each such call runs its own tail.
int UIW_STRING::Edit(UI_EVENT& event, int code)
{
    const bool viewOnly = objectFlags & WOF_VIEW_ONLY;
    const bool editing = code == 10 || (code >= 1101 && code <= 1127);
    // The range 1101 to 1127 also holds the mouse, mark and word codes, so a view-only field
    // ignores those too. The single steps 1050 to 1053 and scrolling still work.
    if (viewOnly && editing) return code == 10 ? -2 : code;
    const int oldCursor = cursor;
    int inserted = 0, deleted = 0, shift = 0;
    bool markChanged = false;
    int result = code;
    // A finished mark, flagged kFieldMarkDone, is dropped when the cursor moves; a mark still open
    // is stretched by the tail.
    auto removeDoneMark = [&] {
        if (statusFlags & kFieldMarkDone) {
            ClearMark();
            statusFlags &= ~kFieldMarkDone;
            markChanged = true;
        }
    };
    switch (code) {
        case 10: {
            if (HasMark()) {
                // Typing over a mark replaces it. The nested cut also puts the marked text into
                // the paste buffer, overwriting what was there.
                deleted = Edit(event, 1104) == -2 ? 0 : 1;
                markChanged = true;
            }
            if (!ui_isprint(event.key.value & 0xFF)) return deleted ? code : -2;
            inserted = TypeKeys(event);
            break;
        }
        case 1001:
            if (Contains(event.position.column, event.position.line) && !viewOnly) {
                SendDeviceEvent(1297, kMouseDevice);
                return code;
            }
            return UI_WINDOW_OBJECT::HandleEvent(event);
        case 1002:
            cursor = std::min(cursor, length);
            return UI_WINDOW_OBJECT::HandleEvent(event);
        case 1050:
        case 1052:
            if (cursor == 0) return -2;
            --cursor;
            break;
        case 1051:
        case 1053:
            if (cursor >= length) return -2;
            // In a borrowed text the cursor may not step past a final blank.
            if ((stringFlags & STF_BORROWED) && cursor + 1 == length && text[cursor] == ' ') return -2;
            ++cursor;
            removeDoneMark();
            break;
        case 1058:
        case 1059: return code;
        case 1101:
        case 1102:
        case 1103: {
            if (!Contains(event.position.column, event.position.line)) return -2;
            removeDoneMark();
            cursor = IndexAt(event.position.column);
            if (code == 1101) {
                markBegin = markEnd = cursor;
            } else if (code == 1102 && !HasMark()) {
                markBegin = markEnd = cursor;
            } else if (code == 1103) {
                // A press and release at the same spot leave an empty mark, which is not kept.
                if (HasMark() && markBegin == markEnd && oldCursor == cursor) ClearMark();
                SendDeviceEvent(1283, kMouseDevice);
                if (HasMark()) statusFlags |= kFieldMarkDone;
                if (parent && parent->HasKind(1001) && callback) return CallUserFunction(event, 1002);
            }
            markChanged = true;
            break;
        }
        case 1104:
        case 1127:
            // Without a mark the paste buffer keeps its old contents.
            if (!HasMark()) return code;
            KitPasteBuffer().assign(text + markBegin, markEnd - markBegin);
            // 1127 copies only; 1104 also removes the text. The copy has to come first, since
            // removal shifts the characters.
            if (code == 1104) {
                deleted = markEnd - markBegin;
                RemoveRange(markBegin, markEnd);
                cursor = markBegin;
            }
            ClearMark();
            statusFlags &= ~kFieldMarkDone;
            markChanged = true;
            break;
        case 1108:
        case 1109:
        case 1110:
            if (!HasMark() && cursor >= length && (stringFlags & STF_BORROWED)) return -2;
            // Read before DeleteKeys, which clears the mark.
            markChanged = HasMark();
            deleted = DeleteKeys(event, code);
            break;
        case 1105: {
            const std::string& paste = KitPasteBuffer();
            const int n = static_cast<int>(paste.size());
            // A paste goes in whole or not at all. With maxLength 11 and 7 characters present, 3
            // more fit but 4 are refused, as the terminator needs the last place.
            if (n == 0 || length + n >= maxLength) return code;
            std::memmove(text + cursor + n, text + cursor, length - cursor + 1);
            for (int i = 0; i < n; ++i) text[cursor + i] = static_cast<char>(FilterCharacter(static_cast<unsigned char>(paste[i])));
            length += n;
            cursor += n;
            inserted = n;
            break;
        }
        case 1107:
            // Toggles the mark: the first use opens an empty one at the cursor, which later cursor
            // moves stretch, and the next use drops it.
            if (HasMark())
                ClearMark();
            else
                markBegin = markEnd = cursor;
            markChanged = true;
            break;
        case 1114:
            insertMode ^= 1;
            SendDeviceEvent(insertMode ? 1296 : 1297, kCursorDevice);
            return code;
        case 1115:
            if (cursor == 0) return -2;
            // Stepping back first lets a cursor at the start of a word reach the word before. In
            // "one two" position 4 goes to 3, over the blank to 2, and on to 0.
            --cursor;
            while (cursor > 0 && text[cursor] == ' ') --cursor;
            while (cursor > 0 && text[cursor - 1] != ' ') --cursor;
            break;
        case 1116: {
            // Searches with a copy, so the cursor stays put when no further word follows.
            int c = cursor;
            while (c < length && text[c] != ' ') ++c;
            while (c < length && text[c] == ' ') ++c;
            if (c >= length) return -2;
            cursor = c;
            removeDoneMark();
            break;
        }
        case 1117: cursor = 0; break;
        case 1118:
            cursor = length;
            removeDoneMark();
            break;
        case 1119:
            // Backspace is a step left followed by a delete, so at position 0 it fails before
            // anything is removed.
            if (Edit(event, 1052) == -2) return -2;
            return Edit(event, 1108);
        case -301:
            // leftmost may overshoot the text here. In a shown field CursorUpdate brings it back:
            // with length 5 and a step of 5, a leftmost of 20 goes to 15, 10 and then 5.
            leftmost = std::max(0, leftmost + event.scroll.delta);
            cursor = std::min(leftmost, length);
            shift = 1;
            break;
        case -204:
            // Marks the whole text as finished when the field becomes current, so the first typed
            // character replaces it all, while a cursor move just drops the mark.
            if (!(stringFlags & STF_BORROWED) && (objectFlags & WOF_AUTO_CLEAR) && !(objectFlags & (WOF_VIEW_ONLY | WOF_NON_SELECTABLE))) {
                markBegin = 0;
                markEnd = length;
                cursor = length;
                statusFlags |= kFieldMarkDone;
            }
            result = UI_WINDOW_OBJECT::HandleEvent(event);
            if (statusFlags & WOS_REDISPLAY) DrawActive(code);
            return result;
        case -13:
            if (!(stringFlags & STF_BORROWED)) {
                ClearMark();
                statusFlags &= ~kFieldMarkDone;
            }
            [[fallthrough]];
        case -203:
        case -202:
            if (!Shown()) return code;
            result = UI_WINDOW_OBJECT::HandleEvent(event);
            if (parent && parent->HasKind(1001) && !parent->HasKind(1008) && code != -204) lastPalette = parent->LookupPalette(1001, code);
            if (statusFlags & WOS_REDISPLAY) DrawActive(code);
            return result;
        case -200:
        case -10:
            result = UI_WINDOW_OBJECT::HandleEvent(event);
            active = screenRegion;
            // Fields narrower than five cells scroll by single characters, because a jump of five
            // could carry the text near the cursor out of view.
            if (Display() && screenRegion.right - screenRegion.left + 1 < 5 * Display()->cellWidth) scrollStep = 1;
            // Creation blanks an unanswered field again, together with its length and cursor.
            if (code == -10 && (statusFlags & kFieldUnanswered) && text && OwnsText()) {
                text[0] = 0;
                length = 0;
                cursor = 0;
            }
            return result;
        case -9:
            result = UI_WINDOW_OBJECT::HandleEvent(event);
            if (UI_DISPLAY* d = Display()) relativeRegion.bottom = relativeRegion.top + d->cellHeight - d->preSpace - d->postSpace - 1;
            return result;
        default: return UI_WINDOW_OBJECT::HandleEvent(event);
    }
    // Common tail: the mark follows the cursor.
    if (HasMark() && cursor != oldCursor && !markChanged) {
        // The end of the mark that sat at the old cursor moves along, and the swap keeps the ends
        // ordered. From 3..3 a move to 5 gives 3..5; a jump from 5 to 0 then gives 0..3.
        if (markBegin == oldCursor)
            markBegin = cursor;
        else if (markEnd == oldCursor)
            markEnd = cursor;
        if (markBegin > markEnd) std::swap(markBegin, markEnd);
        if (statusFlags & kFieldMarkDone) {
            ClearMark();
            statusFlags &= ~kFieldMarkDone;
        }
        markChanged = true;
    }
    if (inserted || deleted) statusFlags |= kFieldChanged;
    if (Shown()) {
        // Scrolling is settled before painting, since RedrawText begins at leftmost.
        if (cursor != oldCursor || shift) shift = CursorUpdate(cursor, 0, !(objectFlags & WOF_VIEW_ONLY) || (stringFlags & STF_BORROWED));
        if (inserted || deleted || shift || markChanged || cursor != oldCursor) RedrawText(deleted, inserted, shift);
    }
    return result;
}

int UIW_STRING::HandleEvent(UI_EVENT& event)
{
    int code = MapLogicalEvent(13, event);
    // One key serves for both cut and paste, depending on whether a mark exists.
    if (code == 1106) code = HasMark() ? 1104 : 1105;
    return Edit(event, code);
}

// Scrolls in steps of scrollStep until newCursor is visible, then stores it. Returns how far the
// text moved in pixels, negative for a move to the left: five characters of width 8 scrolled off
// give -40. If leftmost did not change, the shift passed in is returned.
int UIW_STRING::CursorUpdate(int newCursor, int shift, bool show)
{
    UI_DISPLAY* d = Display();
    // With no area to measure against, the text simply starts at the cursor.
    if (!d || active.right <= active.left) {
        leftmost = cursor = newCursor;
        return shift;
    }
    const int oldLeftmost = leftmost;
    auto widthTo = [&](int from, int to) {
        std::string part(text + from, text + std::max(from, to));
        return d->TextWidth(part.c_str(), screenId, fontId | kFontNoHotKey);
    };
    while (newCursor < leftmost) leftmost = std::max(0, leftmost - scrollStep);
    while (leftmost < newCursor && active.left + widthTo(leftmost, newCursor) > active.right) leftmost = std::min(newCursor, leftmost + scrollStep);
    if (show && parent && parent->IsCurrent()) {
        const int x = active.left + widthTo(leftmost, newCursor);
        // A cursor outside the clip region is turned off, so that it does not appear over whatever
        // covers the field.
        if (x < clipRegion.left || x > clipRegion.right || active.top < clipRegion.top || active.top > clipRegion.bottom) {
            SendDeviceEvent(1280, kCursorDevice);
        } else {
            SendDeviceEvent(insertMode ? 1296 : 1297, kCursorDevice);
            SetCursorPosition(x, active.top);
        }
    }
    cursor = newCursor;
    if (leftmost > oldLeftmost) return -widthTo(oldLeftmost, leftmost);
    if (leftmost < oldLeftmost) return widthTo(leftmost, oldLeftmost);
    return shift;
}

// Repaints the visible text in up to three runs: before, inside and after the mark. The change
// flag is set even when nothing can be drawn, and a password field never gets its characters
// painted here.
void UIW_STRING::RedrawText(int deleted, int inserted, int)
{
    if (inserted || deleted) statusFlags |= kFieldChanged;
    UI_DISPLAY* d = Display();
    if (!d || !screenId || (stringFlags & STF_PASSWORD) || !lastPalette) {
        statusFlags &= ~WOS_REDISPLAY;
        return;
    }
    const LabelWatch::Drawing drawing(this);
    const UI_REGION clip = IntersectRegions(clipRegion, active);
    const UI_PALETTE* highlight = LookupPalette(2106, -204);
    const int font = fontId | kFontNoHotKey;
    int x = active.left;
    d->BeginDraw(screenId, active.left, active.top, active.right, active.bottom);
    auto run = [&](int from, int to, const UI_PALETTE* palette) {
        if (to <= from) return;
        std::string part(text + from, text + to);
        d->DrawText(screenId, x, active.top, part.c_str(), palette, -1, true, false, &clip, font);
        // Advancing by the measured width makes the next run start exactly where this one ended.
        x += d->TextWidth(part.c_str(), screenId, font);
    };
    // Without a mark both limits become length, so the first run draws everything. With leftmost
    // 2, mark 4..7 and length 10 the runs are 2..4, 4..7 and 7..10; marked text scrolled off to
    // the left is cut away by the max.
    const int begin = std::max(leftmost, HasMark() ? markBegin : length);
    const int end = std::max(begin, HasMark() ? markEnd : length);
    run(leftmost, begin, lastPalette);
    run(begin, end, highlight);
    run(std::max(leftmost, end), length, lastPalette);
    // Clears what is left of a longer text drawn earlier.
    if (x <= active.right) d->DrawRectangle(screenId, x, active.top, active.right, active.bottom, lastPalette, 0, true, false, &clip);
    d->EndDraw(screenId);
    textExtent = x - active.left + 1;
    statusFlags &= ~WOS_REDISPLAY;
}

// Paints the field after a change of state, either through Draw or as editable text, and places
// the cursor only for code -204.
void UIW_STRING::DrawActive(int code)
{
    UI_DISPLAY* d = Display();
    if (!d) return;
    const bool justified = objectFlags & (WOF_JUSTIFY_CENTER | WOF_JUSTIFY_RIGHT);
    // RedrawText always starts at the left edge, so justified text is left to Draw until the field
    // becomes current.
    if ((code != -204 && justified) || !IsSelectable()) {
        UI_EVENT e(static_cast<UIEventCode>(code));
        d->BeginDraw(screenId, screenRegion.left, screenRegion.top, screenRegion.right, screenRegion.bottom);
        Draw(e, code);
        d->EndDraw(screenId);
        statusFlags &= ~WOS_REDISPLAY;
        return;
    }
    if (!(stringFlags & STF_BORROWED)) length = ui_strlen(text);
    // Starts from the full rectangle each time; otherwise the 4-pixel insets below would add up
    // with every repaint.
    active = screenRegion;
    d->BeginDraw(screenId, screenRegion.left, screenRegion.top, screenRegion.right, screenRegion.bottom);
    if (objectFlags & WOF_BORDER) DrawBorder(code, active, screenId);
    if (lastPalette) d->DrawRectangle(screenId, active.left, active.top, active.right, active.bottom, lastPalette, 0, true, false, &clipRegion);
    d->EndDraw(screenId);
    const int textHeight = d->TextHeight("M", screenId, fontId);
    active.left += 4;
    active.right -= 4;
    // Centres the text vertically. Rows 10..29 and a text height of 16 give top 12 and bottom 27,
    // two rows free on either side.
    active.top = (active.top + active.bottom - textHeight + 1) / 2;
    active.bottom = active.top + textHeight - 1;
    RedrawText(0, 0, 0);
    if (code == -204 && (!(objectFlags & WOF_VIEW_ONLY) || (stringFlags & STF_BORROWED))) CursorUpdate(cursor, 0, true);
}

// Paints the field at rest, without mark or cursor. A password field gets its background but no
// text.
int UIW_STRING::Draw(const UI_EVENT&, int code)
{
    UI_DISPLAY* d = Display();
    if (!d) return 0;
    UI_REGION r = screenRegion;
    if (objectFlags & WOF_BORDER) DrawBorder(code, r, screenId);
    const UI_PALETTE* palette = lastPalette ? lastPalette : LookupPalette(0, code);
    d->DrawRectangle(screenId, r.left, r.top, r.right, r.bottom, palette, 0, true, false, &clipRegion);
    if (!(stringFlags & STF_PASSWORD)) {
        const UI_REGION inner{r.left + 4, r.top, r.right - 4, r.bottom};
        // Restored afterwards, so a font change made while drawing does not last.
        const int saved = fontId;
        DrawTextInRegion(inner, screenId, Text(), palette, false, code);
        fontId = saved;
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------------
UIW_PROMPT::UIW_PROMPT(int left, int top, const char* label, std::uint16_t objectFlags)
    : UIW_PROMPT(left, top, ui_strlen(label), label, objectFlags)
{
}

UIW_PROMPT::UIW_PROMPT(int left, int top, int width, const char* label, std::uint16_t objectFlags)
    : UI_WINDOW_OBJECT(left, top, std::max(width, 1), 1, objectFlags | WOF_NON_SELECTABLE)
{
    UIW_PROMPT::Request(0, nullptr, 0);
    SetText(label);
}

UIW_PROMPT::~UIW_PROMPT()
{
    // With WOF_NO_ALLOCATE_DATA the label belongs to the caller and has to outlive the prompt.
    if (!(objectFlags & WOF_NO_ALLOCATE_DATA)) delete[] text;
}

void UIW_PROMPT::SetText(const char* label)
{
    // Passing the prompt's own text skips the free and copy, which would read released memory, but
    // still derives the hot key again and redraws.
    if (label != text) {
        if (!(objectFlags & WOF_NO_ALLOCATE_DATA)) {
            delete[] text;
            text = ui_strdup(label);
        } else {
            text = const_cast<char*>(label);
        }
    }
    hotKey = ExtractHotKey(text);
    // The old area is cleared while screenRegion still has the previous bounds; a shorter label
    // would not cover the old one.
    if (screenId && Display() && lastPalette) {
        Display()->DrawRectangle(screenId, screenRegion.left, screenRegion.top, screenRegion.right, screenRegion.bottom, lastPalette, 0,
                                 true, false, &clipRegion);
        UI_EVENT create(UIEventCode::Create2), redisplay(UIEventCode::Redisplay);
        HandleEvent(create);
        HandleEvent(redisplay);
    }
}

void* UIW_PROMPT::Request(int code, void* data, int kind)
{
    switch (code) {
        case 0:
            UI_WINDOW_OBJECT::Request(0, data, 18);
            SetKinds({11, 18});
            objectFlags |= WOF_NON_SELECTABLE;
            hotKey = ExtractHotKey(text);
            break;
        case 6: UI_WINDOW_OBJECT::Request(6, data, 18); break;
        case 11: return text;
        case 12: SetText(static_cast<const char*>(data)); return data;
        case 15:
            if (data) std::strcpy(static_cast<char*>(data), Text());
            return data;
        default: return UI_WINDOW_OBJECT::Request(code, data, kind);
    }
    // Reached by codes 0 and 6 only, as the other cases return.
    if (statusFlags & WOS_REDISPLAY) {
        UI_EVENT init(UIEventCode::Initialize), create(UIEventCode::Create);
        HandleEvent(init);
        HandleEvent(create);
    }
    return data;
}

int UIW_PROMPT::HandleEvent(UI_EVENT& event)
{
    const int code = MapLogicalEvent(11, event);
    UI_DISPLAY* d = Display();
    switch (code) {
        case -200:
        case -10: {
            const int result = UI_WINDOW_OBJECT::HandleEvent(event);
            // A prompt that is not justified shrinks or grows to its measured text. This follows
            // the base class call, so it overrides the width set there.
            if (d && !(objectFlags & (WOF_JUSTIFY_CENTER | WOF_JUSTIFY_RIGHT))) {
                int width = d->TextWidth(Text(), screenId, fontId);
                if (objectFlags & WOF_BORDER) width += d->cellWidth;
                relativeRegion.right = relativeRegion.left + width;
                screenRegion.right = screenRegion.left + width;
            }
            if (d && !(objectFlags & WOF_BORDER)) {
                const int h = d->cellHeight - d->preSpace - d->postSpace - 1;
                relativeRegion.bottom = relativeRegion.top + h;
                screenRegion.bottom = screenRegion.top + h;
            }
            return result;
        }
        case -9: {
            const int result = UI_WINDOW_OBJECT::HandleEvent(event);
            statusFlags |= WOS_OWNERDRAW;
            // The prompt's hot key selects the field after it.
            if (UI_WINDOW_OBJECT* next = static_cast<UI_WINDOW_OBJECT*>(UI_ELEMENT::Next()); next && hotKey) next->hotKey = hotKey;
            return result;
        }
        default: return UI_WINDOW_OBJECT::HandleEvent(event);
    }
}

int UIW_PROMPT::Draw(const UI_EVENT&, int code)
{
    UI_DISPLAY* d = Display();
    if (!d) return 0;
    UI_REGION r = screenRegion;
    if (objectFlags & WOF_BORDER) DrawBorder(code, r, screenId);
    // Works on a copy, because the three backgrounds are replaced by the parent's so that the
    // label blends in, and the palette looked up must stay unchanged.
    UI_PALETTE blended = *LookupPalette(0, code);
    if (parent) {
        const UI_PALETTE* back = parent->lastPalette ? parent->lastPalette : parent->LookupPalette(0, code);
        blended.colorBackground = back->colorBackground;
        blended.bwBackground = back->bwBackground;
        blended.grayScaleBackground = back->grayScaleBackground;
    }
    d->DrawRectangle(screenId, r.left, r.top, r.right, r.bottom, &blended, 0, true, false, &clipRegion);
    DrawTextInRegion(r, screenId, Text(), &blended, false, code);
    return 1;
}
