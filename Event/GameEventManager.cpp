#include "Event/GameEventManager.h"

#include <algorithm>
#include <cassert>
#include <memory>
#include <utility>
#include <vector>

#include "Arena/CurrentSession.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/CreateEvent.h"
#include "Event/EventQueueState.h"
#include "common/DiagnosticHandlers.h"
#include "common/VcrPlayback.h"
#include "zephlib/IPublisher.h"
#include "zephlib/ISubscriber.h"

GameEventManager::GameEventManager(Session* owner, const Datatype<std::uint32_t>* gameTime, bool subscribe)
    : m_owner(owner), m_gameTime(gameTime)
{
    if (!subscribe) return;
    m_subscriber = IPublisher::Create(kChannelName)->CreateSubscriber();
    m_subscriber->SetClient(this);
    m_subscriber->Subscribe(kPublicationType);
    m_subscriber->Release(false);
}

GameEventManager::~GameEventManager()
{
    delete m_subscriber;  // ends deliveries before the lists go
    m_subscriber = nullptr;
    Clear();
}

Session* GameEventManager::RecordingSession() const { return m_owner ? m_owner : CurrentSession(); }

// Without a session the program-wide "VCROut" setting stands in for both flags.
bool GameEventManager::RecordsSchedules() const
{
    const Session* s = RecordingSession();
    return s ? s->replayRecording != 0 : IsVcrPlayback();
}

bool GameEventManager::RecordsRemovals() const
{
    const Session* s = RecordingSession();
    return s ? s->replayPlayback == 0 : !IsVcrPlayback();
}

void GameEventManager::WriteScheduleRecord(GameEvent& e)
{
    if (!RecordsSchedules()) return;
    if (e.GetSerial() == 0) {
        if (m_nextSerial == 0) m_nextSerial = 1;
        e.SetSerial(m_nextSerial++);
    }
    m_records.u8(static_cast<std::uint8_t>(EventRecordKind::Schedule));
    m_records.u32(e.GetSerial());
    e.Write(m_records);
}

namespace {
// Recordings from this form on carry a removed event's place among the queued events of its time, so
// a removal played backward puts the event back where it stood.
const FormatVersion kEventPlaces{1, 0, 24, 0};
constexpr std::uint32_t kBehindItsTime = UINT32_MAX;
}  // namespace

bool GameEventManager::RecordsCarryPlaces() const
{
    const Session* s = RecordingSession();
    return !s || !s->replayPlayback || s->replayFileVersion >= kEventPlaces;
}

std::uint32_t GameEventManager::PlaceAmongItsTime(const GameEvent& e)
{
    std::uint32_t place = 0;
    for (const GameEvent* p = e.Prev(); p && p->m_queuedTime == e.m_queuedTime; p = p->Prev()) ++place;
    return place;
}

void GameEventManager::WriteRemoveRecord(GameEvent& e)
{
    if (e.GetSerial() == 0 || !RecordsRemovals()) return;
    m_records.u8(static_cast<std::uint8_t>(EventRecordKind::Remove));
    m_records.u32(e.GetSerial());
    m_records.u32(PlaceAmongItsTime(e));
    e.Write(m_records);
}

void GameEventManager::Schedule(GameEvent* e, bool record)
{
    if (!e) return;
    ThreadSafe guard(m_queueLock);
    if (m_closing) {
        delete e;
        return;
    }
    e->OnSchedule();
    if (record) WriteScheduleRecord(*e);
    Insert(e);
}

