#pragma once
// The kit's event record and its shared vocabularies: event codes and window-object kinds. Every kit
// object and every program window uses these numbers unchanged.
#include <cstdint>

#include "common/SmallMath.h"

/// Inclusive screen rectangle; empty when right < left or bottom < top; {-1, -1, -1, -1} is no area.
using UI_REGION = ScreenRect;

/// Event types: raw device types, system codes (negative) and logical codes (1000 and above). Events
/// whose type is above 9999 belong to the program and pass through the kit untouched.
enum class UIEventCode : std::int32_t {
    // System codes.
    NotHandled = -2,  ///< also: UI_EVENT_MANAGER::Get found no event
    NoWindows = -3,   ///< no window left on the screen: ends the main loop
    Minimize = -4,
    Maximize = -5,
    AltAlone = -6,
    Initialize = -9,
    Create = -10,
    CloseFront = -11,
    NotCurrent = -13,
    Redisplay = -17,
    CloseTemporary = -18,
    Close = -20,
    Changed = -21,
    Cascade = -24,
    Restore = -25,
    Position = -100,
    Create2 = -200,  ///< handled exactly like Create
    ShowActive = -202,
    ShowInactive = -203,
    BecomeCurrent = -204,
    ScrollVertical = -300,
    ScrollHorizontal = -301,
    SetVerticalScroll = -302,
    SetHorizontalScroll = -303,
    ScrollToCurrentVertical = -304,
    ScrollToCurrentHorizontal = -305,
    AddObject = -400,
    RemoveObject = -401,
    DisplayChanged = -402,
    MdiMinimize = -504,
    MdiMaximize = -505,
    CloseMdiChild = -511,
    MdiRestore = -525,
    // Device types and device state codes.
    Keyboard = 10,
    Mouse = 30,
    CursorDevice = 50,
    AllDevices = 99,
    DeviceOff = 1280,
    DeviceOn = 1281,
    DeviceHide = 1282,
    PointerImageFirst = 1296,  ///< also the default pointer image and the first text-cursor shape
    PointerImageLast = 1303,
    PointerImage2First = 1328,
    PointerImage2Last = 1343,
    // Logical codes.
    Exit = 1000,
    PointerMove = 1001,
    Select = 1002,
    LeftPress = 1003,
    LeftDrag = 1004,
    LeftRelease = 1005,
    RightPress = 1006,
    RightHold = 1007,
    RightRelease = 1008,
    Help = 1009,
    Cancel = 1010,
    ExitAsking = 1011,
    MoveWindow = 1013,
    SizeWindow = 1014,
    BackToFront = 1040,
    Up = 1050,
    Down = 1051,
    Left = 1052,
    Right = 1053,
    PreviousField = 1054,
    NextField = 1055,
    First = 1056,
    Last = 1057,
    PageUp = 1058,
    PageDown = 1059,
    FirstTextEdit = 1101,
    LastTextEdit = 1127,
    MdiMove = 1513,
    MdiSize = 1514,
    NextMdiChild = 1540,
    FirstProgramEvent = 10000,
};

/// Kinds of window objects; every object carries five, most specific first, padded with AnyObject.
enum class ObjectKind : std::uint16_t {
    Border = 1,
    Button = 2,
    DateField = 3,
    Icon = 5,
    IntegerField = 6,
    MaximizeButton = 7,
    MinimizeButton = 8,
    NumberField = 9,
    Prompt = 11,
    TextField = 13,
    MultiLineText = 15,
    TimeField = 16,
    Title = 17,
    AnyObject = 18,
    PopUpItem = 19,
    BigNumberField = 24,
    List = 1001,
    PopUpMenu = 1002,
    PullDownItem = 1003,
    PullDownMenu = 1004,
    ScrollBar = 1005,
    SystemButton = 1006,
    Window = 1007,
    ComboBox = 1008,
    ToolBar = 1009,
    VerticalList = 1010,
    WindowManager = 2002,
    // Palette lookups only.
    BorderPalette = 2100,
    LightEdge = 2101,
    DarkEdge = 2102,
    ShadowEdge = 2103,
    Palette2104 = 2104,
    Menu = 2105,
    MenuItem = 2106,
    HotKey = 2107,
};

/// Mouse button word of rawCode.
enum UIMouseButtons : std::int32_t {
    ButtonHeld1 = 0x0100,
    ButtonHeld2 = 0x0200,
    ButtonHeld3 = 0x0400,
    ButtonChanged1 = 0x1000,
    ButtonChanged2 = 0x2000,
    ButtonChanged3 = 0x4000,
};

/// The kit's event record, copied whole. The union is read according to type.
struct UI_EVENT {
    struct KeyWords {
        std::int32_t shiftState;  ///< 3 a Shift key, 4 Ctrl, 8 Alt, or-ed
        std::int32_t value;       ///< the character
    };
    struct PositionWords {
        std::int32_t column, line;
    };
    struct ScrollWords {
        std::int32_t current, minimum, maximum, showing, delta;
    };

    UIEventCode type = UIEventCode::NotHandled;
    std::int32_t rawCode = 0;    ///< kit key code or mouse button word; event maps compare the low 16 bits
    std::int32_t modifiers = 0;  ///< 0 from every device
    union {
        ScrollWords scroll;  // the widest member: the constructors zero it, and so the whole union
        KeyWords key;
        PositionWords position;
        UI_REGION region;
        void* data;
    };

    UI_EVENT() : scroll{} {}
    UI_EVENT(UIEventCode t, std::int32_t raw = 0) : type(t), rawCode(raw), scroll{} {}
};
