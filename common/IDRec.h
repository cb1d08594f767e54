#pragma once
// An id reference: the plainest record of the TreeList family (record: u16 id; never changes).
#include <cstdint>

#include "common/TreeListBase.h"

class IDRec : public TreeList<IDRec> {
public:
    static constexpr const char kListTypeName[] = "IDRec";

    explicit IDRec(std::uint16_t id = 0) : TreeList<IDRec>(id) {}

    bool IsChanged(TrackSet) override { return false; }
    /// Multiplayer: the per-client form of an id record is its full record.
    void WriteClientChanges(ByteWriter& w, TrackSet) override { Write(w); }
    void ReadClientChanges(ByteReader& r) override { Read(r); }

    virtual void Write(ByteWriter& w);
    /// Stores straight into the id, marking nothing; unchanged on a short stream.
    virtual bool Read(ByteReader& r);
};