void GameEventManager::Insert(GameEvent* e)
{
    const std::uint32_t t = e->GetTime();
    e->m_queuedTime = t;
    if (t == 0) {
        if (m_marker) m_queue.InsertAfter(e, m_marker);
        else m_queue.InsertHead(e);
        m_marker = e;
        while (m_marker->Next() && m_marker->Next()->GetTime() == 0) m_marker = m_marker->Next();
    } else if (t >= m_latest) {
        m_queue.Append(e);
        m_latest = t;
    } else if (m_indexed) {
        // In an ordered queue every rule below ends behind the last event whose time is <= t.
        auto it = m_lastOfTime.upper_bound(t);
        if (it == m_lastOfTime.begin()) m_queue.InsertHead(e);
        else m_queue.InsertAfter(e, std::prev(it)->second);
    } else if (t > static_cast<std::uint32_t>(Now() + m_latest.Get()) / 2) {
        GameEvent* at = m_queue.Last();
        while (at && at->GetTime() > t) at = at->Prev();
        if (at) m_queue.InsertAfter(e, at);
        else m_queue.InsertHead(e);
    } else {
        GameEvent* at = m_marker ? m_marker : m_queue.First();
        while (at && at->GetTime() <= t) at = at->Next();
        if (at) {
            m_queue.InsertBefore(e, at);
        } else {
            m_queue.Append(e);
            m_latest = t;
        }
    }
    if (m_indexed) {
        GameEvent*& last = m_lastOfTime[t];
        if (!last || last->Next() == e) last = e;
    }
    Place(e);
    FileUnder(e);
}

void GameEventManager::InsertAtPlace(GameEvent* e, std::uint32_t place)
{
    Insert(e);
    // Insert put it behind every event of its time; it steps forward to its place among them.
    std::uint32_t ahead = PlaceAmongItsTime(*e);
    if (place >= ahead) return;
    GameEvent* at = e;
    for (; ahead > place; --ahead) at = at->Prev();
    // Taken out (latest, marker and index move to the event of its time ahead of it, which stays
    // behind it once it is back), then linked before the event that holds its place.
    Remove(e, false);
    m_queue.InsertBefore(e, at);
    Place(e);
    FileUnder(e);
}

namespace {
constexpr std::uint64_t kOrderGap = std::uint64_t{1} << 32;
}

// Gives a newly linked event an order key between its neighbours'. Where there is no room left, the
// event and the few behind it are spread over the keys up to the first one far enough on (inserts
// crowding one place, as time-0 events behind the marker do, never renumber the whole queue).
void GameEventManager::Place(GameEvent* e)
{
    const GameEvent* prev = e->Prev();
    const std::uint64_t lo = prev ? prev->m_order : 0;
    GameEvent* next = e->Next();
    if (!next) {
        if (lo <= UINT64_MAX - kOrderGap) e->m_order = lo + kOrderGap;
        else Relabel();
        return;
    }
    const std::uint64_t hi = next->m_order;
    if (hi > lo && hi - lo >= 2) {
        e->m_order = lo + (hi - lo) / 2;
        return;
    }
    constexpr std::uint64_t kSpread = std::uint64_t{1} << 20;
    std::uint64_t count = 1;  // e and the events passed so far
    GameEvent* stop = next;
    while (stop && !(stop->m_order > lo && (stop->m_order - lo) / (count + 1) >= kSpread)) {
        ++count;
        stop = stop->Next();
    }
    if (!stop) {
        if (lo > UINT64_MAX - (count + 1) * kOrderGap) return Relabel();
        std::uint64_t order = lo;
        for (GameEvent* x = e; x; x = x->Next()) x->m_order = order += kOrderGap;
        return;
    }
    const std::uint64_t step = (stop->m_order - lo) / (count + 1);
    std::uint64_t order = lo;
    for (GameEvent* x = e; x != stop; x = x->Next()) x->m_order = order += step;
}

void GameEventManager::Relabel()
{
    std::uint64_t order = 0;
    for (GameEvent* e = m_queue.First(); e; e = e->Next()) e->m_order = order += kOrderGap;
}

void GameEventManager::FileUnder(GameEvent* e)
{
    if (e->m_unitSlot != UINT32_MAX) return;
    const std::uint16_t unit = e->GetUnitId();
    if (unit >= m_byUnit.size()) m_byUnit.resize(std::max<std::size_t>(unit + 1u, std::min<std::size_t>(m_byUnit.size() * 2, 65536)));
    auto& bucket = m_byUnit[unit];
    e->m_indexedUnit = unit;
    e->m_unitSlot = static_cast<std::uint32_t>(bucket.size());
    bucket.push_back(e);
}

void GameEventManager::Unfile(GameEvent* e)
{
    if (e->m_unitSlot == UINT32_MAX) return;
    auto& bucket = m_byUnit[e->m_indexedUnit];
    GameEvent* moved = bucket.back();
    bucket[e->m_unitSlot] = moved;
    moved->m_unitSlot = e->m_unitSlot;
    bucket.pop_back();
    e->m_unitSlot = UINT32_MAX;
}

