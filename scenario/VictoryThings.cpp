/*
 * Implements the things that victory bookkeeping is made of and the list that holds them. Some
 * things select units, by letter, class, type text or id with name; others record losses or
 * attacks. Each carries its own file record, report line and change record. ThingManager merges an
 * equal thing on Add, gives new ones a list id and answers unit lookups through an index that is
 * built on first use. Changes leave by two routes, the replay channel and the client masks, and
 * both write the changed bits first, then the marked members, and clear the marks last.
 */
#include "scenario/VictoryThings.h"

#include "common/ClientDelta.h"

#include <optional>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Unit.h"
#include "Arena/ScenarioHeader.h"
#include "Arena/Session.h"
#include "annex/AnnexLists.h"
#include "common/StreamHelpers.h"
#include "common/VcrPlayback.h"
#include "common/GameErrors.h"
#include "common/ResourceLoader.h"
#include "gameui/Game2UI.h"

namespace {
constexpr std::uint32_t kReplay = MemberChangeTracker::kReplayChannel;
constexpr std::uint32_t kNotCloneableText = 8061165;
constexpr std::uint32_t kNoKindCloneText = 8061164;
constexpr std::uint32_t kPruneNoWorldText = 8061166;

// A static inside the function is built on first use, so no initialisation order between source
// files matters. Empty means that no override is active.
std::optional<FormatVersion>& Forced()
{
    static std::optional<FormatVersion> v;
    return v;
}

/// Names are kept as a reader gives them back: cut at '|' (and at a zero byte).
std::string CleanName(std::string s)
{
    // The explicit length 2 is what brings the zero byte into the search set; without it the
    // literal would end after '|'. "Alpha|2" becomes "Alpha".
    if (const auto cut = s.find_first_of(std::string("|\0", 2)); cut != std::string::npos) s.erase(cut);
    return s;
}

// Gives an empty string for an unknown letter, an absent list or a class not found, so the caller
// can leave the name out of its sentence.
std::string AnnexName(char letter, std::uint16_t classId)
{
    auto nameOf = [classId](auto* list) -> std::string {
        if (!list) return {};
        const auto* rec = list->Find(classId);
        return rec ? rec->name : std::string();
    };
    switch (letter) {
    case 'S': return nameOf(ShipAnnex);
    case 'U': return nameOf(SubAnnex);
    case 'P': return nameOf(PlaneAnnex);
    case 'F': return nameOf(FacilityAnnex);
    case 'W': return nameOf(WeaponAnnex);
    default: return {};
    }
}
}  // namespace

// ---- shared helpers ----

namespace victory {
// The override wins over everything. With no session, or while a replay plays, the game's own
// format version counts; otherwise it is the version of the session's file.
FormatVersion ReadVersion()
{
    if (Forced()) return *Forced();
    const Session* s = CurrentSession();
    if (!s || s->replayPlayback) return ScenarioHeader::GameFormatVersion();
    return s->fileVersion;
}

// Decides whether ReadListId takes a u16 from the stream. A wrong answer here shifts every later
// field of the record by two bytes.
bool RecordsCarryIds() { return ReadVersion() >= FormatVersion(3, 7, 0, 0) || IsVcrPlayback(); }

// Holds for the lifetime of the object, and only one may live at a time: the destructor clears the
// override and does not bring back an earlier one.
VersionOverride::VersionOverride(const FormatVersion& v) { Forced() = v; }
VersionOverride::~VersionOverride() { Forced().reset(); }

std::string Text(std::uint32_t id)
{
    // Without the resource files a report still says which text stood there.
    std::string t = ResourceLoader::Load(id);
    return t.empty() ? "[" + std::to_string(id) + "]" : t;
}

// Trailing blanks stay, because the printing methods put the value directly after the label. A
// text of blanks alone becomes empty.
std::string Stripped(std::uint32_t id)
{
    std::string t = Text(id);
    const auto first = t.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : t.substr(first);
}

// Limits report output only; the stored names and texts keep their full length.
std::string Short(const std::string& s) { return s.substr(0, 31); }
}  // namespace victory

