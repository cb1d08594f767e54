/*
 * Keeps a fuel store as whole units plus a fraction in sub-units, and draws consumption from the
 * fraction before opening further whole units. How many sub-units make a unit depends on the fuel
 * kind. Write and Read share one field order in which the fraction is optional, and both consult
 * the current session to decide whether it is there.
 */
#include "Arena/Entities/FuelStorage.h"

#include <atomic>
#include <string>

#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "annex/AnnexLists.h"
#include "common/VcrPlayback.h"

namespace {
std::atomic<bool> g_editorBuild{false};

std::uint32_t CeilDiv(std::uint32_t n, std::uint32_t d) { return n / d + (n % d ? 1 : 0); }

bool WritesFraction()
{
    if (!g_editorBuild) return true;
    const Session* s = CurrentSession();
    return !s || s->ioMode != Session::IoMode::ReadingScenario;
}

bool ReadsFraction()
{
    const Session* s = CurrentSession();
    if (!s) return IsVcrPlayback();
    if (s->replayPlayback) return true;
    return s->fileVersion > FormatVersion(3, 5, 9, 1) &&
           (s->ioMode == Session::IoMode::ReadingOrSaving || s->fileVersion < FormatVersion(3, 5, 10, 0));
}
}  // namespace

void FuelStorage::SetEditorBuild(bool editor) { g_editorBuild = editor; }

FuelStorage::FuelStorage() = default;

FuelStorage::FuelStorage(std::uint16_t annexId) : fuelKind(0)
{
    if (const AnnexFuelStorage* rec = FindAnnexFuelStorage(annexId)) {
        fuelKind = rec->fuelKind;
        capacity.SetRaw(rec->capacity);
        amount.SetRaw(rec->capacity);
    }
}

std::uint32_t FuelStorage::SubUnitsPerUnit(std::uint32_t kind)
{
    static constexpr std::uint32_t table[kFuelKinds] = {1, 36000, 36000, 36000, 10, 36000, 1, 36000, 1, 1};
    return kind < kFuelKinds ? table[kind] : 1;
}

bool FuelStorage::Consume(std::uint32_t u, bool sameUnits, bool hundredths)
{
    if (fraction >= u) {
        fraction.Subtract(u);
        return true;
    }
    // With 10 sub-units per unit, a fraction of 3 and a draw of 25, 22 are lacking: 3 units are
    // opened, and 3 + 30 - 25 leaves a fraction of 8.
    std::uint32_t need = u - fraction;
    const std::uint32_t per = hundredths ? 100 : SubUnitsPerUnit(fuelKind);
    if (!sameUnits) need = CeilDiv(need, per);
    if (amount < need) {
        amount = 0;
        fraction = 0;
        return false;
    }
    amount.Subtract(need);
    if (!sameUnits) need *= per;
    fraction = fraction + need - u;
    return true;
}

std::uint32_t FuelStorage::TotalThousandths() const
{
    const std::uint64_t p = static_cast<std::uint64_t>(fraction) * 1000 / SubUnitsPerUnit(fuelKind);
    const std::uint64_t total = static_cast<std::uint64_t>(amount) * 1000 + p;
    return total > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(total);
}

void FuelStorage::ConsumeThousandths(std::uint32_t t)
{
    const std::uint32_t per = SubUnitsPerUnit(fuelKind);
    const std::uint32_t c = t / 1000;
    const auto d = static_cast<std::uint32_t>(static_cast<std::uint64_t>(t - 1000 * c) * per / 1000);
    // The remainder d is below one whole unit, so a single borrowed unit covers it.
    if (d > fraction) {
        amount.Subtract(1);
        fraction.Add(per);
    }
    fraction.Subtract(d);
    amount.Subtract(c);
}

void FuelStorage::ResetTracking(TrackSet mask)
{
    m_tracker.Reset(3);
    capacity.Bind(&m_tracker, mask, 0);
    amount.Bind(&m_tracker, mask, 1);
    fraction.Bind(&m_tracker, mask, 2);
    LinkedList::ResetTracking(mask);
}

void FuelStorage::Write(ByteWriter& w) const
{
    w.u32(fuelKind);
    w.u32(capacity);
    w.u32(amount);
    if (WritesFraction()) w.u32(fraction);
}

bool FuelStorage::Read(ByteReader& r)
{
    const std::uint32_t kind = r.u32(), cap = r.u32(), left = r.u32();
    const std::uint32_t part = ReadsFraction() ? r.u32() : 0;
    // Nothing is stored until the whole record has passed, so a failed read leaves the old values.
    if (!r.ok()) return false;
    if (kind >= kFuelKinds) {
        r.Fail("fuel storage: unknown fuel kind " + std::to_string(kind));
        return false;
    }
    fuelKind = kind;
    capacity.SetRaw(cap);
    amount.SetRaw(left);
    fraction.SetRaw(part);
    return true;
}
