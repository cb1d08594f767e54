/*
 * Edits one character buffer as a whole and shows part of it through a column of one-line fields
 * that point into it. HandleEvent turns an event into a change of the embedded editor's cursor,
 * mark or text. Cases that break out of its switch then reach UpdateLines, which wraps the text
 * again, scrolls to the cursor and copies the state into the fields, and SendScrollInformation.
 * Cursor and marks are offsets into the whole buffer; m_layout maps them to lines. The editor
 * shares the buffer and holds its length, so code that changes the text must keep both in step.
 */
#include "uikit/UIText.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "uikit/UIEventManager.h"
#include "uikit/UIStrings.h"

namespace {
bool IsBreak(char c)
{
    return c == '\r' || c == '\n';
}
/// Past at most one '\r' and one '\n', in either order.
int SkipBreak(const char* t, int pos)
{
    // "\r\n" is passed as one break, but of "\n\n" only the first is passed, so a blank line
    // between two paragraphs survives.
    if (t[pos] == '\r') {
        ++pos;
        if (t[pos] == '\n') ++pos;
    } else if (t[pos] == '\n') {
        ++pos;
        if (t[pos] == '\r') ++pos;
    }
    return pos;
}
}  // namespace

UIW_TEXT::UIW_TEXT(int left, int top, int width, int height, const char* initial, int maximum, std::uint16_t flags)
    : UIW_WINDOW(left, top, width, height, flags, 0), editor(0, 0, 0, nullptr, 1, STF_BORROWED, 0x080C)
{
    editor.advancedFlags = WOAF_NO_DESTROY;
    // Without a maximum the capacity comes from the initial text, so "abc" gives 4, or from width
    // * height when there is none. The allocation adds one more byte for the terminator.
    maxLength = maximum != -1 ? maximum : (initial ? ui_strlen(initial) + 1 : width * height);
    if (OwnsText()) {
        text = new char[maxLength + 1];
        text[0] = 0;
    }
    UIW_TEXT::Request(0, nullptr, 0);
    SetText(-1, initial);
}

UIW_TEXT::~UIW_TEXT()
{
    // The line fields point into the buffer, so they go before it is freed.
    UIW_WINDOW::DeleteAll();
    m_lines.clear();
    if (OwnsText()) delete[] text;
}

// Replaces the text and resets cursor, mark and scroll position. A borrowed buffer is adopted by
// pointer and has to outlive its use here; an owned one is copied into and cut to maxLength, so
// "hello" with a new maximum of 3 becomes "hel". A negative newMax keeps the present limit.
void UIW_TEXT::SetText(int newMax, const char* newText)
{
    if (!OwnsText()) {
        if (newMax >= 0) maxLength = newMax;
        text = const_cast<char*>(newText);
    } else {
        if (newMax > maxLength) {
            char* grown = new char[newMax + 1];
            std::strcpy(grown, text);
            // Request code 14 passes the current buffer as the new text; without this switch to
            // the copy, the code below would read freed memory.
            if (newText == text) newText = grown;
            delete[] text;
            text = grown;
        }
        if (newMax >= 0) maxLength = newMax;
        const int n = std::min(ui_strlen(newText), maxLength);
        // memmove, because newText may point into the buffer itself.
        if (newText != text) std::memmove(text, newText ? newText : "", n);
        text[n] = 0;
    }
    // The buffer may have moved, so the editor needs the new pointer, limit and length before the
    // lines are laid out from them.
    editor.text = text;
    editor.maxLength = maxLength;
    editor.length = ui_strlen(text);
    editor.cursor = 0;
    editor.leftmost = 0;
    editor.ClearMark();
    m_topLine = 0;
    if (!m_lines.empty()) UpdateLines(false, true);
    if (screenId) {
        UI_EVENT toCurrent(UIEventCode::ScrollToCurrentVertical), redisplay(UIEventCode::Redisplay);
        HandleEvent(toCurrent);
        HandleEvent(redisplay);
    }
}

