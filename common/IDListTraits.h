#pragma once
// What an id-keyed list needs to know about its element class T beyond TreeList<T>. Instances that
// depart from the common form specialise IDListTraits<T>, deriving from IDListDefaultTraits<T> and
// replacing only what differs (kind-coded creation, in-place records, change-only records, ...):
//
//   template <> struct IDListTraits<Side> : IDListDefaultTraits<Side> {
//       static constexpr IDListRecordForm kRecordForm = IDListRecordForm::ChangesOnly;
//       static constexpr bool kRecordsRemovals = false;
//       static constexpr bool kHasFilteredRead = false;
//       static std::unique_ptr<Side> NewTemporary() { return nullptr; }
//   };
//
// The specialisation must be visible wherever the list is used: declare it in the element's header.
// Kind-coded families (sensors, victory items) start from KindCodedListTraits.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/MemberChangeTracker.h"

/// The change-record forms of the recorded lists.
enum class IDListRecordForm : std::uint8_t {
    Standard,           // removed ids, removed elements, 'N'/'C' entries
    RemovalsAndChanges, // removed elements, then (id, changes) per changed element (sensor lists)
    ChangesOnly,        // (id, changes) per changed element; clears the list's marks (side lists)
    ChangesOnlyKeepMarks,  // the same, leaving the list's marks to the owner (victory conditions)
};

/// The forms of a list's per-client change write (the server's update body).
enum class IDListClientForm : std::uint8_t {
    CodeByte,     // removed ids, then (id, 'N' full record | 'C' changes) per new or changed element
    Split,        // removed ids, (id, changes) per changed element, u16 0, then the new elements whole
    ChangedOnly,  // (id, changes) per changed element; nothing is added or removed
    IdList,       // ids of the untouched elements, ids of the changed ones, then their changes
};

template <class T>
struct IDListTraits;

template <class T>
struct IDListDefaultTraits {
    static constexpr IDListRecordForm kRecordForm = IDListRecordForm::Standard;
    static constexpr IDListClientForm kClientForm = IDListClientForm::CodeByte;
    /// False: slots 1 and 2 are the plain removals even in a recorded list (side, victory conditions).
    static constexpr bool kRecordsRemovals = true;
    /// False: the filtered read reads nothing.
    static constexpr bool kHasFilteredRead = true;
    /// After a whole-list read, highestId := the last element's id.
    static constexpr bool kSetHighestAfterRead = true;
    /// After a playback the list's own channel-0 marks are cleared.
    static constexpr bool kClearMarksAfterPlayback = false;
    /// Least bytes of one full record: bounds the counts a stream may announce.
    static constexpr std::size_t kMinRecordBytes = 1;

    /// Name in the missing-element message: the element class's kListTypeName.
    static const char* TypeName()
    {
        if constexpr (requires { T::kListTypeName; }) return T::kListTypeName;
        else return "IDList element";
    }
    static const char* InvalidCodeText() { return "Invalid update code in Playback()"; }

    /// Creates an element from its full record; null when the stream fails.
    static std::unique_ptr<T> ReadNew(ByteReader& r)
    {
        auto e = std::make_unique<T>();
        e->Read(r);
        if (!r.ok()) return nullptr;
        return e;
    }
    static void WriteFull(T& e, ByteWriter& w) { e.Write(w); }
    /// What follows 'N' in a client change write; lists whose client record differs from the full
    /// record define WriteClientFull in their specialisation.
    static void WriteClientChanges(T& e, ByteWriter& w, MemberChangeTracker::TrackSet mask)
    {
        e.WriteClientChanges(w, mask);
    }
    /// The client's read of what WriteClientChanges wrote.
    static void ReadClientChanges(T& e, ByteReader& r) { e.ReadClientChanges(r); }
    /// What an element's 'N' (or a new element of the split form) carries; WriteClientFull's mirror.
    static std::unique_ptr<T> ReadClientNew(ByteReader& r) { return IDListTraits<T>::ReadNew(r); }
    /// Client reads: the noun of the split form's texts ("unit", "mission").
    static const char* ClientNoun() { return "element"; }
    /// Client reads, code-byte form: a change record for an absent id is a synchronisation loss with
    /// this text (null: it is read into a scratch element and dropped).
    static const char* UnknownChangeLoss() { return nullptr; }
    /// Client reads, code-byte form: an 'N' for a held id keeps the held element (threat zones).
    static constexpr bool kClientKeepsHeldOnNew = false;
    /// Client reads, code-byte form: an 'N' may replace a held element only when this says they agree.
    static bool ClientSameKind(T&, T&) { return true; }
    /// Client reads: a bound element to consume the change record of an id the client lacks; null
    /// when none can be made (the read then stops: synchronisation lost).
    static std::unique_ptr<T> NewClientScratch()
    {
        auto e = IDListTraits<T>::NewTemporary();
        if (e) IDListTraits<T>::BindForPlayback(*e);
        return e;
    }
    /// An element to consume the change record of an absent id; null when none can be made (the
    /// entry then cannot be skipped and the playback of the list stops).
    static std::unique_ptr<T> NewTemporary() { return std::make_unique<T>(); }

    static bool HasChanges(T& e) { return e.IsChanged(MemberChangeTracker::kReplayChannel); }
    static void RecordChanges(T& e, ByteWriter& w) { e.Record(w); }
    static void PlaybackChanges(T& e, ByteReader& r, bool forward) { e.Playback(r, forward); }
    /// Sizes a stand-alone element's tracker so its playback can read a changed-member bitmap.
    static void BindForPlayback(T& e) { e.BindTracker(0); }

    /// After an element was created from a stream (labels, owning unit, restored id).
    static void AfterRead(T&) {}
    /// After an insertion by a read or playback, and after a single removal.
    static void AfterListChange() {}
};

template <class T>
struct IDListTraits : IDListDefaultTraits<T> {};
