/*
 * Plays a time-ordered list of input steps against a simulated clock. The script calls queue steps
 * through Push; Advance and Idle move the clock, and ApplyDue turns due steps into the state and
 * typed keys that the reading methods return.
 */
#include <algorithm>
#include <stdexcept>

#include "uikit/InputSource.h"

ScriptedInputSource& ScriptedInputSource::Push(const Step& step)
{
    // Stable by time: steps given for the same moment keep their order.
    auto at = std::upper_bound(m_steps.begin(), m_steps.end(), step.at_ms, [](std::int64_t t, const Step& s) { return t < s.at_ms; });
    m_steps.insert(at, step);
    // A step timed at or before the current clock takes effect at once.
    ApplyDue();
    return *this;
}

ScriptedInputSource& ScriptedInputSource::Hold(std::int64_t at_ms, int shifts)
{
    return Push({Step::Shifts, at_ms, shifts, 0});
}
ScriptedInputSource& ScriptedInputSource::Key(std::int64_t at_ms, int keyCode, int character)
{
    return Push({Step::Key, at_ms, keyCode, character});
}
ScriptedInputSource& ScriptedInputSource::Move(std::int64_t at_ms, int x, int y)
{
    return Push({Step::Move, at_ms, x, y});
}
ScriptedInputSource& ScriptedInputSource::Buttons(std::int64_t at_ms, int buttons)
{
    return Push({Step::Buttons, at_ms, buttons, 0});
}
ScriptedInputSource& ScriptedInputSource::SetNumLock(std::int64_t at_ms, bool on)
{
    return Push({Step::NumLock, at_ms, on ? 1 : 0, 0});
}

void ScriptedInputSource::ApplyDue()
{
    while (!m_steps.empty() && m_steps.front().at_ms <= m_now_ms) {
        const Step s = m_steps.front();
        m_steps.pop_front();
        switch (s.kind) {
            case Step::Shifts: m_shifts = s.a; break;
            // Code 30 with character 97 becomes 30 * 256 + 97 = 7777. The current shifts are
            // stored too, so a later Hold does not alter a queued key.
            case Step::Key: m_keys.push_back({((s.a & 0xFF) << 8) | (s.b & 0xFF), m_shifts}); break;
            case Step::Move: m_x = s.a; m_y = s.b; break;
            // The OR keeps a press on record even if its release is applied before the next read.
            case Step::Buttons: m_buttons = s.a; m_pressedSinceRead |= s.a; break;
            case Step::NumLock: m_numLock = s.a != 0; break;
        }
    }
}

void ScriptedInputSource::Advance(std::int64_t ms)
{
    m_now_ms += std::max<std::int64_t>(ms, 0);
    ApplyDue();
}

int ScriptedInputSource::ReadKey()
{
    if (m_keys.empty()) return 0;
    const TypedKey k = m_keys.front();
    m_keys.pop_front();
    m_lastKeyShifts = k.shifts;
    return k.key;
}

std::int32_t ScriptedInputSource::MousePosition()
{
    ++m_mouseReads;
    // x fills the high half: x 2, y 5 gives 131077.
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(m_x & 0xFFFF) << 16) | static_cast<std::uint32_t>(m_y & 0xFFFF));
}

void ScriptedInputSource::Idle(int ms)
{
    if (m_steps.empty()) {
        const std::string why = "input script ended while the kit was waiting for an event";
        if (m_failure) m_failure(why);
        throw std::runtime_error(why);
    }
    // Jumps at least to the next step, so each wait applies one: at 100 with ms 10 and a step at
    // 500, the clock becomes 500.
    m_now_ms = std::max(m_now_ms + ms, m_steps.front().at_ms);
    ApplyDue();
}