void* UIW_TEXT::Request(int code, void* data, int kind)
{
    if (kind == 0) kind = 15;
    switch (code) {
        case 0:
            UIW_WINDOW::Request(0, data, 1007);
            SetKinds({15, 13, 1007});
            fontId = 1;
            windowFlags |= WNF_DRAG_SELECT;
            break;
        case 6:
            UIW_WINDOW::Request(6, data, 1007);
            windowFlags |= WNF_DRAG_SELECT;
            break;
        // Hands out the live buffer, not a copy; the pointer goes stale once SetText grows an
        // owned buffer.
        case 11: return text;
        case 12: SetText(-1, static_cast<const char*>(data)); return data;
        case 13: return &maxLength;
        case 14:
            if (data) SetText(*static_cast<int*>(data), text);
            return data;
        case 15:
            // The caller's buffer must have room for the whole text and its terminator.
            if (data) std::strcpy(static_cast<char*>(data), Text());
            return data;
        default: return UIW_WINDOW::Request(code, data, kind == 15 ? 1007 : kind);
    }
    if (kind == 15 && (statusFlags & WOS_REDISPLAY)) {
        UI_EVENT init(UIEventCode::Initialize), create(UIEventCode::Create);
        HandleEvent(init);
        HandleEvent(create);
    }
    return data;
}

// Adds up character widths until the next one would pass wrap, then cuts at the last space if
// there is one. With wrap 9 and characters of width 1, "hello world" overflows at the 'r', because
// sum starts at 1. The cut goes back to the space: the length returned is 5, and pos becomes 6,
// past the space.
int UIW_TEXT::NextLine(int wrap, int& pos) const
{
    const char* t = text;
    UI_DISPLAY* d = Display();
    const int start = pos;
    int i = pos, sum = 1, lastSpace = -1;
    // A character's width is asked of the display once a line.
    std::array<int, 256> widths;
    widths.fill(-1);
    for (; t[i] && !IsBreak(t[i]); ++i) {
        int& w = widths[static_cast<unsigned char>(t[i])];
        if (w < 0) {
            const char one[2] = {t[i], 0};
            w = d ? d->TextWidth(one, screenId, fontId | kFontNoHotKey) : 1;
        }
        if (sum + w > wrap) break;
        if (t[i] == ' ') lastSpace = i;
        sum += w;
    }
    int length = i - start;
    if (t[i] && !IsBreak(t[i])) {
        // Cut: after the last space (dropping its run), or after the last character that fits.
        if (t[i] == ' ') lastSpace = i;
        if (lastSpace > start) {
            int end = lastSpace;
            while (end > start && t[end - 1] == ' ') --end;
            length = end - start;
        } else if (length == 0) {
            // Even a character wider than the wrap width gets a line of its own; with length 0 pos
            // would not advance and Relayout would never end.
            length = 1;
        }
    }
    // Spaces after the line belong to no line, and a break right behind them is taken as well, so
    // it doesn't produce an extra empty line.
    pos = start + length;
    while (t[pos] == ' ') ++pos;
    pos = SkipBreak(t, pos);
    return length;
}

// Calls NextLine until the text ends and leaves at least one line, even for null or empty text, so
// callers may index the result of CurrentLine. "ab\r\n" gives {0, 2} and {4, 0}; the second is
// where the cursor stands after the final break.
void UIW_TEXT::Relayout()
{
    m_layout.clear();
    if (!text) {
        m_layout.push_back({0, 0});
        return;
    }
    for (int pos = 0;;) {
        const int start = pos;
        const int length = NextLine(wrapWidth, pos);
        m_layout.push_back({start, length});
        if (text[start + length] == 0 || text[pos] == 0) {
            if (pos > start + length && text[start + length] != 0) m_layout.push_back({pos, 0});  // after a final break
            break;
        }
    }
}

int UIW_TEXT::CurrentLine() const
{
    const int c = editor.cursor;
    const int n = static_cast<int>(m_layout.size());
    for (int i = 0; i < n; ++i) {
        const Line& l = m_layout[i];
        const int end = l.start + l.length;
        if (c < l.start) continue;
        const char at = text ? text[end] : 0;
        // A cursor at a line's end stays on that line before a break, a space or the terminator.
        // Where a long word was cut, it belongs to the next line: with "abcdef" cut after 3,
        // cursor 3 is on the second line.
        if (c < end || (c == end && (IsBreak(at) || at == ' ' || at == 0 || i == n - 1))) return i;
        // The cursor lies in the skipped spaces or inside the break, which count with the line
        // before them.
        if (i + 1 < n && c < m_layout[i + 1].start) return i;
    }
    return std::max(0, n - 1);
}