// ---- SomeThing ----

std::unique_ptr<SomeThing> SomeThing::Create(std::uint8_t kind)
{
    // The kind byte can come straight from a file, so an unknown value gives null and the caller
    // has to test for it, as ReadLegacy does.
    switch (kind) {
    case kClassId: return std::make_unique<ClassIDThing>();
    case kSubType: return std::make_unique<SubTypeThing>();
    case kUniqueId: return std::make_unique<UniqueIDThing>();
    case kUnitType: return std::make_unique<UnitTypeThing>();
    case kDead: return std::make_unique<DeadThing>();
    case kViolated: return std::make_unique<ViolatedThing>();
    case kFriendlyFire: return std::make_unique<FriendlyFireVictim>();
    case kPlace: return std::make_unique<PlaceVictoryThing>();
    default: return nullptr;
    }
}

// Each case builds a new thing from the values its constructor takes; the downcasts rely on
// GetKind naming the real type. A new kind needs a case here and in Create.
std::unique_ptr<SomeThing> SomeThing::Clone() const
{
    switch (GetKind()) {
    case kClassId: {
        const auto& t = static_cast<const ClassIDThing&>(*this);
        return std::make_unique<ClassIDThing>(t.classId, t.Letter());
    }
    case kSubType: return std::make_unique<SubTypeThing>(static_cast<const SubTypeThing&>(*this).text);
    case kUniqueId: {
        const auto& t = static_cast<const UniqueIDThing&>(*this);
        return std::make_unique<UniqueIDThing>(t.unitId, t.name);
    }
    case kUnitType: return std::make_unique<UnitTypeThing>(static_cast<const UnitTypeThing&>(*this).Letter());
    case kDead: {
        const auto& t = static_cast<const DeadThing&>(*this);
        return std::make_unique<DeadThing>(t.classId, t.Letter(), t.count);
    }
    case kPlace: {
        const auto& t = static_cast<const PlaceVictoryThing&>(*this);
        // The constructor takes only id and name, so the two times are carried over separately.
        auto c = std::make_unique<PlaceVictoryThing>(t.unitId, t.name);
        c->timeInArea.SetRaw(t.timeInArea);
        c->entryTime.SetRaw(t.entryTime);
        return c;
    }
    // Event records cannot be copied: the call reports an error and gives null, and CopyFrom then
    // leaves the thing out of the copy.
    case kViolated:
    case kFriendlyFire: ReportNonfatalError(victory::Text(kNotCloneableText)); return nullptr;
    default: ReportNonfatalError(victory::Text(kNoKindCloneText)); return nullptr;
    }
}

// Add merges instead of inserting when this answers true, so it decides what counts as a duplicate
// within a list.
bool SomeThing::Equals(const SomeThing& other) const { return AskedAbout(other); }

void SomeThing::ReadListId(ByteReader& r)
{
    // Older records go straight on to their first field, so nothing is consumed and the thing
    // keeps the id it has.
    if (!victory::RecordsCarryIds()) return;
    const std::uint16_t id = r.u16();
    // A truncated record must not replace the id with whatever the failed read returned.
    if (r.ok()) SetId(id);
}

// The bits tell Playback which members follow, so they go first. Clearing has to wait until
// RecordMembers is done, since that asks the tracker which members changed.
void SomeThing::Record(ByteWriter& w)
{
    m_tracker.WriteChangedBits(w, kReplay);
    RecordMembers(w);
    m_tracker.Clear(kReplay);
}

void SomeThing::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    ClientDeltaWriter d(w, m_tracker, mask);
    d.Bitmap();
    WriteClientMembers(d);
    d.Clear();
}

void SomeThing::ReadClientChanges(ByteReader& r)
{
    ClientDeltaReader d(r, m_tracker);
    if (!d.Bitmap()) return;
    ReadClientMembers(d);
}

