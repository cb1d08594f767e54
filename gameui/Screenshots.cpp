/*
 * Copies the display's drawing bitmap pixel by pixel, encodes it as PCX and writes it under the
 * first unused number of a file prefix. Requested shots and timed frames share these helpers and
 * differ in folder, zero padding and where the number search begins. For timed frames, Start has
 * to create the maker first; Refresh then compares game times and calls Snap when one is due.
 */
#include "gameui/Screenshots.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "Arena/ProgramSettings.h"
#include "Arena/UserOptions.h"
#include "common/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/PcxPicture.h"
#include "uikit/OrvanelDisplay.h"
#include "zephlib/Logger.h"

namespace {
void LogLine(const std::string& line)
{
    if (!DebugLogName().empty()) *Logger::GetInstance(DebugLogName()) << line << "\n";
}

// The digits argument is a minimum width, not a limit: with 4, number 7 gives "0007.PCX" and 12345
// keeps its five digits.
std::string Numbered(const std::string& prefix, std::uint32_t n, int digits)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*u", digits, n);
    return prefix + buf + ".PCX";
}

/// The display's drawing bitmap, the size of the graphics mode, as PCX bytes with the hardware palette.
bool ScreenPcx(std::string& bytes)
{
    Orvanel_Display* display = InterfaceDisplay();
    if (!display || !display->installed) return false;
    ProgramScreen& screen = display->Screen();
    GfxBitmap* target = screen.GetDisplayBitmap(ProgramScreen::DrawingTarget);
    if (!target) return false;
    GraphicsLibrary& library = screen.Library();
    // The smaller of the two sizes is used so that GetPixel stays inside both the screen and the
    // bitmap.
    const int w = std::min(screen.Width(), library.Width(target)), h = std::min(screen.Height(), library.Height(target));
    if (w <= 0 || h <= 0) return false;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(library.GetPixel(target, x, y));
    const PaletteBytes hw = CurrentHardwarePalette();
    std::uint8_t rgb[768];
    // Palette entries lie four bytes apart and the fourth byte is skipped. The shift scales a
    // component up to eight bits, so 63 becomes 252.
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) rgb[3 * i + c] = static_cast<std::uint8_t>(hw[4 * i + c] << 2);
    bytes = EncodePcx(pixels.data(), w, h, rgb);
    return true;
}

bool WriteWhole(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so a late write error still shows in the stream state
    // returned below.
    out.close();
    return static_cast<bool>(out);
}
}  // namespace

std::uint32_t FirstFreeShotNumber(const std::string& prefix, std::uint32_t from, int digits)
{
    // Numbering starts at 1 even when 0 is passed, and the search stops at the first gap: with 1,
    // 2 and 4 present it returns 3.
    std::uint32_t n = std::max<std::uint32_t>(from, 1);
    while (std::ifstream(Numbered(prefix, n, digits), std::ios::binary)) ++n;
    return n;
}

std::string TakeScreenshot()
{
    static bool folderMade = false;
    const std::string folder = Program().programFolder + "ScreenShots/";
    if (!folderMade) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        folderMade = true;
    }
    std::string bytes;
    if (!ScreenPcx(bytes)) return {};
    const std::string prefix = folder + "Orvanel3ScreenShot";
    const std::string path = Numbered(prefix, FirstFreeShotNumber(prefix, 1, 1), 1);
    if (!WriteWhole(path, bytes)) {
        LogLine("Unable to write the screenshot " + path);
        return {};
    }
    return path;
}

std::unique_ptr<MovieMaker>& TheMovieMaker()
{
    static std::unique_ptr<MovieMaker> maker;
    return maker;
}

void MovieMaker::Start(const std::string& scenarioName)
{
    if (TheMovieMaker() || !UserOptionOn(UserOptionId::MovieMaker)) return;
    std::uint32_t interval = 15;
    if (std::ifstream in{"MovieTime.txt"}) {
        unsigned long v = 0;
        // An interval of 0 makes every later Refresh save a frame.
        interval = (in >> v) ? static_cast<std::uint32_t>(v) : 0;
    }
    TheMovieMaker() = std::make_unique<MovieMaker>(scenarioName, interval);
}

MovieMaker::MovieMaker(const std::string& scenarioName, std::uint32_t interval_s) : m_interval_s(interval_s)
{
    std::error_code ec;
    std::filesystem::create_directories("TimedSnapShots", ec);
    // Scenario "Alpha" gives TimedSnapShots/Alpha/Alpha; an empty name gives TimedSnapShots/NoName
    // without a subfolder.
    m_prefix = "TimedSnapShots/";
    m_name = scenarioName.empty() ? "NoName" : scenarioName;
    if (!scenarioName.empty()) {
        m_prefix += scenarioName;
        std::filesystem::create_directories(m_prefix, ec);
        m_prefix += "/";
    }
    m_prefix += m_name;
}

std::string MovieMaker::Snap()
{
    std::string bytes;
    if (!ScreenPcx(bytes)) return {};
    m_nextNumber = FirstFreeShotNumber(m_prefix, m_nextNumber, 4);
    const std::string path = Numbered(m_prefix, m_nextNumber, 4);
    if (!WriteWhole(path, bytes)) {
        LogLine("Unable to write the snapshot " + path);
        return {};
    }
    ++m_nextNumber;
    return path;
}

void MovieMaker::Refresh(std::uint32_t gameTime_s)
{
    if (gameTime_s < m_next_s) return;
    Snap();
    // The next time counts from this call, not from the missed due time: with interval 15 and a
    // frame due at 15, a call at 22 sets 37. It advances even when Snap failed.
    m_next_s = gameTime_s + m_interval_s;
}
