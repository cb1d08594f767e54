/*
 * Builds a status window from a sheet that is already filled. The constructor places the window,
 * lays the filled rows out in two columns with the damage report beneath, and fills the lower part
 * with one or two text lists chosen by the sheet's flags. It holds the global UI lock while it
 * makes the controls. The row controls stay in m_rows until the destructor, while the lists are
 * kept as pointers so that their texts can be read back. After that the window just answers
 * events: Escape queues a close, and other keys go to the menu bar before the base window.
 */
#include "gameui/ReportWindow.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "gameui/Game2UIQueries.h"
#include "gameui/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "common/ResourceLoader.h"
#include "uikit/GlobalUILock.h"
#include "uikit/OrvanelDisplay.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIString.h"
#include "uikit/UIText.h"
#include "uikit/UIVtList.h"

namespace {
constexpr int kEsc = 283;
constexpr std::int32_t kRightOrMiddle = 0x6600;
constexpr int kReportRow = UnitStatusInfo::kRows;

int CellWidth() { return Kit().display ? std::max(Kit().display->cellWidth, 1) : 8; }
int CellHeight() { return Kit().display ? std::max(Kit().display->cellHeight, 1) : 16; }
int DisplayWidth() { return InterfaceDisplay() ? InterfaceDisplay()->columns : 640; }
int DisplayHeight() { return InterfaceDisplay() ? InterfaceDisplay()->lines : 480; }

int PlacedTop()
{
    int top = 0, bottom = 0;
    Report_Window::VerticalPlace(DisplayHeight(), top, bottom);
    return top;
}
int PlacedHeight()
{
    int top = 0, bottom = 0;
    Report_Window::VerticalPlace(DisplayHeight(), top, bottom);
    return bottom - top;
}
}  // namespace

// Leaves a sixth of the height above and below if at least 436 pixels remain between, else 22
// pixels. A height of 768 gives t = 128 with 512 left, so 128 and 640; a height of 480 would leave
// 320, so the result is 22 and 458.
void Report_Window::VerticalPlace(int height, int& top, int& bottom)
{
    const int t = height / 6;
    top = height - 2 * t >= 436 ? t : 22;
    bottom = height - top;
}

std::vector<Report_Window::Placed> Report_Window::LayOutRows(const UnitStatusInfo& sheet, int a, int& reportLine)
{
    std::vector<Placed> placed;
    int line = 0, column = 1;
    for (int i = 0; i < UnitStatusInfo::kRows; ++i) {
        if (sheet.Empty(i)) continue;
        placed.push_back({i, line, column});
        if (column == 1) {
            column = a;
        } else {
            column = 1;
            ++line;
        }
    }
    reportLine = column == 1 ? line : line + 1;
    return placed;
}

// Here id names the reported object, while the window's own number is kId. Row texts come from the
// sheet as passed in, but the list texts are queried by id during construction.
Report_Window::Report_Window(std::uint16_t id, const UnitStatusInfo& sheet)
    // Right = left + 620 and bottom = display height - top, both inclusive.
    : UIW_WINDOW((DisplayWidth() - kWidth) / 2, PlacedTop(), kWidth + 1, PlacedHeight() + 1)
{
    numberId = kId;
    statusFlags |= WOS_GRAPHICS;
    ThreadSafe guard(GlobalUILock());
    UI_WINDOW_OBJECT* border = new UIW_BORDER;
    UI_WINDOW_OBJECT* system = new UIW_SYSTEM_BUTTON;
    border->numberId = 0xFE00;
    system->numberId = 0xFE01;
    AddObject(border);
    AddObject(system);
    const std::string name = sheet.Text(UnitStatusInfo::kName);
    m_titleText = (name.empty() ? std::string(" Status Report") : name + " Status Report").substr(0, 132);
    auto* title = new UIW_TITLE(m_titleText.c_str());
    title->numberId = 0xFE02;
    AddObject(title);

    const int cw = CellWidth(), ch = CellHeight(), rowHeight = std::max(ch - 2, 1);
    const int width = kWidth, height = PlacedHeight();
    std::size_t w = 0;
    // The longest label among the shown rows sets one common offset, so the values line up within
    // each column.
    for (int i = 0; i < UnitStatusInfo::kRows; ++i)
        if (!sheet.Empty(i)) w = std::max(w, std::strlen(UnitStatusInfo::Label(i)));
    CreateStatusRowControls(m_rows);
    int reportLine = 0;
    // Half the width in whole cells, where the right column starts: with 8-pixel cells 310 / 8
    // gives 38.
    const int a = (width / 2) / cw;
    // Turns cells into regions with inclusive edges. With 8-pixel cells a label at column 1 spans
    // 8 to 127, and a value's region is one cell wider than its text.
    auto place = [&](int i, int line, int c, int valueColumn, const std::string& text) {
        const int length = static_cast<int>(text.size());
        const int top = line * rowHeight;
        m_rows.labels[i]->relativeRegion = {c * cw, top, (c + 15) * cw - 1, top + rowHeight - 1};
        m_rows.values[i]->relativeRegion = {valueColumn * cw, top, (valueColumn + length + 1) * cw - 1, top + rowHeight - 1};
        m_rows.values[i]->SetText(i == kReportRow ? UnitStatusInfo::kReportBytes - 1 : UnitStatusInfo::kRowBytes - 1, text.c_str());
        AddObject(m_rows.labels[i]);
        AddObject(m_rows.values[i]);
        m_rows.added[i] = true;
    };
    for (const Placed& p : LayOutRows(sheet, a, reportLine))
        place(p.row, p.line, p.column, static_cast<int>(w) + p.column + 1, sheet.Text(p.row));
    // The report's index is kRows, one past the rows of the loop, so the control arrays need that
    // extra slot. Its label covers cells 1 to 15, and the fixed value column 17 leaves one blank
    // between them.
    if (!sheet.DamageReport().empty()) place(kReportRow, reportLine, 1, 17, sheet.DamageReport());

    const int areaTop = 10 * ch + 5, areaBottom = height - 27;
    if (sheet.flags & UnitStatusInfo::kGroup) {
        AddList("ROSTER", GetGroupRosterText(id), areaTop, areaBottom);
    } else if (sheet.flags & UnitStatusInfo::kBase) {
        AddList("FACILITIES", GetBaseFacilitiesText(id), areaTop, areaBottom);
    } else {
        // Two lists share the space. With a height of 512 and 16-pixel cells middle is (160 + 512
        // - 22) / 2 = 325, so the mounts run from 165 to 320 and the sensors from 325 to 485.
        const int middle = (10 * ch + height - 22) / 2;
        AddList(kMountHeader, GetMountStatusText(id, 8000), areaTop, middle - 5);
        AddList(IsInPlayerNetwork(id) ? kSensorHeader : kEmissionHeader, GetSensorStatusText(id), middle, areaBottom);
    }
}