// The result is 0 in both cases; when no bits are taken from the stream the members stay as they
// were.
int SomeThing::Playback(ByteReader& r, bool forward)
{
    if (m_tracker.ReadChangedBits(r)) PlaybackMembers(r, forward);
    m_tracker.Clear(kReplay);
    return 0;
}

// ---- selectors ----

bool UnitTypeThing::Matches(Unit& unit) const { return static_cast<unsigned char>(unit.TypeLetter()) == letter; }

void UnitTypeThing::Write(ByteWriter& w) const
{
    WriteListId(w);
    w.u32(letter);
}

bool UnitTypeThing::Read(ByteReader& r)
{
    ReadListId(r);
    letter.SetRaw(r.u32());
    return r.ok();
}

void UnitTypeThing::Print(std::ostream& out, const std::string& prefix) const
{
    // Starts with the text for any letter outside the four listed below.
    std::uint32_t id = 8061227;
    switch (Letter()) {
    case 'S': id = 8061223; break;
    case 'U': id = 8061224; break;
    case 'P': id = 8061225; break;
    case 'F': id = 8061226; break;
    default: break;
    }
    out << prefix << victory::Text(id) << "\n";
}

bool ClassIDThing::Matches(Unit& unit) const
{
    // A class id means something only together with its letter, as each letter has its own class
    // list. The cast prevents sign extension where char is signed, which would make a letter above
    // 127 compare unequal.
    return unit.databaseId == classId && static_cast<unsigned char>(unit.TypeLetter()) == letter;
}

// The class id precedes the base record, so the order is class id, list id, letter. Read has to
// follow the same order.
void ClassIDThing::Write(ByteWriter& w) const
{
    w.u16(classId);
    UnitTypeThing::Write(w);
}

bool ClassIDThing::Read(ByteReader& r)
{
    classId.SetRaw(r.u16());
    return UnitTypeThing::Read(r);
}

// Asks the class list that belongs to the letter and falls back to the caller's text if the lookup
// fails or the title is empty. For example 'P' gives slot 1, so a failed plane lookup prints
// fallbacks[1], while 'X' stays at slot 6 and asks no list.
std::string ClassIDThing::ClassTitle(const std::uint32_t fallbacks[7]) const
{
    // fallbacks: S, P, U, F, W, blank letter, any other letter.
    const char l = Letter();
    int slot = 6;
    switch (l) {
    case 'S': slot = 0; break;
    case 'P': slot = 1; break;
    case 'U': slot = 2; break;
    case 'F': slot = 3; break;
    case 'W': slot = 4; break;
    case ' ': slot = 5; break;
    default: break;
    }
    if (slot < 5) {
        char title[48] = {};
        bool found = false;
        switch (l) {
        case 'S': found = GetShipClassTitle(title, classId, sizeof title); break;
        case 'U': found = GetSubClassTitle(title, classId); break;
        case 'P': found = GetPlaneClassTitle(title, classId); break;
        case 'F': found = GetFacilityClassTitle(title, classId); break;
        // Only 'W' arrives here, because slot is below 5 and the other four letters have their own
        // case.
        default: found = GetWeaponClassTitle(title, classId); break;
        }
        if (found && title[0]) return victory::Short(title);
    }
    return victory::Text(fallbacks[slot]);
}

void ClassIDThing::Print(std::ostream& out, const std::string& prefix) const
{
    static const std::uint32_t fallbacks[7] = {8061214, 8061215, 8061216, 8061217, 8061218, 8061213, 8061219};
    out << prefix << victory::Stripped(8061212) << ClassTitle(fallbacks) << "\n";
}

void DeadThing::Write(ByteWriter& w) const
{
    ClassIDThing::Write(w);
    w.u32(count);
}

bool DeadThing::Read(ByteReader& r)
{
    if (!ClassIDThing::Read(r)) return false;
    count.SetRaw(r.u32());
    return r.ok();
}

