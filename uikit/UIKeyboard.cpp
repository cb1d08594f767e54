/*
 * Turns raw key presses into kit events. Poll takes at most one key per call from the input
 * source, adjusts it for Num Lock, looks it up in a table of key codes by modifiers, logs it if
 * asked and queues the result on the event manager. It also watches Alt between keys, to report a
 * press of Alt by itself. The source must outlive the device, whose destructor still calls it.
 */
#include "uikit/UIKeyboard.h"

#include <array>

#include "uikit/UIEventManager.h"

namespace {
// Library key codes the table and the Num Lock adjustment name.
constexpr int kKeyA = 1, kKey0 = 27, kKeyPad0 = 37, kKeyF1 = 47, kKeyEsc = 59, kKeyPadDelete = 90, kKeyStop = 73;
constexpr int kRows = 128;

using KeyTable = std::array<std::array<std::int32_t, 8>, kRows>;

/// Columns: plain, Shift, Ctrl, Alt (the library's modifier bits 0, 1, 2, 4).
void Row(KeyTable& t, int key, std::int32_t plain, std::int32_t shift, std::int32_t ctrl, std::int32_t alt)
{
    // Columns 3 and 5 to 7, for combined modifiers, stay 0, which KitKeyCode reports as no code.
    t[key][0] = plain;
    t[key][1] = shift;
    t[key][2] = ctrl;
    t[key][4] = alt;
}

KeyTable BuildKeyTable()
{
    KeyTable t{};
    // Letters: PC scan code in the high byte.
    constexpr int kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                     0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    // For 'a' the scan code 0x1E gives 0x1E61 plain, 0x1E41 with Shift, 0x1E01 with Ctrl and
    // 0x1E00 with Alt.
    for (int i = 0; i < 26; ++i) {
        const int s = kLetterScan[i] << 8;
        Row(t, kKeyA + i, s | ('a' + i), s | ('A' + i), s | (i + 1), s);
    }
    // The map window's commands compare these plain codes.
    t[kKeyA + ('r' - 'a')][0] = 0x1378;
    // These assignments must follow the loop, and they change the plain column alone: 's' gives
    // 0x1F79 instead of 0x1F73, while Shift still gives 0x1F53.
    t[kKeyA + ('s' - 'a')][0] = 0x1F79;
    t[kKeyA + ('m' - 'a')][0] = 0x3273;
    // The menu bar's shortcuts compare these.
    t[kKeyA + ('v' - 'a')][0] = 0x2F82;
    t[kKeyA + ('n' - 'a')][0] = 0x3174;
    // Main-row digits 0..9: the character, the shifted symbol, Alt 0x7800 (1) .. 0x8000 (9), 0x8100 (0).
    constexpr char kShifted[] = ")!@#$%^&*(";
    // Digit 1 gives 0x0231, with Shift 0x0221 for '!', and with Alt 0x7800.
    for (int d = 0; d < 10; ++d) {
        const int scan = (d == 0 ? 0x0B : d + 1) << 8;
        const int alt = d == 0 ? 0x8100 : 0x7800 + (d - 1) * 0x100;
        Row(t, kKey0 + d, scan | ('0' + d), scan | kShifted[d], 0, alt);
    }
    // Replaces the whole row the loop made for 7; for 5 only the plain code changes, from 0x0635
    // to 0x7D35.
    Row(t, kKey0 + 7, 0x7F37, 0x0826, 0x7F23, 0x7E00);
    t[kKey0 + 5][0] = 0x7D35;
    // Keypad digits 0..9.
    constexpr std::int32_t kPad[10] = {0x5200, 0x4F00, 0x5000, 0x5100, 0x4B00, 0x4C00, 0x4D00, 0x4700, 0x4800, 0x4900};
    constexpr std::int32_t kPadCtrl[10] = {0x9200, 0x7500, 0, 0, 0, 0x8F00, 0, 0x7700, 0, 0};
    for (int d = 0; d < 10; ++d) Row(t, kKeyPad0 + d, kPad[d], 0, kPadCtrl[d], 0);
    // F1..F10, F11, F12.
    for (int f = 0; f < 10; ++f)
        Row(t, kKeyF1 + f, 0x3B00 + f * 0x100, 0x5400 + f * 0x100, 0x5E00 + f * 0x100, 0x6800 + f * 0x100);
    // F11 and F12 do not continue the loop's steps of 0x100: plain F10 is 0x4400, F11 is 0x8500.
    Row(t, 57, 0x8500, 0x8700, 0x8900, 0x8B00);
    Row(t, 58, 0x8600, 0x8800, 0x8A00, 0x8C00);
    Row(t, kKeyEsc, 0x011B, 0, 0, 0x0100);
    Row(t, 60, 0x2960, 0, 0, 0);
    Row(t, 61, 0x0C2D, 0x0C5F, 0, 0x8200);
    Row(t, 62, 0x0D3D, 0x0D2B, 0, 0x8300);
    Row(t, 63, 0x0E08, 0, 0x0E7F, 0x0E00);
    Row(t, 64, 0x0F09, 0x0F00, 0x9400, 0);
    Row(t, 65, 0x1A5B, 0x1A7B, 0, 0);
    Row(t, 66, 0x1B5D, 0x1A7D, 0, 0);
    Row(t, 67, 0x1C0D, 0, 0, 0x1C00);
    Row(t, 72, 0x332C, 0, 0, 0);
    Row(t, kKeyStop, 0x342E, 0, 0, 0x3400);
    Row(t, 75, 0x3920, 0, 0, 0x3920);
    // Grey cursor block: Insert, Delete, Home, End, Page Up, Page Down, Left, Right, Up, Down.
    constexpr std::int32_t kGrey[10][2] = {{0x52E0, 0x92E0}, {0x53E0, 0x93E0}, {0x47E0, 0x77E0}, {0x4FE0, 0x75E0},
                                           {0x49E0, 0x84E0}, {0x51E0, 0x76E0}, {0x4BE0, 0x73E0}, {0x4DE0, 0x74E0},
                                           {0x48E0, 0x8DE0}, {0x50E0, 0x91E0}};
    // The low byte 0xE0 keeps these apart from the keypad: Home here is 0x47E0, keypad 7 is
    // 0x4700.
    for (int g = 0; g < 10; ++g) Row(t, 76 + g, kGrey[g][0], 0, kGrey[g][1], 0);
    // Keypad operators, Delete and Enter.
    Row(t, 86, 0xE02F, 0, 0x9500, 0xA400);
    Row(t, 87, 0x372A, 0, 0x9600, 0x3700);
    Row(t, 88, 0x4A2D, 0, 0x8E00, 0x4A00);
    Row(t, 89, 0x4E2B, 0, 0x9000, 0x4E00);
    Row(t, kKeyPadDelete, 0x5300, 0, 0x9300, 0);
    Row(t, 91, 0xE00D, 0, 0, 0);
    // Colon/semicolon: the table's key 105; X11 reports the key as 68.
    Row(t, 105, 0x273A, 0x273B, 0, 0);
    Row(t, 68, 0x273A, 0x273B, 0, 0);
    return t;
}

const KeyTable& Table()
{
    // Built once, on the first lookup.
    static const KeyTable table = BuildKeyTable();
    return table;
}

int KitShiftState(int shifts)
{
    // A different bit layout from the table's columns, used for the event and the log: Ctrl with
    // Shift gives 7.
    return ((shifts & kInputAlt) ? 8 : 0) | ((shifts & kInputCtrl) ? 4 : 0) | ((shifts & kInputShift) ? 3 : 0);
}
}  // namespace

