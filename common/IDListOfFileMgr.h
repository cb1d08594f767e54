#pragma once
// The id-keyed list with stream persistence: whole-list read, filtered read and write, and, for the
// recorded lists (Recorded = true), removal recording, change record and playback, tracking reset.
// The platform database's lists use Recorded = false: plain removals, no change records.
//
// Every reader checks the stream: an announced count larger than the bytes left, a truncated record,
// an unknown entry code or an entry that cannot be consumed fails the reader with a clear reason and the
// operation returns false; it never ends the program.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Arena/CurrentSession.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/IDListOf.h"
#include "common/VcrPlayback.h"
#include "common/GameErrors.h"

template <class T, bool Recorded = true>
class IDListOfFileMgr : public IDListOf<T> {
    using Traits = IDListTraits<T>;
    using Base = IDListOf<T>;

public:
    using TrackSet = MemberChangeTracker::TrackSet;
    static constexpr TrackSet kReplay = MemberChangeTracker::kReplayChannel;
    static constexpr bool kRecordsRemovals = Recorded && Traits::kRecordsRemovals;

    IDListOfFileMgr() = default;
    ~IDListOfFileMgr() override { this->m_tracker.SetParent(nullptr, 0, 0); }

    /// Slot 1: records the removal for the channels that know the element, then takes it out.
    void Remove(T* e) override
    {
        if (!e) return;
        if constexpr (kRecordsRemovals) {
            if (this->IsTracked() && this->Holds(e)) {
                this->m_tracker.MarkChanged(this->m_tracker.MaskInParent(), 0);
                RecordRemoval(*e, true);
            }
        }
        Base::Remove(e);
    }

    /// Slot 2: records every element's removal, then deletes them all.
    void RemoveAll() override
    {
        if constexpr (kRecordsRemovals) {
            if (this->IsTracked()) {
                this->m_tracker.MarkChanged(this->m_tracker.MaskInParent(), 0);
                if (!m_pending) m_pending = std::make_unique<ByteWriter>();
                for (T* e = this->First(); e; e = Base::Next(e)) {
                    RecordRemoval(*e, false);
                    e->AttachTracker(nullptr, 0, 0);
                }
            }
        }
        this->BaseRemoveAll();
    }

    /// Slot 3: u16 count, then each full record; appends to what the list holds.
    virtual bool Read(ByteReader& r)
    {
        const std::uint16_t n = r.u16();
        if (!r.CheckCount(n, Traits::kMinRecordBytes, ListName().c_str())) return false;
        for (std::uint16_t i = 0; i < n; ++i) {
            auto e = Traits::ReadNew(r);
            if (!e) return Failed(r, "record " + std::to_string(i) + " of " + std::to_string(n));
            Traits::AfterRead(*e);
            this->Insert(std::move(e));
            Traits::AfterListChange();
        }
        if constexpr (Traits::kSetHighestAfterRead) {
            if (T* last = this->Last()) this->SetHighestId(last->GetId());
        }
        return true;
    }

    /// Slot 4: reads a whole list keeping only the elements whose ids the reference list holds;
    /// callback sees every element read, kept or not.
    virtual bool ReadFiltered(ByteReader& r, IDListOfBase& reference, const std::function<void(T&)>& callback = {})
    {
        if constexpr (!Traits::kHasFilteredRead) {
            return true;
        } else {
            const std::uint16_t n = r.u16();
            if (!r.CheckCount(n, Traits::kMinRecordBytes, ListName().c_str())) return false;
            for (std::uint16_t i = 0; i < n; ++i) {
                auto e = Traits::ReadNew(r);
                if (!e) return Failed(r, "record " + std::to_string(i) + " of " + std::to_string(n));
                Traits::AfterRead(*e);
                if (callback) callback(*e);
                if (reference.Contains(e->GetId())) {
                    this->Insert(std::move(e));
                    Traits::AfterListChange();
                }
            }
            return true;
        }
    }

    /// Slot 5: u16 count, then each full record in id order; each element stops being new on the
    /// channels of the full write in progress. More than 65535 elements fail the writer.
    virtual bool Write(ByteWriter& w)
    {
        if (!w.count16(this->Count(), ListName().c_str())) return false;
        const TrackSet mask = SessionRecordMask();
        for (T* e = this->First(); e; e = Base::Next(e)) {
            Traits::WriteFull(*e, w);
            AsNode(e)->ClearNewFlags(mask);
        }
        return w.ok();
    }

