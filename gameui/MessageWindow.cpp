/*
 * Keeps a running text log in one fixed character buffer and shows it in place in a window that
 * can shrink to an icon. Posting finds the window by its id, counts the new lines, puts them at
 * the top of the buffer and hands the text to the view again. Record and Apply turn placement and
 * text into a record and back, and the record's Write and Read depend on the same field order. A
 * running line counter lets callers take a mark and later fetch what was posted since.
 * PostToMessageWindow relies on its caller for the global UI lock, while clearing, fetching and
 * restoring lines take it themselves.
 */
#include "gameui/MessageWindow.h"

#include <atomic>
#include <vector>

#include <algorithm>
#include <cstring>
#include <iostream>

#include "Arena/AfterActionLog.h"
#include "Arena/UserOptions.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "gameui/FormWindowState.h"
#include "gameui/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/ProgramWidgets.h"
#include "common/ResourceLoader.h"
#include "uikit/GlobalUILock.h"
#include "uikit/ScreenRefresh.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIText.h"
#include "uikit/UIVtList.h"
#include "uikit/UIWindowManager.h"
#include "zephlib/Logger.h"

namespace {
constexpr std::int32_t kEsc = 0x011B;
constexpr std::uint32_t kTitleText = 0x7B005F;
constexpr std::uint32_t kIconPicture = 0x30005;
constexpr std::uint32_t kHelpTopic = 0x40001;
constexpr char kDoneLoading[] = "Done Loading Scenario.";

// An empty result from the loader counts as a missing text, so titles and help topics still get
// words without resources.
std::string TextOr(std::uint32_t id, const char* fallback)
{
    std::string text = ResourceLoader::Load(id);
    return text.empty() ? std::string(fallback) : text;
}

// Falls back to 16 pixels without a display or with a zero cell height, so the default window size
// never comes out as zero.
int CellHeight()
{
    const UI_DISPLAY* display = Kit().display;
    return display && display->cellHeight > 0 ? display->cellHeight : 16;
}

// Moves [start, start + size) back inside [floor, limit): up or left by the overflow, never shrunk.
void KeepInside(std::int32_t& start, std::int32_t size, std::int32_t floor, std::int32_t limit)
{
    // With start 450, size 96 and limit 480 the end would be 546, so start becomes 384. A size
    // larger than the room gives the floor, and the far end then sticks out past the limit.
    if (start + size > limit) start = std::max(floor, limit - size);
    start = std::max(start, floor);
}
}  // namespace

int MessageLog::Length() const
{
    // The text ends at its first zero byte; strnlen stops at the buffer's end should there be
    // none.
    return static_cast<int>(::strnlen(m_text.data(), kCapacity));
}

void MessageLog::AddLine(std::string_view text)
{
    // The log is itself zero-terminated, so anything after a zero byte in the new text could never
    // be shown and is dropped first.
    const std::size_t zero = text.find('\0');
    if (zero != std::string_view::npos) text = text.substr(0, zero);
    const int n = static_cast<int>(std::min<std::size_t>(text.size(), kCapacity));
    if (n >= kCapacity) {
        std::memcpy(m_text.data(), text.data(), kCapacity - 1);
        m_text[kCapacity - 1] = 0;
        return;
    }
    // An empty text still adds a newline, which makes a blank line; a text that already ends in
    // one does not get a second.
    const bool addNewline = n == 0 || text[n - 1] != '\n';
    const int added = n + (addNewline ? 1 : 0);
    int kept = Length();
    // With 3990 characters in the log and a new line of 20 plus its newline, 21 are added and at
    // most 3978 old ones can stay. The search for a newline then runs backwards from there, so the
    // cut falls between two lines.
    if (kept + added > kCapacity - 1) {
        // The oldest lines go whole: no partial line stays at the bottom.
        kept = std::min(kept, kCapacity - 1 - added);
        const char* newline = static_cast<const char*>(::memrchr(m_text.data(), '\n', static_cast<std::size_t>(std::max(kept, 0))));
        kept = newline ? static_cast<int>(newline - m_text.data()) : 0;
    }
    // The old text moves down before the new text is copied over its start. Source and target
    // overlap, which memmove allows and memcpy does not.
    std::memmove(m_text.data() + added, m_text.data(), static_cast<std::size_t>(kept));
    std::memcpy(m_text.data(), text.data(), static_cast<std::size_t>(n));
    if (addNewline) m_text[n] = '\n';
    m_text[added + kept] = 0;
}

