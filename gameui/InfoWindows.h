#pragma once
// Small windows that only inform: the about window (title, version, a way into the credits) and the
// memory statistics window, and the database picture window of the platform display.
#include <cstdint>
#include <memory>
#include <string>

#include "common/ByteReader.h"
#include "uikit/UIWindow.h"

class PcxPicture;
class UIW_STRING;

class AboutWindow : public UIW_WINDOW {
public:
    static constexpr int kId = 14;
    /// The about window's private code that opens the credits (the start screen passes it on).
    static constexpr int kCreditsCode = 10008;
    AboutWindow();
    int HandleEvent(UI_EVENT& event) override;
    /// A read-only line at (x, y) pixels of the window.
    static void AddLine(UIW_WINDOW* window, int x, int y, const std::string& text);
    static int AboutTeamPressed(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
    static int AboutClosePressed(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
};

/// The rows of the memory window, 64-bit, from the figures given: a negative difference shows 0.
struct MemoryFigures {
    std::uint64_t atStart = 0, usedByInterface = 0, usedByGame = 0, left = 0;
};
MemoryFigures ComputeMemoryFigures(std::uint64_t atStart, std::uint64_t usedByInterface, std::uint64_t availableNow);

class CoreWindow : public UIW_WINDOW {
public:
    static constexpr int kId = 3, kWidth = 350, kHeight = 195;
    /// Sent by UpdateAllWindows: the figures are read again.
    static constexpr int kRefreshCode = 10101;
    /// The interface record's body: u16 left, top, width, height, u8 minimized, u16 icon left, top,
    /// width, height.
    static constexpr std::size_t kRecordBytes = 17;

    CoreWindow();
    int HandleEvent(UI_EVENT& event) override;
    /// Reads the record body; false (nothing changed) when it is cut short.
    bool Load(ByteReader& r);
    /// The value shown in a row (0-4).
    std::string Row(int row) const;
    void Refresh();

private:
    UIW_STRING* m_values[5] = {};
};

AboutWindow* OpenAboutWindow();
/// Whether the about window names the multiplayer version (the client's build sets it at start-up).
void SetAboutShowsMultiplayerVersion(bool show);
/// Opens the memory window (placed by an interface record body when one is given) unless it is open.
CoreWindow* OpenCoreWindow(const std::string* record = nullptr);

/// A class picture of the platform database in a window of its own, sized round the picture.
class DemoWinB : public UIW_WINDOW {
public:
    /// n is the picture's resource id less one (the platform display passes its media key - 1).
    explicit DemoWinB(std::int32_t n);
    ~DemoWinB() override;
    int HandleEvent(UI_EVENT& event) override;
    std::uint32_t PictureId() const { return m_pictureId; }
    const PcxPicture* Picture() const { return m_picture.get(); }
    /// Who opened it (the platform display), so a later window at the same address is not taken for it.
    const void* opener = nullptr;

private:
    std::uint32_t m_pictureId = 0;
    std::unique_ptr<PcxPicture> m_picture;
};
/// The picture window still exists (the player may have closed it); with `opener`, only when that
/// one opened it.
bool IsPictureWindowOpen(const DemoWinB* window, const void* opener = nullptr);
