/*
 * Holds the hit points or destroyed flag of ships, submarines, facilities and runways, and turns
 * hits into scheduled game events. A hit enters at ApplyDamage, which rolls for fragmentation,
 * reduces the amount through the armour tables (submarines skip this), updates the stored damage,
 * and then queues speed, critical-hit, damage or destruction events. The point-counting models
 * keep damage at or below capacity, so reaching capacity is the single test for a finished unit. A
 * capacity of 0 means "not known yet": it is filled from the unit's class record, and until then
 * those models refuse hits. Save and Load carry the whole state, Record and Playback a new/old
 * pair, WriteDamage and ReadDamage just the damage.
 */
#include "Arena/Components/DamageModel.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <sstream>

#include "Arena/AfterActionLog.h"
#include "Arena/Components/CriticalEvent.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/GameSettings.h"
#include "Arena/UserOptions.h"
#include "Event/SpeedEvents.h"
#include "Event/UnitFateEvents.h"
#include "Event/MessageEvents.h"
#include "annex/AnnexFacility.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexShip.h"
#include "annex/AnnexSub.h"

// Separately built plug-ins ask for the interface by this value, so changing a byte of it would
// make QueryInterface fail for them.
const plat::IID IID_IDamageModel = {0x8E0B06F4, 0x6FEF, 0x4C3F, {0xA4, 0x21, 0x78, 0xAF, 0xB2, 0x40, 0xD6, 0x3A}};

bool ModelStreamOut::WriteBytes(const void* bytes, std::uint32_t count)
{
    // A null pointer is accepted with a count of 0, so an empty write is not an error.
    if (!bytes && count) return false;
    m_w.bytes(bytes, count);
    return m_w.ok();
}

bool ModelStreamIn::ReadBytes(void* bytes, std::uint32_t count)
{
    if (!bytes && count) return false;
    // The length is checked before the first byte is taken, so a short stream leaves the caller's
    // buffer untouched. The reader is also marked as failed, which lets the owner of the stream
    // notice even where the caller ignores the result.
    if (count > m_r.Left()) {
        m_r.Fail("damage model: " + std::to_string(count) + " bytes wanted, " + std::to_string(m_r.Left()) + " left");
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) static_cast<std::uint8_t*>(bytes)[i] = m_r.u8();
    return m_r.ok();
}

namespace {
// Assembles the value byte by byte, low byte first, so the format does not depend on the machine's
// byte order. A null stream or a short read gives 0, which callers cannot tell from a stored 0.
std::uint32_t Get32(IModelStreamIn* in)
{
    std::uint8_t b[4] = {};
    if (!in || !in->ReadBytes(b, 4)) return 0;
    // The top byte is widened to unsigned before the shift, because shifting it as an int could
    // run into the sign bit.
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}
std::uint16_t Get16(IModelStreamIn* in)
{
    std::uint8_t b[2] = {};
    if (!in || !in->ReadBytes(b, 2)) return 0;
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}
// Writes the low byte first to match Get16. A null stream is ignored, and a failed write is not
// reported to the caller.
void Put16(IModelStreamOut* out, std::uint16_t v)
{
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
    if (out) out->WriteBytes(b, 2);
}
void Put32(IModelStreamOut* out, std::uint32_t v)
{
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    if (out) out->WriteBytes(b, 4);
}

// The change record every counted model shares: a reserved word, the damage now and at the last record.
void RecordCountedDamage(IModelStreamOut* out, std::uint32_t damage, std::uint32_t& previous)
{
    Put32(out, 0);
    Put32(out, damage);
    Put32(out, previous);
    // The current damage becomes the old value of the next record, so consecutive records form a
    // chain that can be walked in both directions.
    previous = damage;
}
// Applies a record written by RecordCountedDamage: forward takes the new damage, backward the old
// one. No events are queued here, so playback changes the points without sinking or slowing the
// unit again.
void PlaybackCountedDamage(IModelStreamIn* in, bool forward, std::uint32_t capacity, std::uint32_t& damage,
                           std::uint32_t& previous)
{
    // All three words are read whatever the direction, since the stream must end up just past the
    // record.
    Get32(in);
    const std::uint32_t now = Get32(in);
    const std::uint32_t before = Get32(in);
    if (forward) {
        // Recorded values are capped to the present capacity, which keeps the rule that damage
        // never exceeds it.
        damage = std::min(now, capacity);
        previous = before;
    } else {
        damage = std::min(before, capacity);
    }
}
}  // namespace

// ---- damage classes and armour ----

