#pragma once
// Victory things: small records that select units for a victory condition (by type letter, class,
// sub-type text or one unit) or record what happened to a unit (losses of a class, time in an area,
// friendly fire, attacks on neutrals). A ThingManager holds them and merges duplicates.
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/Datatype.h"
#include "common/FormatVersion.h"
#include "common/IDListOfFileMgr.h"
#include "common/KindCodedListTraits.h"
#include "common/TreeListBase.h"

class ClientDeltaReader;
class ClientDeltaWriter;
class Unit;

namespace victory {
/// The layout victory records are read in: the file's version, the newest while a replay plays or
/// without a session; a test or fuzz run may force one (VersionOverride).
FormatVersion ReadVersion();
/// True when victory records carry their list ids (3.7.0.0 on, and always while a replay plays).
bool RecordsCarryIds();
struct VersionOverride {
    explicit VersionOverride(const FormatVersion& v);
    ~VersionOverride();
    VersionOverride(const VersionOverride&) = delete;
    VersionOverride& operator=(const VersionOverride&) = delete;
};
/// The resource text of that id; "[id]" when no resource file holds it.
std::string Text(std::uint32_t id);
/// The text without its leading blanks.
std::string Stripped(std::uint32_t id);
/// A name or text as reports show it: at most 31 characters.
std::string Short(const std::string& s);
}  // namespace victory

class SomeThing : public TreeList<SomeThing> {
public:
    static constexpr const char kListTypeName[] = "SomeThing";
    enum Kind : std::uint8_t {
        kClassId = 1, kSubType = 2, kUniqueId = 3, kUnitType = 4, kDead = 5, kViolated = 6, kFriendlyFire = 7, kPlace = 8
    };

    /// A new, empty thing of that kind; null for a kind outside 1-8.
    static std::unique_ptr<SomeThing> Create(std::uint8_t kind);
    /// A new thing of the same kind and data, list id 0; null (reported) for kinds that cannot be cloned.
    std::unique_ptr<SomeThing> Clone() const;

    virtual std::uint8_t GetKind() const = 0;
    virtual bool Matches(Unit& unit) const { (void)unit; return false; }
    virtual void Write(ByteWriter& w) const = 0;
    /// The record after the kind byte; false, with the reason in the reader, on damage.
    virtual bool Read(ByteReader& r) = 0;
    virtual void Print(std::ostream& out, const std::string& prefix) const = 0;
    /// Whether this thing, asked about other, finds it equal (not symmetric: a letter selector equals a
    /// class selector of its letter, not the other way round).
    bool Equals(const SomeThing& other) const;
    virtual bool IsFlagged() const { return false; }
    virtual void AddCountFrom(SomeThing&) {}
    virtual void MergeInto(SomeThing&) {}
    virtual void RefreshName(std::uint16_t unitId) { (void)unitId; }
    virtual bool HasChanges() const { return false; }

    // The comparisons of Equals, one per kind of the asking thing; false unless overridden.
    virtual bool EqualsPlace(const class PlaceVictoryThing&) const { return false; }
    virtual bool EqualsFriendlyFire(const class FriendlyFireVictim&) const { return false; }
    virtual bool EqualsViolated(const class ViolatedThing&) const { return false; }
    virtual bool EqualsDead(const class DeadThing&) const { return false; }
    virtual bool EqualsUnitType(const class UnitTypeThing&) const { return false; }
    virtual bool EqualsUniqueId(const class UniqueIDThing&) const { return false; }
    virtual bool EqualsClassId(const class ClassIDThing&) const { return false; }
    virtual bool EqualsSubType(const class SubTypeThing&) const { return false; }

    void Record(ByteWriter& w) override;
    int Playback(ByteReader& r, bool forward) override;
    /// Per-client change write: the changed-member bitmap, then the marked members' values.
    void WriteClientChanges(ByteWriter& w, TrackSet mask) override;
    void ReadClientChanges(ByteReader& r) override;

protected:
    /// Dispatches to other's comparison for this thing's kind.
    virtual bool AskedAbout(const SomeThing& other) const = 0;
    void WriteListId(ByteWriter& w) const { w.u16(GetId()); }
    void ReadListId(ByteReader& r);
    /// Changed members written as (new, old) u32 pairs; none for most kinds.
    virtual void RecordMembers(ByteWriter&) {}
    virtual void PlaybackMembers(ByteReader&, bool) {}
    virtual void WriteClientMembers(ClientDeltaWriter&) {}
    virtual void ReadClientMembers(ClientDeltaReader&) {}
};

