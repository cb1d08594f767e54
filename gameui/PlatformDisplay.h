#pragma once
// The platform display (window id 7): the game's reference to the platform database. It lists the
// classes of one category (ships, submarines, aircraft, facilities, weapons), for a chosen class its
// sensors and mounts (loadouts for aircraft) and a mount's weapons, and describes the chosen entry
// with its text sheet. Picture shows the class picture in the picture window, or in the outside media
// viewer when the media widget is in use. The clock is held while the window is open.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gameui/AttackDialog.h"  // CompressionHold
#include "common/dialog_list_member.h"
#include "platform/ThreadMessage.h"
#include "platform/WindowTarget.h"
#include "uikit/UIText.h"
#include "uikit/UIWindow.h"

class DemoWinB;
class IMediaWidget;
class ISubscriber;
class ScanList;
class UIW_BUTTON;
class UIW_TITLE;

enum class PlatformDisplayMode : std::uint16_t { Platforms = 1, Sensors = 2, Mounts = 3, Weapons = 4 };

/// The units a display was opened for (the player's selection), none outside a scenario.
using UnitIdList = std::optional<std::vector<std::uint16_t>>;

/// The display's read-only text view: Esc closes its window.
class UIW_PLATDISP_TEXT : public UIW_TEXT {
public:
    using UIW_TEXT::UIW_TEXT;
    ~UIW_PLATDISP_TEXT() override { destroying = 1; }
    int HandleEvent(UI_EVENT& event) override;
    std::uint8_t destroying = 0;
};

class Display_Window : public UIW_WINDOW {
public:
    static constexpr std::uint16_t kId = 7;
    static constexpr std::uint32_t kHelpText = 0x4001D;
    /// Button values: list item, the mode buttons and the category buttons (24 ship .. 28 facility).
    enum Value : int {
        kItem = 1, kShowAll = 2, kSensors = 3, kMounts = 4, kPicture = 6, kWeapons = 7, kPlatforms = 9, kMount = 12,
        kShipButton = 24, kSubButton = 25, kPlaneButton = 26, kWeaponButton = 27, kFacilityButton = 28,
    };

    Display_Window(UnitIdList units, std::uint16_t unitId);
    ~Display_Window() override;
    int HandleEvent(UI_EVENT& event) override;