namespace {

// Rows are the classes from GetDamageClass, columns are armour levels 1 to 4. The hit is divided
// by the entry; 255 is a marker for "nothing gets through", not a divisor. Row order must stay in
// step with GetDamageClass and with the penetration table.
constexpr std::uint8_t kArmorDivisor[37][4] = {
    {255, 255, 255, 255}, {1, 4, 10, 255}, {1, 2, 5, 255},   {1, 2, 4, 20},      {1, 2, 4, 10},      {2, 4, 5, 255},
    {2, 2, 3, 255},       {2, 2, 2, 5},    {2, 2, 2, 2},     {3, 10, 255, 255},  {1, 2, 4, 10},      {1, 1, 2, 4},
    {20, 255, 255, 255},  {4, 255, 255, 255}, {1, 10, 255, 255}, {1, 5, 255, 255}, {1, 3, 10, 255},  {1, 2, 5, 255},
    {1, 2, 4, 10},        {1, 2, 4, 10},   {2, 255, 255, 255}, {2, 255, 255, 255}, {2, 4, 10, 255},  {2, 3, 5, 255},
    {2, 2, 4, 255},       {2, 2, 3, 10},   {2, 2, 2, 5},     {2, 2, 2, 2},       {255, 255, 255, 255}, {4, 255, 255, 255},
    {2, 10, 255, 255},    {2, 5, 10, 255}, {2, 3, 5, 255},   {2, 2, 4, 255},     {2, 2, 3, 10},      {2, 2, 2, 4},
    {1, 1, 1, 1},
};

// Percent chance that a critical hit gets through, with the same rows and columns as the divisor
// table. Here too 255 marks a hit that is stopped outright.
constexpr std::uint8_t kArmorPenetration[37][4] = {
    {25, 10, 255, 255}, {35, 20, 10, 255}, {50, 50, 20, 255}, {50, 50, 25, 5},   {50, 50, 25, 10},  {35, 20, 20, 255},
    {50, 50, 25, 255},  {50, 50, 35, 25},  {50, 50, 50, 35},  {25, 10, 255, 255}, {75, 50, 25, 20}, {100, 75, 50, 25},
    {5, 255, 255, 255}, {20, 255, 255, 255}, {30, 10, 255, 255}, {40, 20, 255, 255}, {50, 25, 10, 255}, {50, 50, 20, 255},
    {50, 50, 25, 10},   {50, 50, 25, 10},  {50, 10, 10, 255}, {50, 10, 10, 255}, {50, 20, 10, 255}, {50, 25, 20, 255},
    {50, 35, 25, 255},  {50, 50, 35, 10},  {50, 50, 50, 20},  {50, 50, 50, 50},  {255, 255, 255, 255}, {20, 255, 255, 255},
    {30, 10, 255, 255}, {40, 20, 10, 255}, {50, 25, 20, 255}, {50, 50, 25, 255}, {50, 50, 35, 10},  {50, 50, 50, 25},
    {100, 100, 100, 100},
};

// Gives the position of the highest calibre bit set, counted from 1, or 0 when none is set. For
// example 0x040000 becomes 4 after the shift and takes three halvings to reach 0, so the class is
// 3. The eight-bit mask limits the result to 8.
std::uint32_t GunClass(std::uint32_t type)
{
    const std::uint32_t bits = (type & damage::kGunCalibreBits) >> 16;
    std::uint32_t g = 0;
    for (std::uint32_t b = bits; b != 0; b >>= 1) ++g;
    return g;
}

// Picks one of four consecutive rows by the size of the hit: up to 9, 20, 50, or more. An amount
// of 20 with first = 5 gives row 6.
std::uint32_t ByAmount(std::uint32_t amount, std::uint32_t first)
{
    if (amount <= 9) return first;
    if (amount <= 20) return first + 1;
    if (amount <= 50) return first + 2;
    return first + 3;
}

// Both the game setting and the user's log option must be on. The damage methods ask once at the
// start of a hit and build their log text only when this is true.
bool DetailedOutput() { return Game().damageModelDetailedOutput && UserOptionOn(UserOptionId::AALog); }

}  // namespace

// The low 16 bits must equal one of the listed values exactly; a combination of kinds falls
// through to row 36, which reduces nothing. Since a calibre class lies between 1 and 8, the gun
// rows run 12..19, 20..27 with the direct-hit bit and 28..35 without it, so the index stays inside
// the tables.
std::uint32_t GetDamageClass(std::uint32_t type, std::uint32_t amount)
{
    const std::uint32_t g = GunClass(type);
    switch (type & 0xFFFF) {
    case 4: case 16: return amount <= 50 ? 10 : 11;
    case 8: return 0;
    case 32: case 128: case 32768: return g > 0 ? 11 + g : ByAmount(amount, 1);
    case 64:
        if (g > 0) return (type & damage::kDirectHit) ? 19 + g : 27 + g;
        return ByAmount(amount, 5);
    case 2048: return 9;
    default: return 36;
    }
}

