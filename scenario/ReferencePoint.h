#pragma once
// A side's named map point: missions build patrol areas and routes from them; the player adds, moves,
// renames and deletes them, and locked ones survive the start of a game.
#include <array>
#include <cstdint>
#include <string>

#include "Arena/Entities/Position.h"
#include "common/IDListOfFileMgr.h"
#include "common/TreeListBase.h"

class ReferencePoint : public IndependentObject, public TreeList<ReferencePoint> {
public:
    static constexpr const char kListTypeName[] = "ReferencePoint";
    static constexpr std::uint16_t kDefaultGraphic = 0xA000;
    static constexpr std::size_t kLabelBytes = 24;

    ReferencePoint() : ReferencePoint(0) {}
    explicit ReferencePoint(std::uint16_t id);

    /// u16 id, u16 owner side, u16 second ownership value, u16 graphic value, the position record,
    /// the name (u16 length and bytes), the locked byte.
    void Write(ByteWriter& w) const;
    /// The record, the name cut at its first '|'; then the label.
    bool Read(ByteReader& r);

    /// Bytes 0-4 the first five characters of the name (or of the unnamed text), zero-filled; byte 5
    /// zero; the id in decimal from byte 6.
    void UpdateLabel();
    const char* Label() const { return m_label.data(); }
    const std::string& Name() const { return m_name; }
    /// Refused (false) for a name with '|': it would not read back.
    bool SetName(const std::string& name);
    bool Locked() const { return locked != 0; }

    void BindTracker(TrackSet mask) override;
    bool IsChanged(TrackSet mask) override { return changeTracker.IsChanged(mask); }
    /// The position part's change record; the point's tracker is cleared afterwards.
    void Record(ByteWriter& w) override;
    void WriteClientChanges(ByteWriter& w, TrackSet mask) override;
    void ReadClientChanges(ByteReader& r) override;
    int Playback(ByteReader& r, bool forward) override;

    Datatype<std::uint8_t> locked;

private:
    std::array<char, kLabelBytes> m_label{};
    std::string m_name;
};

template <>
struct IDListTraits<ReferencePoint> : IDListDefaultTraits<ReferencePoint> {
    static constexpr bool kHasFilteredRead = false;
    static constexpr std::size_t kMinRecordBytes = 2 + 6 + 2 + 1;
};

using ReferencePointList = IDListOfFileMgr<ReferencePoint, true>;