void UIW_TEXT::ScrollToCursor()
{
    const int current = CurrentLine();
    const int count = std::max(1, VisibleLines());
    if (current < m_topLine) m_topLine = current;
    if (current >= m_topLine + count) m_topLine = current - count + 1;
    m_topLine = std::clamp(m_topLine, 0, std::max(0, static_cast<int>(m_layout.size()) - 1));
}

void UIW_TEXT::UpdateLines(bool redraw, bool relayout)
{
    if (relayout || m_layout.empty()) Relayout();
    ScrollToCursor();
    const int current = CurrentLine();
    const int textLength = Length();
    for (int k = 0; k < VisibleLines(); ++k) {
        UIW_STRING* line = m_lines[k];
        const int index = m_topLine + k;
        const bool inText = index < static_cast<int>(m_layout.size());
        // Fields below the last line show an empty piece at the end of the text and are made
        // non-selectable.
        const Line l = inText ? m_layout[index] : Line{textLength, 0};
        // The state is saved before and compared after the update, so that just the fields that
        // differ are redrawn.
        const auto before = std::make_tuple(line->text, line->length, line->leftmost, line->markBegin, line->markEnd, line->cursor,
                                            line->statusFlags & WOS_CURRENT, line->objectFlags);
        line->text = text + l.start;
        line->length = line->maxLength = l.length;
        line->leftmost = editor.leftmost;
        line->insertMode = insertMode;
        if (inText)
            line->objectFlags &= ~WOF_NON_SELECTABLE;
        else
            line->objectFlags |= WOF_NON_SELECTABLE;
        if (index == current) {
            line->statusFlags |= WOS_CURRENT;
            line->cursor = std::clamp(editor.cursor - l.start, 0, l.length);
            SetCurrent(line);
        } else {
            line->statusFlags &= ~WOS_CURRENT;
            // The other lines keep their cursor at the shared left edge, or at their end if they
            // are shorter.
            line->cursor = std::min(editor.leftmost, l.length);
        }
        line->ClearMark();
        if (editor.HasMark() && inText) {
            // Cuts the mark down to this line and makes it relative to the line's start. A mark of
            // 3..12 on a line with start 5 and length 4 becomes 0..4; on a line outside the mark e
            // falls below b and no mark is set.
            const int b = std::max(0, editor.markBegin - l.start), e = std::min(l.length, editor.markEnd - l.start);
            if (e >= b) {
                line->markBegin = b;
                line->markEnd = e;
            }
        }
        const auto after = std::make_tuple(line->text, line->length, line->leftmost, line->markBegin, line->markEnd, line->cursor,
                                           line->statusFlags & WOS_CURRENT, line->objectFlags);
        if (redraw && screenId && before != after) {
            UI_EVENT redisplay(UIEventCode::Redisplay);
            line->HandleEvent(redisplay);
            UI_EVENT peek;
            if (Kit().eventManager) Kit().eventManager->Get(peek, kQueueNoWait | kQueuePeek);
        }
    }
}

// Builds the fields anew from the present screen region, font and borders. It discards the old
// ones first, so pointers from LineField don't survive this call.
void UIW_TEXT::CreateLines()
{
    UIW_WINDOW::DeleteAll();
    m_lines.clear();
    UI_DISPLAY* d = Display();
    if (!d) return;
    client = screenRegion;
    if (objectFlags & WOF_BORDER) client = {client.left + 1, client.top + 1, client.right - 1, client.bottom - 1};
    // The first clip region, if there is one, replaces the area computed from the border.
    if (UI_REGION_ELEMENT* first = clipList.First()) client = first->region;
    wrapWidth = (windowFlags & WNF_NO_WRAP) ? 4085 : client.right - client.left + 1 - 10;
    lineHeight = std::max(1, d->TextHeight("M", screenId, fontId) + d->preSpace + d->postSpace);
    const int width = client.right - client.left + 1;
    // Only whole lines get a field: a client height of 50 with a line height of 16 gives 3, and
    // the last 2 rows stay free.
    for (int offset = 0; offset + lineHeight <= client.bottom - client.top + 1; offset += lineHeight) {
        auto* line = new UIW_STRING(0, offset, width, text, 1024, STF_BORROWED,
                                    static_cast<std::uint16_t>((objectFlags & (WOF_VIEW_ONLY | WOF_NON_SELECTABLE)) | WOF_NO_ALLOCATE_DATA));
        line->statusFlags |= WOS_GRAPHICS;
        line->relativeRegion = {0, offset, width - 1, offset + lineHeight - 1};
        line->paletteTable = paletteTable;
        line->fontId = fontId | kFontNoHotKey;
        line->parent = this;
        UI_LIST::Add(line);
        m_lines.push_back(line);
    }
    // The fields need their text, cursor and mark before they receive Initialize and Create below.
    UpdateLines(false, true);
    for (UIW_STRING* line : m_lines) {
        UI_EVENT init(UIEventCode::Initialize), create(UIEventCode::Create);
        line->HandleEvent(init);
        // Sets the height again after Initialize, so that Create works with exactly lineHeight
        // rows.
        line->relativeRegion.bottom = line->relativeRegion.top + lineHeight - 1;
        line->HandleEvent(create);
    }
}