    /// u16 n, then the n removed ids that the channel (one bit; channel 0 by default, a client's bit on
    /// the server) has not reported, ascending; they then count as reported there.
    bool WriteRemovedIds(ByteWriter& w, TrackSet channel = kReplay)
        requires Recorded
    {
        std::size_t n = 0;
        for (const auto& [id, channels] : this->m_removedIds)
            if (channels & channel) ++n;
        if (!w.count16(n, "removed ids")) return false;
        for (auto it = this->m_removedIds.begin(); it != this->m_removedIds.end();) {
            if (it->second & channel) {
                w.u16(it->first);
                it->second &= ~channel;
            }
            it = it->second ? std::next(it) : this->m_removedIds.erase(it);
        }
        return true;
    }

    /// The per-client change write of the list for the receivers in mask, in the element type's client
    /// form. New elements go whole and stop being new on mask; changed ones write (and clear) their own
    /// marks; the list's tracker is cleared on mask. A count above 65535 fails the writer.
    bool WriteClientChanges(ByteWriter& w, TrackSet mask)
        requires Recorded
    {
        constexpr auto form = Traits::kClientForm;
        auto isNew = [mask](T* e) { return (AsNode(e)->NewFlags() & mask) != 0; };
        auto isChanged = [mask](T* e) { return AsNode(e)->IsChanged(mask); };
        auto writeFull = [&](T* e) {
            if constexpr (requires { Traits::WriteClientFull(*e, w); }) Traits::WriteClientFull(*e, w);
            else Traits::WriteFull(*e, w);
            AsNode(e)->ClearNewFlags(mask);
            // The whole record holds every change made since the attach: drop those marks here, or
            // the next update would send them again as a change.
            if (AsNode(e)->IsChanged(mask)) {
                ByteWriter alreadyWritten;
                Traits::WriteClientChanges(*e, alreadyWritten, mask);
            }
        };
        auto count = [&](auto&& pick) {
            std::size_t n = 0;
            for (T* e = this->First(); e; e = Base::Next(e))
                if (pick(e)) ++n;
            return n;
        };
        if constexpr (form == IDListClientForm::CodeByte) {
            if (!WriteRemovedIds(w, mask)) return false;
            if (!w.count16(count([&](T* e) { return isNew(e) || isChanged(e); }), ListName().c_str())) return false;
            for (T* e = this->First(); e; e = Base::Next(e)) {
                if (isNew(e)) {
                    w.u16(e->GetId());
                    w.u8('N');
                    writeFull(e);
                } else if (isChanged(e)) {
                    w.u16(e->GetId());
                    w.u8('C');
                    Traits::WriteClientChanges(*e, w, mask);
                }
            }
        } else if constexpr (form == IDListClientForm::Split) {
            if (!WriteRemovedIds(w, mask)) return false;
            for (T* e = this->First(); e; e = Base::Next(e)) {
                if (isNew(e) || !isChanged(e)) continue;
                w.u16(e->GetId());
                Traits::WriteClientChanges(*e, w, mask);
            }
            w.u16(0);
            if (!w.count16(count(isNew), ListName().c_str())) return false;
            for (T* e = this->First(); e; e = Base::Next(e))
                if (isNew(e)) writeFull(e);
        } else if constexpr (form == IDListClientForm::ChangedOnly) {
            if (!w.count16(count(isChanged), ListName().c_str())) return false;
            for (T* e = this->First(); e; e = Base::Next(e)) {
                if (!isChanged(e)) continue;
                w.u16(e->GetId());
                Traits::WriteClientChanges(*e, w, mask);
            }
            return w.ok();  // the owner clears the list's tracker
        } else {
            // Id lists cannot carry a new element: the owner sends itself whole instead (NeedsResend).
            auto plain = [&](T* e) { return !isNew(e) && !isChanged(e); };
            auto changed = [&](T* e) { return !isNew(e) && isChanged(e); };
            if (!w.count16(count(plain), ListName().c_str())) return false;
            for (T* e = this->First(); e; e = Base::Next(e))
                if (plain(e)) w.u16(e->GetId());
            if (!w.count16(count(changed), ListName().c_str())) return false;
            for (T* e = this->First(); e; e = Base::Next(e))
                if (changed(e)) w.u16(e->GetId());
            for (T* e = this->First(); e; e = Base::Next(e))
                if (changed(e)) Traits::WriteClientChanges(*e, w, mask);
        }
        this->m_tracker.Clear(mask);
        return w.ok();
    }

