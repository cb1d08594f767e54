#pragma once
// The list targets' input, as a saved game and a replay hold it: byte 0 (bit 0: play backwards; bit 4:
// read the list filtered too), the whole list, then one change record played onto it. A list read whole is written, read and written
// again: both writes must agree.
#include <functional>
#include <string>
#include <string_view>

#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "FuzzTarget.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/DiagnosticHandlers.h"
#include "common/MemberChangeTracker.h"
#include "common/GameErrors.h"

/// A loaded game being replayed, messages and reports dropped.
inline Session& FuzzReplaySession()
{
    static Session* session = [] {
        auto* s = new Session;
        s->state = Session::kStateLoaded;
        s->replayPlayback = 1;
        SetCurrentSession(s);
        SetGameMessageListener([](const std::string&) {});
        SetErrorHandler([](const std::string&) {});
        return s;
    }();
    return *session;
}

template <class List>
void FuzzListAndPlayback(std::string_view bytes)
{
    FuzzReplaySession();
    if (bytes.empty()) return;
    const bool forward = (bytes[0] & 1) == 0;
    ByteReader r(bytes.substr(1));
    MemberChangeTracker owner;
    owner.Reset(1);
    List list;
    if (!list.Read(r)) return;
    ByteWriter once;
    if (list.Write(once)) {
        List again;
        ByteReader back(once.Data());
        FuzzCheck(again.Read(back) && back.Left() == 0, "a written list reads back");
        ByteWriter twice;
        again.Write(twice);
        FuzzCheck(twice.Data() == once.Data(), "a list read back writes the same bytes");
    }
    if (bytes[0] & 0x10) {
        // The same list again, keeping only the ids the first read holds, as a filtered load does.
        ByteReader again(bytes.substr(1));
        List filtered;
        filtered.ReadFiltered(again, list);
    }
    list.Tracker().SetParent(&owner, 0, 0);
    list.ResetTracking(0);
    list.Playback(r, forward);
}

/// Two seeds (forward, backward): the list `fill` makes, then the record of what `change` does to it.
template <class List>
void AddListSeeds(std::vector<FuzzSeed>& seeds, const std::string& name, const std::function<void(List&)>& fill,
                  const std::function<void(List&)>& change)
{
    Session& session = FuzzReplaySession();
    session.replayPlayback = 0;
    List list;
    fill(list);
    ByteWriter start;
    list.Write(start);
    MemberChangeTracker owner;
    owner.Reset(1);
    list.Tracker().SetParent(&owner, 1, 0);
    list.ResetTracking(1);
    change(list);
    ByteWriter frame;
    list.Record(frame);
    session.replayPlayback = 1;
    seeds.push_back({name + "-forward", std::string(1, '\0') + start.Data() + frame.Data()});
    seeds.push_back({name + "-backward", std::string(1, '\1') + start.Data() + frame.Data()});
}
