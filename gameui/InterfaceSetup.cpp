#include "gameui/InterfaceSetup.h"

#include <cstdlib>
#include <exception>
#include <fstream>
#include <memory>

#include "common/GameErrors.h"
#include "gameui/WaypointEditWindow.h"
#include "gameui/MenuBar.h"
#include "gameui/MessageWindow.h"
#include "gameui/OperationButton.h"
#include "gameui/UnitAnimations.h"
#include "uikit/GlobalUILock.h"
#include "uikit/LabelCheck.h"
#include "uikit/OrvanelDisplay.h"
#include "uikit/UICursor.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIKeyboard.h"
#include "uikit/UIMouse.h"
#include "uikit/UIWindowManager.h"
#include "zephlib/Logger.h"

namespace {
/// The interface's objects, from start-up to DestroyInterface.
struct Interface {
    Orvanel_Mouse* mouse = nullptr;        // owned by the event manager once registered
    UID_KEYBOARD* keyboard = nullptr;      // likewise
    std::unique_ptr<Orvanel_Display> display;
    std::unique_ptr<UI_EVENT_MANAGER> eventManager;
    std::unique_ptr<UI_WINDOW_MANAGER> windowManager;
    std::unique_ptr<LabelWatch> labelWatch;
};

// A developer's check of the screens as the program shows them: with ORVANEL_LABEL_LOG naming a file,
// each text drawn cut by its box is added to it as a line, once per window and text.
std::unique_ptr<LabelWatch> LabelLogFromEnvironment()
{
    const char* path = std::getenv("ORVANEL_LABEL_LOG");
    if (!path || !*path) return nullptr;
    const std::string file = path;
    return std::make_unique<LabelWatch>([file](const CutLabel& cut) {
        std::ofstream out(file, std::ios::app);
        out << Describe(cut) << "\n";
    });
}
// Never destroyed at exit: when the X server goes away the library calls exit() from inside the loop,
// and tearing windows down then would read kit tables already destroyed. DestroyInterface is the
// orderly shutdown.
Interface& TheInterface()
{
    static Interface* i = new Interface;
    return *i;
}
}  // namespace

InterfaceStart CreateDisplayAndDevices(GraphicsLibrary& library, InputSource& input, const InterfaceSettings& settings)
{
    Interface& ui = TheInterface();
    InterfaceStart start;
    auto mouse = std::make_unique<Orvanel_Mouse>(input);
    if (!mouse->installed) return start;
    start.mousePresent = true;
    input.SetMouseSpeed(settings.mouseSpeed, settings.mouseSpeed);
    auto keyboard = std::make_unique<UID_KEYBOARD>(input, settings.keyboardLog, settings.programFolder);
    try {
        ui.display = std::make_unique<Orvanel_Display>(library, settings.width, settings.height, settings.windowed);
    } catch (const std::exception& e) {
        *Logger::GetInstance("") << "CreateDisplayAndDevices: " << e.what() << "\n";
        ui.display.reset();
    }
    if (!ui.display || !ui.display->installed) {
        ui.display.reset();
        return start;
    }
    start.displayReady = true;
    AnimationsOn() = settings.animations;
    ui.labelWatch = LabelLogFromEnvironment();
    // The display set the program palette on the hardware when it was made.
    ui.eventManager = std::make_unique<UI_EVENT_MANAGER>(ui.display.get());
    ui.eventManager->SetIdleSource(&input);
    auto cursor = std::make_unique<UID_CURSOR>();
    ui.keyboard = keyboard.get();
    ui.mouse = mouse.get();
    ui.eventManager->AddDevice(keyboard.release());
    ui.eventManager->AddDevice(mouse.release());
    ui.eventManager->AddDevice(cursor.release());
    CreateMainWindows();
    return start;
}

void CreateWindowManager()
{
    Interface& ui = TheInterface();
    ui.windowManager = std::make_unique<UI_WINDOW_MANAGER>(ui.display.get(), ui.eventManager.get());
    SetInterfaceThread();
}

void CreateMainWindows()
{
    CreateWindowManager();
    Interface& ui = TheInterface();
    ThreadSafe lock(GlobalUILock());
    auto* log = new Message_Window;
    auto* bar = new Menu_Bar(ui.display ? ui.display->columns : 640);
    // The bar first, then the log: the log is first in the window list.
    ui.windowManager->AddWindow(bar);
    ui.windowManager->AddWindow(log);
}

void DestroyInterface()
{
    Interface& ui = TheInterface();
    // The program is ending: a path being edited is not given to its unit.
    CloseWaypointEditWindow(false);
    ui.windowManager.reset();
    ui.eventManager.reset();
    ui.mouse = nullptr;
    ui.keyboard = nullptr;
    ui.display.reset();
    ui.labelWatch.reset();
}

bool ProcessNextUIEvent(bool* eventTaken)
{
    Interface& ui = TheInterface();
    if (eventTaken) *eventTaken = false;
    if (!ui.eventManager || !ui.windowManager) return true;
    UI_EVENT event;
    if (ui.eventManager->Get(event, kQueueNoWait) != 0) {
        // Nothing queued: the idle turn.
        RunPendingIdleAction();
        return false;
    }
    if (eventTaken) *eventTaken = true;
    int result;
    {
        ThreadSafe lock(GlobalUILock());
        result = ui.windowManager->HandleEvent(event);
    }
    // The menu bar never closes: only the exit event ends the loop.
    return result == 1000;
}

Orvanel_Display* InterfaceDisplay()
{
    return TheInterface().display.get();
}
UI_EVENT_MANAGER* InterfaceEventManager()
{
    return TheInterface().eventManager.get();
}
UI_WINDOW_MANAGER* InterfaceWindowManager()
{
    return TheInterface().windowManager.get();
}
