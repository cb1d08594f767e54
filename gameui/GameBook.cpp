/*
 * Shows a paged hypertext book whose topics, names, keywords and layout are entries of one
 * resource. The constructor reads the tables and picks the first topic; LayOut then turns the
 * topic's text into widgets for the current page and counts the pages. Buttons and page keys go
 * through Act, which changes topic or position and sends the book a Redisplay event. Layout walks
 * the whole topic through AddRun and NewLine, sharing one cursor of column, row and page, and
 * creates text widgets just where that page equals the position shown.
 */
#include "gameui/GameBook.h"

#include <algorithm>

#include "Arena/GameMain.h"
#include "gameui/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/ProgramWidgets.h"
#include "common/ResourceLoader.h"
#include "uikit/GlobalUILock.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIStrings.h"
#include "uikit/UIWindowManager.h"
#include "zephlib/Logger.h"

namespace {
constexpr std::int32_t kEsc = 0x011B, kPgDnKey = 20960, kPgUpKey = 18912;
constexpr std::size_t kNameBytes = 80;

int CellWidth() { return Kit().display ? std::max(Kit().display->cellWidth, 1) : 8; }
int CellHeight() { return Kit().display ? std::max(Kit().display->cellHeight, 1) : 16; }

// Turns text cells into a pixel region with inclusive edges, hence the -1. With cells of 8 x 16,
// column 2, row 3 and 5 columns give left 16, top 48, right 55, bottom 63.
template <class T>
T* AtCell(T* o, int col, int row, int cols)
{
    const int cw = CellWidth(), ch = CellHeight();
    o->relativeRegion = {col * cw, row * ch, (col + cols) * cw - 1, (row + 1) * ch - 1};
    o->statusFlags |= WOS_GRAPHICS;
    return o;
}

// Reads four bytes, lowest first; the caller must make sure they exist. Going through uint8_t
// keeps a byte of 0x80 or more from spreading its sign into the higher bits.
std::uint32_t U32(const std::string& b, std::size_t at)
{
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at])) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 2])) << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}

void LogLine(const std::string& line)
{
    if (!DebugLogName().empty()) *Logger::GetInstance(DebugLogName()) << line << "\n";
}

/// One entry of the book's resource, copied (empty when absent) and given back at once.
std::string Entry(std::uint32_t base, int index)
{
    // The base has its low 16 bits clear, so the index fills them: 0x7B1A0000 with index 3 gives
    // 0x7B1A0003.
    const std::uint32_t id = base | static_cast<std::uint32_t>(index & 0xFFFF);
    const std::string* bytes = ResourceLoader::LoadBytes(id);
    if (!bytes) return {};
    std::string copy = *bytes;
    ResourceLoader::Free(id);
    return copy;
}

// Order is x1, y1, x2, y2 in cells, and negative values count back from the right or bottom edge.
// Rectangle 0 is the text area; 2, 3, 5 and 6 hold Back, Index, PgDn and PgUp, matching the Action
// values.
const UIW_GAME_BOOK::Rect kBuiltInLayout[7] = {{1, 1, -1, -4}, {0, 0, 0, 0}, {30, -2, 42, -1}, {44, -2, 56, -1},
                                               {48, -2, 68, -1}, {2, -2, 14, -1}, {16, -2, 28, -1}};
}  // namespace

UIW_GAME_BOOK::UIW_GAME_BOOK(int left, int top, int width, int height) : UIW_WINDOW(left, top, width, height, WOF_BORDER) {}

