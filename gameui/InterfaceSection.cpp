/*
 * Saves and loads the window layout as a run of records, each a 16-bit id and a body whose length
 * depends on the id. Saving walks the windows on screen from the front, then adds what only the
 * layout holds; loading reads to the end of the stream, and ApplyInterfaceLayoutWindows puts part
 * of the result on screen. The message log and status bar are written from the layout alone, so
 * TakeMessageLogRecord and TakeStatusBarRecord have to run before a save to catch their present
 * state.
 */
#include "gameui/InterfaceSection.h"

#include "gameui/InfoWindows.h"

#include <algorithm>
#include <string>

#include "Map/Zoom_Window.h"
#include "gameui/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/UI2SIDE.h"
#include "gameui/UnitStatusWindow.h"
#include "uikit/GlobalUILock.h"
#include "uikit/OrvanelDisplay.h"
#include "uikit/UIWindowManager.h"

namespace {
constexpr std::uint16_t kMessageLogId = 2, kStatusBarId = 4, kUnitStatusId = 13, kOrderOfBattleId = 22, kSideWindowId = 24;

void WriteOrderOfBattle(ByteWriter& w, const WindowPlacement& p)
{
    // Values are held to 16 bits: a left of -5 is stored as 0 and 70000 as 65535. They are not
    // passed through the window scale.
    w.u16(kOrderOfBattleId);
    for (std::int32_t v : {p.left, p.top, p.width, p.height}) w.u16(static_cast<std::uint16_t>(std::clamp(v, 0, 0xFFFF)));
}

int CellHeight()
{
    const UI_DISPLAY* d = Kit().display;
    return d && d->cellHeight > 0 ? d->cellHeight : 16;
}
}  // namespace

WindowScale InterfaceWindowScale()
{
    const Orvanel_Display* display = InterfaceDisplay();
    return display ? WindowScale::ForScreen(display->columns, display->lines) : WindowScale{};
}

bool SaveInterfaceSection(ByteWriter& w, const InterfaceLayout& layout)
{
    return SaveInterfaceSection(w, layout, InterfaceWindowScale());
}

bool SaveInterfaceSection(ByteWriter& w, const InterfaceLayout& layout, const WindowScale& scale)
{
    if (!w.ok()) return false;
    // The walk over the screen and the calls after it share these flags, so each of the four
    // records is written at most once.
    bool logWritten = false, orderWritten = false, barWritten = false, boardWritten = false;
    auto writeBoard = [&](const PlacedWindowRecord* record) {
        // A null record leaves the flag down, so a later call can still write the board.
        if (boardWritten || !record) return;
        w.u16(kUnitStatusId);
        record->WritePlacement(w, scale);
        boardWritten = true;
    };
    auto writeBar = [&] {
        if (barWritten || !layout.statusBar) return;
        w.u16(kStatusBarId);
        layout.statusBar->Write(w, scale);
        barWritten = true;
    };
    auto writeLog = [&] {
        if (logWritten || !layout.messageLog) return;
        w.u16(kMessageLogId);
        layout.messageLog->Write(w, scale);
        logWritten = true;
    };
    auto writeOrder = [&] {
        if (orderWritten || !layout.orderOfBattle) return;
        WriteOrderOfBattle(w, *layout.orderOfBattle);
        orderWritten = true;
    };
    // Front first, as the windows stand on screen.
    bool mapsOnScreen = false;
    if (UI_WINDOW_MANAGER* windows = InterfaceWindowManager()) {
        ThreadSafe guard(GlobalUILock());
        // For the log, the order window and the bar this walk decides only where their records
        // stand; the contents come from the layout. The board and the maps are asked for their
        // present records instead.
        for (UI_WINDOW_OBJECT* o = windows->First(); o; o = UIW_WINDOW::Next(o)) {
            if (o->numberId == kMessageLogId) writeLog();
            if (o->numberId == kOrderOfBattleId) writeOrder();
            if (o->numberId == kStatusBarId) writeBar();
            if (auto* board = dynamic_cast<Unit_Status_Window*>(o); board && o->numberId == kUnitStatusId) {
                const PlacedWindowRecord record = board->Record();
                writeBoard(&record);
            }
            if (auto* map = dynamic_cast<Zoom_Window*>(o); map && IsMapWindowRecordId(static_cast<std::uint16_t>(o->numberId))) {
                map->Record().Write(w, scale);
                mapsOnScreen = true;
            }
        }
    }
    // Maps on screen replace the layout's maps, so these are written only when the walk met none.
    if (!mapsOnScreen)
        for (const MapWindowRecord& m : layout.mapWindows) m.Write(w, scale);
    // Catches windows that are in the layout but not on screen; those already written are passed
    // over.
    writeLog();
    writeOrder();
    writeBar();
    writeBoard(layout.unitStatus ? &*layout.unitStatus : nullptr);
    // A body of another length is left out, since the loader takes exactly 17 bytes and would read
    // the next id from the wrong place.
    if (layout.memoryWindow && layout.memoryWindow->size() == CoreWindow::kRecordBytes) {
        w.u16(3);
        w.bytes(*layout.memoryWindow);
    }
    for (const FormWindowState& form : layout.formationWindows) form.Write(w, scale);
    // The side window's placement is made first when no side window has made it yet.
    SideWindowPlacement placement = layout.sideWindow;
    WriteSideWindowRecord(w, placement, scale.screenWidth, scale.screenHeight);
    // The loader reads these sixteen bytes as eight ids of 0 and skips them.
    for (int i = 0; i < 4; ++i) w.u32(0);
    return w.ok();
}

bool LoadInterfaceSection(ByteReader& r, InterfaceLayout& layout, bool widthScaled)
{
    return LoadInterfaceSection(r, layout, InterfaceWindowScale(), widthScaled);
}