void DeadThing::Print(std::ostream& out, const std::string& prefix) const
{
    static const std::uint32_t fallbacks[7] = {8061126, 8061127, 8061128, 8061129, 8061130, 8061125, 8061131};
    out << prefix << count.Get() << " " << ClassTitle(fallbacks) << "\n";
}

// Leaves the total in both things, so it does not matter which of the two is kept. Other kinds are
// ignored.
void DeadThing::AddCountFrom(SomeThing& other)
{
    auto* dead = dynamic_cast<DeadThing*>(&other);
    if (!dead) return;
    // The sum is taken before either side changes. With 3 and 2 both become 5; adding one into the
    // other in turn would give 5 and 7.
    const std::uint32_t sum = count + dead->count;
    count = sum;
    dead->count = sum;
}

// The tracker is set to one member before count is bound as number 0. The replay, client and
// playback methods below all use that same number.
void DeadThing::BindTracker(TrackSet mask)
{
    TreeListBase::BindTracker(mask);
    m_tracker.Reset(1);
    count.Bind(&m_tracker, mask, 0);
}

void DeadThing::RecordMembers(ByteWriter& w)
{
    if (m_tracker.IsMemberChanged(kReplay, 0)) count.WriteChange(w);
}

void DeadThing::WriteClientMembers(ClientDeltaWriter& d) { d.Value(0, count); }
void DeadThing::ReadClientMembers(ClientDeltaReader& d) { d.Value(0, count); }

void DeadThing::PlaybackMembers(ByteReader& r, bool forward)
{
    if (m_tracker.IsReceived(0)) count.ReadChange(r, forward);
}

SubTypeThing::SubTypeThing(std::string t) : text(CleanName(std::move(t))) {}

// The whole text must be equal, letter case included, even though a report shows at most 31
// characters of it.
bool SubTypeThing::Matches(Unit& unit) const { return unit.typeCode == text; }

void SubTypeThing::Write(ByteWriter& w) const
{
    WriteListId(w);
    WriteString(text, w);
}

bool SubTypeThing::Read(ByteReader& r)
{
    ReadListId(r);
    return ReadString(text, r) && r.ok();
}

void SubTypeThing::Print(std::ostream& out, const std::string& prefix) const
{
    out << prefix << victory::Stripped(8061220) << victory::Short(text) << "\n";
}

UniqueIDThing::UniqueIDThing(std::uint16_t id, std::string unitName) : unitId(id), name(CleanName(std::move(unitName))) {}

// Id and name must both agree, so another unit that carries the same id under a different name is
// not selected.
bool UniqueIDThing::Matches(Unit& unit) const { return unit.GetId() == unitId && unit.name == name; }

void UniqueIDThing::Write(ByteWriter& w) const
{
    WriteListId(w);
    w.u16(unitId);
    WriteString(name, w);
}

bool UniqueIDThing::Read(ByteReader& r)
{
    ReadListId(r);
    unitId.SetRaw(r.u16());
    return ReadString(name, r) && r.ok();
}

void UniqueIDThing::Print(std::ostream& out, const std::string& prefix) const
{
    out << prefix << victory::Short(name) << "\n";
}

// Matches compares the name too, so a renamed unit is no longer selected until this has run. If
// there is no arena, or the unit is gone, the last known name stays and can still be printed.
void UniqueIDThing::RefreshName(std::uint16_t id)
{
    if (id != unitId) return;
    Session* s = CurrentSession();
    if (!s || !s->arena) return;
    if (Unit* u = s->arena->Units().Find(id)) name = CleanName(u->name);
}

// The two times follow the complete base record, in the order in which Read takes them.
void PlaceVictoryThing::Write(ByteWriter& w) const
{
    UniqueIDThing::Write(w);
    w.u32(timeInArea);
    w.u32(entryTime);
}

bool PlaceVictoryThing::Read(ByteReader& r)
{
    if (!UniqueIDThing::Read(r)) return false;
    timeInArea.SetRaw(r.u32());
    entryTime.SetRaw(r.u32());
    return r.ok();
}