std::int32_t KitKeyCode(int libraryKeyCode, int shifts)
{
    if (libraryKeyCode < 0 || libraryKeyCode >= kRows) return 0xFFFF;
    // The mask keeps the column within 0 to 7 whatever other bits are set.
    const std::int32_t code = Table()[libraryKeyCode][shifts & 7];
    return code ? code : 0xFFFF;
}

UID_KEYBOARD::UID_KEYBOARD(InputSource& source, bool keyLog, const std::string& programFolder)
    : UI_DEVICE(kKeyboardDevice, kDeviceOn), m_source(source)
{
    if (keyLog) {
        m_logPath = (programFolder + "keyboardlog.txt").substr(0, kMaxLogPath);
        m_log = std::fopen(m_logPath.c_str(), "wb");  // an unopenable log logs nothing
    }
    m_source.InstallKeyboard();
    installed = 1;
}

UID_KEYBOARD::~UID_KEYBOARD()
{
    if (m_log) std::fclose(m_log);
    m_source.RemoveKeyboard();
}

int UID_KEYBOARD::HandleEvent(const UI_EVENT& event)
{
    const int type = static_cast<int>(event.type);
    // Only the on and off events change the state; others just get the current one back.
    if (type == kDeviceOff || type == kDeviceOn) state = type;
    return state;
}