    /// The client's read of WriteClientChanges, in the same form: removed elements deleted, new ones
    /// created, changed ones handed their change record. A synchronisation loss (an element the
    /// client lacks where it cannot be skipped, an invalid code) fails the reader with the list and id;
    /// nothing after it is read. Harmless oddities are logged and reading goes on.
    bool ReadClientChanges(ByteReader& r)
        requires Recorded
    {
        constexpr auto form = Traits::kClientForm;
        if constexpr (form == IDListClientForm::CodeByte) {
            if (!ReadRemovedIds(r, false)) return false;
            const std::uint16_t n = r.u16();
            if (!r.CheckCount(n, 3, ListName().c_str())) return false;
            for (std::uint16_t i = 0; i < n; ++i) {
                const std::uint16_t id = r.u16();
                const std::uint8_t code = r.u8();
                if (!r.ok()) return false;
                if (code == 'U') continue;
                if (code == 'N') {
                    if (!ReadClientNewOne(r)) return false;
                } else if (code == 'C') {
                    if (T* e = this->Find(id)) {
                        Traits::ReadClientChanges(*e, r);
                    } else if (const char* loss = Traits::UnknownChangeLoss()) {
                        return Lost(r, loss, id);
                    } else if (!ReadIntoScratch(r, id, false)) {
                        return false;
                    }
                } else {
                    r.Fail("Invalid update code for IDList object of type " + std::string(TypeNameSafe()) + ": code " +
                           std::to_string(code) + ", id " + std::to_string(id));
                    return false;
                }
                if (!r.ok()) return false;
            }
        } else if constexpr (form == IDListClientForm::Split) {
            if (!ReadRemovedIds(r, true)) return false;
            for (;;) {
                const std::uint16_t id = r.u16();
                if (!r.ok()) return false;
                if (id == 0) break;
                T* e = this->Find(id);
                if (!e)
                    return Lost(r, std::string("Failed to find ") + Traits::ClientNoun() + " for MP update, synchronization lost.", id);
                Traits::ReadClientChanges(*e, r);
                if (!r.ok()) return false;
            }
            const std::uint16_t n = r.u16();
            if (!r.CheckCount(n, Traits::kMinRecordBytes, ListName().c_str())) return false;
            for (std::uint16_t i = 0; i < n; ++i)
                if (!ReadClientNewOne(r)) return false;
        } else if constexpr (form == IDListClientForm::ChangedOnly) {
            const std::uint16_t n = r.u16();
            if (!r.CheckCount(n, 2, ListName().c_str())) return false;
            for (std::uint16_t i = 0; i < n; ++i) {
                const std::uint16_t id = r.u16();
                if (!r.ok()) return false;
                T* e = this->Find(id);
                if (!e) return Lost(r, std::string(TypeNameSafe()) + " the client lacks, synchronization lost.", id);
                Traits::ReadClientChanges(*e, r);
                if (!r.ok()) return false;
            }
        } else {
            std::vector<std::uint16_t> present, changed;
            if (!ReadIds(r, present) || !ReadIds(r, changed)) return false;
            auto in = [](const std::vector<std::uint16_t>& v, std::uint16_t id) { return std::binary_search(v.begin(), v.end(), id); };
            for (T* e = this->First(); e;) {
                T* next = Base::Next(e);
                if (!in(present, e->GetId()) && !in(changed, e->GetId())) this->Erase(e);
                e = next;
            }
            for (std::uint16_t id : present)
                if (!this->Find(id)) PostGameMessage(ListName() + ": present id " + std::to_string(id) + " is not held; ignored\n");
            for (std::uint16_t id : changed) {
                if (T* e = this->Find(id)) Traits::ReadClientChanges(*e, r);
                else if (!ReadIntoScratch(r, id, true)) return false;
                if (!r.ok()) return false;
            }
        }
        return r.ok();
    }

