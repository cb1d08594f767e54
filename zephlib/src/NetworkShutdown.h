#pragma once
// Ending every connection of an endpoint before its tables go.
#include <memory>

struct NetworkTables;

/// How long an endpoint's release waits for its receive threads.
extern int g_networkCloseWait_ms;

/// Ends every connection and waits (bounded) for their threads. When some thread does not finish,
/// the subscriber is cut off and the tables are left alive for it rather than freed under it.
void CloseConnectionsAndFree(std::unique_ptr<NetworkTables>& tables);
