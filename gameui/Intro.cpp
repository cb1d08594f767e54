/*
 * Plays the start-up show: a title animation with its sound, then one picture picked by a seeded
 * random number. Run resets its notes on the last run first, so they hold even when the show is
 * skipped; otherwise it needs a 640 x 480 mode, without which the program ends. The animation's
 * stop callback takes no arguments and therefore reads file-level state.
 */
#include "gameui/Intro.h"

#include <cstdlib>
#include <ctime>
#include <cstring>

#include "Arena/GameSettings.h"
#include "Arena/ProgramShellDisplay.h"
#include "common/RandomGen.h"
#include "common/GameErrors.h"
#include "gameui/PcxPicture.h"
#include "gameui/ProgramPalettes.h"
#include "common/ResourceLoader.h"
#include "gameui/SoundManager.h"
#include "uikit/GraphicsLibrary.h"
#include "zephlib/Logger.h"

namespace {
void (*g_exit)(int) = nullptr;

GraphicsLibrary* g_playing = nullptr;
int g_buttons = 0;

/// A key or a change of the mouse buttons ends the title animation.
int StopTitle()
{
    if (!g_playing) return 1;
    // Compared with the buttons at the start, so one already held does not stop the animation,
    // though letting it go does.
    if (g_playing->KeyWaiting() || g_playing->MouseButtons() != g_buttons) return 1;
    g_playing->PollMouse();
    return 0;
}

void PlayTitleAnimation(GraphicsLibrary& library, const std::string& introDir)
{
    GfxBitmap* screen = library.Screen();
    GfxBitmap* area = screen ? library.CreateSubBitmap(screen, 0, 0, 640, 480) : nullptr;
    if (!area) return;
    // Keys pressed earlier would otherwise end the animation at once.
    library.ClearKeys();
    g_buttons = library.MouseButtons();
    g_playing = &library;
    library.PlayAnimation(introDir + "q7title.ani", area, StopTitle);
    g_playing = nullptr;
    library.DestroyBitmap(area);
}
}  // namespace

void SetIntroExit(void (*exitProgram)(int status)) { g_exit = exitProgram; }

Intro& Intro::Instance()
{
    static Intro intro;
    return intro;
}

void Intro::Run(bool skip, bool windowed)
{
    Run(skip, windowed, ShellLibrary(), Game().introDir, static_cast<std::uint32_t>(std::time(nullptr)));
}

void Intro::Run(bool skip, bool windowed, GraphicsLibrary* library, const std::string& introDir, std::uint32_t seed)
{
    ++m_runs;
    m_lastSkipped = skip;
    m_lastPicture = 0;
    m_lastKeyed = false;
    RandomGen random;
    random.Seed(seed);
    if (skip) return;
    if (!library || !library->SetMode(640, 480, windowed)) {
        if (!DebugLogName().empty()) *Logger::GetInstance(DebugLogName()) << "Orvanel3 requires at least 640x480 resolution to run.\n";
        // The hook may be unset or may return; std::exit then ends the program.
        if (g_exit) g_exit(1);
        std::exit(1);
    }
    SoundSample* wave = PlayIntroWave(introDir);
    PlayTitleAnimation(*library, introDir);
    if (wave) DestroySample(wave);
    const std::uint32_t picture = kPictures[PictureIndex(random.NextRaw())];
    {
        // Only a decoded picture is shown, otherwise m_lastPicture stays 0. The block destroys the
        // picture before ReleaseUnused runs.
        PcxPicture shown(picture, false, library);
        if (shown.status == PcxPicture::kDecoded) {
            m_lastKeyed = shown.ShowSplash(1) != 0;
            m_lastPicture = picture;
        }
    }
    ResourceLoader::ReleaseUnused(1);
}

void Intro::RestorePalette()
{
    PaletteBytes p;
    // ReducePalette works on this copy, so the program palette itself stays whole.
    std::memcpy(p.data(), ProgramPalette().data(), p.size());
    ReducePalette(p);
    SetHardwarePalette(p);
    ForgetHardwarePalette();
}