// The row is chosen from the amount before reduction. Type 32 without calibre bits and amount 25
// falls in row 3; at level 3 the divisor is 4, so (25 + 2) / 4 leaves 6 points.
std::uint16_t ApplyArmor(std::uint32_t amount, std::uint32_t type, std::uint32_t level)
{
    if ((type & damage::kIgnoresArmour) || level == 0) return static_cast<std::uint16_t>(amount);
    // Levels above 4 use the last column, and the subtraction is possible because level 0 has
    // already returned.
    const std::uint32_t d = kArmorDivisor[GetDamageClass(type, amount)][std::min<std::uint32_t>(level, 4) - 1];
    // Must come before the division: with 255 as a real divisor, an amount of 128 would round to 1
    // instead of being stopped.
    if (d == 255) return 0;
    return static_cast<std::uint16_t>((amount + d / 2) / d);
}

bool CheckArmorPenetration(std::uint32_t amount, std::uint32_t type, std::uint32_t level)
{
    if (level == 0 || (type & damage::kIgnoresArmour)) return true;
    const std::uint32_t v = kArmorPenetration[GetDamageClass(type, amount)][std::min<std::uint32_t>(level, 4) - 1];
    // Without this test the marker would always win, since a roll below 100 is also below 255.
    if (v == 255) return false;
    // The roll starts at 0, so an entry of 25 passes on 0..24 and an entry of 100 always passes.
    return RandomRoll(100) < v;
}

// ---- vessels ----

VesselDamageModel* VesselDamageModel::Make(Kind kind, IUnitInfo* unit, std::uint32_t capacity, std::uint32_t damage,
                                           std::uint32_t armour)
{
    // The armour argument is dropped for submarines, whose model has no armour field.
    if (kind == Kind::Sub) return new DamageModel_Sub(unit, capacity, damage);
    return new DamageModel_Ship(unit, capacity, damage, armour);
}

// The damage is capped by the capacity given here, so passing capacity 0 also discards the damage.
// m_previousDamage is set from m_damage, which relies on m_damage being declared before it.
VesselDamageModel::VesselDamageModel(Kind kind, IUnitInfo* unit, std::uint32_t capacity, std::uint32_t damage)
    : m_kind(kind), m_unit(unit), m_capacity(capacity), m_damage(std::min(damage, capacity)), m_previousDamage(m_damage)
{
}

DamageModel_Ship::DamageModel_Ship(IUnitInfo* unit, std::uint32_t capacity, std::uint32_t damage, std::uint32_t armour)
    : VesselDamageModel(Kind::Ship, unit, capacity, damage), m_armour(armour)
{
}

DamageModel_Sub::DamageModel_Sub(IUnitInfo* unit, std::uint32_t capacity, std::uint32_t damage)
    : VesselDamageModel(Kind::Sub, unit, capacity, damage)
{
}

// Success hands out a new reference that the caller must give back with Release; on an unknown id
// the output is cleared to null.
plat::HRESULT VesselDamageModel::QueryInterface(const plat::IID& iid, void** out)
{
    if (!out) return plat::E_POINTER;
    if (iid == IID_IDamageModel || iid == plat::IID_IUnknown) {
        *out = static_cast<IDamageModel*>(this);
        AddRef();
        return plat::S_OK;
    }
    *out = nullptr;
    return plat::E_NOINTERFACE;
}

std::uint32_t VesselDamageModel::Release()
{
    // The count is copied first because the member no longer exists once the object has deleted
    // itself.
    const std::uint32_t n = --m_refs;
    if (n == 0) delete this;
    return n;
}

// The unit is attached even when the class lookup fails. A capacity that is already set, for
// example by Load, is kept together with its armour. The ship flag must match the real type of the
// object, because it decides the downcast below.
bool VesselDamageModel::InitFromClass(IUnitInfo* unit, bool ship)
{
    m_unit = unit;
    if (m_capacity != 0 || !unit || unit->GetDatabaseId() == 0) return true;
    const auto id = static_cast<std::uint16_t>(unit->GetDatabaseId());
    if (ship) {
        const AnnexShip* rec = FindAnnexShip(id);
        if (!rec) return false;
        m_capacity = rec->damagePoints;
        static_cast<DamageModel_Ship*>(this)->m_armour = rec->generalArmor;
        return true;
    }
    const AnnexSub* rec = FindAnnexSub(id);
    if (!rec) return false;
    m_capacity = rec->damagePoints;
    return true;
}

std::uint32_t VesselDamageModel::GetDamagePercent()
{
    // The product is formed in 64 bits so large damage values cannot overflow. The result is
    // rounded down, so 199 of 200 points is 99 and 100 appears only at full damage.
    return m_capacity ? static_cast<std::uint32_t>(std::uint64_t{m_damage} * 100 / m_capacity) : 0;
}

std::uint32_t VesselDamageModel::GetSpeedDamageLevel() const
{
    if (m_capacity == 0) return 0;
    // Rounding down applies to the thresholds too: with capacity 30, damage 22 is 73 % and level
    // 2, while 23 is 76 % and level 3.
    const std::uint64_t p = std::uint64_t{m_damage} * 100 / m_capacity;
    return p >= 90 ? 4 : p >= 75 ? 3 : p >= 50 ? 2 : p >= 25 ? 1 : 0;
}