class UnitTypeThing : public SomeThing {
public:
    explicit UnitTypeThing(char letter = ' ') : letter(static_cast<unsigned char>(letter)) {}
    std::uint8_t GetKind() const override { return kUnitType; }
    bool Matches(Unit& unit) const override;
    void Write(ByteWriter& w) const override;
    bool Read(ByteReader& r) override;
    void Print(std::ostream& out, const std::string& prefix) const override;
    bool EqualsUnitType(const UnitTypeThing& a) const override { return a.letter == letter; }
    char Letter() const { return static_cast<char>(letter.Get()); }

    Datatype<std::uint32_t> letter;

protected:
    bool AskedAbout(const SomeThing& other) const override { return other.EqualsUnitType(*this); }
};

class ClassIDThing : public UnitTypeThing {
public:
    ClassIDThing() = default;
    ClassIDThing(std::uint16_t classId, char letter) : UnitTypeThing(letter), classId(classId) {}
    std::uint8_t GetKind() const override { return kClassId; }
    bool Matches(Unit& unit) const override;
    void Write(ByteWriter& w) const override;
    bool Read(ByteReader& r) override;
    void Print(std::ostream& out, const std::string& prefix) const override;
    bool EqualsClassId(const ClassIDThing& a) const override { return a.classId == classId && a.letter == letter; }

    Datatype<std::uint16_t> classId;

protected:
    bool AskedAbout(const SomeThing& other) const override { return other.EqualsClassId(*this); }
    /// The class title by letter, or the fallback text of that letter.
    std::string ClassTitle(const std::uint32_t fallbacks[7]) const;
};

class DeadThing : public ClassIDThing {
public:
    DeadThing() = default;
    DeadThing(std::uint16_t classId, char letter, std::uint32_t count) : ClassIDThing(classId, letter), count(count) {}
    std::uint8_t GetKind() const override { return kDead; }
    void Write(ByteWriter& w) const override;
    bool Read(ByteReader& r) override;
    void Print(std::ostream& out, const std::string& prefix) const override;
    bool EqualsClassId(const ClassIDThing&) const override { return false; }
    bool EqualsDead(const DeadThing& a) const override { return a.classId == classId && a.letter == letter; }
    void AddCountFrom(SomeThing& other) override;
    void MergeInto(SomeThing& other) override { other.AddCountFrom(*this); }
    bool HasChanges() const override { return m_tracker.IsChanged(MemberChangeTracker::kReplayChannel); }
    void BindTracker(TrackSet mask) override;

    Datatype<std::uint32_t> count;

protected:
    bool AskedAbout(const SomeThing& other) const override { return other.EqualsDead(*this); }
    void RecordMembers(ByteWriter& w) override;
    void PlaybackMembers(ByteReader& r, bool forward) override;
    void WriteClientMembers(ClientDeltaWriter& d) override;
    void ReadClientMembers(ClientDeltaReader& d) override;
};

class SubTypeThing : public SomeThing {
public:
    SubTypeThing() = default;
    explicit SubTypeThing(std::string text);
    std::uint8_t GetKind() const override { return kSubType; }
    bool Matches(Unit& unit) const override;
    void Write(ByteWriter& w) const override;
    bool Read(ByteReader& r) override;
    void Print(std::ostream& out, const std::string& prefix) const override;
    bool EqualsSubType(const SubTypeThing& a) const override { return a.text == text; }

    std::string text;

protected:
    bool AskedAbout(const SomeThing& other) const override { return other.EqualsSubType(*this); }
};

class UniqueIDThing : public SomeThing {
public:
    UniqueIDThing() = default;
    UniqueIDThing(std::uint16_t unitId, std::string unitName);
    std::uint8_t GetKind() const override { return kUniqueId; }
    bool Matches(Unit& unit) const override;
    void Write(ByteWriter& w) const override;
    bool Read(ByteReader& r) override;
    void Print(std::ostream& out, const std::string& prefix) const override;
    bool EqualsUniqueId(const UniqueIDThing& a) const override { return a.unitId == unitId && a.name == name; }
    void RefreshName(std::uint16_t id) override;

    Datatype<std::uint16_t> unitId;
    std::string name;

protected:
    bool AskedAbout(const SomeThing& other) const override { return other.EqualsUniqueId(*this); }
};

