#pragma once
// A group's record of one member: its unit id and the figures of its class the group's planning
// uses without going back to the database.
#include <cstdint>
#include <memory>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/Datatype.h"
#include "common/IDListTraits.h"
#include "common/TreeListBase.h"

class AssetRec : public TreeList<AssetRec> {
public:
    static constexpr const char* kListTypeName = "AssetRec";
    static constexpr std::uint32_t kMembers = 5;
    enum Member : std::uint32_t { kAirThreat = 0, kSurfaceThreat = 1, kSubThreat = 2, kWeaponCount = 3, kSonarDepth = 4 };

    explicit AssetRec(std::uint16_t unitId = 0) : TreeList<AssetRec>(unitId) {}

    /// unit id u16, the three threat levels u8, sonar depth i16, weapon count u16.
    void Write(ByteWriter& w);
    bool Read(ByteReader& r);

    void BindTracker(TrackSet mask) override;
    bool IsChanged(TrackSet mask) override { return m_tracker.IsChanged(mask); }
    void Record(ByteWriter& w) override;
    int Playback(ByteReader& r, bool forward) override;
    /// The clients' delta: sonar depth (word 4) goes before the weapon count (word 3), as in the record.
    void WriteClientChanges(ByteWriter& w, TrackSet mask) override;
    void ReadClientChanges(ByteReader& r) override;

    Datatype<std::uint8_t> airThreat;
    Datatype<std::uint8_t> surfaceThreat;
    Datatype<std::uint8_t> subThreat;
    Datatype<std::uint16_t> weaponCount;
    Datatype<std::int16_t> sonarDepth;
    // Working values of the planning pass; neither written nor read.
    std::uint16_t axisIndex = 0;
    std::uint8_t placed = 0;
    /// Formation mode the group gave the member (9: an intercepting aircraft taken back).
    std::uint8_t mode = 0;
};

template <>
struct IDListTraits<AssetRec> : IDListDefaultTraits<AssetRec> {
    static constexpr std::size_t kMinRecordBytes = 9;
    static constexpr bool kSetHighestAfterRead = false;
    static std::unique_ptr<AssetRec> ReadNew(ByteReader& r)
    {
        auto e = std::make_unique<AssetRec>();
        if (!e->Read(r)) return nullptr;
        return e;
    }
};