void GameEventManager::Unindex(GameEvent* e)
{
    if (!m_indexed) return;
    const auto it = m_lastOfTime.find(e->m_queuedTime);
    if (it == m_lastOfTime.end() || it->second != e) return;
    GameEvent* prev = e->Prev();
    if (prev && prev->m_queuedTime == e->m_queuedTime) it->second = prev;
    else m_lastOfTime.erase(it);
}

void GameEventManager::RebuildIndex()
{
    ThreadSafe guard(m_queueLock);
    m_lastOfTime.clear();
    for (GameEvent* e = m_queue.First(); e; e = e->Next()) {
        e->m_queuedTime = e->GetTime();
        m_lastOfTime[e->m_queuedTime] = e;
    }
    m_indexed = true;
}

void GameEventManager::MergeIntake()
{
    ThreadSafe intake(m_intakeLock);
    ThreadSafe queue(m_queueLock);
    while (GameEvent* e = m_intake.First()) {
        m_intake.Remove(e);
        Schedule(e, true);
    }
}

bool GameEventManager::ProcessNext(std::uint32_t now)
{
    GameEvent* head = m_queue.First();
    if (m_intake.Count() != 0) MergeIntake();
    if (!head || !head->IsDue(now)) return true;
    const std::uint32_t place = PlaceAmongItsTime(*head);
    Remove(head, false);
    // The Remove record carries the event as it left the queue, before its handler changed it, so a
    // block played backwards puts it back as it was.
    std::string leaving;
    if (head->GetSerial() != 0 && RecordsRemovals()) {
        ByteWriter w;
        head->Write(w);
        leaving = w.Data();
    }
    const std::uint32_t serial = head->GetSerial();
    const auto writeRemove = [&] {
        if (leaving.empty()) return;
        ThreadSafe guard(m_queueLock);
        m_records.u8(static_cast<std::uint8_t>(EventRecordKind::Remove));
        m_records.u32(serial);
        m_records.u32(place);
        m_records.bytes(leaving);
    };
    if (head->HandleEvent()) {
        // An event left due goes back behind its time's events like one moved on: its leaving and
        // coming back are recorded too, or a frame played backward would find it out of its place
        // and changed.
        ThreadSafe guard(m_queueLock);
        writeRemove();
        Schedule(head, !leaving.empty() || !head->IsDue(now));
    } else {
        writeRemove();
        delete head;
    }
    return false;
}

void GameEventManager::Remove(GameEvent* e, bool record)
{
    if (!e) return;
    ThreadSafe guard(m_queueLock);
    if (e == m_queue.Last()) m_latest = e->Prev() ? e->Prev()->GetTime() : 0;
    if (e == m_marker) m_marker = e->Prev();
    if (record) WriteRemoveRecord(*e);
    Unindex(e);
    Unfile(e);
    m_queue.Remove(e);
}

void GameEventManager::RemoveUnitEvents(std::uint16_t unitId, std::uint8_t type)
{
    ThreadSafe guard(m_queueLock);
    if (unitId >= m_byUnit.size()) return;
    // Taken in queue order, as a walk of the queue would: the removal records follow that order.
    std::vector<GameEvent*> found;
    for (GameEvent* e : m_byUnit[unitId])
        if (type == 0 || e->GetType() == type) found.push_back(e);
    if (found.size() > 1)
        std::sort(found.begin(), found.end(), [](const GameEvent* a, const GameEvent* b) { return a->m_order < b->m_order; });
    // All out of the queue before any is deleted: a deleted event may itself remove the unit's events.
    for (GameEvent* e : found) Remove(e, true);
    for (GameEvent* e : found) delete e;
}

GameEvent* GameEventManager::FindNext(GameEvent* after, std::uint8_t type)
{
    ThreadSafe guard(m_queueLock);
    GameEvent* e = after ? after->Next() : m_queue.First();
    if (type == kAnyEventType) return e;
    while (e && e->GetType() != type) e = e->Next();
    return e;
}

GameEvent* GameEventManager::WalkToNextOfUnit(GameEvent* after, std::uint8_t type, std::uint16_t unitId)
{
    for (GameEvent* e = after ? after->Next() : m_queue.First(); e; e = e->Next())
        if ((type == kAnyEventType || e->GetType() == type) && e->GetUnitId() == unitId) return e;
    return nullptr;
}

