#pragma once
// A side's victory-condition tree: leaves watch the units their things select (damage to the enemy,
// losses of one's own, presence in an area over time); a composite is met when enough children are.
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "Math/Q7Rect.h"
#include "scenario/VictoryThings.h"

class ClientDeltaReader;
class ClientDeltaWriter;
class Unit;
class SideManager;

class VictoryCondition : public TreeList<VictoryCondition> {
public:
    static constexpr const char kListTypeName[] = "VictoryCondition";
    enum Kind : std::uint8_t { kDamage = 3, kProtect = 4, kOnStation = 5, kDeny = 6, kComposite = 7 };
    enum Member : std::uint32_t { kState = 0 };

    /// A new condition of kind 3-7; null for any other kind.
    static std::unique_ptr<VictoryCondition> Create(std::uint8_t kind);
    /// Kind byte and record; 0 reads as no condition. Any other kind outside 3-7 fails the reader.
    static std::unique_ptr<VictoryCondition> ReadTree(ByteReader& r, bool& ok);
    static bool WriteTree(VictoryCondition* c, ByteWriter& w);
    /// The tree of a file older than 3.7.0.0: a composite (any group) of groups (all members).
    static std::unique_ptr<VictoryCondition> ReadLegacyTree(ByteReader& r, std::uint8_t groupCount);

    virtual std::uint8_t GetKind() const = 0;
    virtual bool ReadLegacy(ByteReader& r);
    /// u16 list id, state byte, expected-state byte, then the kind's fields.
    virtual bool Write(ByteWriter& w);
    /// The same; the expected-state byte only from 3.7.2.5 on. False (reason in the reader) on damage.
    virtual bool Read(ByteReader& r);
    std::unique_ptr<VictoryCondition> Clone() const;

    virtual void AddChild(std::unique_ptr<VictoryCondition>) {}
    virtual std::uint32_t GetChildCount() const { return 0; }
    virtual VictoryCondition* GetFirstChild() const { return nullptr; }
    virtual void RefreshNames(std::uint16_t unitId) = 0;
    virtual void AddThing(std::unique_ptr<SomeThing>) {}
    virtual void RemoveThing(std::uint16_t) {}
    virtual std::uint16_t GetNumber() const { return 0; }
    virtual void SetNumber(std::uint16_t) {}
    virtual std::uint16_t GetPercentDamage() const { return 0; }
    virtual void SetPercentDamage(std::uint16_t) {}
    virtual std::uint32_t GetStartTime() const { return 0; }
    virtual void SetStartTime(std::uint32_t) {}
    virtual std::uint32_t GetDeltaTime() const { return 0; }
    virtual void SetDeltaTime(std::uint32_t) {}
    virtual Q7Rect GetArea() const { return Q7Rect(0, 0, 0, 0); }
    virtual void SetArea(const Q7Rect&) {}
    virtual bool IsAbsolute() const { return false; }
    virtual void SetAbsolute(bool) {}
    virtual ThingManager* GetThings() { return nullptr; }
    /// Losses of a class reported in bulk (aircraft aboard a lost host, ...).
    virtual void ReportLoss(std::uint16_t classId, char letter, std::uint32_t count, std::uint16_t side, std::uint16_t lostSide) = 0;
    /// A damaged or destroyed unit, or none for the periodic check; side owns the tree.
    virtual void Evaluate(Unit* unit, std::uint16_t side) = 0;
    virtual void Describe(std::ostream& out, const std::string& prefix) const;

    bool IsMet() const { return state != 0; }
    Datatype<std::uint8_t> state;
    Datatype<std::uint8_t> expectedState;

    void BindTracker(TrackSet mask) override;
    void Record(ByteWriter& w) override;
    int Playback(ByteReader& r, bool forward) override;
    /// Per-client change write: the bitmap, the state, then the kind's marked members (lists in their
    /// client form).
    void WriteClientChanges(ByteWriter& w, TrackSet mask) override;
    void ReadClientChanges(ByteReader& r) override;

protected:
    virtual std::uint32_t MemberCount() const { return 1; }
    virtual void BindMembers(TrackSet) {}
    virtual bool RecordMembers(ByteWriter&) { return true; }
    virtual bool PlaybackMembers(ByteReader&, bool) { return true; }
    virtual void WriteClientMembers(ClientDeltaWriter&) {}
    virtual void ReadClientMembers(ClientDeltaReader&) {}
    void DescribeBase(std::ostream& out, const std::string& prefix) const;
};

/// Answers of the side relations for the conditions; null without a world.
SideManager* VictorySides();

class VictoryConditionConcrete : public VictoryCondition {
public:
    enum Member : std::uint32_t { kSubjects = 1, kCounted = 2 };

