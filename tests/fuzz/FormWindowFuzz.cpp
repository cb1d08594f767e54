// The interface section of scenario and saved-game files: the message log's record (id 2), the status
// bar's (4), the unit status board's (13), the map windows' (10, 1000-9999), the Order of Battle window's (22), the side window's (24) and the formation windows' (30000 and up). Byte 0 picks the screen the section is read on (640, 800, 1024 or 1280 wide); the rest is the
// section. On the 640-wide screen, where the scale is one to one, what reads is written and reads back
// to the same windows (a side window placement not made yet comes back made).
#include "FuzzTarget.h"
#include "gameui/FormWindowState.h"
#include "gameui/InterfaceSection.h"
#include "gameui/UI2SIDE.h"

namespace {
const WindowScale kScales[] = {WindowScale::ForScreen(640, 480), WindowScale::ForScreen(800, 600),
                               WindowScale::ForScreen(1024, 768), WindowScale::ForScreen(1280, 960)};

/// A window's record with its id left out: restored windows take fresh ids.
std::string RecordWithoutId(const FormWindowState& form, const WindowScale& scale)
{
    ByteWriter w;
    form.Write(w, scale);
    return w.Data().substr(2);
}

bool SameLayout(const InterfaceLayout& a, const InterfaceLayout& b, const WindowScale& scale)
{
    // A side window placement not made yet (width 0) is made by the writer.
    SideWindowPlacement side = a.sideWindow;
    InitSideWindowPlacement(side, scale.screenWidth, scale.screenHeight);
    if (side != b.sideWindow || a.orderOfBattle.has_value() != b.orderOfBattle.has_value()) return false;
    if (a.orderOfBattle && (a.orderOfBattle->left != b.orderOfBattle->left || a.orderOfBattle->top != b.orderOfBattle->top ||
                            a.orderOfBattle->width != b.orderOfBattle->width ||
                            a.orderOfBattle->height != b.orderOfBattle->height))
        return false;
    if (a.messageLog.has_value() != b.messageLog.has_value()) return false;
    if (a.messageLog) {
        ByteWriter wa, wb;
        a.messageLog->Write(wa, scale);
        b.messageLog->Write(wb, scale);
        if (wa.Data() != wb.Data()) return false;
    }
    if (a.statusBar.has_value() != b.statusBar.has_value()) return false;
    if (a.statusBar) {
        ByteWriter wa, wb;
        a.statusBar->Write(wa, scale);
        b.statusBar->Write(wb, scale);
        if (wa.Data() != wb.Data()) return false;
    }
    if (a.unitStatus.has_value() != b.unitStatus.has_value()) return false;
    if (a.unitStatus) {
        ByteWriter wa, wb;
        a.unitStatus->WritePlacement(wa, scale);
        b.unitStatus->WritePlacement(wb, scale);
        if (wa.Data() != wb.Data()) return false;
    }
    if (a.mapWindows.size() != b.mapWindows.size()) return false;
    for (std::size_t i = 0; i < a.mapWindows.size(); ++i) {
        ByteWriter wa, wb;
        a.mapWindows[i].Write(wa, scale);
        b.mapWindows[i].Write(wb, scale);
        if (wa.Data() != wb.Data()) return false;
    }
    if (a.formationWindows.size() != b.formationWindows.size()) return false;
    for (std::size_t i = 0; i < a.formationWindows.size(); ++i)
        if (RecordWithoutId(a.formationWindows[i], scale) != RecordWithoutId(b.formationWindows[i], scale)) return false;
    return true;
}

FormWindowState SampleWindow(std::uint16_t id)
{
    FormWindowState s;
    s.windowId = id;
    s.groupId = 12;
    s.windowFlags = 0x1401;
    s.window = {20, 40, 300, 250};
    s.icon = {600, 420, 32, 32};
    s.worldView = {-100, 2000, 3000, -400};
    s.screenView = {0, 22, 640, 458};
    s.title = "Formation 3";
    s.rangeRings = {20480, 0, 81920, 0};
    s.currentAxis = 1;
    return s;
}

std::string Seed(std::uint8_t screen, const InterfaceLayout& layout)
{
    ByteWriter w;
    w.u8(screen);
    SaveInterfaceSection(w, layout, kScales[screen & 3]);
    return w.Data();
}
}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    if (size == 0) return 0;
    const std::uint8_t screen = data[0] & 3;
    const WindowScale& scale = kScales[screen];
    ByteReader r(FuzzBytes(data + 1, size - 1));
    InterfaceLayout layout;
    if (!LoadInterfaceSection(r, layout, scale) || screen != 0) return 0;
    ByteWriter w;
    FuzzCheck(SaveInterfaceSection(w, layout, scale), "a read section writes");
    ByteReader back(w.Data());
    InterfaceLayout again;
    FuzzCheck(LoadInterfaceSection(back, again, scale), "a written section reads back");
    FuzzCheck(SameLayout(layout, again, scale), "a section read back holds the same windows");
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    InterfaceLayout one;
    one.formationWindows.push_back(SampleWindow(30004));
    InterfaceLayout two = one;
    two.sideWindow = {1, 2, 3, 4};
    two.orderOfBattle = WindowPlacement{30, 40, 300, 200};
    FormWindowState minimised = SampleWindow(30001);
    minimised.minimised = 1;
    minimised.title.clear();
    two.formationWindows.push_back(minimised);

    InterfaceLayout withLog = two;
    MessageLogRecord log;
    log.left = 0, log.top = 384, log.width = 640, log.height = 96;
    log.iconLeft = 10, log.iconTop = 440, log.iconWidth = 80, log.iconHeight = 20;
    log.text = "Contact gained\nDone\n";
    withLog.messageLog = log;

    InterfaceLayout withBar = withLog;
    StatusBarRecord bar;
    bar.left = 390, bar.top = 20;
    bar.minimized = true;
    bar.iconLeft = 600, bar.iconTop = 440, bar.iconWidth = 32, bar.iconHeight = 32;
    withBar.statusBar = bar;

    // The main map and two zoom maps, one minimised and following a unit.
    InterfaceLayout withMaps = one;
    MapWindowRecord mainMap;
    mainMap.id = 10;
    mainMap.window = {0, 22, 640, 330};
    mainMap.world = {-2000000, 1500000, 2000000, -500000};
    mainMap.screen = {2, 44, 638, 350};
    mainMap.lineInterval = 5;
    mainMap.displayFlags = 0x2018887;
    mainMap.unitLayerValue = 0x25;
    mainMap.title = "Main Map";
    MapWindowRecord zoom = mainMap;
    zoom.id = 1000;
    zoom.window = {20, 60, 300, 200};
    zoom.world = {-400000, 900000, 300000, 500000};
    zoom.title = "Zoom Map 1";
    MapWindowRecord followed = zoom;
    followed.id = 1004;
    followed.minimised = true;
    followed.icon = {560, 440, 32, 32};
    followed.follow = true;
    followed.followedUnit = 3;
    followed.title = "Zoom Map 5";
    withMaps.mapWindows = {mainMap, zoom, followed};

    // Six rings and current axis 3, as no writer makes them.
    ByteWriter odd;
    odd.u8(0);
    odd.u16(30002);
    for (int i = 0; i < 9; ++i) odd.i16(static_cast<std::int16_t>(10 * i));
    for (int i = 0; i < 8; ++i) odd.i32(1000 * i);
    odd.u16(5);
    odd.u8(0);
    odd.u32(0x2000);
    odd.str16("Formation 2");
    odd.u16(6);
    for (std::uint32_t ring = 1; ring <= 6; ++ring) odd.u32(4096 * ring);
    odd.u16(0x3F);
    odd.u16(3);
    for (int i = 0; i < 4; ++i) odd.u32(0);

    // The unit status board past the right and bottom edges, and minimised.
    InterfaceLayout withBoard;
    PlacedWindowRecord board;
    board.left = 600, board.top = 400, board.width = 250, board.height = 264;
    board.iconLeft = 620, board.iconTop = 470, board.iconWidth = 32, board.iconHeight = 32;
    withBoard.unitStatus = board;
    InterfaceLayout minimisedBoard = withBoard;
    minimisedBoard.unitStatus->minimized = true;

    // The memory window's record beside the log.
    InterfaceLayout withMemory = withLog;
    ByteWriter memory;
    for (std::uint16_t v : {287, 282, 350, 195}) memory.u16(v);
    memory.u8(0);
    for (std::uint16_t v : {600, 440, 32, 32}) memory.u16(v);
    withMemory.memoryWindow = memory.Data();

    return {
        {"empty", Seed(0, InterfaceLayout{})},
        {"unit-status", Seed(0, withBoard)},
        {"unit-status-1024-minimised", Seed(2, minimisedBoard)},
        {"one-window", Seed(0, one)},
        {"two-windows", Seed(0, two)},
        {"scaled-1024", Seed(2, two)},
        {"six-rings", odd.Data()},
        {"message-log", Seed(0, withLog)},
        {"message-log-1280", Seed(3, withLog)},
        {"status-bar", Seed(0, withBar)},
        {"map-windows", Seed(0, withMaps)},
        {"map-windows-1024", Seed(2, withMaps)},
        {"status-bar-800", Seed(1, withBar)},
        {"memory-window", Seed(0, withMemory)},
    };
}