    /// Takes the selection again, rebuilds and comes to the front.
    void Reopen();
    void Build();
    void ClearChildren();
    /// Title and text view for the entry `name` (`empty`: the list had nothing).
    void ShowEntry(const std::string& name, PlatformDisplayMode mode, char category, bool empty);
    /// The user function of every button and list item.
    static int ButtonPressed(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
    /// What a press of a button with that value does (the list item's text and data for kItem).
    void Press(int value, const std::string& itemText = {}, std::uint32_t itemData = 0);

    // What the window shows.
    std::string Title() const { return m_title; }
    std::string Text() const;
    std::vector<std::string> ListTexts() const;
    /// Values of the mode buttons on the window, left to right.
    std::vector<int> ShownButtons() const;
    UIW_BUTTON* ButtonOf(int value) const;
    /// The list row of that database id; null when the list lacks it.
    UI_WINDOW_OBJECT* ItemOf(std::uint32_t id) const;
    PlatformDisplayMode Mode() const { return m_mode; }
    char Category() const { return static_cast<char>(m_category); }
    std::int32_t CurrentSelection() const { return m_currentSelection; }
    bool ShowAll() const { return m_showAll != 0; }
    DemoWinB* PictureWindow() const { return m_pictureWindow; }

private:
    void AddModeButton(UIW_BUTTON*& slot, int value, const char* text, int left);
    void Redisplay();
    void ShowPicture();
    void ClosePictureWindow();

    std::uint16_t m_unitId = 0;
    std::int32_t m_savedPlatform = 0;
    std::int32_t m_savedMount = 0;
    std::int32_t m_currentSelection = 0;
    std::uint16_t m_category = 'S';
    UnitIdList m_units;
    std::uint8_t m_showAll = 0;
    CompressionHold m_clock;
    std::string m_title = "X";
    PlatformDisplayMode m_mode = PlatformDisplayMode::Platforms;
    int m_lastPressed = 0;

    UIW_TITLE* m_titleBar = nullptr;
    UIW_PLATDISP_TEXT* m_text = nullptr;
    ScanList* m_list = nullptr;
    UI_WINDOW_OBJECT* m_scroll = nullptr;
    UIW_BUTTON* m_categoryButtons[5] = {};
    UIW_BUTTON *m_showAllButton = nullptr, *m_sensorsButton = nullptr, *m_mountsButton = nullptr,
               *m_pictureButton = nullptr, *m_weaponsButton = nullptr, *m_mountButton = nullptr,
               *m_platformsButton = nullptr;
    DemoWinB* m_pictureWindow = nullptr;
    /// Rows and buttons let go while their callback may still run; deleted with the window.
    std::vector<UI_WINDOW_OBJECT*> m_retired;
    bool m_hasChildren = false;
};

/// Opens a new platform display for the units and the unit (0: none).
Display_Window* OpenPlatformDisplay(UnitIdList units, std::uint16_t unitId);
/// The open platform display (id 7), null when none is.
Display_Window* FindPlatformDisplay();
/// How many displays were opened (tests).
int PlatformDisplayRequests();

// The list builders: text and record id of each entry.
DialogList ListShipClasses(std::uint16_t unitId, const UnitIdList& units);
DialogList ListSubClasses(std::uint16_t unitId, const UnitIdList& units);
DialogList ListPlaneClasses(std::uint16_t unitId, const UnitIdList& units);
DialogList ListFacilityClasses(std::uint16_t unitId, const UnitIdList& units);
DialogList ListWeaponClasses(std::uint16_t unitId, const UnitIdList& units);
DialogList ListClassSensors(std::uint16_t classId, char category);
DialogList ListClassMounts(std::uint16_t classId, char category);
DialogList ListMountWeapons(char category, std::uint16_t mountId);

/// The class picture's resource id (ship 0xC0000, aircraft 0xD0000, submarine 0xE0000 + picture
/// index); its low 16 bits are the picture index the viewer is sent. 0 for other categories.
std::uint32_t GetMediaKey(std::uint16_t classId, char category);

/// The viewer's request: picture index and category letter, 8 bytes little-endian.
struct MediaRequestRecord {
    std::uint32_t pictureIndex = 0;
    std::uint32_t category = 0;
};

/// What a copy-data message's lParam points to: the sender's word, the block's length and the block.
using MediaCopyData = plat::CopyDataBlock;

/// Sends the platform display's requests to the outside media viewer's window.
class RequestServer {
public:
    static constexpr std::uint32_t kMessage = 74;
    static constexpr std::uint32_t kRequestWParam = 554455;
    static RequestServer& Instance();
    /// Takes the viewer's window (ViewerWindow) as the one requests go to; the first call also
    /// subscribes to the channel's request types.
    void Connect();
    /// Sends the record and waits for the viewer (at most two seconds); false without a viewer window
    /// or when the send failed.
    bool SendRequest(const MediaRequestRecord& record);
    /// Asks the viewer window to close, without waiting.
    void CloseViewer();
    plat::WindowHandle Viewer() const { return m_viewer; }
    /// Publications on the channel that were dropped: bare blocks, not the viewer's record.
    std::uint32_t DroppedPublications() const { return m_dropped; }

private:
    RequestServer();
    plat::WindowHandle m_viewer = 0;
    std::string m_channel = "MediaRequest";
    ISubscriber* m_subscriber = nullptr;  ///< owned by the channel
    plat::WindowHandle m_gate = 0;  ///< where the channel's publications arrive (and are dropped)
    bool m_subscribed = false;
    std::uint32_t m_dropped = 0;
};

/// The viewer's main window (0: none); the program start leaves it 0.
plat::WindowHandle& ViewerWindow();
/// Set by the program start when the media widget was made and the game runs in a window; until
/// then the display shows pictures in its own picture window.
bool& MediaWidgetInUse();
/// The media widget the program start made (null: none); the display starts and finds the viewer with it.
IMediaWidget*& TheMediaWidget();