GameEvent* GameEventManager::FindNextOfUnit(GameEvent* after, std::uint8_t type, std::uint16_t unitId)
{
    ThreadSafe guard(m_queueLock);
    // An event no longer queued has no place to search on from: the walk answers as it always did.
    if (after && after->m_unitSlot == UINT32_MAX) return WalkToNextOfUnit(after, type, unitId);
    GameEvent* found = nullptr;
    if (unitId < m_byUnit.size()) {
        // Order keys grow along the queue (every queued key is at least 1), so the unit's first event
        // behind `after` is the one with the smallest key above after's.
        const std::uint64_t floor = after ? after->m_order : 0;
        for (GameEvent* e : m_byUnit[unitId]) {
            if (e->m_order <= floor || (found && e->m_order >= found->m_order)) continue;
            if ((type == kAnyEventType || e->GetType() == type) && e->GetUnitId() == unitId) found = e;
        }
    }
    // Debug builds hold every answer against the walk, so any test whose queue the index misreads fails.
    assert(found == WalkToNextOfUnit(after, type, unitId));
    return found;
}

bool GameEventManager::Save(ByteWriter& w)
{
    ThreadSafe guard(m_queueLock);
    return WriteEventList(m_queue, w);
}

bool GameEventManager::Load(ByteReader& r, const FormatVersion& fileVersion, bool readingScenario)
{
    ListOf<GameEvent> read;
    if (!ReadEventList(r, read, fileVersion, readingScenario)) return false;
    ThreadSafe guard(m_queueLock);
    m_indexed = false;  // the rules walk the list while it is out of order
    while (GameEvent* e = read.First()) {
        read.Remove(e);
        m_queue.Append(e);
        FileUnder(e);
    }
    Relabel();
    SortAfterLoad();
    RebuildIndex();
    for (GameEvent* e = m_queue.First(); e; e = e->Next()) {
        if (e->GetTime() == 0) m_marker = e;
        if (m_nextSerial == 0) m_nextSerial = 1;
        e->SetSerial(m_nextSerial++);
    }
    if (GameEvent* last = m_queue.Last()) m_latest = last->GetTime();
    return true;
}

void GameEventManager::SortAfterLoad()
{
    // Pass after pass, an event with a smaller successor goes back through Schedule (its OnSchedule
    // runs and the move is recorded) until the queue is in order.
    const std::uint64_t maxPasses = static_cast<std::uint64_t>(m_queue.Count()) + 2;
    for (std::uint64_t pass = 0;; ++pass) {
        bool moved = false;
        for (GameEvent* e = m_queue.First(); e;) {
            GameEvent* next = e->Next();
            if (next && next->GetTime() < e->GetTime()) {
                const std::uint32_t before = m_queue.Count();
                Remove(e, true);
                Schedule(e, true);
                moved = true;
                // Its OnSchedule may have deleted others of the unit, `next` among them: walk again.
                if (m_queue.Count() != before) {
                    e = m_queue.First();
                    continue;
                }
            }
            e = next;
        }
        if (!moved) return;
        if (pass > maxPasses) break;
    }
    // Not reached with an ordered insert; kept so a loaded queue can never be left out of order.
    ReportError("GameEventManager::Load: queue order repaired by a full sort");
    std::vector<GameEvent*> all;
    while (GameEvent* e = m_queue.First()) {
        m_queue.Remove(e);
        all.push_back(e);
    }
    std::stable_sort(all.begin(), all.end(), [](GameEvent* a, GameEvent* b) { return a->GetTime() < b->GetTime(); });
    for (GameEvent* e : all) m_queue.Append(e);
    Relabel();
}

namespace {
thread_local int g_clearing = 0;
}  // namespace

bool EventQueueClearing() { return g_clearing != 0; }

void GameEventManager::Clear()
{
    m_closing = true;
    ++g_clearing;
    {
        ThreadSafe guard(m_queueLock);
        m_queue.RemoveAll();
        m_lastOfTime.clear();
        m_byUnit.clear();
        // The marker would dangle: whatever is scheduled after a clear starts a fresh order.
        m_marker = nullptr;
        m_latest.SetRaw(0);
    }
    {
        ThreadSafe guard(m_intakeLock);
        m_intake.RemoveAll();
    }
    --g_clearing;
    m_closing = false;
}