UIW_GAME_BOOK::UIW_GAME_BOOK(int left, int width, const char* start, std::uint32_t resourceBase, int top, int height)
    : UIW_WINDOW(left, top, width, height, 0, 4), base(resourceBase & 0xFFFF0000u)
{
    statusFlags |= WOS_GRAPHICS;
    const int rows = (height + 1) / CellHeight(), cols = (width + 1) / CellWidth();
    const std::string layout = Entry(base, 3);
    m_rects = ReadLayout(&layout);
    // Resolves the negative cells against the window's size. At 480 x 360 with 8 x 16 cells there
    // are 60 columns and 22 rows, so the built-in text area {1, 1, -1, -4} becomes columns 1 to 57
    // and rows 1 to 17.
    for (Rect& r : m_rects) {
        if (r.y1 < 0) r.y1 += rows - 1;
        if (r.y2 < 0) r.y2 += rows - 1;
        if (r.x1 < 0) r.x1 += cols - 2;
        if (r.x2 < 0) r.x2 += cols - 2;
    }
    Rect& text = m_rects[0];
    if (text.x2 - text.x1 + 1 < 25) text.x2 = text.x1 + 24;
    const std::string table = Entry(base, 0);
    attachments = table.size() >= 4 ? static_cast<std::uint32_t>(table.size() / 4 - 1) : 0;
    std::string fault;
    keywords = ReadTopicList(Entry(base, 2), &fault);
    if (!fault.empty()) LogLine("Help book keywords: " + fault);
    // Cleared so that a fault in the keywords is not logged again as one in the names.
    fault.clear();
    names = ReadTopicList(Entry(base, 1), &fault);
    if (!fault.empty()) LogLine("Help book topic names: " + fault);
    const Keyword* k = FindKeyword(start, keywords);
    topic = k ? k->topic : kIndexTopic;
    position = 1;
    // The opening topic lies beneath the history, so Back can still reach it once when no pushed
    // entry is left.
    bottom = {topic, 1};
    const Keyword* name = FindTopicByNumber(names, topic);
    title = name ? name->word : std::string();
    // The title must stay last, because GoToTopic finds it through m_frame.back(). LayOut spares
    // the widgets listed here when it clears the page.
    m_frame = {new UIW_BORDER, new UIW_MAXIMIZE_BUTTON, new UIW_MINIMIZE_BUTTON, new UIW_SYSTEM_BUTTON, new UIW_TITLE(title.c_str())};
    for (UI_WINDOW_OBJECT* o : m_frame) AddObject(o);
    Current() = this;
    LayOut();
}

UIW_GAME_BOOK::~UIW_GAME_BOOK()
{
    // Retired widgets were taken out of the window's children, so the book has to delete them
    // itself. Current is cleared only if no other book has taken its place.
    for (UI_WINDOW_OBJECT* o : m_retired) delete o;
    if (Current() == this) Current() = nullptr;
}

UIW_GAME_BOOK*& UIW_GAME_BOOK::Current()
{
    static UIW_GAME_BOOK* book = nullptr;
    return book;
}

// The pointer returned points into the list and lasts only as long as that vector stays unchanged.
const UIW_GAME_BOOK::Keyword* UIW_GAME_BOOK::FindKeyword(const char* text, const std::vector<Keyword>& list)
{
    if (!text) return nullptr;
    for (const Keyword& k : list)
        if (ui_stricmp(k.word.c_str(), text) == 0) return &k;
    for (auto k = list.rbegin(); k != list.rend(); ++k)
        if (ui_stricmp(k->word.c_str(), text) == 0) return &*k;
    return nullptr;
}

const UIW_GAME_BOOK::Keyword* UIW_GAME_BOOK::FindTopicByNumber(const std::vector<Keyword>& list, int number)
{
    for (const Keyword& k : list)
        if (k.topic == number) return &k;
    return nullptr;
}

// Each record is a text, its zero and four bytes of number, of which the low 16 bits are kept. A
// five-letter word at byte 0 has its zero at 5, its number at 6 to 9, and the next record at 10.
// On a fault the records already read are still returned.
std::vector<UIW_GAME_BOOK::Keyword> UIW_GAME_BOOK::ReadTopicList(const std::string& bytes, std::string* fault)
{
    std::vector<Keyword> out;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t end = bytes.find('\0', at);
        if (end == std::string::npos || end - at > kNameBytes) {
            if (fault) *fault = "a text at byte " + std::to_string(at) + " is unterminated or longer than 80 bytes";
            break;
        }
        if (bytes.size() - (end + 1) < 4) {
            if (fault) *fault = "the record at byte " + std::to_string(at) + " is cut short";
            break;
        }
        out.push_back({bytes.substr(at, end - at), static_cast<int>(U32(bytes, end + 1) & 0xFFFF)});
        at = end + 5;
    }
    return out;
}