// Call it after m_damage has changed, passing the level read before the change. The event carries
// the number of levels crossed: going from 20 % to 80 % sends one SpeedHitEvent of 3.
void VesselDamageModel::QueueSpeedChange(std::uint32_t before)
{
    const std::uint32_t after = GetSpeedDamageLevel();
    if (after == before || !m_unit) return;
    const auto id = static_cast<std::uint16_t>(m_unit->GetID());
    if (after > before) ScheduleEvent(new SpeedHitEvent(id, static_cast<std::uint8_t>(after - before)));
    else ScheduleEvent(new SpeedRepairEvent(id, static_cast<std::uint8_t>(before - after)));
}

void VesselDamageModel::QueueSunk(std::uint32_t delayMinutes)
{
    if (m_unit) ScheduleEvent(new UnitDestroyedEvent(m_unit->GetID(), delayMinutes));
}

void VesselDamageModel::QueueDamaged()
{
    if (m_unit) ScheduleEvent(new UnitDamagedEvent(m_unit->GetID()));
}

void VesselDamageModel::QueueCriticals(std::uint32_t criticals, std::uint32_t amount, std::uint32_t type)
{
    // A vessel that has reached its capacity gets no critical hits, so callers may call this after
    // QueueSunk without checking.
    if (criticals > 0 && m_damage < m_capacity && m_unit)
        ScheduleEvent(new CriticalDamageEvent(m_unit->GetID(), criticals, amount, type));
}

void VesselDamageModel::Log(const std::string& text)
{
    if (!text.empty()) LogAfterAction(text.c_str());
}

// Returns whether damage points were added. Criticals can still be queued when it returns false,
// because fragmentation criticals are counted before armour is applied.
bool DamageModel_Ship::ApplyDamage(std::uint32_t amount, std::uint32_t type, float, float)
{
    // Covers both a vessel already sunk and one whose capacity is still 0.
    if (m_damage >= m_capacity) return false;
    const bool detail = DetailedOutput();
    std::ostringstream log;
    if (detail) log << "Ship ID " << (m_unit ? m_unit->GetID() : 0) << ", " << (m_unit ? m_unit->GetName() : "") << "\n";
    // Rolled for each hit, not just fragmentation, because the same two dice also set the sinking
    // time below. The values run 0..5, hence the + 1 in the log.
    const std::uint16_t r1 = RandomRoll(6), r2 = RandomRoll(6);
    std::uint32_t criticals = 0;
    if (type == damage::kFragmentation) {
        // With 35 points and rolls of 2 and 3 this gives 3 + 2 + 3 = 8 criticals, and the same 8
        // then replaces the hit's damage points.
        const std::int64_t c = std::int64_t{amount / 10} + r1 + r2;  // two dice of 1..6, less 2
        criticals = c <= 1 ? 1u : static_cast<std::uint32_t>(c);
        if (detail)
            log << "Fragmentation Damage: \n Damage = " << amount << "DP\n Base Criticals = " << amount / 10 << "\n Roll 1 = " << r1 + 1
                << "\n Roll 2 = " << r2 + 1 << "\n Less 2, Minimum of 1\nTotal Criticals & Fragmentation Damage Inflicted = " << criticals << "\n";
        amount = criticals;
    } else if (detail) {
        log << "Normal Damage:\nDamage Amount = " << amount << "\n";
    }
    // Fragmentation uses table row 0, which is stopped at every armour level, so an armoured ship
    // loses no points to it but keeps the criticals counted above.
    if (m_armour != 0) amount = ApplyArmor(amount, type, m_armour);
    if (detail) log << "Armor Level : " << m_armour << "\nDamage After Armor = " << amount << "\n";
    bool changed = false;
    if (amount != 0) {
        changed = true;
        // Must be read before m_damage changes, since QueueSpeedChange compares it with the level
        // afterwards.
        const std::uint32_t level = GetSpeedDamageLevel();
        m_damage = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{m_damage} + amount, m_capacity));
        if (detail) log << "Damage Capacity = " << m_capacity << "\nAccumulated Damage = " << m_damage << "\n";
        if (m_damage == m_capacity) {
            // A single hit as large as the whole capacity sinks the ship at once. Otherwise the
            // delay is 20 to 120: rolls of 1 and 4 give (1 + 4 + 2) * 10 = 70.
            const std::uint32_t sink = amount < m_capacity ? (r1 + r2 + 2u) * 10u : 0u;
            if (detail) log << "Sunk by cumulative damage\n" << (sink ? "Sink Time = " + std::to_string(sink) + "\n" : "Sinks Immediately\n");
            QueueSunk(sink);
        } else {
            QueueSpeedChange(level);
            if (detail && GetSpeedDamageLevel() > level)
                log << "Speed Reduction Due to cumulative damage increased, now = " << GetSpeedDamageLevel() << "\n";
            // Fragmentation keeps the criticals rolled earlier; flooding and fire add points
            // without causing new criticals.
            if (type != damage::kFragmentation && type != damage::kFlooding && type != damage::kFire) {
                const std::uint32_t left = std::max<std::uint32_t>(1, m_capacity - m_damage);
                const std::uint16_t r = RandomRoll(6);
                // Measured against the points left after the hit, so a battered ship suffers more
                // criticals. Capacity 100, damage raised from 40 to 60 by a hit of 20: 200 / 40 =
                // 5, and a roll of 3 gives 5 + 3 - 4 = 4. The signed type lets low rolls go below
                // 0 before the cut-off.
                const std::int64_t c = std::int64_t{amount} * 10 / left + r - 4;
                criticals = c > 0 ? static_cast<std::uint32_t>(c) : 0u;
                if (detail)
                    log << " Damage Ratio X 10 = " << std::int64_t{amount} * 10 / left << "\n Added Roll = " << r + 1 << " Reduced by 5\n";
            }
            QueueDamaged();
        }
    }
    if (detail) log << "Total Criticals = " << criticals << "\n";
    QueueCriticals(criticals, amount, type);
    if (detail) Log(log.str());
    return changed;
}