    /// An element is still new on mask: an id-list form could not tell the client about it.
    bool HoldsNewFor(TrackSet mask) const
    {
        for (const TreeListBase* n = this->FirstNode(); n; n = n->Next())
            if (n->NewFlags() & mask) return true;
        return false;
    }
    /// Writes everything that happened to the list since its last record, on channel 0.
    bool Record(ByteWriter& w)
        requires Recorded
    {
        constexpr auto form = Traits::kRecordForm;
        if constexpr (form == IDListRecordForm::Standard) WriteRemovedIds(w);
        if constexpr (form == IDListRecordForm::Standard || form == IDListRecordForm::RemovalsAndChanges)
            WritePending(w);

        std::size_t n = 0;
        for (T* e = this->First(); e; e = Base::Next(e))
            if ((form == IDListRecordForm::Standard && (AsNode(e)->NewFlags() & kReplay)) || Traits::HasChanges(*e)) ++n;
        if (!w.count16(n, "changed elements")) return false;
        for (T* e = this->First(); e; e = Base::Next(e)) {
            TreeListBase* node = AsNode(e);
            if (form == IDListRecordForm::Standard && (node->NewFlags() & kReplay)) {
                w.u8('N');
                Traits::WriteFull(*e, w);
                node->ClearNewFlags(kReplay);
                // The full record already holds these changes; left marked, the next record would carry
                // them again with the values of the insertion as "old", and playing that record
                // backward would put the element back in a state it never had at a frame.
                if (Traits::HasChanges(*e)) {
                    ByteWriter alreadyWritten;
                    Traits::RecordChanges(*e, alreadyWritten);
                }
            } else if (Traits::HasChanges(*e)) {
                if constexpr (form == IDListRecordForm::Standard) w.u8('C');
                w.u16(node->GetId());
                Traits::RecordChanges(*e, w);
            }
        }
        if constexpr (form != IDListRecordForm::ChangesOnlyKeepMarks) this->m_tracker.Clear(kReplay);
        return w.ok();
    }

    /// Applies a change record forward or undoes it backward. False, with the reason in the reader,
    /// when the stream is damaged; what was applied before the damage stays.
    bool Playback(ByteReader& r, bool forward)
        requires Recorded
    {
        constexpr auto form = Traits::kRecordForm;
        bool ok = true;
        // Backward, the removed elements come back last: an element removed and one of the same id added
        // in the frame (a record rebuilt) must first lose the new one, or the old one finds its id taken.
        std::vector<std::unique_ptr<T>> comeBack;
        if constexpr (form == IDListRecordForm::Standard) ok = PlaybackRemovedIds(r, forward);
        if constexpr (form == IDListRecordForm::Standard || form == IDListRecordForm::RemovalsAndChanges)
            ok = ok && PlaybackRemovedElements(r, forward, comeBack);
        if constexpr (form == IDListRecordForm::Standard) ok = ok && PlaybackEntries(r, forward);
        else ok = ok && PlaybackChangedOnly(r, forward);
        for (auto& e : comeBack) {
            this->Insert(std::move(e));
            Traits::AfterListChange();
        }
        if constexpr (Traits::kClearMarksAfterPlayback || form != IDListRecordForm::Standard)
            this->m_tracker.Clear(kReplay);
        return ok && r.ok();
    }

    /// Starts tracking on mask: one list word, every element attached (and made new per the session
    /// state); pending removal records are dropped, removed ids kept.
    void ResetTracking(TrackSet mask)
        requires Recorded
    {
        this->m_tracker.Reset(1);
        this->m_tracker.Clear(mask);
        for (T* e = this->First(); e; e = Base::Next(e)) e->AttachTracker(&this->m_tracker, mask, 0);
        m_pending.reset();
        m_pendingCount = 0;
    }

    std::uint32_t PendingCount() const { return m_pendingCount; }

private:
    static TreeListBase* AsNode(T* e) { return e; }

    std::string ListName() const { return std::string("IDListOfFileMgr<") + TypeNameSafe() + ">"; }
    static const char* TypeNameSafe() { return Traits::TypeName(); }

    bool Failed(ByteReader& r, const std::string& where)
    {
        r.Fail(ListName() + ": damaged " + where);
        return false;
    }

