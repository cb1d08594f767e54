#include "Arena/Formation/Formation.h"

#include <algorithm>

StationRecord* Formation::Add(std::uint16_t memberId, const StationRecord* templ, char typeLetter)
{
    std::unique_ptr<StationRecord> s;
    if (templ) {
        s = std::make_unique<StationRecord>();
        s->CopyFrom(*templ);
    } else {
        s = StationRecord::DefaultFor(typeLetter);
    }
    s->SetId(memberId);
    return stations.Insert(std::move(s));
}

void Formation::Remove(std::uint16_t memberId)
{
    if (StationRecord* s = stations.Find(memberId)) stations.Erase(s);
}

void Formation::ChangeKind(std::uint16_t memberId, std::uint16_t kind)
{
    StationRecord* old = stations.Find(memberId);
    if (!old) return;
    auto s = StationRecord::Create(kind);
    const std::uint16_t k = kind;
    s->CopyFrom(*old);
    s->kind.SetRaw(k);
    s->SetId(memberId);
    stations.Erase(old);
    stations.Insert(std::move(s));
}

void Formation::LayOut(const LatLonPoint& reference)
{
    lastReference = reference;
    ++layouts;
}

std::int32_t Formation::Extent() const
{
    std::int32_t e = 0;
    for (const StationRecord* s = stations.First(); s; s = IDListOf<StationRecord>::Next(s)) e = std::max<std::int32_t>(e, s->outerRange);
    return e;
}

bool Formation::Read(ByteReader& r)
{
    stations.RemoveAll();
    return stations.Read(r);
}
