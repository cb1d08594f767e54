#pragma once
// A unit's communication device (radio, data link, satellite terminal, sonobuoy or wire link, land
// line): its state, kind, range, channels and the units it is linked to. Two units are linked when
// a comm of each holds the other's id.
#include <cstdint>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/Datatype.h"
#include "common/IDListTraits.h"
#include "common/IDRecList.h"
#include "common/TreeListBase.h"

class DetectionAttempt;
class Unit;

class Comm : public TreeList<Comm> {
public:
    static constexpr const char* kListTypeName = "Comm";
    static constexpr std::uint16_t kRadio = 8, kLandLine = 40;
    static constexpr std::uint32_t kBroadcast = 0x1, kReceiveOnly = 0x4, kSendOnly = 0x8, kLinked = 0x20,
                                   kRadioBands = 0xFF000;
    enum Member : std::uint32_t { kState = 0, kLinkCount = 1, kLinkedUnits = 2, kMembers = 3 };

    explicit Comm(std::uint16_t id = 0) : TreeList<Comm>(id) {}
    /// From the database comm record `recordId` (a missing record leaves type, flags, range and
    /// channels 0).
    static std::unique_ptr<Comm> FromDatabase(std::uint16_t recordId);
    /// A facility's land line.
    static std::unique_ptr<Comm> LandLine();

    /// Any state but Active and Passive drops every link.
    void SetState(std::uint32_t s);
    void AddLink(std::uint16_t unitId);
    void RemoveLink(std::uint16_t unitId);
    bool IsLinkedTo(std::uint16_t unitId) const { return const_cast<IDRecList&>(linkedUnits).Find(unitId) != nullptr; }
    /// A broadcast comm works only while its unit's comms are Active.
    bool UsableFor(const Unit& u) const;

    /// The link operations, called on a unit's first comm and walking on through the rest.
    bool UpdateLink(DetectionAttempt& request, bool force);
    bool CanCommunicate(DetectionAttempt& request, bool existsOnly);
    bool LinkWithUnit(Unit& a, Unit& b);

    void BindTracker(TrackSet mask) override;
    void Record(ByteWriter& w) override;
    void WriteClientChanges(ByteWriter& w, TrackSet mask) override;
    void ReadClientChanges(ByteReader& r) override;
    template <class Io>
    void ClientMembers(Io& io);
    int Playback(ByteReader& r, bool forward) override;
    /// u16 id, u32 state, u16 type, u16 database id, u16 range, byte channels, byte link count, the
    /// linked ids (list form), u32 flags.
    void Write(ByteWriter& w) const;
    /// False (reader failed, nothing kept) on a short record or a link count unlike its list.
    bool Read(ByteReader& r);

    Datatype<std::uint32_t> state{3};
    Datatype<std::uint16_t> commType;
    Datatype<std::uint32_t> flags;
    Datatype<std::uint16_t> annexId;
    Datatype<std::uint16_t> range;
    Datatype<std::uint8_t> channels;
    Datatype<std::uint8_t> linkCount;
    IDRecList linkedUnits;

private:
    Comm* NextComm() const;
};

template <>
struct IDListTraits<Comm> : IDListDefaultTraits<Comm> {
    static constexpr std::size_t kMinRecordBytes = 20;
    static std::unique_ptr<Comm> ReadNew(ByteReader& r)
    {
        auto c = std::make_unique<Comm>();
        if (!c->Read(r)) return nullptr;
        return c;
    }
    static void WriteFull(Comm& c, ByteWriter& w) { c.Write(w); }
};