class PlaceVictoryThing : public UniqueIDThing {
public:
    PlaceVictoryThing() = default;
    PlaceVictoryThing(std::uint16_t unitId, std::string unitName) : UniqueIDThing(unitId, std::move(unitName)) {}
    std::uint8_t GetKind() const override { return kPlace; }
    void Write(ByteWriter& w) const override;
    bool Read(ByteReader& r) override;
    void Print(std::ostream& out, const std::string& prefix) const override;
    bool EqualsUniqueId(const UniqueIDThing&) const override { return false; }
    bool EqualsPlace(const PlaceVictoryThing& a) const override { return a.unitId == unitId && a.name == name; }
    bool HasChanges() const override { return m_tracker.IsChanged(MemberChangeTracker::kReplayChannel); }
    void BindTracker(TrackSet mask) override;

    Datatype<std::uint32_t> timeInArea;  ///< member 0
    Datatype<std::uint32_t> entryTime;   ///< member 1

protected:
    bool AskedAbout(const SomeThing& other) const override { return other.EqualsPlace(*this); }
    void RecordMembers(ByteWriter& w) override;
    void PlaybackMembers(ByteReader& r, bool forward) override;
    void WriteClientMembers(ClientDeltaWriter& d) override;
    void ReadClientMembers(ClientDeltaReader& d) override;
};

class FriendlyFireVictim : public SomeThing {
public:
    FriendlyFireVictim() = default;
    FriendlyFireVictim(std::uint16_t side, std::string firer, std::string victim);
    std::uint8_t GetKind() const override { return kFriendlyFire; }
    void Write(ByteWriter& w) const override;
    bool Read(ByteReader& r) override;
    void Print(std::ostream& out, const std::string& prefix) const override;
    bool EqualsFriendlyFire(const FriendlyFireVictim& a) const override { return SameEvent(a); }

    Datatype<std::uint16_t> side;
    std::string firerName;
    std::string victimName;

protected:
    bool AskedAbout(const SomeThing& other) const override { return other.EqualsFriendlyFire(*this); }
    bool SameEvent(const FriendlyFireVictim& a) const
    {
        return a.side == side && a.firerName == firerName && a.victimName == victimName;
    }
    void WriteVictim(ByteWriter& w) const;
    bool ReadVictim(ByteReader& r);
};

class ViolatedThing : public FriendlyFireVictim {
public:
    ViolatedThing() = default;
    ViolatedThing(std::uint16_t side, std::string firer, std::string victim, std::uint8_t flag, std::uint16_t weaponClass)
        : FriendlyFireVictim(side, std::move(firer), std::move(victim)), flag(flag), weaponClassId(weaponClass)
    {
    }
    std::uint8_t GetKind() const override { return kViolated; }
    void Write(ByteWriter& w) const override;
    bool Read(ByteReader& r) override;
    void Print(std::ostream& out, const std::string& prefix) const override;
    bool IsFlagged() const override { return flag != 0; }
    bool EqualsFriendlyFire(const FriendlyFireVictim&) const override { return false; }
    bool EqualsViolated(const ViolatedThing& a) const override { return SameEvent(a); }

    Datatype<std::uint8_t> flag;
    Datatype<std::uint16_t> weaponClassId;

protected:
    bool AskedAbout(const SomeThing& other) const override { return other.EqualsViolated(*this); }
};

namespace victory {
inline std::unique_ptr<SomeThing> CreateThing(std::uint8_t kind) { return SomeThing::Create(kind); }
inline std::uint8_t ThingKind(SomeThing& t) { return t.GetKind(); }
}  // namespace victory

template <>
struct IDListTraits<SomeThing> : KindCodedListTraits<SomeThing, &victory::CreateThing, &victory::ThingKind> {
    static constexpr bool kHasFilteredRead = false;
    static constexpr bool kSetHighestAfterRead = true;
    static bool HasChanges(SomeThing& e) { return e.HasChanges(); }
    static const char* UnknownChangeLoss()
    {
        return "IDListOf<SomeThing>::ReadIncremental() an update was received for an object which does not exist!";
    }
    static bool ClientSameKind(SomeThing& held, SomeThing& read) { return held.GetKind() == read.GetKind(); }
};

class ThingList : public IDListOfFileMgr<SomeThing, true> {
public:
    /// After elements moved in with their ids, new ids start above every one of them.
    void RaiseHighestId(std::uint16_t id)
    {
        if (id > HighestId()) SetHighestId(id);
    }
};

