#pragma once
// Jamming that one unit's active jammers put out, by band: kept in the jamming list of each unit it
// reaches, keyed by the jamming unit's id.
#include <array>
#include <cstdint>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/Datatype.h"
#include "common/IDListTraits.h"
#include "common/TreeListBase.h"

class ECMRec : public TreeList<ECMRec> {
public:
    static constexpr const char* kListTypeName = "ECMRec";
    static constexpr int kLevels = 24;
    /// Bands a record can hold: radar, radio, infra-red, light, laser (no sonar, no bits 29-31).
    static constexpr std::uint32_t kJammableBands = 0x00FFFFFF;
    enum Member : std::uint32_t { kBandMask = 24, kExtraValue = 25, kJammerId = 26, kMembers = 27 };

    explicit ECMRec(std::uint16_t jammingUnit = 0) : TreeList<ECMRec>(jammingUnit), jammerId(jammingUnit) {}

    /// Sets the level of every band of the mask (sonar bands dropped); a level below -32766 takes
    /// the bands out of the record.
    void SetLevel(std::uint32_t mask, std::int16_t level);
    /// levels[i] := max(levels[i], this record's level) for the bands of both masks.
    void CollectLevels(std::uint32_t mask, std::int32_t* levels) const;

    void BindTracker(TrackSet mask) override;
    void Record(ByteWriter& w) override;
    void WriteClientChanges(ByteWriter& w, TrackSet mask) override;
    void ReadClientChanges(ByteReader& r) override;
    template <class Io>
    void ClientMembers(Io& io);
    int Playback(ByteReader& r, bool forward) override;
    /// 24 levels, band mask, extra value, jammer id.
    void Write(ByteWriter& w) const;
    /// Older files lack the extra value (before 3.5.14.0) and the jammer id (before 3.10.0.28).
    bool Read(ByteReader& r);
    /// Whether the stream being read carries the jammer id (newer files, replays).
    static bool StreamHasJammerId();

    Datatype<std::uint32_t> jammerId;
    std::uint32_t reach = 0;
    std::array<Datatype<std::int16_t>, kLevels> levels{};
    Datatype<std::uint32_t> bandMask;
    Datatype<std::uint16_t> extraValue;
};

template <>
struct IDListTraits<ECMRec> : IDListDefaultTraits<ECMRec> {
    static constexpr std::size_t kMinRecordBytes = 52;
    static std::unique_ptr<ECMRec> ReadNew(ByteReader& r)
    {
        auto e = std::make_unique<ECMRec>();
        if (!e->Read(r)) return nullptr;
        return e;
    }
    static void WriteFull(ECMRec& e, ByteWriter& w) { e.Write(w); }
    /// The record's key is the jamming unit's id.
    static void AfterRead(ECMRec& e) { e.SetId(static_cast<std::uint16_t>(e.jammerId)); }
};

/// Drops the records read without their jammer's id (id 0): the detection pass rebuilds them.
template <class List>
void DropUnkeyedJammingRecords(List& list)
{
    while (ECMRec* e = list.Find(0)) list.Erase(e);
}