std::string MessageLog::SinceLastLoad() const
{
    const std::string log(m_text.data(), static_cast<std::size_t>(Length()));
    // Newest lines come first, so the first match is the latest load. From "B\nA\nDone Loading
    // Scenario.\nold\n" this gives "B\nA\n"; the marker line and all below it are left out.
    const std::size_t at = log.find(kDoneLoading);
    return at == std::string::npos ? log : log.substr(0, at);
}

void PlacedWindowRecord::WritePlacement(ByteWriter& w, const WindowScale& scale) const
{
    // Multiplies before dividing, in 64 bits, so a large coordinate cannot overflow: 100 at a
    // scale of 3/2 is stored as 150. Negative results become 0 and large ones 65535, as the field
    // has 16 bits. The divisor scale.b must not be zero.
    auto scaled = [&](std::int32_t v) { return static_cast<std::uint16_t>(std::clamp<std::int64_t>(std::int64_t{v} * scale.a / scale.b, 0, 0xFFFF)); };
    w.u16(scaled(left));
    w.u16(scaled(top));
    w.u16(scaled(width));
    w.u16(scaled(height));
    w.u8(minimized ? 1 : 0);
    w.u16(scaled(iconLeft));
    w.u16(scaled(iconTop));
    w.u16(static_cast<std::uint16_t>(std::clamp(iconWidth, 0, 0xFFFF)));
    w.u16(static_cast<std::uint16_t>(std::clamp(iconHeight, 0, 0xFFFF)));
}

// Reverses WritePlacement, then fits the result to the current screen, which may be smaller than
// the one it was saved on. It does not check the reader itself; MessageLogRecord::Read does so
// after the text.
void PlacedWindowRecord::ReadPlacement(ByteReader& r, const WindowScale& scale, bool widthScaled, int cellHeight)
{
    // This scale term is the divisor here, so it is raised to at least 1.
    const std::int32_t a = std::max(scale.a, 1);
    auto unscaled = [&](std::uint16_t v) { return static_cast<std::int32_t>(std::int64_t{v} * scale.b / a); };
    // The fields are read one statement after another in the order WritePlacement wrote them, 17
    // bytes in all, before any of them is adjusted.
    const std::uint16_t l = r.u16(), t = r.u16(), w = r.u16(), h = r.u16();
    const std::uint8_t m = r.u8();
    const std::uint16_t il = r.u16(), it = r.u16(), iw = r.u16(), ih = r.u16();
    // Windows may not start above this row: with 16-pixel cells top is at least 14. The height
    // limit below subtracts the same amount, so a full-height window still fits under it.
    const std::int32_t floorTop = cellHeight - 2;
    left = unscaled(l);
    top = std::max(floorTop, unscaled(t));
    width = widthScaled ? unscaled(w) : w;
    height = widthScaled ? unscaled(h) : h;
    // Sizes are limited before positions, because KeepInside can bring a region fully on screen
    // only when its size fits there.
    width = std::min(width, scale.screenWidth);
    height = std::min(height, std::max(scale.screenHeight - floorTop, 0));
    KeepInside(left, width, 0, scale.screenWidth);
    KeepInside(top, height, floorTop, scale.screenHeight);
    // Any byte other than 1 counts as not minimized.
    minimized = m == 1;
    iconLeft = unscaled(il);
    iconTop = std::max(floorTop, unscaled(it));
    iconWidth = std::min<std::int32_t>(iw, scale.screenWidth);
    iconHeight = std::min<std::int32_t>(ih, scale.screenHeight);
    KeepInside(iconLeft, iconWidth, 0, scale.screenWidth);
    KeepInside(iconTop, iconHeight, floorTop, scale.screenHeight);
}

void MessageLogRecord::Write(ByteWriter& w, const WindowScale& scale) const
{
    WritePlacement(w, scale);
    // The length written counts the closing zero byte: "abc" is stored as 4, the three characters
    // and a zero. The cut at 3999 characters keeps that length at 4000 or less, well inside 16
    // bits.
    const std::string_view saved = std::string_view(text).substr(0, MessageLog::kCapacity - 1);
    w.u16(static_cast<std::uint16_t>(saved.size() + 1));
    w.bytes(saved);
    w.u8(0);
}