/// A change-tracked list of things that refuses duplicates: an equal thing merges into the one held.
/// Things naming one unit (kinds 3 and 8) are also found through an index by unit id, so the checks
/// that run for every unit of the world do not walk lists holding a record of every unit; the index
/// gives the same thing a walk in list order would. A held thing's unit id never changes in place.
class ThingManager {
public:
    using TrackSet = MemberChangeTracker::TrackSet;

    ThingManager() = default;
    ThingManager(const ThingManager&) = delete;
    ThingManager& operator=(const ThingManager&) = delete;
    virtual ~ThingManager();

    /// Takes the thing; an equal held thing absorbs it (loss counts add up), else it gets the next id.
    void Add(std::unique_ptr<SomeThing> thing);
    /// Replaces the things by clones of the other's (ids kept, no merging); unclonable kinds skipped.
    void CopyFrom(const ThingManager& other);
    /// Removes and deletes the first thing that selects the unit; at most one goes.
    void RemoveFirstMatch(Unit& unit);
    bool AnyMatches(Unit& unit) const { return FindMatch(unit) != nullptr; }
    SomeThing* FindMatch(Unit& unit) const;
    bool ContainsEqual(const SomeThing& thing) const;
    /// True when every thing is flagged, and for an empty list.
    bool AllFlagged() const;
    /// Drops the things no unit of the world matches; nothing (reported) without a world.
    void PruneUnmatched();
    void Print(std::ostream& out, const std::string& prefix) const;
    void RefreshNames(std::uint16_t unitId);
    /// Removes and deletes the thing with that list id; false when none has it.
    bool RemoveById(std::uint16_t id);
    /// Replaces the things by the other manager's (ids kept); the other ends empty.
    void TakeAll(ThingManager& from)
    {
        from.Invalidate();
        Adopt(from.m_list);
    }
    /// Takes a held thing out without deleting it; the caller owns it.
    std::unique_ptr<SomeThing> Release(SomeThing* thing);

    /// Current form: u16 count, kind byte and record per thing. A failed read keeps the things held.
    bool Write(ByteWriter& w) { return m_list.Write(w); }
    bool Read(ByteReader& r);
    /// Legacy form: u32 count, then kind byte and record per thing, each added (merged, new ids). A failed
    /// read keeps the things held.
    bool ReadLegacy(ByteReader& r);

    /// Changed-bits, then the list's change record when it changed.
    void Record(ByteWriter& w);
    virtual int Playback(ByteReader& r, bool forward);
    virtual void ResetTracking(TrackSet mask);
    /// Per-client change write: the bitmap, then the list's client form when it changed.
    virtual void WriteClientChanges(ByteWriter& w, TrackSet mask);
    void ReadClientChanges(ByteReader& r);
    MemberChangeTracker& Tracker() { return m_tracker; }

    /// Whoever changes the list directly is not seen by the index: it is built again on the next find.
    ThingList& List()
    {
        Invalidate();
        return m_list;
    }
    const ThingList& List() const { return m_list; }
    std::uint32_t Count() const { return m_list.Count(); }
    SomeThing* First() const { return m_list.First(); }
    static SomeThing* Next(const SomeThing* t) { return ThingList::Next(t); }

private:
    void Adopt(ThingList& from);

    /// A held thing naming one unit, with its place in the list: list id, then the order it came in
    /// (equal ids stand in the order they were inserted).
    struct Keyed {
        SomeThing* thing;
        std::uint16_t listId;
        std::uint64_t order;
    };
    /// The thing as one naming a unit (kinds 3 and 8), or null.
    static const UniqueIDThing* UnitKeyed(const SomeThing* t);
    void Invalidate() const
    {
        m_indexed = false;
        m_byUnit.clear();
        m_unkeyed = 0;
    }
    void BuildIndex() const;
    /// The held things naming this unit id, in list order (the index built when it was not).
    const std::vector<Keyed>* Candidates(std::uint16_t unitId) const;
    void Indexed(SomeThing* t) const;    // after t went into the list
    void Unindexed(SomeThing* t) const;  // before t leaves the list
    void Erase(SomeThing* t)
    {
        Unindexed(t);
        m_list.Erase(t);
    }

    ThingList m_list;
    MemberChangeTracker m_tracker;
    mutable std::unordered_map<std::uint16_t, std::vector<Keyed>> m_byUnit;
    mutable std::uint32_t m_unkeyed = 0;  // held things found only by a walk
    mutable std::uint64_t m_nextOrder = 0;
    mutable bool m_indexed = false;
};