// Drops a finished mark, one completed by the mouse or set by auto-clear. A mark begun with code
// 1107 lacks the flag and stays, so later movements extend it.
void UIW_TEXT::RemoveDoneMark()
{
    if (editor.statusFlags & kFieldMarkDone) {
        editor.statusFlags &= ~kFieldMarkDone;
        editor.ClearMark();
    }
}

// Opens a gap of n characters at the given offset, terminator included. The caller must have
// checked that n more characters fit; inserting 2 at offset 2 of "abcd" moves 3 bytes. The length
// changes last because the move still needs the old one.
void UIW_TEXT::Insert(int at, const char* chars, int n)
{
    std::memmove(text + at + n, text + at, Length() - at + 1);
    std::memcpy(text + at, chars, n);
    editor.length += n;
    editor.statusFlags |= kFieldChanged;
}

void UIW_TEXT::MoveVertically(int lines)
{
    if (m_layout.empty()) Relayout();
    const int current = CurrentLine();
    const Line& from = m_layout[current];
    const int column = editor.cursor - from.start;
    const int target = std::clamp(current + lines, 0, static_cast<int>(m_layout.size()) - 1);
    const Line& to = m_layout[target];
    const int old = editor.cursor;
    // The column counts characters, not pixels, and is cut to the target line: from column 10 into
    // a line of 4 the cursor lands at its end.
    editor.cursor = to.start + std::min(column, to.length);
    if (editor.HasMark() && old != editor.cursor) {
        // The mark end that stood at the old cursor follows it, while the other is the anchor. If
        // they cross they are swapped: mark 5..9 with the cursor going from 9 to 2 becomes 2..5.
        if (editor.markBegin == old) editor.markBegin = editor.cursor;
        else editor.markEnd = editor.cursor;
        if (editor.markBegin > editor.markEnd) std::swap(editor.markBegin, editor.markEnd);
    }
}

// Moves the cursor within the wrapped lines and returns -2 where it can't go further, which
// HandleEvent passes on without a redraw. Codes without a case here go to the editor.
int UIW_TEXT::MoveHorizontally(int code)
{
    const int current = CurrentLine();
    const Line& l = m_layout[current];
    const int old = editor.cursor;
    switch (code) {
        case 1052:
            if (editor.cursor == 0) return -2;
            if (current > 0 && editor.cursor == l.start) {
                const Line& p = m_layout[current - 1];
                editor.cursor = p.start + p.length;  // back over the break or the wrap space
            } else {
                --editor.cursor;
            }
            break;
        case 1053:
            if (editor.cursor >= Length()) return -2;
            // From a line's end the cursor jumps to the next line's start, so in "ab\r\ncd" it
            // goes from 2 to 4 and never stops inside the break.
            if (editor.cursor == l.start + l.length && current + 1 < static_cast<int>(m_layout.size()))
                editor.cursor = m_layout[current + 1].start;
            else
                ++editor.cursor;
            break;
        case 1117: editor.cursor = l.start; break;
        case 1118: editor.cursor = l.start + l.length; break;
        default: {
            UI_EVENT none;
            if (editor.Edit(none, code) == -2) return -2;
        }
    }
    // Codes 1115 and 1116 are left out because the editor's own Edit has already run for them.
    if (editor.HasMark() && old != editor.cursor && code != 1115 && code != 1116) {
        if (editor.markBegin == old) editor.markBegin = editor.cursor;
        else editor.markEnd = editor.cursor;
        if (editor.markBegin > editor.markEnd) std::swap(editor.markBegin, editor.markEnd);
    }
    return code;
}

