#pragma once
// The detailed status report of one unit, group, base or contact (window id 19), opened by the status
// board's REPORT: a snapshot of the board's sheet in two columns and, below it, the member list of a
// group or base, or the mount and sensor reports of a unit or contact. It is never refreshed.
#include <cstdint>
#include <string>
#include <vector>

#include "gameui/UnitStatusWindow.h"

class UIW_TEXT;

class Report_Window : public UIW_WINDOW {
public:
    static constexpr std::uint16_t kId = 19;
    static constexpr int kWidth = 620;
    static constexpr std::uint32_t kHelpTopic = 0x4000B;
    static constexpr const char* kSensorHeader = " SENSOR NAME                    TYPE                 ARC  STATUS";
    static constexpr const char* kEmissionHeader = "  DETECTED EMISSIONS              TYPE";
    static constexpr const char* kMountHeader = "     MOUNT NAME                   ARC   CAPACITY   ROF   STATUS";

    /// Built from the board's id and filled sheet; the caller adds it to the window manager.
    Report_Window(std::uint16_t id, const UnitStatusInfo& sheet);
    ~Report_Window() override;
    int HandleEvent(UI_EVENT& event) override;

    /// The window's top and bottom on a display `height` pixels high.
    static void VerticalPlace(int height, int& top, int& bottom);
    /// Line (0 first) and column cell of each shown row, in row order; the damage report's line.
    struct Placed {
        int row, line, column;
    };
    static std::vector<Placed> LayOutRows(const UnitStatusInfo& sheet, int halfWidthCells, int& reportLine);

    std::string Title() const { return m_titleText; }
    /// The list headers and texts shown (one for a group or base, mounts then sensors otherwise).
    std::vector<std::string> Headers() const { return m_headers; }
    std::vector<std::string> ListTexts() const;
    const StatusRowControls& Rows() const { return m_rows; }

private:
    void AddList(const std::string& header, const std::string& text, int top, int bottom);

    std::string m_titleText;
    StatusRowControls m_rows;
    std::vector<std::string> m_headers;
    std::vector<UIW_TEXT*> m_lists;
};
