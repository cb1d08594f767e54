/*
 * Reads and writes the two critical events and decides whether a hit gets past armour. Each Write
 * puts a type byte first that the matching Read does not consume, so the caller must have taken it
 * already. After that byte, order and widths must stay equal on both sides. The armour answer
 * comes from an installed test or, without one, from the armour tables.
 */
#include "Arena/Components/CriticalEvent.h"

#include "Arena/Components/DamageModel.h"

#include <mutex>
#include <string>

namespace {
std::mutex& TestLock()
{
    static std::mutex m;
    return m;
}
ArmourTest& Test()
{
    static ArmourTest t;
    return t;
}
}  // namespace

CriticalEvent::CriticalEvent(std::uint16_t unit, std::uint32_t k) : kind(k), unitId(unit)
{
    if (k == 8) first = 4;
}

void CriticalEvent::Read(ByteReader& r, const FormatVersion&)
{
    kind = r.u32();
    phase = r.u8();
    unitId = r.u16();
    first = r.u16();
    second = r.u16();
    time = r.u32();
}

void CriticalEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u32(kind);
    w.u8(phase);
    w.u16(unitId);
    w.u16(first);
    w.u16(second);
    w.u32(time);
}

void SetArmourTest(ArmourTest test)
{
    std::lock_guard hold(TestLock());
    Test() = std::move(test);
}

bool CriticalGetsThrough(std::uint8_t severity, std::uint32_t damageKind, std::uint32_t level)
{
    // Level 0, or the top bit of the damage kind, passes without asking any test.
    if (level == 0 || (damageKind & 0x80000000u)) return true;
    ArmourTest test;
    {
        // Copied under the lock but called outside it, so a test may itself call SetArmourTest
        // without deadlock.
        std::lock_guard hold(TestLock());
        test = Test();
    }
    return test ? test(severity, damageKind, level) : CheckArmorPenetration(severity, damageKind, level);
}

void CriticalDamageEvent::Read(ByteReader& r, const FormatVersion&)
{
    unitId = r.u32();
    count = r.u32();
    amount = r.u32();
    damageType = r.u32();
    // Every critical is drawn in one handling: a count no hit can give is damage in the file.
    if (r.ok() && count > 1000000u) r.Fail("critical damage event: " + std::to_string(count.Get()) + " criticals");
}

void CriticalDamageEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u32(unitId);
    w.u32(count);
    w.u32(amount);
    w.u32(damageType);
}
