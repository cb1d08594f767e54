#pragma once
// An id with a change-tracked 16-bit number (record: u16 id, u16 number). Its change record is the
// number's pair alone, without a changed-member bitmap.
#include <cstdint>

#include "common/IDRec.h"

class IDNumRec : public IDRec {
public:
    explicit IDNumRec(std::uint16_t id = 0) : IDRec(id) {}
    /// The number is stored directly, without marking.
    IDNumRec(std::uint16_t number, std::uint16_t id) : IDRec(id), number(number) {}

    bool IsChanged(TrackSet mask) override { return TreeListBase::IsChanged(mask); }
    void Record(ByteWriter& w) override;
    void WriteClientChanges(ByteWriter& w, TrackSet mask) override;
    void ReadClientChanges(ByteReader& r) override;
    int Playback(ByteReader& r, bool forward) override;
    void BindTracker(TrackSet mask) override;

    void Write(ByteWriter& w) override;
    bool Read(ByteReader& r) override;

    Datatype<std::uint16_t> number;
};