void UID_KEYBOARD::Poll()
{
    if (!installed) return;
    UI_EVENT_MANAGER* manager = eventManager;
    const int shifts = m_source.Shifts();
    if (!m_source.KeyWaiting()) {
        // Alt seen down with no key waiting moves the tracker from 0 to 1. If it comes up while
        // still at 1, AltAlone is queued, unless the device is off.
        if (shifts & kInputAlt) {
            if (m_altTracker == 0) m_altTracker = 1;
        } else {
            if (m_altTracker == 1 && state != kDeviceOff && manager) manager->Put(UI_EVENT(UIEventCode::AltAlone), kQueueTail);
            m_altTracker = 0;
        }
        return;
    }
    // Alt, then F, then release runs 0, 1, 2, 0, so no AltAlone follows.
    if (m_altTracker == 1) m_altTracker = 2;
    const int read = m_source.ReadKey();
    // The low byte is read as signed, so 0xE9 becomes -23; the key code is in the byte above it.
    const int character = static_cast<std::int8_t>(read & 0xFF);
    int keyCode = (read >> 8) & 0xFF;
    // The modifiers of the key's own press: Alt may be up again by the time the key is read.
    const int keyShifts = m_source.ShiftsOfLastKey();
    int lookupShifts = keyShifts;
    if (m_source.NumLock()) {
        if (keyCode >= kKeyPad0 && keyCode <= kKeyPad0 + 9) {
            // Num Lock maps the keypad onto the main-row digits: keypad 4 is key 41, becomes 31
            // and yields 0x0534.
            keyCode -= kKeyPad0 - kKey0;
        } else if (keyCode == kKeyPadDelete) {
            keyCode = kKeyStop;
            // The added Alt bit selects 0x3400 instead of 0x342E for the period key. It affects
            // the lookup only; the event reports the real modifiers.
            lookupShifts |= kInputAlt;
        }
    }
    const std::int32_t code = read == 0 ? 0 : KitKeyCode(keyCode, lookupShifts);
    const int shiftState = KitShiftState(keyShifts);
    if (m_log) {
        std::fprintf(m_log, "Allegro Code = %d, Shift State = %d, ASCII = %u (%c) , Scancode = %d\n", keyCode, shiftState,
                     static_cast<unsigned>(character), static_cast<char>(character), code);
        // Each entry ends with a zero byte and is flushed at once, so what was logged survives an
        // abrupt end of the program.
        std::fputc('\0', m_log);
        std::fflush(m_log);
    }
    // Tested after the read and the log, so a device that is off still uses up waiting keys and
    // logs them but queues nothing.
    if (state == kDeviceOff || !manager) return;
    UI_EVENT event(UIEventCode::Keyboard, code);
    event.key = {shiftState, character};
    // 0x2E03 is Ctrl+C from the letter loop (0x2E00 | 3), and 0 comes from an empty read. Both
    // become Cancel and are put at position 0 rather than at the tail.
    if (code == 0x2E03 || code == 0) {
        event.type = UIEventCode::Cancel;
        manager->Put(event, 0);
    } else {
        manager->Put(event, kQueueTail);
    }
}
