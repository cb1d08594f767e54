#pragma once
// A linked list with its own change tracker, attaching every inserted element to it, and a stream form:
// u16 count, then each element's record, head first. Readers check the stream and stop at the first
// damaged record; writers refuse more than 65535 elements.
#include <cstddef>
#include <memory>

#include "Arena/CurrentSession.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/ListOf.h"

/// Record of one element in the stream form; instances whose list writes the record itself specialise.
template <class T>
struct ListOfDefaultTraits {
    static constexpr std::size_t kMinRecordBytes = 1;
    static bool ReadRecord(T& e, ByteReader& r)
    {
        e.Read(r);
        return r.ok();
    }
    static void WriteRecord(T& e, ByteWriter& w) { e.Write(w); }
};
template <class T>
struct ListOfTraits : ListOfDefaultTraits<T> {};

template <class T>
class ListOfFileMgr : public ListOf<T> {
    using Base = ListOf<T>;
    using Traits = ListOfTraits<T>;

public:
    using TrackSet = MemberChangeTracker::TrackSet;

    ListOfFileMgr() = default;
    ~ListOfFileMgr() override
    {
        m_tracker.SetParent(nullptr, 0, 0);
        Base::RemoveAll();
    }

    void InsertHead(T* chain) override
    {
        Attach(chain);
        Base::InsertHead(chain);
    }
    void Append(T* chain) override
    {
        Attach(chain);
        Base::Append(chain);
    }
    void InsertBefore(T* chain, T* member) override
    {
        Attach(chain);
        Base::InsertBefore(chain, member);
    }
    void InsertAfter(T* chain, T* member) override
    {
        Attach(chain);
        Base::InsertAfter(chain, member);
    }
    /// Marks the list changed (and so its owner), detaches the member, then takes it out.
    void Remove(T* member) override
    {
        if (!member) return;
        if (m_tracker.InUse()) {
            m_tracker.MarkChanged(m_tracker.MaskInParent(), 0);
            Base::AsNode(member)->Tracker().SetParent(nullptr, 0, 0);
        }
        Base::Remove(member);
    }

    bool Write(ByteWriter& w)
    {
        if (!w.count16(this->Count(), "ListOfFileMgr")) return false;
        const TrackSet mask = SessionRecordMask();
        for (T* e = this->First(); e; e = Base::AsNode(e)->Next()) {
            Traits::WriteRecord(*e, w);
            Base::AsNode(e)->ClearNewFlags(mask);
        }
        return w.ok();
    }
    /// The list written whole inside a client change write: afterwards no node is new or changed on
    /// mask, and neither is the list.
    bool WriteWhole(ByteWriter& w, TrackSet mask)
    {
        const bool ok = Write(w);
        for (T* e = this->First(); e; e = Base::AsNode(e)->Next()) {
            Base::AsNode(e)->ClearNewFlags(mask);
            Base::AsNode(e)->ClearChanges(mask);
        }
        m_tracker.Clear(mask);
        return ok;
    }
    /// Appends the records read; stops (false) at the first record the stream cannot complete.
    bool Read(ByteReader& r)
    {
        const std::uint16_t n = r.u16();
        if (!r.CheckCount(n, Traits::kMinRecordBytes, "ListOfFileMgr")) return false;
        for (std::uint16_t i = 0; i < n; ++i) {
            auto e = std::make_unique<T>();
            if (!Traits::ReadRecord(*e, r)) {
                r.Fail("ListOfFileMgr: damaged record " + std::to_string(i) + " of " + std::to_string(n));
                return false;
            }
            this->Append(e.release());
        }
        return true;
    }
    /// The client's read of WriteWhole: the list's elements are replaced by the ones read.
    bool ReadWhole(ByteReader& r)
    {
        this->RemoveAll();
        return Read(r);
    }
    bool WriteAndReset(ByteWriter& w)
    {
        const bool ok = Write(w);
        ClearReplayChannel();
        return ok;
    }
    bool ReadReplace(ByteReader& r)
    {
        this->RemoveAll();
        const bool ok = Read(r);
        ClearReplayChannel();
        return ok;
    }
    void ResetTracking(TrackSet mask)
    {
        m_tracker.Reset(1);
        m_tracker.Clear(mask);
        for (T* e = this->First(); e; e = Base::AsNode(e)->Next()) {
            Base::AsNode(e)->Tracker().SetParent(&m_tracker, mask, 0);
            Base::AsNode(e)->ResetTracking(mask);
        }
    }
    MemberChangeTracker& Tracker() { return m_tracker; }

private:
    /// Attaches every node of the chain (all of it, wherever the given node stands in it).
    void Attach(T* chain)
    {
        if (!chain || !m_tracker.InUse()) return;
        const TrackSet mask = m_tracker.MaskInParent();
        for (T* e = LinkedList<T>::GetFirst(chain); e; e = Base::AsNode(e)->Next()) {
            auto* node = Base::AsNode(e);
            if (node->InList()) return;  // refused by the insert itself
            node->Tracker().SetParent(&m_tracker, mask, 0);
            node->ResetTracking(mask);
            node->SetNewFlags(mask);
        }
    }
    void ClearReplayChannel()
    {
        for (T* e = this->First(); e; e = Base::AsNode(e)->Next()) {
            Base::AsNode(e)->ClearNewFlags(MemberChangeTracker::kReplayChannel);
            Base::AsNode(e)->ClearChanges(MemberChangeTracker::kReplayChannel);
        }
        m_tracker.Clear(MemberChangeTracker::kReplayChannel);
    }

    MemberChangeTracker m_tracker;
};