// Differs from the ship: there is no armour step, sinking has no delay, and criticals are measured
// against the full capacity instead of what is left.
bool DamageModel_Sub::ApplyDamage(std::uint32_t amount, std::uint32_t type, float, float)
{
    if (m_damage >= m_capacity) return false;
    const bool detail = DetailedOutput();
    std::ostringstream log;
    if (detail) log << "Sub ID " << (m_unit ? m_unit->GetID() : 0) << ", " << (m_unit ? m_unit->GetName() : "") << "\n";
    std::uint32_t criticals = 0;
    if (type == damage::kFragmentation) {
        const std::uint16_t r1 = RandomRoll(6), r2 = RandomRoll(6);
        const std::uint32_t sum = amount / 10 + r1 + r2;
        if (detail)
            log << "\nFragmentation Damage:\nDamage = " << amount << "DP\nBase Criticals = " << amount / 10 << "\nRoll 1 = " << r1 + 1
                << "\nRoll 2 = " << r2 + 1 << "\n";
        // Fragmentation costs a submarine at most one point. The count set here serves as that
        // amount; the number of criticals is worked out afresh below if the boat stays afloat.
        criticals = sum >= 1 ? 1u : 0u;
        amount = criticals;
    } else if (detail) {
        log << "\nNormal Damage:\nDamage Amount = " << amount << "\n";
    }
    // Reached with 0 when the fragmentation sum is 0 or the hit was empty; it leaves before any
    // event is queued or log text is sent.
    if (amount == 0) return false;
    const std::uint32_t level = GetSpeedDamageLevel();
    const std::uint64_t total = std::uint64_t{m_damage} + amount;
    if (detail) log << "Damage Capacity = " << m_capacity << "\nAccumulated Damage = " << total << "\n";
    if (total >= m_capacity) {
        m_damage = m_capacity;
        if (detail) log << "Sunk by cumulative damage\n";
        QueueSunk(0);
    } else {
        m_damage = static_cast<std::uint32_t>(total);
        QueueSpeedChange(level);
        const std::uint16_t r = RandomRoll(6);
        // The capacity cannot be 0 here, as the first test of the method would have returned. A
        // hit of 30 on capacity 60 gives 5, and a roll of 2 makes it 3 criticals.
        const std::int64_t c = std::int64_t{amount} * 10 / m_capacity + r - 4;
        criticals = c > 0 ? static_cast<std::uint32_t>(c) : 0u;
        if (detail) log << "Base Criticals = " << std::int64_t{amount} * 10 / m_capacity << "\nRoll = " << r + 1 << "\n";
        QueueDamaged();
    }
    if (detail) log << "Total Criticals = " << criticals << "\n";
    QueueCriticals(criticals, amount, type);
    if (detail) Log(log.str());
    return true;
}

// Refuses a vessel at full capacity, so one that is sinking cannot be brought back during its
// delay. Repairing more points than are lost stops at 0.
bool VesselDamageModel::Repair(std::uint32_t points)
{
    if (points == 0 || m_damage == 0 || m_damage >= m_capacity) return false;
    const std::uint32_t before = GetSpeedDamageLevel();
    m_damage = points < m_damage ? m_damage - points : 0;
    QueueSpeedChange(before);
    return true;
}

void DamageModel_Ship::Load(IModelStreamIn* in)
{
    if (!in) return;
    Get32(in);  // reserved
    m_capacity = Get32(in);
    // Capacity has to be read first, both for the stream order and because it limits the damage.
    m_damage = std::min(Get32(in), m_capacity);
    m_armour = std::min<std::uint32_t>(Get32(in), 4);
    // Makes the next Record start from the loaded state instead of reporting the load as a change.
    m_previousDamage = m_damage;
}