int UIW_TEXT::InsertBreak()
{
    // A break takes two characters; if they don't fit the text stays as it is, yet the code is
    // returned as for a break that was inserted.
    if (Length() + 2 > maxLength) return 1002;
    Insert(editor.cursor, "\r\n", 2);
    editor.cursor += 2;
    // The cursor now starts a new line, so the view returns to the left edge.
    editor.leftmost = 0;
    return 1002;
}

// Handles the deletions that depend on wrapped lines, which the editor doesn't know, and leaves
// the others, and those with a mark, to the editor. The layout is out of date afterwards until
// UpdateLines runs.
int UIW_TEXT::DeleteKeys(UI_EVENT& event, int code)
{
    const int current = CurrentLine();
    const Line& l = m_layout[current];
    const int lineEnd = l.start + l.length;
    if (!editor.HasMark() && code == 1110) {
        // Deletes up to the end of the wrapped line and keeps its break; at the line's end nothing
        // happens.
        const int n = lineEnd - editor.cursor;
        if (n > 0) {
            std::memmove(text + editor.cursor, text + lineEnd, Length() - lineEnd + 1);
            editor.length -= n;
            editor.statusFlags |= kFieldChanged;
        }
        return code;
    }
    if (!editor.HasMark() && code == 1108 && editor.cursor == lineEnd && editor.cursor < Length()) {
        // At a line's end: the wrap space, else the break, joins the lines.
        const int end = text[editor.cursor] == ' ' ? editor.cursor + 1 : SkipBreak(text, editor.cursor);
        // Takes "\r\n" out in one piece, since removing a single character would leave half a
        // break. The + 1 moves the terminator too.
        std::memmove(text + editor.cursor, text + end, Length() - end + 1);
        editor.length -= end - editor.cursor;
        editor.statusFlags |= kFieldChanged;
        return code;
    }
    editor.Edit(event, code);
    return code;
}

// Reports the position in characters, not in lines or pixels. It relies on the m_layout and
// m_topLine that UpdateLines has just set.
void UIW_TEXT::SendScrollInformation()
{
    if (m_layout.empty()) return;
    const int current = CurrentLine();
    const Line& l = m_layout[current];
    if (horizontalScrollBar) {
        UI_EVENT h(UIEventCode::SetHorizontalScroll);
        const int cell = Display() ? std::max(1, Display()->cellWidth) : 1;
        h.scroll = {editor.cursor - l.start, 0, l.length, std::min(wrapWidth / cell, l.length), 1};
        horizontalScrollBar->HandleEvent(h);
    }
    if (verticalScrollBar) {
        UI_EVENT v(UIEventCode::SetVerticalScroll);
        int showing = 0;
        // Each line counts one more than its length, so visible lines of 10 and 5 characters make
        // 17. Code -300 below converts its delta by the same measure.
        for (int k = 0; k < VisibleLines() && m_topLine + k < static_cast<int>(m_layout.size()); ++k) showing += m_layout[m_topLine + k].length + 1;
        // On the last line l.start equals the upper end of the range, so the bar can reach its
        // end.
        v.scroll = {l.start, 0, Length() - l.length, showing, l.length + 1};
        verticalScrollBar->HandleEvent(v);
    }
}

