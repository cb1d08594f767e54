/*
 * Owns the graphics library and the input source behind the interface. The pointer ShellLibrary()
 * hands out is borrowed and must not be used after DestroyShellDisplay.
 */
#include "Arena/ProgramShellDisplay.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "gameui/InterfaceSetup.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"
#include "uikit/OrvanelDisplay.h"
#include "zephlib/Logger.h"

namespace {
std::unique_ptr<ScreenGraphics> g_library;
AllegroInputSource g_input;
}  // namespace

void StartShellGameLibrary(const std::string& logName)
{
    // A running library is kept; after a failed start the pointer is still null, so a later call
    // tries again.
    if (g_library) return;
    try {
        g_library = std::make_unique<ScreenGraphics>();
    } catch (const std::exception& e) {
        if (!logName.empty()) *Logger::GetInstance(logName) << "Graphics library not started: " << e.what() << "\n";
    }
}

GraphicsLibrary* ShellLibrary() { return g_library.get(); }
InputSource& ShellInput() { return g_input; }

void ApplyShellPalette(const std::uint8_t* rgbx)
{
    if (!g_library || !InterfaceDisplay()) return;
    // The conversion changes its buffer in place, so the caller's 256 four-byte entries are copied
    // first.
    std::uint8_t copy[256 * 4];
    std::copy(rgbx, rgbx + sizeof copy, copy);
    Orvanel_Display::ConvertPaletteTo6Bit(copy);
    g_library->SetPalette(copy);
}

void DestroyShellDisplay()
{
    DestroyInterface();
    g_library.reset();
}