void PlaceVictoryThing::Print(std::ostream& out, const std::string& prefix) const
{
    out << prefix << victory::Short(name) << " " << unitId.Get() << "\n";
}

// Member 0 is timeInArea and member 1 is entryTime; the four change methods below must keep both
// the numbers and this order.
void PlaceVictoryThing::BindTracker(TrackSet mask)
{
    TreeListBase::BindTracker(mask);
    m_tracker.Reset(2);
    timeInArea.Bind(&m_tracker, mask, 0);
    entryTime.Bind(&m_tracker, mask, 1);
}

void PlaceVictoryThing::RecordMembers(ByteWriter& w)
{
    if (m_tracker.IsMemberChanged(kReplay, 0)) timeInArea.WriteChange(w);
    if (m_tracker.IsMemberChanged(kReplay, 1)) entryTime.WriteChange(w);
}

void PlaceVictoryThing::ReadClientMembers(ClientDeltaReader& d)
{
    d.Value(0, timeInArea);
    d.Value(1, entryTime);
}

void PlaceVictoryThing::WriteClientMembers(ClientDeltaWriter& d)
{
    d.Value(0, timeInArea);
    d.Value(1, entryTime);
}

// Values carry no tag of their own, only the bits say what follows. If just bit 1 was received,
// the next value in the stream is entryTime.
void PlaceVictoryThing::PlaybackMembers(ByteReader& r, bool forward)
{
    if (m_tracker.IsReceived(0)) timeInArea.ReadChange(r, forward);
    if (m_tracker.IsReceived(1)) entryTime.ReadChange(r, forward);
}

// ---- records of events ----

FriendlyFireVictim::FriendlyFireVictim(std::uint16_t s, std::string firer, std::string victim)
    : side(s), firerName(CleanName(std::move(firer))), victimName(CleanName(std::move(victim)))
{
}

// Shared with ViolatedThing, which puts its own two fields in front of this part.
void FriendlyFireVictim::WriteVictim(ByteWriter& w) const
{
    WriteListId(w);
    w.u16(side);
    WriteString(firerName, w);
    WriteString(victimName, w);
}

bool FriendlyFireVictim::ReadVictim(ByteReader& r)
{
    ReadListId(r);
    side.SetRaw(r.u16());
    // The && chain stops at the first string that fails, so victimName is not read from a stream
    // that already went wrong.
    return ReadString(firerName, r) && ReadString(victimName, r) && r.ok();
}

void FriendlyFireVictim::Write(ByteWriter& w) const { WriteVictim(w); }
bool FriendlyFireVictim::Read(ByteReader& r) { return ReadVictim(r); }

void FriendlyFireVictim::Print(std::ostream& out, const std::string& prefix) const
{
    out << prefix << victory::Short(firerName) << victory::Text(8061132) << victory::Short(victimName)
        << victory::Text(8061133) << "\n";
}

// Flag and weapon class come before the list id, so Read must take them before calling ReadVictim.
void ViolatedThing::Write(ByteWriter& w) const
{
    w.u8(flag);
    w.u16(weaponClassId);
    WriteVictim(w);
}

bool ViolatedThing::Read(ByteReader& r)
{
    flag.SetRaw(r.u8());
    weaponClassId.SetRaw(r.u16());
    return ReadVictim(r);
}

void ViolatedThing::Print(std::ostream& out, const std::string& prefix) const
{
    out << prefix << victory::Short(firerName) << victory::Text(8061229);
    // Without a weapon class (0), or with one the weapon list does not know, the sentence is
    // printed without its weapon part.
    const std::string weapon = weaponClassId ? AnnexName('W', weaponClassId) : std::string();
    if (!weapon.empty()) out << victory::Text(8061230) << victory::Short(weapon) << victory::Text(8061231);
    out << victory::Text(8061233) << victory::Short(victimName) << victory::Text(8061232);
    if (flag) out << victory::Text(8061234);
    out << "\n";
}

