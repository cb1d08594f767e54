/*
 * Carries a zone's polygon, type mask and name through three forms: the full record, replay
 * changes and per-client changes. Both change forms start with the changed-member bits, followed
 * by polygon, name and mask in that order, so a writer and its reader must be edited together.
 * BindTracker ties the name and mask to the tracker, while the polygon is marked by hand in
 * SetOutline.
 */
#include "Map/Threat_Poly.h"

#include "common/ResourceLoader.h"
#include "scenario/SideTexts.h"
#include "common/ClientDelta.h"

namespace {
// Names are cut at their first '|' when read.
std::string CutAtBar(std::string s) {
    const auto bar = s.find('|');
    if (bar != std::string::npos) s.resize(bar);
    return s;
}
}  // namespace

std::string Threat_Poly::DefaultName(std::uint16_t id) {
    return ResourceLoader::Load(kDefaultNameText) + std::to_string(id) + "\n";
}

Threat_Poly::Threat_Poly(const LatLonPoint* points, std::uint16_t n, std::uint16_t id, std::uint32_t typeMask)
    : Poly(points, n), TreeList<Threat_Poly>(id) {
    typeMask_.SetRaw(typeMask);
    name_.SetRaw(DefaultName(id));
}

Threat_Poly::Threat_Poly(const LatLonPoint* points, std::uint16_t n, std::uint32_t typeMask, const std::string& name,
                         std::uint16_t id)
    : Poly(points, n), TreeList<Threat_Poly>(id) {
    typeMask_.SetRaw(typeMask);
    name_.SetRaw(CutAtBar(name));
}

Threat_Poly::Threat_Poly(ByteReader& r) {
    if (!Poly::Read(r)) {
        // The polygon reader can refuse without failing the byte reader, so the failure is
        // recorded here; IDListTraits::ReadNew looks at r.ok() alone to reject a zone.
        if (r.ok()) r.Fail("threat zone: damaged polygon");
        return;
    }
    // Read into locals first, so a truncated tail leaves the mask, id and name at their defaults.
    const std::uint32_t mask = r.u32();
    const std::uint16_t id = r.u16();
    std::string name = r.str16();
    if (!r.ok()) return;
    typeMask_.SetRaw(mask);
    SetId(id);
    name_.SetRaw(CutAtBar(std::move(name)));
}

Threat_Poly::Threat_Poly(const Threat_Poly& other)
    : Poly(other), TreeList<Threat_Poly>(other.GetId()) {
    typeMask_.SetRaw(other.typeMask_);
    name_.SetRaw(other.name_.Get());
}

void Threat_Poly::Write(ByteWriter& w) const {
    Poly::Write(w);
    w.u32(typeMask_);
    w.u16(GetId());
    w.str16(name_.Get());
}

bool Threat_Poly::SetName(const std::string& name) {
    if (name.find('|') != std::string::npos) return false;
    name_ = name;
    return true;
}

void Threat_Poly::SetOutline(const LatLonPoint* points, std::uint16_t n) {
    SetVertices(points, n);
    // The polygon has no tracked wrapper, so it borrows the tracker and channel mask bound to
    // typeMask_. With a null tracker nothing is marked.
    if (MemberChangeTracker* t = typeMask_.Tracker()) t->MarkChanged(typeMask_.Mask(), kMemberPolygon);
}

void Threat_Poly::BindTracker(TrackSet mask) {
    TreeListBase::BindTracker(mask);
    // Three covers member numbers 0 to 2; a new tracked member needs this count raised.
    m_tracker.Reset(3);
    name_.Bind(&m_tracker, mask, kMemberName);
    typeMask_.Bind(&m_tracker, mask, kMemberMask);
}

void Threat_Poly::Record(ByteWriter& w) {
    constexpr TrackSet kReplay = MemberChangeTracker::kReplayChannel;
    // The bits go first because Playback uses them to know which parts follow; they are cleared
    // last because the tests in between still need them.
    m_tracker.WriteChangedBits(w, kReplay);
    if (m_tracker.IsMemberChanged(kReplay, kMemberPolygon)) Poly::Write(w);
    if (m_tracker.IsMemberChanged(kReplay, kMemberName)) name_.Write(w);
    if (m_tracker.IsMemberChanged(kReplay, kMemberMask)) typeMask_.WriteChange(w);
    m_tracker.Clear(kReplay);
}

int Threat_Poly::Playback(ByteReader& r, bool forward) {
    if (m_tracker.ReadChangedBits(r)) {
        if (m_tracker.IsReceived(kMemberPolygon) && !Poly::Read(r) && r.ok()) r.Fail("threat zone: damaged polygon change");
        // Testing r.ok() before the later members stops them from consuming bytes after a damaged
        // polygon.
        if (r.ok() && m_tracker.IsReceived(kMemberName)) name_.Read(r, forward);
        if (r.ok() && m_tracker.IsReceived(kMemberMask)) typeMask_.ReadChange(r, forward);
    }
    m_tracker.Clear(MemberChangeTracker::kReplayChannel);
    return 0;
}

// ---- per-client change write ----

void Threat_Poly::ReadClientChanges(ByteReader& r) {
    ClientDeltaReader io(r, m_tracker);
    if (!io.Bitmap()) return;
    if (io.Has(kMemberPolygon) && !Poly::Read(r) && r.ok()) r.Fail("threat zone: damaged polygon change");
    io.Value(kMemberName, name_);
    io.Value(kMemberMask, typeMask_);
}

void Threat_Poly::WriteClientChanges(ByteWriter& w, TrackSet mask) {
    ClientDeltaWriter io(w, m_tracker, mask);
    io.Bitmap();
    io.Part(kMemberPolygon, [&](ByteWriter& out, std::uint32_t) { Poly::Write(out); });
    io.Value(kMemberName, name_);
    io.Value(kMemberMask, typeMask_);
    io.Clear();
}