std::vector<UIW_GAME_BOOK::Rect> UIW_GAME_BOOK::ReadLayout(const std::string* bytes)
{
    std::vector<Rect> out(std::begin(kBuiltInLayout), std::end(kBuiltInLayout));
    if (!bytes || bytes->size() < 7 * 16) return out;
    for (std::size_t i = 0; i < 7; ++i) {
        const auto v = [&](std::size_t k) { return static_cast<int>(static_cast<std::int32_t>(U32(*bytes, i * 16 + k * 4))); };
        // Cells far outside any screen are refused: the built-in rectangle stays.
        const Rect r{v(0), v(1), v(2), v(3)};
        if (std::max({std::abs(r.x1), std::abs(r.y1), std::abs(r.x2), std::abs(r.y2)}) <= 1000) out[i] = r;
    }
    return out;
}

void UIW_GAME_BOOK::PushHistory()
{
    // When 48 entries are held, the oldest moves to the bottom slot and makes that slot usable
    // again. Back therefore still ends at the oldest entry kept, not straight at the index.
    if (history.size() == kHistoryEntries) {
        bottom = history.front();
        bottomUsed = false;
        history.pop_front();
    }
    history.push_back({topic, position});
}

UIW_GAME_BOOK::HistoryEntry UIW_GAME_BOOK::PopHistory()
{
    if (!history.empty()) {
        const HistoryEntry e = history.back();
        history.pop_back();
        return e;
    }
    if (!bottomUsed) {
        bottomUsed = true;
        return bottom;
    }
    return {kIndexTopic, 1};
}

// Changes only the topic, page and title; the caller must have the page laid out again. When the
// topic is the same, the page argument is ignored.
bool UIW_GAME_BOOK::GoToTopic(int newTopic, UIW_GAME_BOOK& book, int page)
{
    if (book.topic == newTopic) return false;
    book.topic = newTopic;
    book.position = page;
    const Keyword* name = FindTopicByNumber(book.names, newTopic);
    book.title = name ? name->word : "Topic " + std::to_string(newTopic);
    if (!book.m_frame.empty())
        if (auto* t = dynamic_cast<UIW_TITLE*>(book.m_frame.back())) t->SetText(book.title.c_str());
    return true;
}

bool UIW_GAME_BOOK::Act(int action)
{
    bool changed = false;
    switch (action) {
        case kPageDown:
            if (position < pages) ++position, changed = true;
            break;
        case kPageUp:
            if (position > 1) --position, changed = true;
            break;
        case kIndex:
        case kContents: {
            const int target = action == kIndex ? kIndexTopic : kUnknownTopic;
            // GoToTopic refuses a topic already shown, so nothing is pushed then; otherwise Back
            // would have an entry leading nowhere.
            if (topic != target) PushHistory();
            changed = GoToTopic(target, *this, 1);
            break;
        }
        case kBack: {
            const HistoryEntry e = PopHistory();
            changed = GoToTopic(e.topic, *this, e.position);
            break;
        }
        default: break;
    }
    if (changed) {
        UI_EVENT redisplay(UIEventCode::Redisplay);
        HandleEvent(redisplay);
    }
    return changed;
}

// Past the last row the cursor returns to the top of the next layout page. With rows 1 to 17, the
// line after row 17 is row 1 of the following page.
void UIW_GAME_BOOK::NewLine()
{
    m_col = m_rects[0].x1;
    if (++m_row > m_rects[0].y2) {
        m_row = m_rects[0].y1;
        ++m_layoutPage;
    }
}