// ---- ThingManager ----

ThingManager::~ThingManager() { m_list.Tracker().SetParent(nullptr, 0, 0); }

// The cast is valid because both kinds are UniqueIDThing objects. A further kind built on that
// class has to be named here, or the index would count it as unkeyed.
const UniqueIDThing* ThingManager::UnitKeyed(const SomeThing* t)
{
    const std::uint8_t kind = t->GetKind();
    return kind == SomeThing::kUniqueId || kind == SomeThing::kPlace ? static_cast<const UniqueIDThing*>(t) : nullptr;
}

// Walks the chain from the start, so the entries for one unit stand in list order. Things that
// name no unit are only counted; FindMatch uses that count to decide whether the index alone can
// answer.
void ThingManager::BuildIndex() const
{
    m_byUnit.clear();
    m_unkeyed = 0;
    m_nextOrder = 0;
    for (SomeThing* t = m_list.First(); t; t = ThingList::Next(t)) {
        if (const UniqueIDThing* k = UnitKeyed(t)) m_byUnit[k->unitId].push_back({t, t->GetId(), m_nextOrder++});
        else ++m_unkeyed;
    }
    m_indexed = true;
}

// Null means that no held thing names the unit. The pointer refers into the index, so use it
// before the next change to the list.
const std::vector<ThingManager::Keyed>* ThingManager::Candidates(std::uint16_t unitId) const
{
    if (!m_indexed) BuildIndex();
    const auto it = m_byUnit.find(unitId);
    return it == m_byUnit.end() ? nullptr : &it->second;
}

// Keeps an existing index in step with an insertion. Without an index there is nothing to do, as
// the next BuildIndex finds the thing in the chain.
void ThingManager::Indexed(SomeThing* t) const
{
    if (!m_indexed) return;
    const UniqueIDThing* k = UnitKeyed(t);
    if (!k) {
        ++m_unkeyed;
        return;
    }
    // Entries stay sorted by list id: with ids 2 and 5 held, a new id 3 goes between them.
    std::vector<Keyed>& v = m_byUnit[k->unitId];
    const std::uint16_t id = t->GetId();
    auto at = v.begin();
    while (at != v.end() && at->listId < id) ++at;
    if (at != v.end() && at->listId == id) {
        Invalidate();  // where an equal id goes in the chain is the list's business: ask it again
        return;
    }
    v.insert(at, Keyed{t, id, m_nextOrder++});
}

// Has to run while the thing still exists, since it reads its kind and unit id. A thing that is
// not where the index should have it shows that the index no longer fits the list, so the index is
// given up.
void ThingManager::Unindexed(SomeThing* t) const
{
    if (!m_indexed) return;
    const UniqueIDThing* k = UnitKeyed(t);
    if (!k) {
        if (m_unkeyed) --m_unkeyed;
        return;
    }
    const auto it = m_byUnit.find(k->unitId);
    if (it == m_byUnit.end()) return Invalidate();
    std::vector<Keyed>& v = it->second;
    for (auto e = v.begin(); e != v.end(); ++e) {
        if (e->thing == t) {
            v.erase(e);
            if (v.empty()) m_byUnit.erase(it);
            return;
        }
    }
    Invalidate();
}

// Takes ownership in every case. If an equal thing is held, that one stays in the list, and the
// new one is destroyed on return after MergeInto has run.
void ThingManager::Add(std::unique_ptr<SomeThing> thing)
{
    if (!thing) return;
    if (UnitKeyed(thing.get())) {
        // Only a held thing naming the same unit can equal one naming a unit.
        if (const std::vector<Keyed>* v = Candidates(UnitKeyed(thing.get())->unitId)) {
            for (const Keyed& h : *v) {
                if (h.thing->Equals(*thing)) {
                    h.thing->MergeInto(*thing);
                    return;
                }
            }
        }
    } else {
        // A thing that names no unit has no key to look up, so it is compared with the whole list.
        for (SomeThing* h = m_list.First(); h; h = ThingList::Next(h)) {
            if (h->Equals(*thing)) {
                h->MergeInto(*thing);
                return;
            }
        }
    }
    const std::uint16_t id = m_list.NextFreeId();
    if (id == 0) return;  // every id in use: nothing more can be told apart
    // The id must be set before the thing is indexed, because Indexed places it by that id.
    thing->SetId(id);
    if (SomeThing* in = m_list.Insert(std::move(thing))) Indexed(in);
}

