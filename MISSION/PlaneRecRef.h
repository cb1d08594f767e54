#pragma once
// A mission's reference to one aircraft entry of a host: the host and entry ids and a mirror of the
// entry's count, loadout and status, plus the task each aircraft gets when it takes off. Missions own
// lists of them; the entries themselves stay with their hosts.
#include <cstdint>
#include <memory>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/Datatype.h"
#include "common/FormatVersion.h"
#include "common/IDListOfFileMgr.h"
#include "common/IDNumRecList.h"
#include "common/TreeListBase.h"

class PlaneRec;

class PlaneRecRef : public TreeList<PlaneRecRef> {
public:
    static constexpr const char* kListTypeName = "PlaneRecRef";
    /// The record up to the launch state (files before 3.10.0.26 end there), and with the mission.
    static constexpr std::size_t kOldRecordBytes = 2 + 2 + 2 + 1 + 2 + 1 + 4 + 2 + 2 + 4 + 2, kRecordBytes = kOldRecordBytes + 2;
    static constexpr std::uint16_t kIdle = 1, kLaunchOrdered = 2;
    /// Minutes to ready of a working copy given no time.
    static constexpr std::uint16_t kCustomReady = 0xFFFF;
    enum Member : std::uint32_t {
        kHost = 0, kEntry, kCount, kLoadout, kRemoved, kStatus, kLaunchTask, kLaunchTarget, kLaunchData, kLaunchState,
        kMission, kMembers
    };

    /// Every member 0 but the launch state (idle).
    explicit PlaneRecRef(std::uint16_t id = 0);
    /// From an entry: host, entry id, count, loadout, mission, class and substitutions copied; the
    /// status without its top four bits; minutes to ready from the entry's ready time.
    PlaneRecRef(std::uint16_t id, const PlaneRec& entry);
    /// Every member, the id and the substitutions included; the copy is not tracked.
    PlaneRecRef(const PlaneRecRef& other);

    /// A copy of other taking other's count off this reference; null when this one holds fewer.
    std::unique_ptr<PlaneRecRef> SplitOff(const PlaneRecRef& other);
    void SetLaunchTask(std::uint32_t data, std::uint16_t task, std::uint16_t target);
    /// The entry, through the host's aircraft list; null when host, list or entry is missing.
    PlaneRec* GetPlaneRec() const;
    /// A dialog's working copy takes another loadout. Without aircraft logistics the minutes to ready
    /// become the loadout's (at least 30 when it gives none).
    void ChangeLoadout(std::uint16_t newLoadout);

    void Write(ByteWriter& w) const;
    /// The layout of the file being read (the mission field from 3.10.0.26 on); false (reader failed)
    /// when cut short.
    bool Read(ByteReader& r, const FormatVersion& fileVersion);

    void BindTracker(TrackSet mask) override;
    bool IsChanged(TrackSet mask) override { return m_tracker.IsChanged(mask); }
    void Record(ByteWriter& w) override;
    void WriteClientChanges(ByteWriter& w, TrackSet mask) override;
    void ReadClientChanges(ByteReader& r) override;
    template <class Io>
    void ClientMembers(Io& io);
    int Playback(ByteReader& r, bool forward) override;

    Datatype<std::uint16_t> hostId;
    Datatype<std::uint16_t> entryId;
    Datatype<std::uint8_t> count;
    Datatype<std::uint16_t> loadoutId;
    Datatype<std::uint8_t> removed;
    Datatype<std::uint32_t> status;
    Datatype<std::uint16_t> launchTask;
    Datatype<std::uint16_t> launchTarget;
    Datatype<std::uint32_t> launchData;
    Datatype<std::uint16_t> launchState{kIdle};
    Datatype<std::uint16_t> missionId;
    // Not stored.
    std::uint16_t classId = 0;
    std::uint16_t minutesToReady = 0;
    IDNumRecList substitutions;
};

/// The layout references of a mission record are read in (the file's, the newest while changes play).
FormatVersion PlaneRecRefReadVersion();

template <>
struct IDListTraits<PlaneRecRef> : IDListDefaultTraits<PlaneRecRef> {
    static constexpr std::size_t kMinRecordBytes = PlaneRecRef::kOldRecordBytes;
    static std::unique_ptr<PlaneRecRef> ReadNew(ByteReader& r)
    {
        auto e = std::make_unique<PlaneRecRef>();
        if (!e->Read(r, PlaneRecRefReadVersion())) return nullptr;
        return e;
    }
};

class PlaneRecRefList : public IDListOfFileMgr<PlaneRecRef> {
public:
    /// The first reference to that host's entry.
    PlaneRecRef* FindRef(std::uint16_t hostId, std::uint16_t entryId);
};
