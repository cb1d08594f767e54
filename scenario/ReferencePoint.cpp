/*
 * Keeps a map point's name and id in step with a fixed-size label and moves the point through
 * records, replay and client updates. Read, SetName and the constructor each end in UpdateLabel,
 * since the label is a copy built from the name and id. Change records cover the inherited
 * position part, whose tracker hangs under the point's own as member 0.
 */
#include "scenario/ReferencePoint.h"

#include <algorithm>
#include <cstring>

#include "common/ResourceLoader.h"
#include "scenario/SideTexts.h"
#include "common/ClientDelta.h"

namespace {
constexpr std::size_t kMaxNameChars = 31;
}

ReferencePoint::ReferencePoint(std::uint16_t id) : TreeList<ReferencePoint>(id)
{
    displayFlags.SetRaw(kDefaultGraphic);
    UpdateLabel();
}

void ReferencePoint::Write(ByteWriter& w) const
{
    w.u16(GetId());
    WriteObject(w);
    w.str16(m_name);
    w.u8(locked);
}

bool ReferencePoint::Read(ByteReader& r)
{
    const std::uint16_t id = r.u16();
    if (!r.ok() || !ReadObject(r)) return false;
    std::string name = r.str16();
    const std::uint8_t lock = r.u8();
    if (!r.ok()) return false;
    if (const auto bar = name.find('|'); bar != std::string::npos) name.resize(bar);
    SetId(id);
    m_name = std::move(name);
    locked.SetRaw(lock);
    UpdateLabel();
    return true;
}

bool ReferencePoint::SetName(const std::string& name)
{
    if (name.find('|') != std::string::npos) return false;
    m_name = name;
    UpdateLabel();
    return true;
}

void ReferencePoint::UpdateLabel()
{
    m_label.fill('\0');
    std::string shown = m_name.empty() ? ResourceLoader::Load(sidetext::kUnnamedRefPoint) : m_name;
    shown.resize(std::min(shown.size(), kMaxNameChars));
    // An embedded zero ends the text here, so no bytes behind it reach the label.
    shown = shown.substr(0, shown.find('\0'));
    // Name "Alpha Base" with id 42 gives "Alpha" in bytes 0-4, the zero left by fill in byte 5,
    // and "42" from byte 6; a five-digit id would end at byte 10, well inside the 24.
    std::memcpy(m_label.data(), shown.data(), std::min<std::size_t>(shown.size(), 5));
    const std::string id = std::to_string(GetId());
    std::memcpy(m_label.data() + 6, id.data(), id.size());  // at most 5 digits, zero after
}

void ReferencePoint::BindTracker(TrackSet mask)
{
    TreeListBase::BindTracker(mask);
    m_tracker.Reset(1);
    SetChangeTracking(mask);
    changeTracker.SetParent(&m_tracker, mask, 0);
}

void ReferencePoint::Record(ByteWriter& w)
{
    RecordChanges(w);
    changeTracker.Clear(MemberChangeTracker::kReplayChannel);
    m_tracker.Clear(MemberChangeTracker::kReplayChannel);
}

int ReferencePoint::Playback(ByteReader& r, bool forward)
{
    PlaybackChanges(r, forward);
    changeTracker.Clear(MemberChangeTracker::kReplayChannel);
    m_tracker.Clear(MemberChangeTracker::kReplayChannel);
    return 0;
}

// ---- per-client change write ----

void ReferencePoint::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    WriteClientPosition(w, mask);
    m_tracker.Clear(mask);
}

void ReferencePoint::ReadClientChanges(ByteReader& r) { ReadClientPosition(r); }