void GameEventManager::WriteRecords(ByteWriter& w)
{
    ThreadSafe guard(m_queueLock);
    m_records.u8(static_cast<std::uint8_t>(EventRecordKind::End));
    w.bytes(m_records.Data());
    m_records.Clear();
}

void GameEventManager::RestartRecords()
{
    ThreadSafe guard(m_queueLock);
    m_records = ByteWriter();
    m_nextSerial = 1;
    for (GameEvent* e = m_queue.First(); e; e = e->Next()) e->SetSerial(m_nextSerial++);
}

bool GameEventManager::ReadFrameRecords(ByteReader& r, bool forward, const FormatVersion& fileVersion)
{
    struct Record {
        EventRecordKind kind;
        std::uint32_t place;
        std::unique_ptr<GameEvent> event;
    };
    const bool places = RecordsCarryPlaces();
    // The whole block is read before any of it is applied, so a damaged block changes nothing.
    std::vector<Record> block;
    for (;;) {
        const std::uint8_t kind = r.u8();
        if (!r.ok()) return false;
        if (kind == static_cast<std::uint8_t>(EventRecordKind::End)) break;
        if (kind > static_cast<std::uint8_t>(EventRecordKind::Remove)) {
            ReportError("Replay block: unknown event record kind " + std::to_string(kind));
            r.Fail("unknown event record kind");
            return false;
        }
        const std::uint32_t serial = r.u32();
        const bool removal = kind == static_cast<std::uint8_t>(EventRecordKind::Remove);
        const std::uint32_t place = removal && places ? r.u32() : kBehindItsTime;
        const std::uint8_t type = r.u8();
        if (!r.ok()) return false;
        auto e = CreateEvent(type);
        if (!e) {
            r.Fail("unknown event type " + std::to_string(type));
            return false;
        }
        e->Read(r, fileVersion);
        if (!r.ok()) return false;
        e->SetSerial(serial);
        block.push_back({static_cast<EventRecordKind>(kind), place, std::move(e)});
    }
    // Backwards the records are undone last first, so a removal and a requeue of one serial undo
    // into the state before the block.
    const EventRecordKind schedules = forward ? EventRecordKind::Schedule : EventRecordKind::Remove;
    ThreadSafe guard(m_queueLock);
    const auto apply = [&](Record& rec) {
        if (rec.kind == schedules) {
            // The event goes in as it was recorded, without its OnSchedule: whatever that did when
            // it was first scheduled is in the records already, and played again it would act on a
            // queue it never saw. A removal undone puts it back at its place among its time.
            if (m_closing) return;
            InsertAtPlace(rec.event.release(), forward ? kBehindItsTime : rec.place);
            return;
        }
        const std::uint32_t serial = rec.event->GetSerial();
        for (GameEvent* q = m_queue.First(); q; q = q->Next()) {
            if (q->GetSerial() == serial) {
                Remove(q, true);
                delete q;
                break;
            }
        }
    };
    if (forward) {
        for (auto& rec : block) apply(rec);
    } else {
        for (auto it = block.rbegin(); it != block.rend(); ++it) apply(*it);
    }
    return true;
}

bool GameEventManager::TakeInPublication(std::string_view payload)
{
    // The session's own file version, not a program-wide one this thread would set.
    const Session* s = RecordingSession();
    const FormatVersion version = s ? s->fileVersion : FormatVersion();
    const std::string bytes(payload);
    ByteReader r(bytes);
    ListOf<GameEvent> read;
    if (!ReadEventList(r, read, version, false)) {
        ReportError(std::string(kChannelName) + ": damaged event list refused (" + r.Error() + ")");
        return false;
    }
    ThreadSafe guard(m_intakeLock);
    while (GameEvent* e = read.First()) {
        read.Remove(e);
        m_intake.Append(e);
    }
    return true;
}

void GameEventManager::ProcessMessage(std::uint32_t, IDataPtr data)
{
    std::uint32_t size = 0;
    const char* bytes = data.GetBuffer(size);
    TakeInPublication(std::string_view(bytes ? bytes : "", bytes ? size : 0));
}
