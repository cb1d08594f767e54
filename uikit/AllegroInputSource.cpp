// The library's keyboard and mouse: like AllegroGraphics.cpp, the only other file that sees its headers.
#include <allegro.h>

#include <time.h>

#include <array>
#include <atomic>
#include <mutex>

#include "uikit/InputSource.h"

namespace {
int FromLibraryShifts(int s)
{
    return ((s & KB_SHIFT_FLAG) ? kInputShift : 0) | ((s & KB_CTRL_FLAG) ? kInputCtrl : 0) | ((s & KB_ALT_FLAG) ? kInputAlt : 0);
}

// The library buffers keys without their modifiers, and a key is often read after they were let go:
// each buffered key is noted here with the modifiers of its press. The library's thread writes, the
// program's reads; a key the library then drops is passed over when the next one is read.
struct PressedKeys {
    struct Entry {
        int key, shifts;
    };
    std::mutex mutex;
    std::array<Entry, 128> ring{};
    unsigned head = 0, count = 0;
    int last = 0;
};
PressedKeys& Pressed()
{
    static PressedKeys keys;
    return keys;
}

int NoteKeyPress(int key)
{
    PressedKeys& p = Pressed();
    std::lock_guard<std::mutex> lock(p.mutex);
    if (p.count == p.ring.size()) {
        p.head = (p.head + 1) % p.ring.size();
        --p.count;
    }
    p.ring[(p.head + p.count) % p.ring.size()] = {key, FromLibraryShifts(key_shifts)};
    ++p.count;
    return key;
}
// Buttons pressed since the last read: a click quicker than one of the kit's polls (as a script or a
// light tap makes it) would otherwise be up again before anyone looks. Written on the library's thread.
std::atomic<int> g_pressedSinceRead{0};

void NoteMouseChange(int flags)
{
    const int pressed = ((flags & MOUSE_FLAG_LEFT_DOWN) ? 1 : 0) | ((flags & MOUSE_FLAG_RIGHT_DOWN) ? 2 : 0) |
                        ((flags & MOUSE_FLAG_MIDDLE_DOWN) ? 4 : 0);
    if (pressed) g_pressedSinceRead.fetch_or(pressed);
}
}  // namespace

bool AllegroInputSource::InstallKeyboard()
{
    if (install_keyboard() != 0) return false;
    keyboard_callback = NoteKeyPress;
    return true;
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
    const int key = readkey() & 0xFFFF;
    PressedKeys& p = Pressed();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.last = Shifts();
    while (p.count > 0) {
        const PressedKeys::Entry e = p.ring[p.head];
        p.head = (p.head + 1) % p.ring.size();
        --p.count;
        if ((e.key & 0xFFFF) == key) {
            p.last = e.shifts;
            break;
        }
    }
    return key;
}

int AllegroInputSource::Shifts()
{
    return FromLibraryShifts(key_shifts);
}

int AllegroInputSource::ShiftsOfLastKey()
{
    PressedKeys& p = Pressed();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.last;
}

bool AllegroInputSource::NumLock()
{
    return (key_shifts & KB_NUMLOCK_FLAG) != 0;
}

bool AllegroInputSource::InstallMouse()
{
    if (install_mouse() < 0) return false;
    g_pressedSinceRead = 0;
    mouse_callback = NoteMouseChange;
    return true;
}

// As for the keyboard: the library's shutdown removes it.
void AllegroInputSource::RemoveMouse() {}

std::int32_t AllegroInputSource::MousePosition()
{
    // A poll would put the library in its polled mode for good, where a press and release between two
    // polls are never seen: only a driver that needs it is polled.
    if (mouse_needs_poll()) poll_mouse();
    return mouse_pos;
}

int AllegroInputSource::MouseButtons()
{
    return mouse_b | g_pressedSinceRead.exchange(0);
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
