#include "Arena/Formation/StationRecord.h"

#include "Arena/Formation/Axis.h"

namespace {
constexpr MemberChangeTracker::TrackSet kReplay = MemberChangeTracker::kReplayChannel;
constexpr std::int32_t kNm = 4096;
}  // namespace

std::unique_ptr<StationRecord> StationRecord::Create(std::uint16_t k)
{
    auto s = std::make_unique<StationRecord>();
    s->kind.SetRaw(k);
    s->outerRange.SetRaw(4 * kNm);
    if (k == kAirIntercept || k == kCap || k == kAew || k == kAsw) {
        s->outerRange.SetRaw(30 * kNm);
        s->innerRange.SetRaw(10 * kNm);
    }
    return s;
}

std::unique_ptr<StationRecord> StationRecord::DefaultFor(char typeLetter)
{
    return Create(typeLetter == 'P' ? kAirIntercept : kDefault);
}

void StationRecord::CopyFrom(const StationRecord& o)
{
    kind = o.kind.Get();
    state = o.state.Get();
    edited = o.edited.Get();
    outerRange = o.outerRange.Get();
    innerRange = o.innerRange.Get();
    bearingA = o.bearingA.Get();
    bearingB = o.bearingB.Get();
    axisIndex = o.axisIndex.Get();
    value = o.value.Get();
    active = o.active.Get();
}

std::int32_t StationRecord::MidBearing() const
{
    std::int64_t m = static_cast<std::int64_t>(bearingA) + bearingB - (bearingA < bearingB ? kFullCircle : 0);
    m /= 2;
    m %= kFullCircle;
    if (m < 0) m += kFullCircle;
    return static_cast<std::int32_t>(m);
}

void StationRecord::Write(ByteWriter& w)
{
    w.u16(kind);
    w.u8(state);
    w.u16(GetId());
    w.u8(edited);
    w.i32(outerRange);
    w.i32(innerRange);
    w.i32(bearingA);
    w.i32(bearingB);
    w.u16(axisIndex);
    w.u32(value);
    w.u8(active);
}

bool StationRecord::Read(ByteReader& r)
{
    const std::uint16_t k = r.u16();
    const std::uint8_t st = r.u8();
    const std::uint16_t unit = r.u16();
    const std::uint8_t ed = r.u8();
    const std::int32_t outer = r.i32(), inner = r.i32(), a = r.i32(), b = r.i32();
    const std::uint16_t axis = r.u16();
    const std::uint32_t v = r.u32();
    const std::uint8_t act = r.u8();
    if (!r.ok()) return false;
    kind.SetRaw(k);
    state.SetRaw(st);
    SetId(unit);
    edited.SetRaw(ed);
    outerRange.SetRaw(outer);
    innerRange.SetRaw(inner);
    bearingA.SetRaw(a);
    bearingB.SetRaw(b);
    axisIndex.SetRaw(axis);
    value.SetRaw(v);
    active.SetRaw(act);
    return true;
}

void StationRecord::BindTracker(TrackSet mask)
{
    TreeListBase::BindTracker(mask);
    m_tracker.Clear(mask);
    m_tracker.Reset(kMembers);
    kind.Bind(&m_tracker, mask, 0);
    state.Bind(&m_tracker, mask, 1);
    edited.Bind(&m_tracker, mask, 2);
    outerRange.Bind(&m_tracker, mask, 3);
    innerRange.Bind(&m_tracker, mask, 4);
    bearingA.Bind(&m_tracker, mask, 5);
    bearingB.Bind(&m_tracker, mask, 6);
    axisIndex.Bind(&m_tracker, mask, 7);
    value.Bind(&m_tracker, mask, 8);
    active.Bind(&m_tracker, mask, 9);
}

void StationRecord::Record(ByteWriter& w)
{
    m_tracker.WriteChangedBits(w, kReplay);
    auto changed = [&](std::uint32_t m) { return m_tracker.IsMemberChanged(kReplay, m); };
    if (changed(0)) kind.WriteChange(w);
    if (changed(1)) state.WriteChange(w);
    if (changed(2)) edited.WriteChange(w);
    if (changed(3)) outerRange.WriteChange(w);
    if (changed(4)) innerRange.WriteChange(w);
    if (changed(5)) bearingA.WriteChange(w);
    if (changed(6)) bearingB.WriteChange(w);
    if (changed(7)) axisIndex.WriteChange(w);
    if (changed(8)) value.WriteChange(w);
    if (changed(9)) active.WriteChange(w);
    m_tracker.Clear(kReplay);
}

int StationRecord::Playback(ByteReader& r, bool forward)
{
    if (!m_tracker.ReadChangedBits(r)) return 0;
    auto received = [&](std::uint32_t m) { return m_tracker.IsReceived(m); };
    if (received(0)) kind.ReadChange(r, forward);
    if (received(1)) state.ReadChange(r, forward);
    if (received(2)) edited.ReadChange(r, forward);
    if (received(3)) outerRange.ReadChange(r, forward);
    if (received(4)) innerRange.ReadChange(r, forward);
    if (received(5)) bearingA.ReadChange(r, forward);
    if (received(6)) bearingB.ReadChange(r, forward);
    if (received(7)) axisIndex.ReadChange(r, forward);
    if (received(8)) value.ReadChange(r, forward);
    if (received(9)) active.ReadChange(r, forward);
    m_tracker.Clear(kReplay);
    return 0;
}

bool Station::Read(ByteReader& r)
{
    IDListOfFileMgr<StationRecord> read;
    if (!read.Read(r)) return false;
    list.RemoveAll();
    while (StationRecord* s = read.First()) {
        read.Remove(s);
        s->SetNewFlags(0);
        list.Insert(s);
    }
    return true;
}