bool MessageLogRecord::Read(ByteReader& r, const WindowScale& scale, bool widthScaled, int cellHeight)
{
    ReadPlacement(r, scale, widthScaled, cellHeight);
    const std::uint16_t length = r.u16();
    const std::string_view bytes = r.bytes(length);
    // A short or damaged input fails here before the text is touched, but the placement fields
    // have been overwritten by then, so a caller should not use the record after false.
    if (!r.ok()) return false;
    // The log holds at most kCapacity - 1 characters: a longer text is cut as the log would cut it.
    text.assign(bytes.substr(0, std::min(bytes.find('\0'), static_cast<std::size_t>(MessageLog::kCapacity - 1))));
    return true;
}

// Without a display the size is worked out for 640 by 480. With 16-pixel cells that gives a window
// 96 pixels high whose top is at 384.
Message_Window::Message_Window()
    : Message_Window(0, (Kit().display ? Kit().display->lines : 480) - 6 * CellHeight(),
                     Kit().display ? Kit().display->columns : 640, 6 * CellHeight())
{
}

Message_Window::Message_Window(int left, int top, int width, int height) : UIW_WINDOW(left, top, width, height)
{
    numberId = kId;
    Build();
}

// Runs from the constructor's body, when m_log already exists, because the view is given the
// address of the log's buffer. The view and the log must therefore live and end together.
void Message_Window::Build()
{
    statusFlags |= WOS_GRAPHICS;
    AddObject(new UIW_BORDER);
    AddObject(new UIW_MAXIMIZE_BUTTON);
    AddObject(new UIW_MINIMIZE_BUTTON);
    AddObject(new UIW_SYSTEM_BUTTON);
    const std::string title = TextOr(kTitleText, "Messages");
    AddObject(new UIW_TITLE(title.c_str()));
    // The view shows the log's own buffer: it never copies it, and is only told when it changed.
    m_view = new UIW_TEXT(0, 0, 0, 0, m_log.Buffer(), MessageLog::kCapacity - 1,
                          WOF_NO_ALLOCATE_DATA | WOF_VIEW_ONLY | WOF_NON_FIELD_REGION);
    m_view->statusFlags |= WOS_GRAPHICS;
    m_view->AddObject(new UIW_SCROLL_BAR(0, 0, SBF_VERTICAL, WOF_BORDER | WOF_SUPPORT_OBJECT | WOF_NON_FIELD_REGION));
    AddObject(m_view);
    // Shown in the window's place while it is minimized: at the bottom left of the screen until a
    // saved game or a window scheme puts it elsewhere.
    // Without its picture (no compiled resources) the icon is its caption alone: the log is made at
    // start-up, and a missing picture is not worth a staff window there.
    UIW_ICON* icon = nullptr;
    // The picture is loaded here just to learn whether it is there and large enough, and is
    // released at once; the icon is then built from the picture's id.
    const std::string* picture = ResourceLoader::LoadBytes(kIconPicture);
    const bool hasPicture = picture && picture->size() >= kIconResourceBytes;
    if (picture) ResourceLoader::Free(kIconPicture);
    if (hasPicture) {
        icon = new Orvanel_Icon(kIconPicture, title.c_str());
    } else {
        icon = new UIW_ICON(0, 0, nullptr, title.c_str(), ICF_MINIMIZE_OBJECT | ICF_STATIC_ICONARRAY, WOF_JUSTIFY_CENTER | WOF_NON_SELECTABLE);
        if (!DebugLogName().empty()) *Logger::GetInstance(DebugLogName()) << "Message log: icon picture missing\n";
    }
    icon->statusFlags |= WOS_GRAPHICS;
    if (UI_DISPLAY* d = Kit().display) {
        // The icon is raised by its own height, a gap and its caption. An icon of 32, cells of 16
        // and a caption of 16 give 32 + 2 + 4 + 16 = 54, so on 480 lines its top is 426.
        const int height = icon->height + 2 + d->cellHeight / 4 + d->TextHeight(title.c_str(), 0, 0);
        icon->relativeRegion.left = 0;
        icon->relativeRegion.top = std::max(0, d->lines - height);
    }
    m_icon = icon;
    AddObject(m_icon);
    Request(141, m_icon, 0);
}

Message_Window::~Message_Window() = default;