// Writes one word more at the front than Load reads, since the kind word is consumed before Load
// is called. Field order must be changed in both together.
void DamageModel_Ship::Save(IModelStreamOut* out)
{
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, m_capacity);
    Put32(out, m_damage);
    Put32(out, m_armour);
}

void DamageModel_Sub::Load(IModelStreamIn* in)
{
    if (!in) return;
    Get32(in);  // reserved
    m_capacity = Get32(in);
    m_damage = std::min(Get32(in), m_capacity);
    m_previousDamage = m_damage;
}

void DamageModel_Sub::Save(IModelStreamOut* out)
{
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, m_capacity);
    Put32(out, m_damage);
}

void VesselDamageModel::Record(IModelStreamOut* out) { RecordCountedDamage(out, m_damage, m_previousDamage); }

void VesselDamageModel::Playback(IModelStreamIn* in, bool forward)
{
    PlaybackCountedDamage(in, forward, m_capacity, m_damage, m_previousDamage);
}

// Replaces the damage without queuing events and without touching m_previousDamage, so the next
// Record shows the change. A failed read sets the damage to 0.
void VesselDamageModel::ReadDamage(IModelStreamIn* in) { m_damage = std::min(Get32(in), m_capacity); }
void VesselDamageModel::WriteDamage(IModelStreamOut* out) { Put32(out, m_damage); }

// ---- facilities and runways ----

plat::HRESULT CountedDamageModel::QueryInterface(const plat::IID& iid, void** out)
{
    if (!out) return plat::E_POINTER;
    if (iid == IID_IDamageModel || iid == plat::IID_IUnknown) {
        *out = static_cast<IDamageModel*>(this);
        AddRef();
        return plat::S_OK;
    }
    *out = nullptr;
    return plat::E_NOINTERFACE;
}

std::uint32_t CountedDamageModel::Release()
{
    const std::uint32_t n = --m_refs;
    if (n == 0) delete this;
    return n;
}

// Works on references because the capacity and armour fields belong to the derived classes. They
// are overwritten only while the capacity is 0, so loaded or explicitly given values survive a
// later Init.
bool CountedDamageModel::TakeFromClass(IUnitInfo* unit, std::uint32_t& capacity, std::uint32_t& armour)
{
    if (capacity != 0 || !unit || unit->GetDatabaseId() == 0) return true;
    const AnnexFacility* rec = FindAnnexFacility(static_cast<std::uint16_t>(unit->GetDatabaseId()));
    if (!rec) return false;
    capacity = rec->damagePoints;
    armour = rec->generalArmor;
    return true;
}

DamageModel_Facility::DamageModel_Facility(IUnitInfo* unit, std::uint32_t capacity, std::uint32_t damage, std::uint32_t armour)
    : m_unit(unit), m_capacity(capacity), m_damage(std::min(damage, capacity)), m_previousDamage(m_damage), m_armour(armour)
{
    // The damage was already capped by the capacity passed in, so a facility created with capacity
    // 0 starts undamaged whatever damage was given.
    TakeFromClass(unit, m_capacity, m_armour);
}

bool DamageModel_Facility::Init(IUnitInfo* unit, IRandomNumber*)
{
    if (!unit) return true;
    m_unit = unit;
    return TakeFromClass(unit, m_capacity, m_armour);
}

std::uint32_t DamageModel_Facility::GetDamagePercent()
{
    return m_capacity ? static_cast<std::uint32_t>(std::uint64_t{m_damage} * 100 / m_capacity) : 0;
}

