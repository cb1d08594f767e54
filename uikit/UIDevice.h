#pragma once
// Input devices the event manager polls: keyboard, mouse and text cursor. Each reads its InputSource
// and puts raw events into the event manager's queue; windows talk back with device events (pointer
// image, cursor on and off).
#include "uikit/UIEvent.h"
#include "uikit/UIList.h"

class UI_DISPLAY;
class UI_EVENT_MANAGER;

enum UIDeviceType : int { kKeyboardDevice = 10, kMouseDevice = 30, kCursorDevice = 50, kAllDevices = 99 };
enum UIDeviceState : int { kDeviceOff = 1280, kDeviceOn = 1281, kDeviceParked = 1282 };

class UI_DEVICE : public UI_ELEMENT {
public:
    UI_DEVICE(int type, int state) : type(type), state(state) {}
    virtual int HandleEvent(const UI_EVENT& event) = 0;
    virtual void Poll() = 0;

    int installed = 0;
    int type;
    int state;

    /// Set by the event manager: where devices draw and post.
    static inline UI_DISPLAY* display = nullptr;
    static inline UI_EVENT_MANAGER* eventManager = nullptr;
};