void UIW_GAME_BOOK::AddRun(bool link, const std::string& run)
{
    const Rect& area = m_rects[0];
    const int width = area.x2 - area.x1 + 1;
    // A link is never split: it is cut to the area's width and moves to a new line if it does not
    // fit. In columns 1 to 57, a link of 8 cells fits at column 50, while one of 9 wraps. One
    // blank column is left after it.
    if (link) {
        const std::string text = run.substr(0, static_cast<std::size_t>(width));
        if (m_col + static_cast<int>(text.size()) > area.x2 + 1 && m_col > area.x1) NewLine();
        if (m_layoutPage == position) {
            auto* k = AtCell(new UIW_KEYWORD(0, 0, static_cast<int>(text.size()), text.c_str()), m_col, m_row, static_cast<int>(text.size()));
            // The link draws its text 4 pixels in from each side.
            k->relativeRegion.left -= 4;
            k->relativeRegion.right += 4;
            AddObject(k);
            shown.push_back("[" + text + "]");
        }
        m_col += static_cast<int>(text.size()) + 1;
        if (m_col > area.x2) NewLine();
        return;
    }
    std::size_t at = 0;
    while (at < run.size()) {
        while (at < run.size() && run[at] == ' ') ++at;
        if (at >= run.size()) break;
        if (run[at] == '\n') {
            NewLine();
            ++at;
            continue;
        }
        if (run.compare(at, 2, "\\ ") == 0) {
            at += 2;
            continue;
        }
        // Columns left on this line, counting the cursor's own. Since room is positive and the
        // text here starts with neither a space nor a newline, each pass below uses up at least
        // one character.
        const int room = area.x2 + 1 - m_col;
        if (room <= 0) {
            NewLine();
            continue;
        }
        std::size_t len = 0;
        bool endedByLine = false;
        while (len < static_cast<std::size_t>(room) && at + len < run.size()) {
            if (run[at + len] == '\n') {
                endedByLine = true;
                break;
            }
            ++len;
        }
        bool broken = false;
        // The line is full in the middle of a word, so it is cut after its last space, preferring
        // one not marked by a backslash. With room for 10, "launch range is" stops at "launch
        // ran", is cut to 7 characters, and "range" starts the next line. Without a space the word
        // is cut at the edge.
        if (!endedByLine && len == static_cast<std::size_t>(room) && at + len < run.size() && run[at + len] != ' ' && run[at + len] != '\n') {
            std::size_t cut = std::string::npos, anyCut = std::string::npos;
            bool escaped = false;
            for (std::size_t i = 0; i < len; ++i) {
                if (run[at + i] == '\\') escaped = !escaped;
                if (run[at + i] == ' ') {
                    anyCut = i + 1;
                    if (!escaped) cut = i + 1;
                }
            }
            if (cut == std::string::npos) cut = anyCut;
            if (cut != std::string::npos) len = cut;
            broken = true;
        } else if (len == static_cast<std::size_t>(room)) {
            broken = true;
        }
        // Backslashes are dropped from the drawn text, and so are trailing spaces.
        std::string piece;
        for (std::size_t i = 0; i < len; ++i) {
            if (run[at + i] == '\\' && i + 1 < len) ++i;
            if (run[at + i] != '\\') piece += run[at + i];
        }
        while (!piece.empty() && piece.back() == ' ') piece.pop_back();
        if (!piece.empty() && m_layoutPage == position) {
            AddObject(AtCell(new UIW_NORMAL_TEXT(0, 0, piece.c_str()), m_col, m_row, static_cast<int>(piece.size())));
            shown.push_back(piece);
        }
        // The cursor moves by the full length, dropped spaces included, so a link after "see "
        // starts four columns further on and not against the word.
        m_col += static_cast<int>(len);
        at += len;
        if (endedByLine) {
            NewLine();
            ++at;
        } else if (broken || m_col > area.x2) {
            NewLine();
        }
    }
}

void UIW_GAME_BOOK::LayOut()
{
    if (m_rects.empty()) return;
    Current() = this;
    // A link being clicked lays the book out from inside its own handler: the old page's widgets are
    // kept until the next layout instead of being deleted under it.
    for (UI_WINDOW_OBJECT* o : m_retired) delete o;
    m_retired.clear();
    // The next child is fetched before the current one is removed from the list. The navigation
    // buttons are not in m_frame, so they are retired and built anew along with the text.
    for (UI_WINDOW_OBJECT* o = First(); o;) {
        UI_WINDOW_OBJECT* next = Next(o);
        if (std::find(m_frame.begin(), m_frame.end(), o) == m_frame.end()) {
            RemoveObject(o);
            m_retired.push_back(o);
        }
        o = next;
    }
    shown.clear();
    m_layoutPage = 1;
    m_col = m_rects[0].x1;
    m_row = m_rects[0].y1;
    static const std::pair<const char*, int> kButtons[] = {{"PgUp", kPageUp}, {"PgDn", kPageDown}, {"Index", kIndex}, {"Back", kBack}};
    for (const auto& [text, action] : kButtons) {
        const Rect& r = m_rects[static_cast<std::size_t>(action == kBack ? 2 : action == kIndex ? 3 : action)];
        AddObject(AtCell(new UIW_GB_BUTTON(0, 0, r.x2 - r.x1 + 1, text, action), r.x1, r.y1, std::max(r.x2 - r.x1 + 1, 1)));
    }
    const std::string text = Entry(base, topic);
    std::size_t at = 0;
    bool link = false;
    // Byte 0xE0 switches to link text and 0xEA back to plain text; a zero byte ends the topic. The
    // runs between the marks go to AddRun in order, with the cursor carried from one to the next.
    while (at < text.size() && text[at] != '\0') {
        std::size_t end = at;
        while (end < text.size() && text[end] != '\0' && text[end] != '\xE0' && text[end] != '\xEA') ++end;
        if (end > at) AddRun(link, text.substr(at, end - at));
        if (end >= text.size() || text[end] == '\0') break;
        link = text[end] == '\xE0';
        at = end + 1;
    }
    // Text that exactly fills a page leaves the cursor at the top left of a new, empty page, which
    // is not counted. Ending there on layout page 2 gives 1 page.
    pages = m_layoutPage - (m_row == m_rects[0].y1 && m_col == m_rects[0].x1 && m_layoutPage > 1 ? 1 : 0);
    if (position > pages) position = pages;
    if (position < 1) position = 1;
}

