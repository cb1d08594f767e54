#include "Arena/ProgramShellDisplay.h"

#include <memory>
#include <stdexcept>

#include "gameui/ApplicationClose.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/OrvanelDisplay.h"
#include "uikit/ScreenRefresh.h"
#include "zephlib/Logger.h"

namespace {
std::unique_ptr<ScreenGraphics> g_library;
std::unique_ptr<Orvanel_Display> g_display;
}  // namespace

void StartShellGameLibrary(const std::string& logName)
{
    if (g_library) return;
    try {
        g_library = std::make_unique<ScreenGraphics>();
    } catch (const std::exception& e) {
        if (!logName.empty()) *Logger::GetInstance(logName) << "Graphics library not started: " << e.what() << "\n";
    }
}

bool CreateShellDisplay(int width, int height, bool windowed)
{
    if (!g_library) return false;
    g_display = std::make_unique<Orvanel_Display>(*g_library, width, height, windowed);
    if (!g_display->installed) {
        g_display.reset();
        return false;
    }
    return true;
}

bool ShellDisplayCreated() { return g_display != nullptr; }
// The library's mouse comes with the window system; without a library there is none.
bool ShellMousePresent() { return g_library != nullptr; }

std::optional<int> NextShellEventResult()
{
    if (TakePendingApplicationClose()) return 1000;
    return std::nullopt;
}

void DrawShellFrontEnd()
{
    MarkScreenDirty();
    RefreshScreen();
}

void ApplyShellPalette(const std::uint8_t* rgbx)
{
    if (!g_library || !g_display) return;
    std::uint8_t copy[256 * 4];
    std::copy(rgbx, rgbx + sizeof copy, copy);
    Orvanel_Display::ConvertPaletteTo6Bit(copy);
    g_library->SetPalette(copy);
}

void DestroyShellDisplay()
{
    g_display.reset();
    g_library.reset();
}