void Message_Window::ShowLog()
{
    // Minimized, nothing is drawn: the restore event catches up. On screen the view redraws itself
    // when it is given the text.
    if (!m_view || IsMinimized()) return;
    m_view->SetText(MessageLog::kCapacity - 1, m_log.Buffer());
    numberId = kId;
}

namespace {
// Counts lines over the whole run and for any message window. Clearing a log does not turn it
// back, so marks taken earlier stay comparable. It is atomic because MessageLogMark reads it
// without the UI lock.
std::atomic<std::uint64_t> g_linesTaken{0};
}

void Message_Window::AddLine(std::string_view text)
{
    // Counts lines the way the log will store them: a zero byte ends the text and one final
    // newline does not start another line. "a\nb\n" counts 2 and an empty text counts 1, the blank
    // line it adds.
    std::string_view body = text.substr(0, text.find('\0'));
    if (!body.empty() && body.back() == '\n') body.remove_suffix(1);
    g_linesTaken += 1 + static_cast<std::uint64_t>(std::count(body.begin(), body.end(), '\n'));
    m_log.AddLine(text);
    ShowLog();
}

void Message_Window::Clear()
{
    m_log.Clear();
    ShowLog();
}

int Message_Window::HandleEvent(UI_EVENT& event)
{
    // The kit numbers new children from their window's own id: the window keeps its id.
    const int result = Handle(event);
    numberId = kId;
    return result;
}

int Message_Window::Handle(UI_EVENT& event)
{
    if (IsMinimized()) {
        const int result = UIW_WINDOW::HandleEvent(event);
        // The minimized window gets the event first. Keys, and events it reports as not handled,
        // then go to the window with id 1 if there is one; other results go straight back.
        if (result != static_cast<int>(UIEventCode::Keyboard) && result != static_cast<int>(UIEventCode::NotHandled)) return result;
        UIW_WINDOW* bar = FindWindowById(InterfaceWindowManager(), 1);
        return bar ? bar->HandleEvent(event) : result;
    }
    int code = static_cast<int>(event.type);
    if (event.type == UIEventCode::Keyboard) {
        // Esc queues the close request and still goes on to the menu bar like any other key.
        if ((event.rawCode & 0xFFFF) == kEsc && Kit().eventManager) {
            // The window manager closes the front window: Esc closes the log when it is in front.
            Kit().eventManager->Put(UI_EVENT(UIEventCode::CloseFront), kQueueTail);
        }
        code = RouteKeyToMenuBar(event);
        // Getting the keyboard code back means the menu bar did not take the key, so the window
        // itself may still use it below.
        if (code != static_cast<int>(UIEventCode::Keyboard)) return code;
    }
    if (event.type == UIEventCode::BecomeCurrent) SetHelpTopic(TextOr(kHelpTopic, "Message Window").c_str());
    if (event.type == UIEventCode::Restore) {
        const int result = UIW_WINDOW::HandleEvent(event);
        ShowLog();
        return result;
    }
    return UIW_WINDOW::HandleEvent(event);
}

MessageLogRecord Message_Window::Record() const
{
    MessageLogRecord record;
    // While minimized, relativeRegion holds the icon's place, as Apply sets it, so the window's
    // real place comes from restoreRegion.
    const UI_REGION& r = IsMinimized() ? restoreRegion : relativeRegion;
    record.left = r.left;
    record.top = r.top;
    // Window regions include their last pixel, hence the added 1: left 0 and right 639 make a
    // width of 640. Apply subtracts it again. The icon's size is stored as a plain difference and
    // added back the same way.
    record.width = r.right - r.left + 1;
    record.height = r.bottom - r.top + 1;
    record.minimized = IsMinimized();
    const UI_REGION icon = m_icon ? m_icon->relativeRegion : UI_REGION{r.left, r.top, r.left + 80, r.top + 20};
    record.iconLeft = icon.left;
    record.iconTop = icon.top;
    record.iconWidth = icon.right - icon.left;
    record.iconHeight = icon.bottom - icon.top;
    record.text = m_log.SinceLastLoad();
    return record;
}