int UIW_TEXT::HandleEvent(UI_EVENT& event)
{
    const int code = MapLogicalEvent(15, event);
    const bool editing = code == 10 || (code >= 1101 && code <= 1127) || code == 1002;
    // A view-only text ignores the editing codes but lets the mouse codes 1101 to 1103 through,
    // which then move just the cursor. Codes 1050 to 1059 aren't in the editing range and still
    // work.
    if (ViewOnly() && editing && code != 1101 && code != 1102 && code != 1103) {
        if (code == 1002) return UIW_WINDOW::HandleEvent(event);
        return code == 10 ? -2 : code;
    }
    if (m_layout.empty()) Relayout();
    int result = code;
    switch (code) {
        case 10:
        case 1105: {
            const int before = Length();
            editor.insertMode = insertMode;
            result = editor.Edit(event, code);
            // Runs after Edit, so that the editor still sees the finished mark while it handles
            // the key.
            RemoveDoneMark();
            // In insert mode an unchanged length together with -2 means that nothing was typed, so
            // the lines need no update. Overtyping can keep the length and is therefore not
            // tested.
            if (before == Length() && insertMode && code == 10 && result == -2) return -2;
            break;
        }
        case 1001:
            if (!ViewOnly() && event.position.column >= client.left && event.position.column <= client.right &&
                event.position.line >= client.top && event.position.line <= client.bottom) {
                SendDeviceEvent(1297, kMouseDevice);
                return code;
            }
            return UIW_WINDOW::HandleEvent(event);
        case 1002:
            if (static_cast<int>(event.type) != 10) return UIW_WINDOW::HandleEvent(event);
            if (editor.HasMark()) {
                editor.Edit(event, 1127);
            } else {
                InsertBreak();
            }
            break;
        case 1050:
        case 1058:
        case 1051:
        case 1059: {
            RemoveDoneMark();
            const int current = CurrentLine();
            const int last = static_cast<int>(m_layout.size()) - 1;
            const bool up = code == 1050 || code == 1058;
            if ((up && current == 0) || (!up && current == last)) return code;
            // A page keeps one line of the previous view: 10 visible lines move by 9, and the step
            // is at least 1.
            const int page = std::max(1, VisibleLines() - 1);
            MoveVertically(code == 1050 ? -1 : code == 1051 ? 1 : (up ? -page : page));
            break;
        }
        case 1052:
        case 1115:
        case 1117:
        case 1053:
        case 1116:
        case 1118:
            RemoveDoneMark();
            if (MoveHorizontally(code) == -2) return -2;
            break;
        case 1054:
        case 1055: return -2;
        case 1056:
        case 1057:
            RemoveDoneMark();
            if (editor.HasMark()) {
                // The anchor is the mark end away from the cursor. For mark 5..9 with the cursor
                // at 9, code 1056 gives 0..5 and code 1057 gives 5 to the end of the text.
                const int anchor = editor.markBegin == editor.cursor ? editor.markEnd : editor.markBegin;
                editor.markBegin = code == 1056 ? 0 : anchor;
                editor.markEnd = code == 1056 ? anchor : Length();
            }
            editor.cursor = code == 1056 ? 0 : Length();
            break;
        case 1101:
        case 1102:
        case 1103: {
            const int x = event.position.column, y = event.position.line;
            if ((statusFlags & WOS_NON_SELECTABLE_MOUSE) || y < client.top || y > client.bottom || x < client.left || x > client.right)
                return UI_WINDOW_OBJECT::HandleEvent(event);
            if (code != 1102) RemoveDoneMark();
            // The strip below the last whole line counts as the last field, and a click below the
            // text goes to the last line.
            const int k = std::clamp((y - client.top) / lineHeight, 0, VisibleLines() - 1);
            const int index = std::min(m_topLine + k, static_cast<int>(m_layout.size()) - 1);
            UIW_STRING* line = m_lines[k];
            // IndexAt works on the field's own text, and a field below the end of the text is
            // empty, so the chosen line is loaded into it first.
            line->text = text + m_layout[index].start;
            line->length = m_layout[index].length;
            const int at = m_layout[index].start + line->IndexAt(x);
            if (ViewOnly()) {
                editor.cursor = at;
                break;
            }
            if (code == 1101) {
                editor.cursor = at;
                // The press sets an empty mark as the anchor, dragging stretches it, and the
                // release drops it if it is still empty or else flags it as finished.
                editor.markBegin = editor.markEnd = at;
            } else if (code == 1102) {
                if (!editor.HasMark()) editor.markBegin = editor.markEnd = editor.cursor;
                const int anchor = editor.markBegin == editor.cursor ? editor.markEnd : editor.markBegin;
                editor.cursor = at;
                editor.markBegin = std::min(anchor, at);
                editor.markEnd = std::max(anchor, at);
            } else {
                if (editor.HasMark() && editor.markBegin == editor.markEnd) editor.ClearMark();
                if (editor.HasMark()) editor.statusFlags |= kFieldMarkDone;
            }
            break;
        }
        case 1104:
        case 1108:
        case 1109:
        case 1110: DeleteKeys(event, code); break;
        case 1107:
            RemoveDoneMark();
            if (editor.HasMark())
                editor.ClearMark();
            else
                editor.markBegin = editor.markEnd = editor.cursor;
            break;
        case 1114:
            insertMode ^= 1;
            editor.insertMode = insertMode;
            SendDeviceEvent(insertMode ? 1296 : 1297, kCursorDevice);
            break;
        // Deletes backward by stepping back and then deleting forward: in "ab\r\ncd" without a
        // mark, the cursor goes from 4 to 2 and code 1108 removes the break.
        case 1119: {
            const int current = CurrentLine();
            const Line& l = m_layout[current];
            // After a wrap space the cursor goes back by one character only; MoveHorizontally
            // would jump over the whole run of spaces.
            if (current > 0 && editor.cursor == l.start && editor.cursor > 0 && text[editor.cursor - 1] == ' ') {
                --editor.cursor;
            } else if (MoveHorizontally(1052) == -2) {
                return -2;
            }
            Relayout();
            DeleteKeys(event, 1108);
            break;
        }
        case 1127: editor.Edit(event, 1127); break;
        case -301: {
            const Line& l = m_layout[CurrentLine()];
            // Limits the step so that leftmost stays between 0 and the line's length: at 5, a
            // delta of -20 becomes -5.
            const int delta = std::clamp(event.scroll.delta, -editor.leftmost, std::max(0, l.length - editor.leftmost));
            editor.leftmost += delta;
            editor.cursor = std::clamp(editor.cursor + delta, l.start, l.start + l.length);
            break;
        }
        case -300: {
            const int delta = event.scroll.delta;
            if (delta == 0) return code;
            const int current = CurrentLine();
            const int length = m_layout[current].length;
            // Turns a delta in characters into whole lines. With a current line of 10 and a delta
            // of 25, 14 remain; following lines of 5 count 6 each, two of them fit, and lines ends
            // at 3.
            const int remaining = std::abs(delta) <= length ? 0 : std::abs(delta) - (length + 1);
            int lines = 1, passed = 0;
            for (int i = current + (delta > 0 ? 1 : -1); i >= 0 && i < static_cast<int>(m_layout.size()); i += delta > 0 ? 1 : -1) {
                passed += m_layout[i].length + 1;
                if (passed > remaining) break;
                ++lines;
            }
            if ((delta < 0 && current == 0) || (delta > 0 && current + 1 >= static_cast<int>(m_layout.size()))) return code;
            // The top moves by as many lines as the cursor, which keeps its row on the screen
            // unless the clamp steps in.
            m_topLine = std::clamp(m_topLine + (delta > 0 ? lines : -lines), 0, std::max(0, static_cast<int>(m_layout.size()) - VisibleLines()));
            MoveVertically(delta > 0 ? lines : -lines);
            break;
        }
        // These codes change nothing themselves and just run the common tail, which refreshes the
        // fields and the scroll bars.
        case -304:
        case -305: break;
        case -204:
            editor.insertMode = insertMode;
            if ((objectFlags & WOF_AUTO_CLEAR) && !(objectFlags & (WOF_VIEW_ONLY | WOF_NON_SELECTABLE))) {
                // Marks the whole text as finished, so a plain cursor movement drops the mark
                // again.
                editor.markBegin = 0;
                editor.markEnd = editor.cursor = Length();
                editor.statusFlags |= kFieldMarkDone;
                UpdateLines(false, true);
            }
            return UIW_WINDOW::HandleEvent(event);
        case -13:
            RemoveDoneMark();
            UpdateLines(false, true);
            return UIW_WINDOW::HandleEvent(event);
        case -200:
        case -10:
            UIW_WINDOW::DeleteAll();
            m_lines.clear();
            clipList.DeleteAll();
            result = UIW_WINDOW::HandleEvent(event);
            // Must follow the window's own handling, since it reads screenRegion and the clip list
            // that was emptied above.
            CreateLines();
            SendScrollInformation();
            return result;
        default: return UIW_WINDOW::HandleEvent(event);
    }
    // The editor is never shown, so its changed bit is passed on to this object.
    if (editor.statusFlags & kFieldChanged) statusFlags |= kFieldChanged;
    UpdateLines(true, true);
    SendScrollInformation();
    return result;
}
