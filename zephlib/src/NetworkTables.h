#pragma once
// The three tables of one endpoint, made before its first connection and freed after its last.
#include "ConnectionRegistry.h"
#include "GroupRegistry.h"
#include "ReceiveStore.h"
#include "zephlib/INetwork.h"

struct NetworkTables {
    explicit NetworkTables(NetworkSubscriber* subscriber, const NetworkAdmission& rules = {})
        : admission(rules), groups(subscriber, store, connections)
    {
    }
    /// What the server end lets in (a client's end keeps the defaults).
    const NetworkAdmission admission;
    ReceiveStore store;
    ConnectionRegistry connections;
    GroupRegistry groups;
};