void Message_Window::Apply(const MessageLogRecord& record)
{
    // The saved lines go above those posted while the game loaded, in the room left.
    const int room = MessageLog::kCapacity - m_log.Length();
    const std::string_view text = std::string_view(record.text).substr(0, static_cast<std::size_t>(std::max(room, 0)));
    if (!text.empty()) m_log.AddLine(text);
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    // A window already on screen is taken out before its region and state flags change, and added
    // again at the end, so the manager places it by the new values.
    if (windows && screenId) windows->RemoveWindow(this);
    const UI_REGION region{record.left, record.top, record.left + record.width - 1, record.top + record.height - 1};
    if (m_icon)
        m_icon->relativeRegion = {record.iconLeft, record.iconTop, record.iconLeft + record.iconWidth, record.iconTop + record.iconHeight};
    // A minimized record leaves the window minimized: the record's region is where it restores to.
    if (record.minimized && m_icon) {
        restoreRegion = region;
        relativeRegion = m_icon->relativeRegion;
        statusFlags = (statusFlags & ~WOS_MAXIMIZED) | WOS_MINIMIZED;
    } else {
        relativeRegion = region;
        statusFlags &= ~(WOS_MINIMIZED | WOS_MAXIMIZED);
    }
    // Calls SetText directly because ShowLog does nothing for a minimized window, and the view
    // should have the joined text in either state.
    m_view->SetText(MessageLog::kCapacity - 1, m_log.Buffer());
    if (windows) windows->AddWindow(this);
}

Message_Window* FindMessageWindow(UI_WINDOW_MANAGER* windows)
{
    // A window of another class that happens to carry this id gives null instead of a wrong cast.
    return dynamic_cast<Message_Window*>(FindWindowById(windows, Message_Window::kId));
}

bool PostToMessageWindow(const char* text, UI_WINDOW_MANAGER* windows)
{
    if (!text) return false;
    // The after-action log gets the text even when no message window exists, so false does not
    // mean that nothing was written.
    if (UserOptionOn(UserOptionId::AALog)) WriteAfterActionLogEntry(text);
    Message_Window* log = FindMessageWindow(windows);
    if (!log) return false;
    log->AddLine(text);
    MarkScreenDirty();
    RefreshScreen();
    return true;
}

bool PostToMessageWindow(const std::string& text)
{
    // Passing c_str() ends the text at its first zero byte.
    return PostToMessageWindow(text.c_str(), InterfaceWindowManager());
}

void ClearMessageWindow()
{
    ThreadSafe guard(GlobalUILock());
    if (Message_Window* log = FindMessageWindow(InterfaceWindowManager())) log->Clear();
}

std::uint64_t MessageLogMark()
{
    return g_linesTaken.load();
}

std::string MessageLinesSince(std::uint64_t mark)
{
    ThreadSafe guard(GlobalUILock());
    const Message_Window* log = FindMessageWindow(InterfaceWindowManager());
    // The counter is read under the lock, so it matches the text read next as long as posters hold
    // the lock too.
    const std::uint64_t taken = g_linesTaken.load();
    if (!log || taken <= mark) return {};
    const std::string_view text(log->Log().Text());
    std::size_t end = 0;
    // Steps over one line per count from the top. With mark 10 and a counter of 13 the first three
    // lines are returned; if the log has since lost some, the walk stops at its end and returns
    // what is left.
    for (std::uint64_t n = taken - mark; n > 0 && end < text.size(); --n) {
        const std::size_t line = text.find('\n', end);
        end = line == std::string_view::npos ? text.size() : line + 1;
    }
    return std::string(text.substr(0, end));
}

void RestoreMessageLines(const std::string& newestFirst)
{
    if (newestFirst.empty()) return;
    std::vector<std::string_view> lines;
    const std::string_view text(newestFirst);
    // A newline at the very end adds no extra entry, since the loop stops there, but blank lines
    // in between are kept. "b\na\n" gives "b" and "a".
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    ThreadSafe guard(GlobalUILock());
    Message_Window* log = FindMessageWindow(InterfaceWindowManager());
    if (!log) return;
    // Each AddLine puts its line on top, so posting from the back restores the old order. These
    // lines raise the line counter again, and a mark taken before this call will include them.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) log->AddLine(*line);
    MarkScreenDirty();
}

void ShowErrorBox(const std::string& caption, const std::string& text)
{
    std::cerr << caption << ": " << text << std::endl;
    if (!DebugLogName().empty()) *Logger::GetInstance(DebugLogName()) << caption << ": " << text << "\n";
}