    bool Write(ByteWriter& w) override;
    bool Read(ByteReader& r) override;
    void RefreshNames(std::uint16_t unitId) override;
    void AddThing(std::unique_ptr<SomeThing> t) override { subjects.Add(std::move(t)); }
    void RemoveThing(std::uint16_t id) override { subjects.RemoveById(id); }
    std::uint16_t GetNumber() const override { return number; }
    void SetNumber(std::uint16_t n) override { number = n; }
    ThingManager* GetThings() override { return &subjects; }

    ThingManager subjects;
    ThingManager counted;
    Datatype<std::uint16_t> number;

protected:
    /// Counts the unit once (a UniqueIDThing in the counted list); false when it already was.
    bool Count(Unit& unit);
    bool IsCounted(Unit& unit) const { return counted.AnyMatches(unit); }
    std::uint32_t MemberCount() const override { return 3; }
    void BindMembers(TrackSet mask) override;
    bool RecordMembers(ByteWriter& w) override;
    bool PlaybackMembers(ByteReader& r, bool forward) override;
    void WriteClientMembers(ClientDeltaWriter& d) override;
    void ReadClientMembers(ClientDeltaReader& d) override;
    bool WriteConcrete(ByteWriter& w);
    bool ReadConcrete(ByteReader& r);
};

class VictoryConditionUnitDamage : public VictoryConditionConcrete {
public:
    enum Member : std::uint32_t { kPercent = 3, kCountedNumber = 4 };

    bool ReadLegacy(ByteReader& r) override;
    bool Write(ByteWriter& w) override;
    bool Read(ByteReader& r) override;
    std::uint16_t GetPercentDamage() const override { return percent; }
    /// Above 100 is refused with a message; the value stays.
    void SetPercentDamage(std::uint16_t p) override;

    Datatype<std::uint16_t> percent;
    Datatype<std::uint16_t> countedNumber;

protected:
    std::uint32_t MemberCount() const override { return 5; }
    void BindMembers(TrackSet mask) override;
    bool RecordMembers(ByteWriter& w) override;
    bool PlaybackMembers(ByteReader& r, bool forward) override;
    void WriteClientMembers(ClientDeltaWriter& d) override;
    void ReadClientMembers(ClientDeltaReader& d) override;
    /// The common test of both kinds: the unit counts for this condition (and is counted here).
    bool TakeUnit(Unit* unit, std::uint16_t side, bool friendly);
    void TakeLoss(std::uint16_t classId, char letter, std::uint32_t count);
};

/// Met once N enemy subject units reached the damage percent (100: destroyed).
class VictoryConditionDamage : public VictoryConditionUnitDamage {
public:
    std::uint8_t GetKind() const override { return kDamage; }
    void Evaluate(Unit* unit, std::uint16_t side) override;
    void ReportLoss(std::uint16_t classId, char letter, std::uint32_t count, std::uint16_t side, std::uint16_t lostSide) override;
    void Describe(std::ostream& out, const std::string& prefix) const override;
};

/// Starts met; fails once N friendly subject units reached the damage percent.
class VictoryConditionProtect : public VictoryConditionUnitDamage {
public:
    VictoryConditionProtect() { state.SetRaw(1); }
    std::uint8_t GetKind() const override { return kProtect; }
    void Evaluate(Unit* unit, std::uint16_t side) override;
    void ReportLoss(std::uint16_t classId, char letter, std::uint32_t count, std::uint16_t side, std::uint16_t lostSide) override;
    void Describe(std::ostream& out, const std::string& prefix) const override;
};

namespace victory {
std::unique_ptr<VictoryCondition> CreateCondition(std::uint8_t kind);
inline std::uint8_t ConditionKind(VictoryCondition& c) { return c.GetKind(); }
}  // namespace victory

template <>
struct IDListTraits<VictoryCondition>
    : KindCodedListTraits<VictoryCondition, &victory::CreateCondition, &victory::ConditionKind> {
    static constexpr IDListRecordForm kRecordForm = IDListRecordForm::ChangesOnlyKeepMarks;
    static constexpr bool kRecordsRemovals = false;
    static constexpr bool kHasFilteredRead = false;
    static constexpr bool kSetHighestAfterRead = true;
    static constexpr std::size_t kMinRecordBytes = 5;
    static void WriteFull(VictoryCondition& e, ByteWriter& w)
    {
        w.u8(e.GetKind());
        e.Write(w);
    }
};

using ConditionList = IDListOfFileMgr<VictoryCondition, true>;

/// Met when at least `required` children are met.
class VictoryConditionComposite : public VictoryCondition {
public:
    enum Member : std::uint32_t { kChildren = 1 };