// Puts a one-line header at top and the text box under it, at least one line high even if bottom
// leaves less room. The numbers come in pairs from m_lists.size(), 0xFE10 and 0xFE11 and then
// 0xFE12 and 0xFE13, so the list may be pushed only after both are set.
void Report_Window::AddList(const std::string& header, const std::string& text, int top, int bottom)
{
    const int ch = CellHeight();
    auto* title = new UIW_PROMPT(5, top, header.c_str(), 0);
    title->relativeRegion = {5, top, kWidth - 12 - 1, top + ch - 1};
    title->statusFlags |= WOS_GRAPHICS;
    title->numberId = static_cast<std::uint16_t>(0xFE10 + 2 * m_lists.size());
    AddObject(title);
    const int listTop = top + ch;
    auto* list = new UIW_TEXT(5, listTop, kWidth - 12 - 5, std::max(bottom - listTop, ch), text.c_str(),
                              static_cast<int>(std::max<std::size_t>(text.size(), 1)), WOF_BORDER | WOF_VIEW_ONLY);
    list->relativeRegion = {5, listTop, kWidth - 12 - 1, std::max(bottom, listTop + ch) - 1};
    list->statusFlags |= WOS_GRAPHICS;
    list->numberId = static_cast<std::uint16_t>(0xFE11 + 2 * m_lists.size());
    list->AddObject(new UIW_SCROLL_BAR(0, 0, SBF_VERTICAL, WOF_BORDER | WOF_SUPPORT_OBJECT));
    AddObject(list);
    m_headers.push_back(header);
    m_lists.push_back(list);
}

std::vector<std::string> Report_Window::ListTexts() const
{
    std::vector<std::string> texts;
    for (const UIW_TEXT* t : m_lists) texts.emplace_back(t->Text());
    return texts;
}

// Runs before the base destructor, while the window's own children still exist.
Report_Window::~Report_Window() { DeleteStatusRowControls(*this, m_rows); }

int Report_Window::HandleEvent(UI_EVENT& event)
{
    if (event.type == UIEventCode::Keyboard) {
        if ((event.rawCode & 0xFFFF) == kEsc && Kit().eventManager) {
            // The close is queued with this window as its data, so nothing is closed while this
            // call is still running.
            UI_EVENT close(UIEventCode::CloseFront);
            close.data = this;
            Kit().eventManager->Put(close, kQueueTail);
            return static_cast<int>(event.type);
        }
        const int routed = RouteKeyToMenuBar(event);
        // With 10 or 1010 the key goes on to the base window; any other result ends the handling
        // here.
        if (routed != 10 && routed != 1010) return routed;
    }
    if (event.type == UIEventCode::Mouse) {
        if (event.rawCode & kRightOrMiddle) return static_cast<int>(event.type);
        SetHelpTopic(ResourceLoader::Load(kHelpTopic).c_str());
    }
    if (event.type == UIEventCode::BecomeCurrent) SetHelpTopic(ResourceLoader::Load(kHelpTopic).c_str());
    return UIW_WINDOW::HandleEvent(event);
}
