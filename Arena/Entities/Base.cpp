/*
 * Runs a land installation as a group of facilities. The constructor queues one new-unit event per
 * facility, and as each joins, AddMember refreshes the summary (combined target type and landing
 * display bits) and picks the guide again. Questions about capacity, landing place or damage are
 * answered by walking the current members, so nothing is cached for them. The record and delta
 * methods each run Group's part first and then append the base's own fields.
 */
#include "Arena/Entities/Base.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Facility.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Session.h"
#include "Event/NewUnitEvent.h"
#include "Map/MapTerrain.h"
#include "annex/AnnexInstallation.h"
#include "annex/AnnexLists.h"
#include "common/ClientDelta.h"
#include "common/GameErrors.h"
#include "navigation/CoastlineCrossing.h"
#include "scenario/SideManager.h"

namespace {
constexpr MemberChangeTracker::TrackSet kReplay = MemberChangeTracker::kReplayChannel;
constexpr std::int64_t kShortOfCoast = 409;

/// The offset from the base toward the coast crossing: 409 short of it, never nearer than halfway.
std::int64_t PullBack(std::int64_t d)
{
    if (d > 0) return std::max(d - kShortOfCoast, d / 2);
    if (d < 0) return std::min(d + kShortOfCoast, d / 2);
    return 0;
}

// Members that are not facilities are skipped. The pointers are borrowed from the group, so use
// the list at once and do not keep it.
std::vector<Facility*> Facilities(const Group& g)
{
    std::vector<Facility*> out;
    for (Unit* u : g.MemberUnits())
        if (u->TypeLetter() == 'F')
            if (auto* f = dynamic_cast<Facility*>(u)) out.push_back(f);
    return out;
}
}  // namespace

Base::Base() : Group('B')
{
    name = "BASE";
    speed = 0;
    SetFlags(kFlagDetectable);
}

Base::Base(std::uint16_t side, std::uint16_t unitId, const LatLonPoint& p, std::uint16_t r) : Group('B')
{
    const AnnexInstallation* rec = FindAnnexInstallation(r);
    if (!rec) {
        // An unknown installation leaves an empty name, and neither side nor unit id is set.
        name.clear();
        return;
    }
    // Side and unit id must be set before PlaceInstallation, which looks up the side and passes
    // the id to each facility's event.
    sideId = side;
    installationId = r;
    SetId(unitId);
    SetGroupId(unitId);
    SetLocation(p);
    PlaceInstallation(p, r);
    name = rec->name.substr(0, 31);
}

void Base::PlaceInstallation(const LatLonPoint& p, std::uint16_t r)
{
    const AnnexInstallation* rec = FindAnnexInstallation(r);
    if (!rec) return;
    if (!FindSide(sideId)) {
        ReportNonfatalError("Installation " + rec->name + ": its side " + std::to_string(sideId) +
                            " is not in the scenario; no facility placed");
        return;
    }
    const Session* s = CurrentSession();
    for (const FacilityPlacement& e : rec->facilities) {
        if (!FindAnnexFacility(e.id)) continue;
        LatLonPoint q(p.latitude + e.latitude, p.longitude + e.longitude);
        // Without a session or map the point counts as water, so the coast search runs for it as
        // well.
        if (!s || !s->map || !IsLand(*s->map, q)) {
            LatLonPoint c;
            if (FindCoastlineCrossing(q, p, c)) {
                // The crossing is taken relative to the base in 64 bits, so the subtraction cannot
                // overflow. A crossing at offset (1000, -600) puts the facility at (591, -300).
                q = LatLonPoint(static_cast<std::int32_t>(p.latitude + PullBack(static_cast<std::int64_t>(c.latitude) - p.latitude)),
                                static_cast<std::int32_t>(p.longitude + PullBack(static_cast<std::int64_t>(c.longitude) - p.longitude)));
            } else {
                ReportNonfatalError("Installation Facility location in water, but path to installation doesn't cross coatline?!");
                q = p;
            }
        }
        auto* point = new PathPoint();
        point->SetLocation(q);
        ScheduleEvent(new NewUnitEvent("", 'F', static_cast<std::uint8_t>(sideId), e.id, 1, point, GetId(), 0, 0, 0));
    }
}