    /// Channels that know e (attached and no longer new there); removal entries and the pending
    /// record of channel 0.
    void RecordRemoval(T& e, bool takeWorldLock)
    {
        TreeListBase& node = e;
        if (node.NewFlags() == node.Tracker().MaskInParent()) return;  // never reported anywhere
        TrackSet channels = node.Tracker().MaskInParent() & ~node.NewFlags();
        if (IsVcrPlayback()) channels &= ~kReplay;
        if (channels) this->m_removedIds.emplace(node.GetId(), channels);
        if (!(channels & kReplay)) return;
        if (!m_pending) m_pending = std::make_unique<ByteWriter>();
        ++m_pendingCount;
        Session* session = CurrentSession();
        if (takeWorldLock && session) session->WorldLock().Enter();
        if (takeWorldLock && session) session->ioMode = Session::IoMode::WritingChanges;
        Traits::WriteFull(e, *m_pending);
        const bool changed = Traits::HasChanges(e);
        m_pending->u8(changed ? 1 : 0);
        if (changed) Traits::RecordChanges(e, *m_pending);
        if (takeWorldLock && session) {
            session->ioMode = Session::IoMode::Idle;
            session->WorldLock().Leave();
        }
    }

    void WritePending(ByteWriter& w)
    {
        if (!w.count16(m_pendingCount, "removed elements")) return;
        if (m_pendingCount && m_pending) {
            if (!m_pending->ok()) w.Fail(m_pending->Error());
            w.bytes(m_pending->Data());
        }
        m_pending.reset();
        m_pendingCount = 0;
    }

    bool Lost(ByteReader& r, const std::string& text, std::uint16_t id)
    {
        r.Fail(text + " (" + ListName() + ", id " + std::to_string(id) + ")");
        return false;
    }

    /// u16 n, then n ids; sorted for the lookups of the id-list form.
    bool ReadIds(ByteReader& r, std::vector<std::uint16_t>& ids)
    {
        const std::uint16_t n = r.u16();
        if (!r.CheckCount(n, 2, (ListName() + " ids").c_str())) return false;
        ids.resize(n);
        for (auto& id : ids) id = r.u16();
        std::sort(ids.begin(), ids.end());
        return r.ok();
    }

    /// The removed ids of a client change record: each held one is removed and deleted; an absent one
    /// is ignored, or reported for the lists whose texts name it (units, missions).
    bool ReadRemovedIds(ByteReader& r, bool report)
    {
        std::vector<std::uint16_t> ids;
        if (!ReadIds(r, ids)) return false;
        for (std::uint16_t id : ids) {
            if (T* e = this->Find(id)) {
                this->Erase(e);
                Traits::AfterListChange();
            } else if (report) {
                ReportNonfatalError(std::string("Trying to delete ") + Traits::ClientNoun() + " that is not in the list");
            }
        }
        return true;
    }

    /// One new element of a client record: inserted, or replacing the held one of its id in place.
    bool ReadClientNewOne(ByteReader& r)
    {
        auto e = Traits::ReadClientNew(r);
        if (!e || !r.ok()) return Failed(r, "new element");
        Traits::AfterRead(*e);
        if (T* held = this->Find(e->GetId())) {
            if (!Traits::ClientSameKind(*held, *e))
                return Lost(r, std::string("A new ") + TypeNameSafe() + " was to be created with the same id as an existing one of a different kind", e->GetId());
            if constexpr (Traits::kClientKeepsHeldOnNew) return true;
            this->Erase(held);
        }
        this->Insert(std::move(e));
        Traits::AfterListChange();
        return true;
    }

    /// The change record of an id the list lacks, consumed by a scratch element bound with mask 0.
    bool ReadIntoScratch(ByteReader& r, std::uint16_t id, bool log)
    {
        std::unique_ptr<T> scratch = Traits::NewClientScratch();
        if (!scratch) return Lost(r, std::string("Update received for missing ") + TypeNameSafe() + ", synchronization lost.", id);
        Traits::ReadClientChanges(*scratch, r);
        if (log) PostGameMessage("Update received for missing IDList object of type " + std::string(TypeNameSafe()) + " # " + std::to_string(id) + "\n");
        return r.ok();
    }

