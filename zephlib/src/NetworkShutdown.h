#pragma once
// Ending every connection of an endpoint before its tables go.
#include <memory>

struct NetworkTables;

/// Ends every connection and waits (bounded) for their threads. When some thread does not finish,
/// the subscriber is cut off and the tables are left alive for it rather than freed under it.
void CloseConnectionsAndFree(std::unique_ptr<NetworkTables>& tables);
