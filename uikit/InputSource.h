#pragma once
// Where the kit's devices read the keyboard, the mouse and a millisecond clock: the graphics library on
// a real screen, or a script for headless runs. The devices only ever see this interface.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>

/// Modifier bits as the devices read them (the library's Shift 1, Ctrl 2, Alt 4).
enum InputShift : int { kInputShift = 1, kInputCtrl = 2, kInputAlt = 4 };

class InputSource {
public:
    virtual ~InputSource() = default;

    // Keyboard.
    virtual bool InstallKeyboard() = 0;
    virtual void RemoveKeyboard() = 0;
    virtual bool KeyWaiting() = 0;
    /// Character in the low byte, library key code in the high byte; 0 when no key could be read.
    virtual int ReadKey() = 0;
    /// InputShift bits held now.
    virtual int Shifts() = 0;
    /// InputShift bits held when the key ReadKey last gave was pressed: a key read after its modifiers
    /// were let go (a quick Alt+F1) still carries them.
    virtual int ShiftsOfLastKey() = 0;
    virtual bool NumLock() = 0;

    // Mouse.
    /// False when there is no mouse.
    virtual bool InstallMouse() = 0;
    virtual void RemoveMouse() = 0;
    /// x in the high 16 bits, y in the low 16 bits.
    virtual std::int32_t MousePosition() = 0;
    /// 1 left, 2 right, 4 middle; a button pressed since the last call shows as down once even when it
    /// is already up again.
    virtual int MouseButtons() = 0;
    virtual void SetMouseSpeed(int xSpeed, int ySpeed) = 0;
    /// The library draws no pointer of its own.
    virtual void HideLibraryPointer() = 0;

    /// Monotonic milliseconds.
    virtual std::int64_t Milliseconds() = 0;
    /// A waiting Get found nothing: let about ms pass.
    virtual void Idle(int ms) = 0;
};

/// The graphics library's keyboard, mouse and a monotonic clock (needs the screen form started).
class AllegroInputSource : public InputSource {
public:
    bool InstallKeyboard() override;
    void RemoveKeyboard() override;
    bool KeyWaiting() override;
    int ReadKey() override;
    int Shifts() override;
    int ShiftsOfLastKey() override;
    bool NumLock() override;
    bool InstallMouse() override;
    void RemoveMouse() override;
    std::int32_t MousePosition() override;
    int MouseButtons() override;
    void SetMouseSpeed(int xSpeed, int ySpeed) override;
    void HideLibraryPointer() override;
    std::int64_t Milliseconds() override;
    void Idle(int ms) override;
};

/// Input from a script: timed steps (modifiers held, keys typed, pointer, buttons, Num Lock) that take
/// effect when the scripted clock reaches them. Idle advances the clock to the next step; a waiting Get
/// whose script has run out reports a failure (by default an exception) instead of hanging.
class ScriptedInputSource : public InputSource {
public:
    using Failure = std::function<void(const std::string&)>;
    explicit ScriptedInputSource(std::int64_t start_ms = 1000) : m_now_ms(start_ms) {}

    // Script steps, at an absolute scripted time.
    ScriptedInputSource& Hold(std::int64_t at_ms, int shifts);
    /// A key typed: library key code and character.
    ScriptedInputSource& Key(std::int64_t at_ms, int keyCode, int character = 0);
    ScriptedInputSource& Move(std::int64_t at_ms, int x, int y);
    ScriptedInputSource& Buttons(std::int64_t at_ms, int buttons);
    ScriptedInputSource& SetNumLock(std::int64_t at_ms, bool on);
    /// Moves the clock on, applying the steps due.
    void Advance(std::int64_t ms);
    std::int64_t Now() const { return m_now_ms; }
    bool ScriptDone() const { return m_steps.empty(); }
    void SetMousePresent(bool present) { m_mousePresent = present; }
    void OnScriptEnd(Failure failure) { m_failure = std::move(failure); }
    int MouseReads() const { return m_mouseReads; }
    int MouseSpeed() const { return m_speed; }

    bool InstallKeyboard() override { return true; }
    void RemoveKeyboard() override {}
    bool KeyWaiting() override { return !m_keys.empty(); }
    int ReadKey() override;
    int Shifts() override { return m_shifts; }
    int ShiftsOfLastKey() override { return m_lastKeyShifts; }
    bool NumLock() override { return m_numLock; }
    bool InstallMouse() override { return m_mousePresent; }
    void RemoveMouse() override {}
    std::int32_t MousePosition() override;
    int MouseButtons() override { return m_buttons | std::exchange(m_pressedSinceRead, 0); }
    void SetMouseSpeed(int xSpeed, int) override { m_speed = xSpeed; }
    void HideLibraryPointer() override {}
    std::int64_t Milliseconds() override { return m_now_ms; }
    void Idle(int ms) override;

private:
    struct Step {
        enum Kind { Shifts, Key, Move, Buttons, NumLock } kind;
        std::int64_t at_ms;
        int a, b;
    };
    ScriptedInputSource& Push(const Step& step);
    void ApplyDue();

    std::int64_t m_now_ms;
    std::deque<Step> m_steps;  ///< by time
    struct TypedKey {
        int key, shifts;
    };
    std::deque<TypedKey> m_keys;
    int m_shifts = 0;
    int m_lastKeyShifts = 0;
    bool m_numLock = false;
    int m_x = 0, m_y = 0, m_buttons = 0, m_pressedSinceRead = 0;
    bool m_mousePresent = true;
    int m_mouseReads = 0;
    int m_speed = 0;
    Failure m_failure;
};