bool DamageModel_Facility::ApplyDamage(std::uint32_t amount, std::uint32_t type, float, float)
{
    // At full capacity the hit changes nothing and queues nothing, yet still reports true; the
    // outcome is left to the destruction check already scheduled.
    if (m_damage >= m_capacity) return true;
    const bool detail = DetailedOutput();
    std::ostringstream log;
    const std::uint32_t id = m_unit ? m_unit->GetID() : 0;
    if (detail) log << "Facility ID " << id << ", " << (m_unit ? m_unit->GetName() : "");
    std::uint32_t criticals = 0;
    if (type == damage::kFragmentation) {
        const std::uint16_t r1 = RandomRoll(6), r2 = RandomRoll(6);
        const std::uint32_t sum = amount / 10 + r1 + r2;
        if (detail) log << "\nFragmentation Damage:\nDamage = " << amount << "DP\nBase Criticals = " << amount / 10 << "\nRoll 1 = " << r1 << "\nRoll 2 = " << r2 << "\n";
        criticals = sum > 0 ? 1 : 0;
        // Unlike the submarine, the whole sum becomes damage: 35 points with rolls of 2 and 3 make
        // 8. If armour then stops it, the single critical set above is still sent; otherwise the
        // count is recalculated below.
        amount = sum;
    } else if (detail) {
        log << "\nNormal Damage:\nDamage Amount = " << amount << "\n";
    }
    if (m_armour != 0) {
        amount = ApplyArmor(amount, type, m_armour);
        if (detail) log << "Armor Level : " << m_armour << "\nDamage After Armor = " << amount << "\n";
    }
    bool result = false;
    if (amount != 0) {
        result = true;
        m_damage = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{m_damage} + amount, m_capacity));
        if (detail) log << "Damage Capacity = " << m_capacity << "\nAccumulated Damage = " << m_damage << "\n";
        // One pending check per unit is enough: further hits while it waits add damage but do not
        // postpone it or add another long one.
        if (m_unit && !FindNextUnitEvent(Code(EventType::DamageModelMessage), nullptr, static_cast<std::uint16_t>(id))) {
            ScheduleEvent(new DamageModelMessageEvent(id, 180));
            if (detail) log << "Destruction Check Message Posted\n";
        }
        if (m_damage < m_capacity) {
            const std::uint16_t r = RandomRoll(6);
            // Measured against the full capacity: 40 points on 200 give 2, and a roll of 5 makes 3
            // criticals. Rolls that bring the result to 0 or less cause none.
            const std::int64_t c = static_cast<std::int64_t>(std::uint64_t{amount} * 10 / std::max<std::uint32_t>(m_capacity, 1)) + r - 4;
            criticals = c > 0 ? static_cast<std::uint32_t>(c) : 0;
            if (detail) log << "Base Criticals = " << std::uint64_t{amount} * 10 / std::max<std::uint32_t>(m_capacity, 1) << "\nRoll = " << r << "\n";
        } else {
            // At 100 % damage the check works out a chance of 100, so it destroys the facility
            // unless repairs lower the damage before it runs.
            if (m_unit) ScheduleEvent(new DamageModelMessageEvent(id, 1));
            if (detail) log << "Facility Destroyed\n";
            criticals = 0;
        }
    }
    if (criticals != 0 && m_unit) ScheduleEvent(new CriticalDamageEvent(id, criticals, amount, type));
    if (detail) {
        log << "Total Criticals = " << criticals << "\n";
        LogAfterAction(log.str().c_str());
    }
    return result;
}

// Runs the delayed check that ApplyDamage scheduled. It uses the damage at this moment, so repairs
// made since the hit count. At 150 of 200 points the percentage is 75, the chance (75 - 50) * 2 =
// 50, and rolls 0..49 destroy.
bool DamageModel_Facility::HandleMessage(std::uint32_t code, std::uint32_t, const void*)
{
    if (code != 0) return false;
    const bool detail = DetailedOutput();
    std::ostringstream log;
    if (detail) log << "Facility ID " << (m_unit ? m_unit->GetID() : 0) << ", " << (m_unit ? m_unit->GetName() : "") << "\nDestruction Check\n";
    const auto p = static_cast<std::uint8_t>(GetDamagePercent());
    if (detail) log << "Current Damage  = " << unsigned{p} << "%.\n";
    bool destroyed = false;
    if (p <= 50) {
        if (detail) log << "Insuffucient Damage, no check.\n";
    } else {
        // The unsigned subtraction relies on the branch above having dealt with 50 and less.
        const std::uint32_t chance = (p - 50u) * 2u;
        const std::uint16_t roll = RandomRoll(100);
        if (detail) log << "Chance of destruction = " << chance << "\nRoll  = " << roll << "%.\n";
        if (roll < chance) {
            // Filling the points makes later hits return early in ApplyDamage.
            m_damage = m_capacity;
            if (m_unit) ScheduleEvent(new UnitDestroyedEvent(m_unit->GetID(), 0));
            if (detail) log << "Facility Destroyed\n";
            destroyed = true;
        }
    }
    if (detail) LogAfterAction(log.str().c_str());
    return destroyed;
}

// Full damage does not block repair here, unlike for vessels, because a facility at capacity is
// not destroyed until its check succeeds.
bool DamageModel_Facility::Repair(std::uint32_t points)
{
    if (m_damage == 0 || points == 0) return false;
    m_damage = points < m_damage ? m_damage - points : 0;
    return true;
}

// Expects the two leading words written by Save to be consumed already. With a null stream the
// reads give 0, so capacity, damage and armour all become 0.
void DamageModel_Facility::Load(IModelStreamIn* in)
{
    Get32(in);
    m_capacity = Get32(in);
    m_damage = std::min(Get32(in), m_capacity);
    m_previousDamage = m_damage;
    m_armour = Get32(in);
}

void DamageModel_Facility::Save(IModelStreamOut* out)
{
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, m_capacity);
    Put32(out, m_damage);
    Put32(out, m_armour);
}

void DamageModel_Facility::Record(IModelStreamOut* out) { RecordCountedDamage(out, m_damage, m_previousDamage); }

