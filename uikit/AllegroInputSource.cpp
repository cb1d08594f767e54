// The library's keyboard and mouse: like AllegroGraphics.cpp, the only other file that sees its headers.
#include <allegro.h>

#include <time.h>

#include "uikit/InputSource.h"

bool AllegroInputSource::InstallKeyboard()
{
    return install_keyboard() == 0;
}

// The screen form of the graphics library installed the keyboard and watches it during playback; it
// removes it when it shuts down.
void AllegroInputSource::RemoveKeyboard() {}

bool AllegroInputSource::KeyWaiting()
{
    return keypressed() != 0;
}

int AllegroInputSource::ReadKey()
{
    return readkey() & 0xFFFF;
}

int AllegroInputSource::Shifts()
{
    const int s = key_shifts;
    return ((s & KB_SHIFT_FLAG) ? kInputShift : 0) | ((s & KB_CTRL_FLAG) ? kInputCtrl : 0) | ((s & KB_ALT_FLAG) ? kInputAlt : 0);
}

bool AllegroInputSource::NumLock()
{
    return (key_shifts & KB_NUMLOCK_FLAG) != 0;
}

bool AllegroInputSource::InstallMouse()
{
    return install_mouse() >= 0;
}

// As for the keyboard: the library's shutdown removes it.
void AllegroInputSource::RemoveMouse() {}

std::int32_t AllegroInputSource::MousePosition()
{
    poll_mouse();
    return mouse_pos;
}

int AllegroInputSource::MouseButtons()
{
    return mouse_b;
}

void AllegroInputSource::SetMouseSpeed(int xSpeed, int ySpeed)
{
    set_mouse_speed(xSpeed, ySpeed);
}

void AllegroInputSource::HideLibraryPointer()
{
    show_mouse(nullptr);
}

std::int64_t AllegroInputSource::Milliseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void AllegroInputSource::Idle(int ms)
{
    rest(static_cast<unsigned>(ms));
}
