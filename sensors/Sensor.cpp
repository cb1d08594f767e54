#include "sensors/Sensor.h"

bool Sensor::SetState(std::uint8_t s)
{
    if (s < 1 || s > 7) return false;
    state = s;
    return true;
}

std::uint16_t Sensor::RangeFor(std::uint32_t targetClass, bool) const
{
    if (state != kActive && state != kPassive) return 0;
    return (targetClassMask & targetClass) ? range : 0;
}

void Sensor::Write(ByteWriter& w) const
{
    w.u16(GetId());
    w.u8(state);
    w.u16(sensorKind);
    w.u16(range);
    w.u32(targetClassMask);
    w.u32(bandMask);
    w.u32(secondBandMask);
    w.i16(level);
    w.i16(secondLevel);
}

void Sensor::Read(ByteReader& r)
{
    const std::uint16_t id = r.u16();
    const std::uint8_t s = r.u8();
    sensorKind = r.u16();
    range = r.u16();
    targetClassMask = r.u32();
    bandMask = r.u32();
    secondBandMask = r.u32();
    level = r.i16();
    secondLevel = r.i16();
    if (!r.ok()) return;
    SetId(id);
    state.SetRaw(s);
}

const Sensor& DefaultEyeSensor()
{
    static const Sensor* eye = [] {
        auto* s = new Sensor;  // lives until the process ends
        s->state.SetRaw(3);
        s->bandMask = 0x400000;  // visual light
        s->range = 50;
        s->targetClassMask = 0x133;
        s->sensorKind = 2;
        return s;
    }();
    return *eye;
}

void Comm::Write(ByteWriter& w) const
{
    w.u16(GetId());
    w.u8(state);
    w.u16(commType);
    w.u32(commFlags);
    w.u16(range);
    w.u8(channels);
    w.u16(databaseId);
}

void Comm::Read(ByteReader& r)
{
    const std::uint16_t id = r.u16();
    state = r.u8();
    commType = r.u16();
    commFlags = r.u32();
    range = r.u16();
    channels = r.u8();
    databaseId = r.u16();
    if (r.ok()) SetId(id);
}

void ECMRec::AddBand(std::uint32_t band, std::int16_t level) { bands.push_back({band, level}); }

void ECMRec::Write(ByteWriter& w) const
{
    w.u16(jammingUnitId);
    w.u16(rangeValue);
    if (!w.count16(bands.size(), "jammed bands")) return;
    for (const Band& b : bands) {
        w.u32(b.band);
        w.i16(b.level);
    }
}

void ECMRec::Read(ByteReader& r)
{
    const std::uint16_t unit = r.u16();
    rangeValue = r.u16();
    const std::uint16_t n = r.u16();
    if (!r.CheckCount(n, 6, "jammed bands")) return;
    std::vector<Band> read(n);
    for (Band& b : read) {
        b.band = r.u32();
        b.level = r.i16();
    }
    if (!r.ok()) return;
    jammingUnitId = unit;
    bands = std::move(read);
}