void DamageModel_Facility::Playback(IModelStreamIn* in, bool forward)
{
    PlaybackCountedDamage(in, forward, m_capacity, m_damage, m_previousDamage);
}

void DamageModel_Facility::ReadDamage(IModelStreamIn* in) { m_damage = std::min(Get32(in), m_capacity); }
void DamageModel_Facility::WriteDamage(IModelStreamOut* out) { Put32(out, m_damage); }

DamageModel_Runway::DamageModel_Runway(IUnitInfo* unit, std::uint32_t capacity, std::uint32_t armour)
    : m_unit(unit), m_capacity(capacity), m_armour(armour)
{
    TakeFromClass(unit, m_capacity, m_armour);
}

bool DamageModel_Runway::Init(IUnitInfo* unit, IRandomNumber*)
{
    m_unit = unit;
    TakeFromClass(unit, m_capacity, m_armour);
    return false;
}

// Returns true only when this hit destroys the runway; cuts are passed on as a critical event and
// are not counted in this object.
bool DamageModel_Runway::ApplyDamage(std::uint32_t amount, std::uint32_t type, float, float)
{
    if (m_destroyed) return false;
    const bool detail = DetailedOutput();
    std::ostringstream log;
    const std::uint32_t id = m_unit ? m_unit->GetID() : 0;
    if (detail) log << "Runway ID " << id << ", " << (m_unit ? m_unit->GetName() : "");
    std::uint32_t cuts = 0;
    // Clears one flag bit so that the two nuclear kinds are recognised with or without it.
    const std::uint32_t kind = type & ~0x800u;
    if (kind == 4096 || kind == 8192) {
        if (detail) log << "\nHit by nuclear weapon";
        if (amount == damage::kDestroyAmount) {
            // Set before the event is queued, and it makes later hits return at the top, so
            // destruction is announced once.
            m_destroyed = 1;
            if (detail) {
                log << "\nDestroyed by nuclear weapon";
                LogAfterAction(log.str().c_str());
            }
            if (m_unit) ScheduleEvent(new UnitDestroyedEvent(id, 0));
            return true;
        }
        // Fixed number: neither the amount nor the armour level plays a part on this path.
        cuts = 100;
    } else {
        if (detail) log << "\nBase Damage = " << amount << "\nArmor Level = " << m_armour;
        if (m_armour != 0) amount = ApplyArmor(amount, type, m_armour);
        if (detail) log << "\nDamage After Armor = " << amount;
        // Rounds up: 50 points make 1 cut, 51 make 2, and 0 after armour makes none, in which case
        // no event is sent.
        cuts = static_cast<std::uint32_t>((std::uint64_t{amount} + 49) / 50);
    }
    if (cuts > 0 && m_unit) ScheduleEvent(new CriticalDamageEvent(id, cuts, amount, type));
    if (detail) {
        log << "\nNumber of Cuts = " << cuts << "\n";
        LogAfterAction(log.str().c_str());
    }
    return false;
}

void DamageModel_Runway::Load(IModelStreamIn* in)
{
    Get32(in);
    m_capacity = Get32(in);
    // Any non-zero word is stored as 1, so the flag has one form when it is saved or recorded
    // again.
    m_destroyed = Get16(in) != 0 ? 1 : 0;
    m_previousDestroyed = m_destroyed;
    m_armour = Get32(in);
}

void DamageModel_Runway::Save(IModelStreamOut* out)
{
    Put32(out, 0);
    Put32(out, 1);
    Put32(out, 0);
    Put32(out, m_capacity);
    Put16(out, m_destroyed);
    Put32(out, m_armour);
}

// Same new/old scheme as the counted models but with 16-bit flags, so a runway record is 8 bytes
// instead of 12 and the two cannot be read by each other's Playback.
void DamageModel_Runway::Record(IModelStreamOut* out)
{
    Put32(out, 0);
    Put16(out, m_destroyed);
    Put16(out, m_previousDestroyed);
    m_previousDestroyed = m_destroyed;
}

void DamageModel_Runway::Playback(IModelStreamIn* in, bool forward)
{
    // The reserved word and both flags are read in either direction to keep the stream in step
    // with Record.
    Get32(in);
    const std::uint16_t now = Get16(in);
    const std::uint16_t before = Get16(in);
    if (forward) {
        m_destroyed = now ? 1 : 0;
        m_previousDestroyed = before;
    } else {
        m_destroyed = before ? 1 : 0;
    }
}

// Sets the flag without scheduling a UnitDestroyedEvent. The field is 16 bits wide, against 32 for
// the other models, and must match WriteDamage.
void DamageModel_Runway::ReadDamage(IModelStreamIn* in) { m_destroyed = Get16(in) ? 1 : 0; }
void DamageModel_Runway::WriteDamage(IModelStreamOut* out) { Put16(out, m_destroyed); }