bool LoadInterfaceSection(ByteReader& r, InterfaceLayout& layout, const WindowScale& scale, bool widthScaled)
{
    // Runs before any record is read, since each formation window restored below takes a fresh id
    // from this counter.
    ResetFormWindowIds();
    if (!r.ok()) return false;
    bool first = true;
    // A single byte left over cannot hold an id and stays unread.
    while (r.Left() >= 2) {
        const std::uint16_t id = r.u16();
        // Records stand front first, so the first id names the window that BringFrontWindowForward
        // raises.
        if (first) layout.frontId = id;
        first = false;
        if (id == 0) continue;
        if (id == kSideWindowId) {
            if (!ReadSideWindowRecord(r, layout.sideWindow)) return false;
            continue;
        }
        if (id == kMessageLogId) {
            // Read into a local first, so a record cut short fails the load without replacing the
            // layout's own. Records read earlier stay, and after a false the layout may be partly
            // filled.
            MessageLogRecord record;
            if (!record.Read(r, scale, widthScaled, CellHeight())) return false;
            layout.messageLog = std::move(record);
            continue;
        }
        if (id == kStatusBarId) {
            StatusBarRecord bar;
            if (!bar.Read(r, scale, CellHeight())) return false;
            layout.statusBar = bar;
            continue;
        }
        if (id == kUnitStatusId) {
            PlacedWindowRecord board;
            board.ReadPlacement(r, scale, widthScaled, CellHeight());
            if (!r.ok()) return false;
            layout.unitStatus = board;
            continue;
        }
        if (id == kOrderOfBattleId) {
            WindowPlacement p;
            // Same order as WriteOrderOfBattle. One check after the four reads is enough, because
            // nothing reaches the layout before it.
            p.left = r.u16();
            p.top = r.u16();
            p.width = r.u16();
            p.height = r.u16();
            if (!r.ok()) return false;
            layout.orderOfBattle = p;
            continue;
        }
        if (id >= kFirstFormWindowId) {
            // Below the 22-pixel menu bar, full width, no group until its record says.
            FormWindowState form(0, 0, 0);
            // A 480-line screen gives a height of 458; one with fewer than 22 lines gives 0, not a
            // negative height.
            form.window = {0, 22, scale.screenWidth, std::max(scale.screenHeight - 22, 0)};
            if (!form.ReadBody(r, scale)) return false;
            // Moves the counter past the saved id, so a later window does not take that number.
            NoteRestoredFormWindowId(id);
            layout.formationWindows.push_back(std::move(form));
            continue;
        }
        if (IsMapWindowRecordId(id)) {
            MapWindowRecord map;
            map.id = id;
            if (!map.ReadBody(r, scale, CellHeight())) return false;
            layout.mapWindows.push_back(std::move(map));
            continue;
        }
        if (id == 3) {
            // The memory window's place: kept whole, the window opens from it after the load.
            const std::string_view body = r.bytes(CoreWindow::kRecordBytes);
            if (!r.ok()) return false;
            // The view does not own its bytes, so the layout gets a copy.
            layout.memoryWindow = std::string(body);
            continue;
        }
        // Has to stay below the map and formation tests, which claim their ids first. An id still
        // unclaimed here, such as 12000, has a body of unknown length, so the load cannot step
        // over it.
        if (id >= 1000) {
            r.Fail("window record " + std::to_string(id) + " cannot be read yet");
            return false;
        }
        // Other ids carry no body.
    }
    return true;
}

namespace {
std::optional<MessageLogRecord> g_offScreenLog;
}

void SetOffScreenMessageLogRecord(std::optional<MessageLogRecord> record)
{
    g_offScreenLog = std::move(record);
}

void TakeMessageLogRecord(InterfaceLayout& layout)
{
    ThreadSafe guard(GlobalUILock());
    // The log on screen wins over the set record; with neither, the layout keeps what it had.
    if (const Message_Window* log = FindMessageWindow(InterfaceWindowManager()))
        layout.messageLog = log->Record();
    else if (g_offScreenLog)
        layout.messageLog = g_offScreenLog;
}

void TakeStatusBarRecord(InterfaceLayout& layout)
{
    ThreadSafe guard(GlobalUILock());
    // Without a bar on screen the layout's record stays as it was.
    if (const Status_Window* bar = CurrentStatusWindow()) layout.statusBar = bar->Record();
}

void ApplyInterfaceLayoutWindows(const InterfaceLayout& layout)
{
    if (layout.statusBar && InterfaceWindowManager()) OpenStatusWindowAt(*layout.statusBar);
    if (layout.memoryWindow && InterfaceWindowManager()) {
        OpenCoreWindow(&*layout.memoryWindow);
    }
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (!windows) return;
    ThreadSafe guard(GlobalUILock());
    if (layout.unitStatus) {
        // An open board is reused, so applying another layout does not add a second one.
        Unit_Status_Window* board = FindUnitStatusWindow();
        if (!board) board = new Unit_Status_Window;
        board->Apply(*layout.unitStatus);
    }
    if (layout.messageLog) {
        Message_Window* log = FindMessageWindow(windows);
        if (!log) log = new Message_Window;
        log->Apply(*layout.messageLog);
    }
    // Comes last, because the windows opened above could otherwise stand before the front one.
    BringFrontWindowForward(layout);
}

void BringFrontWindowForward(const InterfaceLayout& layout)
{
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (!windows || layout.frontId == 0) return;
    // ApplyInterfaceLayoutWindows already holds this lock when it calls here, so the same thread
    // must be able to take it twice.
    ThreadSafe guard(GlobalUILock());
    // Adding a window the manager already has brings it to the front.
    if (UIW_WINDOW* front = FindWindowById(windows, layout.frontId)) windows->AddWindow(front);
}