    VictoryConditionComposite() : required(1) {}
    std::uint8_t GetKind() const override { return kComposite; }
    bool Write(ByteWriter& w) override;
    bool Read(ByteReader& r) override;
    void AddChild(std::unique_ptr<VictoryCondition> c) override;
    std::uint32_t GetChildCount() const override { return children.Count(); }
    VictoryCondition* GetFirstChild() const override { return children.First(); }
    /// Takes the child out without deleting it.
    void RemoveChild(VictoryCondition* c) { children.Remove(c); }
    void RefreshNames(std::uint16_t unitId) override;
    std::uint16_t GetNumber() const override { return required; }
    void SetNumber(std::uint16_t n) override { required = n; }
    void ReportLoss(std::uint16_t classId, char letter, std::uint32_t count, std::uint16_t side, std::uint16_t lostSide) override;
    void Evaluate(Unit* unit, std::uint16_t side) override;
    void Describe(std::ostream& out, const std::string& prefix) const override;

    Datatype<std::uint16_t> required;
    ConditionList children;

protected:
    std::uint32_t MemberCount() const override { return 2; }
    void BindMembers(TrackSet mask) override;
    bool RecordMembers(ByteWriter& w) override;
    bool PlaybackMembers(ByteReader& r, bool forward) override;
    void WriteClientMembers(ClientDeltaWriter& d) override;
    void ReadClientMembers(ClientDeltaReader& d) override;

private:
    void Tally();
};

/// Presence of subject units in a lat/lon box over time (kinds 5 and 6).
class VictoryConditionArea : public VictoryConditionConcrete {
public:
    enum Member : std::uint32_t { kFirst = 3, kSecond = 4, kFailed = 5, kDone = 6 };

    bool ReadLegacy(ByteReader& r) override;
    bool Write(ByteWriter& w) override;
    bool Read(ByteReader& r) override;
    void RefreshNames(std::uint16_t unitId) override;
    std::uint32_t GetStartTime() const override { return startTime; }
    void SetStartTime(std::uint32_t t) override { startTime = t; }
    std::uint32_t GetDeltaTime() const override { return deltaTime; }
    void SetDeltaTime(std::uint32_t t) override { deltaTime = t; }
    Q7Rect GetArea() const override { return area; }
    void SetArea(const Q7Rect& r) override { area = r; }
    bool IsAbsolute() const override { return absolute != 0; }
    void SetAbsolute(bool a) override { absolute = a ? 1 : 0; }
    void ReportLoss(std::uint16_t, char, std::uint32_t, std::uint16_t, std::uint16_t) override {}
    /// Only the periodic check (no unit) walks the world's units.
    void Evaluate(Unit* unit, std::uint16_t side) override;
    /// One unit of the periodic check; relations from the world's sides.
    virtual void EvaluateUnit(Unit& unit, std::uint16_t side) = 0;
    /// Bounds inclusive: lat1 <= lat <= lat2 and lon2 <= lon <= lon1.
    bool Inside(Unit& unit) const;

    ThingManager first;
    ThingManager second;
    Datatype<std::uint32_t> startTime;
    Datatype<std::uint32_t> deltaTime;
    Datatype<std::uint8_t> absolute{1};
    Datatype<std::uint8_t> failed;
    Datatype<std::uint8_t> done;
    Q7Rect area{0, 0, 0, 0};

protected:
    std::uint32_t MemberCount() const override { return 7; }
    void BindMembers(TrackSet mask) override;
    bool RecordMembers(ByteWriter& w) override;
    bool PlaybackMembers(ByteReader& r, bool forward) override;
    void WriteClientMembers(ClientDeltaWriter& d) override;
    void ReadClientMembers(ClientDeltaReader& d) override;
    void Succeed();
    void Fail();
    /// Counts the unit; at N or more (after dropping units gone from the world) true.
    bool CountReachesN(Unit& unit);
    std::uint32_t Now() const;
    void DescribeTimes(std::ostream& out, const std::string& prefix, bool denyForm) const;
};

class VictoryConditionOnStation : public VictoryConditionArea {
public:
    std::uint8_t GetKind() const override { return kOnStation; }
    void EvaluateUnit(Unit& unit, std::uint16_t side) override;
    void Describe(std::ostream& out, const std::string& prefix) const override;
};

class VictoryConditionDeny : public VictoryConditionArea {
public:
    std::uint8_t GetKind() const override { return kDeny; }
    /// After the record: met unless it failed.
    bool Read(ByteReader& r) override;
    /// The same rule after an old record, so a saved and reloaded condition keeps its state.
    bool ReadLegacy(ByteReader& r) override;
    void EvaluateUnit(Unit& unit, std::uint16_t side) override;
    void Describe(std::ostream& out, const std::string& prefix) const override;
};

namespace victory {
/// "1 Day, 2 Hours, 3 Minutes and 4 Seconds." style text of a game duration.
void FormatGameDuration(std::uint32_t seconds, std::ostream& out);
}  // namespace victory