// Must not be called with the manager itself, as the own list is emptied before the other is read.
// Clones are inserted directly, without the merging that Add does.
void ThingManager::CopyFrom(const ThingManager& other)
{
    // The index holds plain pointers to the things that the next line removes.
    Invalidate();
    m_list.RemoveAll();
    for (SomeThing* t = other.First(); t; t = Next(t)) {
        auto c = t->Clone();
        if (c) m_list.Insert(std::move(c));
    }
}

void ThingManager::RemoveFirstMatch(Unit& unit)
{
    if (SomeThing* t = FindMatch(unit)) Erase(t);
}

// Ownership passes to the caller. The thing must belong to this list, and it leaves the index
// before it leaves the chain.
std::unique_ptr<SomeThing> ThingManager::Release(SomeThing* thing)
{
    if (!thing) return nullptr;
    Unindexed(thing);
    m_list.Remove(thing);
    return std::unique_ptr<SomeThing>(thing);
}

SomeThing* ThingManager::FindMatch(Unit& unit) const
{
    const std::vector<Keyed>* v = Candidates(unit.GetId());
    // This shortcut holds because UniqueIDThing::Matches demands the same unit id, so entries
    // under other ids cannot match.
    if (m_unkeyed == 0) {
        // Only things naming a unit: none but those naming this one can select it.
        if (v)
            for (const Keyed& h : *v)
                if (h.thing->Matches(unit)) return h.thing;
        return nullptr;
    }
    // In a mixed list the order decides. If an 'S' selector stands before a thing naming unit 7,
    // ship 7 gets the selector, which the index alone would have missed.
    for (SomeThing* t = m_list.First(); t; t = ThingList::Next(t))
        if (t->Matches(unit)) return t;
    return nullptr;
}

bool ThingManager::ContainsEqual(const SomeThing& thing) const
{
    for (SomeThing* h = m_list.First(); h; h = ThingList::Next(h))
        if (h->Equals(thing)) return true;
    return false;
}

// An empty list answers true, so a caller that needs at least one thing has to test for that
// itself.
bool ThingManager::AllFlagged() const
{
    for (SomeThing* t = m_list.First(); t; t = ThingList::Next(t))
        if (!t->IsFlagged()) return false;
    return true;
}

// Removes the things that select no unit present in the arena. Without an arena every thing would
// look unmatched, so the list is left alone and an error is reported.
void ThingManager::PruneUnmatched()
{
    Session* s = CurrentSession();
    if (!s || !s->arena) {
        ReportNonfatalError(victory::Text(kPruneNoWorldText));
        return;
    }
    for (SomeThing* t = m_list.First(); t;) {
        // The successor is fetched first because Erase takes t out of the chain.
        SomeThing* next = ThingList::Next(t);
        bool matched = false;
        for (Unit* u = s->arena->Units().First(); u && !matched; u = IDListOf<Unit>::Next(u)) matched = t->Matches(*u);
        if (!matched) Erase(t);
        t = next;
    }
}

// The closing line with the bare prefix is printed for an empty list too.
void ThingManager::Print(std::ostream& out, const std::string& prefix) const
{
    for (SomeThing* t = m_list.First(); t; t = ThingList::Next(t)) t->Print(out, prefix);
    out << prefix << "\n";
}