// ---- membership and summary ----

void Base::AddMember(std::uint16_t unitId, const StationRecord* templ)
{
    Group::AddMember(unitId, templ);
    // The summary and the guide both depend on the member list, so they follow the Group call that
    // adds the unit.
    UpdateFacilitySummary();
    guide = ChooseCommsFacility();
}

void Base::UpdateFacilitySummary()
{
    std::uint32_t m = kTargetBase;
    bool landing = false;
    for (Facility* f : Facilities(*this)) {
        m |= static_cast<std::uint32_t>(f->GetTargetType());
        landing = landing || f->OwnAircraftCapacity(1, 1) > 0;
    }
    combinedTargetType = m;
    // The mask keeps every bit except 15, 13 and 12, which are then set afresh: 0x3001 becomes
    // 0xB001 with a landing facility and 0x8001 without one.
    displayFlags = static_cast<std::uint16_t>((displayFlags & 0x4FFF) | (landing ? 0xB000 : 0x8000));
}

std::uint16_t Base::ChooseCommsFacility()
{
    std::uint16_t best = 0, range = 0;
    for (Unit* u : MemberUnits()) {
        if (u->IsRemoved()) continue;
        std::uint16_t r = 0;
        for (const Comm* c = u->comms.First(); c; c = IDListOf<Comm>::Next(c))
            if (c->commType != 40) r = std::max<std::uint16_t>(r, c->range);
        // While the best range is still 0, any later member replaces the choice; after that only a
        // strictly longer range does. Ranges 0, 0, 50, 50 pick the third member.
        if (range == 0 || r > range) {
            best = u->GetId();
            range = r;
        }
    }
    return best;
}

std::uint16_t Base::ChooseFacilityForAircraft(std::uint32_t planeFlags)
{
    std::uint16_t best = 0;
    std::size_t fewest = std::numeric_limits<std::size_t>::max();
    for (Facility* f : Facilities(*this)) {
        // Facilities with landing capacity compete on the fewest aircraft held, the first winning
        // a tie. One without it but with free space ends the search, even if a candidate was
        // already found.
        if (f->OwnAircraftCapacity(1, 0) != 0) {
            if (f->aircraft.Count() < fewest) {
                fewest = f->aircraft.Count();
                best = f->GetId();
            }
        } else if (f->GetFreeAircraftSpace(planeFlags) != 0) {
            return f->GetId();  // open parking takes the aircraft at once
        }
    }
    return best;
}

bool Base::ApplyDamageFromBearing(std::uint32_t points, std::uint32_t kind, std::uint32_t mask)
{
    std::vector<Facility*> candidates;
    for (Facility* f : Facilities(*this))
        if (static_cast<std::uint32_t>(f->GetTargetType()) & mask) candidates.push_back(f);
    if (candidates.empty()) return false;
    const std::uint16_t k = RandomRoll(static_cast<std::uint16_t>(std::min<std::size_t>(candidates.size(), 0xFFFF)));
    // The index is capped at the last candidate, so a roll equal to the count still lands inside
    // the list. All the points go to that one facility.
    candidates[std::min<std::size_t>(k, candidates.size() - 1)]->ApplyDamage(points, kind);
    return false;
}

std::uint16_t Base::GetAircraftCapacity(std::uint32_t landing, int catapult)
{
    std::uint16_t best = 0;
    // The largest single capacity counts, not the sum, since an aircraft has to fit at one
    // facility.
    for (Facility* f : Facilities(*this)) best = std::max(best, f->OwnAircraftCapacity(landing, catapult));
    return best;
}

