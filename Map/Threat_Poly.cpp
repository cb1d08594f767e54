#include "Map/Threat_Poly.h"

Threat_Poly::Threat_Poly(const LatLonPoint* points, std::uint16_t n, std::uint32_t typeMask, const std::string& name,
                         std::uint16_t id)
    : Poly(points, n), TreeList<Threat_Poly>(id) {
    typeMask_.SetRaw(typeMask);
    name_.SetRaw(name);
}

Threat_Poly::Threat_Poly(ByteReader& r) {
    if (!Poly::Read(r)) {
        if (r.ok()) r.Fail("threat zone: damaged polygon");
        return;
    }
    const std::uint32_t mask = r.u32();
    const std::uint16_t id = r.u16();
    std::string name = r.str16();
    if (!r.ok()) return;
    typeMask_.SetRaw(mask);
    SetId(id);
    name_.SetRaw(std::move(name));
}

void Threat_Poly::Write(ByteWriter& w) const {
    Poly::Write(w);
    w.u32(typeMask_);
    w.u16(GetId());
    w.str16(name_.Get());
}

void Threat_Poly::BindTracker(TrackSet mask) {
    TreeListBase::BindTracker(mask);
    m_tracker.Reset(2);
    typeMask_.Bind(&m_tracker, mask, 0);
    name_.Bind(&m_tracker, mask, 1);
}

void Threat_Poly::Record(ByteWriter& w) {
    constexpr TrackSet kReplay = MemberChangeTracker::kReplayChannel;
    m_tracker.WriteChangedBits(w, kReplay);
    if (m_tracker.IsMemberChanged(kReplay, 0)) typeMask_.WriteChange(w);
    if (m_tracker.IsMemberChanged(kReplay, 1)) name_.Write(w);
    m_tracker.Clear(kReplay);
}

int Threat_Poly::Playback(ByteReader& r, bool forward) {
    if (m_tracker.ReadChangedBits(r)) {
        if (m_tracker.IsReceived(0)) typeMask_.ReadChange(r, forward);
        if (m_tracker.IsReceived(1)) name_.Read(r, forward);
    }
    m_tracker.Clear(MemberChangeTracker::kReplayChannel);
    return 0;
}
