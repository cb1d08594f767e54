#pragma once
// The three tables of one endpoint, made before its first connection and freed after its last.
#include "ConnectionRegistry.h"
#include "GroupRegistry.h"
#include "ReceiveStore.h"

struct NetworkTables {
    explicit NetworkTables(NetworkSubscriber* subscriber) : groups(subscriber, store, connections) {}
    ReceiveStore store;
    ConnectionRegistry connections;
    GroupRegistry groups;
};