    bool PlaybackRemovedIds(ByteReader& r, bool forward)
    {
        const std::uint16_t n = r.u16();
        if (!r.CheckCount(n, 2, (ListName() + " removed ids").c_str())) return false;
        for (std::uint16_t i = 0; i < n; ++i) {
            const std::uint16_t id = r.u16();
            if (!r.ok()) return false;
            if (forward)
                if (T* e = this->Find(id)) this->Erase(e);
        }
        return true;
    }

    /// Backward, the elements read go to `comeBack` for the caller to insert once the rest is undone.
    bool PlaybackRemovedElements(ByteReader& r, bool forward, std::vector<std::unique_ptr<T>>& comeBack)
    {
        const std::uint16_t n = r.u16();
        if (!r.CheckCount(n, Traits::kMinRecordBytes + 1, (ListName() + " removed elements").c_str())) return false;
        for (std::uint16_t i = 0; i < n; ++i) {
            auto e = Traits::ReadNew(r);
            if (!e) return Failed(r, "removed element " + std::to_string(i));
            const std::uint8_t flag = r.u8();
            if (!r.ok()) return false;
            if (flag > 1) return Failed(r, "removed element flag " + std::to_string(flag));
            if (flag == 1) {
                Traits::BindForPlayback(*e);
                Traits::PlaybackChanges(*e, r, forward);
                if (!r.ok()) return false;
            }
            Traits::AfterRead(*e);
            if (!forward) {
                comeBack.push_back(std::move(e));
            } else if constexpr (Traits::kRecordForm == IDListRecordForm::RemovalsAndChanges) {
                // This form has no removed-ids section: the removed element itself names the id.
                if (T* gone = this->Find(e->GetId())) this->Erase(gone);
            }
        }
        return true;
    }

    bool PlaybackEntries(ByteReader& r, bool forward)
    {
        const std::uint16_t n = r.u16();
        if (!r.CheckCount(n, 3, (ListName() + " entries").c_str())) return false;
        for (std::uint16_t i = 0; i < n; ++i) {
            const std::uint8_t code = r.u8();
            if (!r.ok()) return false;
            if (code == 'N') {
                auto e = Traits::ReadNew(r);
                if (!e) return Failed(r, "new element " + std::to_string(i));
                Traits::AfterRead(*e);
                if (forward) {
                    this->Insert(std::move(e));
                    Traits::AfterListChange();
                } else if (T* existing = this->Find(e->GetId())) {
                    this->Erase(existing);
                }
            } else if (code == 'C') {
                const std::uint16_t id = r.u16();
                if (!r.ok()) return false;
                if (!PlaybackOneChange(r, id, forward, true)) return false;
            } else {
                r.Fail(std::string(Traits::InvalidCodeText()) + ": code " + std::to_string(code) + " in " + ListName());
                return false;
            }
        }
        return true;
    }

    bool PlaybackChangedOnly(ByteReader& r, bool forward)
    {
        const std::uint16_t n = r.u16();
        if (!r.CheckCount(n, 2, (ListName() + " changes").c_str())) return false;
        for (std::uint16_t i = 0; i < n; ++i) {
            const std::uint16_t id = r.u16();
            if (!r.ok()) return false;
            if (!PlaybackOneChange(r, id, forward, false)) return false;
        }
        return true;
    }

    /// A change record for id: applied to the element, or, when the list lacks it, reported and consumed
    /// by a temporary. Without a temporary the entry cannot be skipped and the playback stops.
    bool PlaybackOneChange(ByteReader& r, std::uint16_t id, bool forward, bool mayUseTemporary)
    {
        if (T* e = this->Find(id)) {
            Traits::PlaybackChanges(*e, r, forward);
            return r.ok();
        }
        const std::string message =
            std::string("Update received for missing IDList object of type ") + TypeNameSafe() + " # " + std::to_string(id);
        PostGameMessage(message + "\n");
        std::unique_ptr<T> temporary = mayUseTemporary ? Traits::NewTemporary() : nullptr;
        if (!temporary) {
            r.Fail(message + ": its change record cannot be skipped; rest of " + ListName() + " playback abandoned");
            return false;
        }
        Traits::BindForPlayback(*temporary);
        Traits::PlaybackChanges(*temporary, r, forward);
        return r.ok();
    }

    std::unique_ptr<ByteWriter> m_pending;  // full records of removed elements, for backward playback
    std::uint32_t m_pendingCount = 0;       // refused at write above 65535
};
