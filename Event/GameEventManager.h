#pragma once
// The world's discrete-event queue. Producers Schedule events; the tick handles the due ones one per
// call with ProcessNext; the queue is saved and loaded with the world. For replays it keeps a record
// stream of every scheduling and removal (blocks played forwards or backwards), and it takes in the
// event lists published on "PublishOrvanelEvents", merged at the next ProcessNext.
//
// Queue order: time-0 events first in scheduling order (the marker on the last of them), then ascending
// time, equal times first in first out; latest = time of the last event.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Event/GameEvent.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/ListOf.h"
#include "zephlib/ISubscriberClient.h"
#include "zephlib/MPCriticalSection.h"

class ISubscriber;
class Session;

/// Kinds of the records of the replay record stream.
enum class EventRecordKind : std::uint8_t { Schedule = 0, Remove = 1, End = 2 };

class GameEventManager : public ISubscriberClient {
public:
    static constexpr const char* kChannelName = "PublishOrvanelEvents";
    static constexpr std::uint32_t kPublicationType = 0x1000002;

    /// `owner` is the session whose world holds the queue (its flags decide what is recorded, its file
    /// version reads publications); null: the current session. `gameTime` is the world's clock (null: 0).
    /// `subscribe` false leaves the publication channel alone (stand-alone queues in tools and tests).
    explicit GameEventManager(Session* owner = nullptr, const Datatype<std::uint32_t>* gameTime = nullptr,
                              bool subscribe = true);
    ~GameEventManager();
    GameEventManager(const GameEventManager&) = delete;
    GameEventManager& operator=(const GameEventManager&) = delete;

    /// Takes ownership and inserts the event (deleted at once while Clear runs).
    void Schedule(GameEvent* event, bool record);
    /// Handles at most one due event; true when nothing was due.
    bool ProcessNext(std::uint32_t now);
    /// Unlinks a queued event without deleting it; the caller owns it afterwards.
    void Remove(GameEvent* event, bool record);
    /// Removes and deletes every queued event of the unit (of that type; 0 = any), each recorded.
    void RemoveUnitEvents(std::uint16_t unitId, std::uint8_t type);
    /// First queued event after `after` (from the head when null) of that type; 255 = any type.
    GameEvent* FindNext(GameEvent* after, std::uint8_t type);
    /// First queued event after `after` (from the head when null) of that type (255 = any) whose unit
    /// is `unitId`: FindNext's walk skipping other units' events, answered from the unit's own events.
    GameEvent* FindNextOfUnit(GameEvent* after, std::uint8_t type, std::uint16_t unitId);
    /// The queue as an event list.
    bool Save(ByteWriter& w);
    /// Appends an event list and restores the queue order. A damaged list is refused whole: false,
    /// nothing queued.
    bool Load(ByteReader& r, const FormatVersion& fileVersion, bool readingScenario = false);
    /// Deletes every queued and intake event.
    void Clear();
    /// A recording starts (or a replay's base file was loaded): records so far are dropped, and the
    /// queued events are numbered 1, 2, ... in queue order, so a recording and its playback, having
    /// loaded the same file, name every event alike.
    void RestartRecords();
    /// Ends the current block, copies the record stream to `w` and starts an empty one.
    void WriteRecords(ByteWriter& w);
    /// Applies one block of a replay frame, forwards or backwards: events go in without their
    /// OnSchedule, and a removal undone puts its event back at its recorded place among its time. A
    /// damaged block (cut short, an unknown record kind or event type) is refused whole: false, the
    /// queue unchanged.
    bool ReadFrameRecords(ByteReader& r, bool forward, const FormatVersion& fileVersion);
    /// Publication intake, on the publisher's dispatch thread: a damaged list queues nothing.
    void ProcessMessage(std::uint32_t type, IDataPtr data) override;
    /// The intake of a publication's payload bytes (what ProcessMessage does with them).
    bool TakeInPublication(std::string_view payload);

    /// After the times of queued events were shifted together (the editors' clock reset).
    void RebuildIndex();

    GameEvent* First() const { return m_queue.First(); }
    GameEvent* Last() const { return m_queue.Last(); }
    std::uint32_t Count() const { return m_queue.Count(); }
    std::uint32_t IntakeCount() const { return m_intake.Count(); }
    GameEvent* Marker() const { return m_marker; }
    std::uint32_t Latest() const { return m_latest; }
    std::uint32_t NextSerial() const { return m_nextSerial; }
    /// Bytes recorded since the last WriteRecords.
    const std::string& PendingRecords() const { return m_records.Data(); }
    MPCriticalSection& QueueLock() { return m_queueLock; }

private:
    Session* RecordingSession() const;
    bool RecordsSchedules() const;
    bool RecordsRemovals() const;
    void WriteScheduleRecord(GameEvent& e);
    void WriteRemoveRecord(GameEvent& e);
    void Insert(GameEvent* e);
    /// Inserts the event at `place` among the queued events of its time (behind them all when they
    /// are fewer).
    void InsertAtPlace(GameEvent* e, std::uint32_t place);
    static std::uint32_t PlaceAmongItsTime(const GameEvent& e);
    bool RecordsCarryPlaces() const;
    void MergeIntake();
    void SortAfterLoad();
    void Unindex(GameEvent* e);
    void Place(GameEvent* e);
    void Relabel();
    void FileUnder(GameEvent* e);
    void Unfile(GameEvent* e);
    GameEvent* WalkToNextOfUnit(GameEvent* after, std::uint8_t type, std::uint16_t unitId);
    std::uint32_t Now() const { return m_gameTime ? m_gameTime->Get() : 0; }

    bool m_closing = false;
    ListOf<GameEvent> m_queue;
    ListOf<GameEvent> m_intake;
    GameEvent* m_marker = nullptr;          // borrowed: last queued time-0 event
    Datatype<std::uint32_t> m_latest;
    std::uint32_t m_nextSerial = 1;
    MPCriticalSection m_queueLock;          // queue, marker, latest, record stream
    MPCriticalSection m_intakeLock;         // taken before the queue lock when both are needed
    ByteWriter m_records;
    Session* m_owner;                        // borrowed
    const Datatype<std::uint32_t>* m_gameTime;  // borrowed: the world's game time
    ISubscriber* m_subscriber = nullptr;     // owned
    // The last queued event of every time: where the walks of the insertion rules would stop, found
    // without walking. Not used while a loaded list is being put in order.
    std::map<std::uint32_t, GameEvent*> m_lastOfTime;
    bool m_indexed = true;
    // The queued events of every unit id (unordered; an event's m_order gives their queue order), so
    // removing a unit's events never walks the queue.
    std::vector<std::vector<GameEvent*>> m_byUnit;
};