void Base::RebuildFromDatabase()
{
    for (Facility* f : Facilities(*this)) {
        // The rebuild comes first because the steps after it read its results: the sensor count
        // decides kFlagSenses, and a facility without comm 2 loses kFlagMutual again.
        f->RebuildFromDatabase();
        f->UpdateTopHeight();
        f->SetFlags(kFlagDetectable | kFlagMutual | (f->sensors.Count() ? kFlagSenses : 0u));
        f->SensorsChanged();
        f->SetAllWeaponDisplayRings();
        f->navigationFlags = 0;
        if (!f->comms.Find(2)) f->ClearFlags(kFlagMutual);
    }
    ScheduleNetworkCheck();
}

void Base::RebuildMagazines()
{
    for (Facility* f : Facilities(*this)) f->RebuildMagazines();
}

void Base::UpdateMovement(std::uint32_t)
{
    // A base stays put, so any path it was given is dropped, while tracking axes are still kept
    // up.
    if (path.Count() != 0) ClearPath();
    UpdateTrackingAxes();
}

void Base::UpdateDataBlock()
{
    std::string text = name.substr(0, 31);
    // The label is padded to at least four characters and cut to five: "AB" becomes "AB" plus two
    // spaces, "HARBOR" becomes "HARBO". The rest of the buffer is zeroed.
    if (text.size() < 4) text.resize(4, ' ');
    const std::string label = text.substr(0, 5);
    std::memset(dataBlockLabel, 0, sizeof dataBlockLabel);
    std::memcpy(dataBlockLabel, label.data(), label.size());
}

// ---- records ----

void Base::BindTracker(TrackSet mask)
{
    Group::BindTracker(mask);
    // The tracker needs one slot beyond Group's members for the combined target type.
    m_tracker.Reset(kCombinedMember + 1);
    combinedTargetType.Bind(&m_tracker, mask, kCombinedMember);
}

void Base::RecordChanges(ByteWriter& w)
{
    Group::RecordChanges(w);
    if (m_tracker.IsMemberChanged(kReplay, kCombinedMember)) combinedTargetType.WriteChange(w);
    m_tracker.Clear(kReplay, kCombinedMember, kCombinedMember);
}

int Base::PlaybackChanges(ByteReader& r, bool forward)
{
    const int k = Group::PlaybackChanges(r, forward);
    if (!r.ok()) return k;
    // Group returns a shift for the member numbers that follow its own, so with k = -1 the bit
    // tested is kCombinedMember - 1. The sum is signed so that a negative index is caught before
    // the cast.
    const std::int64_t i = static_cast<std::int64_t>(kCombinedMember) + k;
    if (i >= 0 && m_tracker.IsReceived(static_cast<std::uint32_t>(i))) combinedTargetType.ReadChange(r, forward);
    if (i >= 0) m_tracker.Clear(kReplay, static_cast<int>(i), static_cast<int>(i));
    return k;
}

void Base::Write(ByteWriter& w)
{
    Group::Write(w);
    // The combined target type is not stored; Read rebuilds it through UpdateFacilitySummary.
    w.u16(installationId);
}

bool Base::Read(ByteReader& r)
{
    if (!Group::Read(r)) return false;
    const std::uint16_t id = r.u16();
    if (!r.ok()) return false;
    installationId.SetRaw(id);
    SetFlags(kFlagDetectable);
    UpdateFacilitySummary();
    return true;
}

template <class Io>
void Base::ClientMembers(Io& io)
{
    io.Value(kCombinedMember, combinedTargetType);
}

void Base::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    Group::WriteClientChanges(w, mask);
    // No bitmap is handled here or in ReadClientChanges, so Group's part has to run first on both
    // sides.
    ClientDeltaWriter io(w, m_tracker, mask);
    ClientMembers(io);
    io.Clear(kCombinedMember, kCombinedMember);
}

void Base::ReadClientChanges(ByteReader& r)
{
    Group::ReadClientChanges(r);
    ClientDeltaReader io(r, m_tracker);
    ClientMembers(io);
}