// Changes names only. The index is keyed by unit id and therefore stays valid.
void ThingManager::RefreshNames(std::uint16_t unitId)
{
    for (SomeThing* t = m_list.First(); t; t = ThingList::Next(t)) t->RefreshName(unitId);
}

// The id is the thing's id within this list, not the id of a unit it names.
bool ThingManager::RemoveById(std::uint16_t id)
{
    SomeThing* t = m_list.Find(id);
    if (!t) return false;
    Erase(t);
    return true;
}

// Replaces the content by moving the things over, so from ends up empty and no thing is copied.
void ThingManager::Adopt(ThingList& from)
{
    Invalidate();
    m_list.RemoveAll();
    while (SomeThing* t = from.First()) {
        // Unlinked before it is inserted, since a thing can hang in one chain only; this also
        // moves the next one to the front for the loop.
        from.Remove(t);
        m_list.Insert(t);
    }
    // The highest id is carried over by itself because it can lie above the ids still held, for
    // example 9 when only things 1 and 2 are left.
    m_list.RaiseHighestId(from.HighestId());
    if (SomeThing* last = m_list.Last()) m_list.RaiseHighestId(last->GetId());
}

// Reads into a separate list first, so a failed read leaves the held things untouched.
bool ThingManager::Read(ByteReader& r)
{
    ThingList read;
    if (!read.Read(r)) return false;
    Adopt(read);
    return true;
}

// The older form: a count, then a kind byte and a record for each thing. Any failure returns
// before Adopt, so the held list survives.
bool ThingManager::ReadLegacy(ByteReader& r)
{
    const std::uint32_t n = r.u32();
    if (!r.CheckCount(n, 2, "legacy victory thing list")) return false;
    ThingManager read;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint8_t kind = r.u8();
        // Tested before Create, so that a stream that has ended is not reported as an unknown
        // kind.
        if (!r.ok()) return false;
        auto t = SomeThing::Create(kind);
        if (!t) {
            r.Fail("unknown victory thing kind " + std::to_string(kind) + " (record " + std::to_string(i) + ")");
            return false;
        }
        if (!t->Read(r)) return false;
        // Going through Add gives each thing a list id, which older records do not carry, and
        // merges equal records: two equal ones leave one thing.
        read.Add(std::move(t));
    }
    // The temporary manager must not be searched after this, as its index still points to the
    // things that moved.
    Adopt(read.m_list);
    return true;
}

// Member 0 stands for the whole list. If it is unmarked, only the bits are written and the list
// adds nothing.
void ThingManager::Record(ByteWriter& w)
{
    m_tracker.WriteChangedBits(w, kReplay);
    if (m_tracker.IsMemberChanged(kReplay, 0)) m_list.Record(w);
    m_tracker.Clear(kReplay);
}

// Unlike a single thing's playback, this reports failure: -1 if no bits could be taken or the
// list's own playback failed.
int ThingManager::Playback(ByteReader& r, bool forward)
{
    if (!m_tracker.ReadChangedBits(r)) return -1;
    Invalidate();  // the list's playback adds and removes things
    int rc = 0;
    if (m_tracker.IsReceived(0) && !m_list.Playback(r, forward)) rc = -1;
    m_tracker.Clear(kReplay);
    return rc;
}

void ThingManager::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    m_tracker.WriteChangedBits(w, mask);
    if (m_tracker.IsMemberChanged(mask, 0)) m_list.WriteClientChanges(w, mask);
    m_tracker.Clear(mask);
}

void ThingManager::ReadClientChanges(ByteReader& r)
{
    if (!m_tracker.ReadChangedBits(r)) return;
    if (m_tracker.IsReceived(0)) m_list.ReadClientChanges(r);
}

// Links the list's tracker below this one as member 0, so that a change inside the list also marks
// the manager. The destructor undoes the link.
void ThingManager::ResetTracking(TrackSet mask)
{
    m_tracker.Reset(1);
    m_list.Tracker().SetParent(&m_tracker, mask, 0);
    m_list.ResetTracking(mask);
}