int UIW_GAME_BOOK::HandleEvent(UI_EVENT& event)
{
    const int code = static_cast<int>(event.type);
    if (event.type == UIEventCode::Keyboard && !m_rects.empty()) {
        const std::int32_t key = event.rawCode & 0xFFFF;
        if (key == kEsc && Kit().eventManager) {
            // Closing is queued, not done here, so the book is not destroyed while its own handler
            // is still running.
            UI_EVENT close(UIEventCode::CloseFront);
            close.data = this;
            Kit().eventManager->Put(close, kQueueTail);
            return code;
        }
        if (key == kPgDnKey) return Act(kPageDown), code;
        if (key == kPgUpKey) return Act(kPageUp), code;
    }
    if (!m_rects.empty() && (code == -17 || code == -203 || code == -204)) {
        // Laid out before the base class sees the event, so that it works with the new children.
        LayOut();
        return UIW_WINDOW::HandleEvent(event);
    }
    return UIW_WINDOW::HandleEvent(event);
}

// Changes the palettes only; nothing is laid out or redrawn here.
void UIW_GAME_BOOK::SetBookColor(int color)
{
    keywordPalette.colorBackground = textPalette.colorBackground = color;
    keywordPalette.grayScaleBackground = textPalette.grayScaleBackground = color;
}

// --- UIW_GB_BUTTON -----------------------------------------------------------------------------------

UIW_GB_BUTTON::UIW_GB_BUTTON(int left, int top, int width, const char* text, int action)
    : UIW_BUTTON(left, top, width, text, 33, WOF_JUSTIFY_CENTER, Pressed, action)
{
}

// Acts on code 1002 alone, climbing from the button through its parents to the book that holds it.
// The loop stops after Act, since a new layout may already have taken this button out of the
// window.
int UIW_GB_BUTTON::Pressed(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != 1002) return code;
    auto* button = dynamic_cast<UIW_GB_BUTTON*>(object);
    for (UI_WINDOW_OBJECT* o = object; o && button; o = o->parent)
        if (auto* book = dynamic_cast<UIW_GAME_BOOK*>(o)) {
            book->Act(button->value);
            break;
        }
    return code;
}

UIW_GAME_BOOK* OpenHelpBook(const char* topic, std::uint32_t base)
{
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (!windows) return nullptr;
    // Copy the topic first: it may be the current-topic buffer the book's own events rewrite.
    const std::string wanted = topic ? topic : CurrentHelpTopic();
    if (topic) SetHelpTopic(wanted.c_str());
    UIW_GAME_BOOK* book = nullptr;
    {
        // The lock covers both building the book and adding it to the window manager. On a 640 x
        // 480 screen the book's corner is at 80, 60.
        ThreadSafe guard(GlobalUILock());
        const int w = 480, h = 360;
        const int sw = Kit().display ? Kit().display->columns : 640, sh = Kit().display ? Kit().display->lines : 480;
        book = new UIW_GAME_BOOK((sw - w) / 2, w, wanted.c_str(), base, (sh - h) / 2, h);
        windows->AddWindow(book);
    }
    // Set a second time because the book's events may have rewritten the current topic while the
    // window was being added.
    if (topic) SetHelpTopic(wanted.c_str());
    return book;
}
