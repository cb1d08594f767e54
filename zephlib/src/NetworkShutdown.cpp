#include "NetworkShutdown.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "NetworkConnection.h"
#include "NetworkTables.h"
#include "zephlib/Logger.h"

int g_networkCloseWait_ms = 10000;

namespace {
// Tables given up on are kept reachable here, never freed under a late thread.
std::vector<std::unique_ptr<NetworkTables>>& Abandoned()
{
    static auto* kept = new std::vector<std::unique_ptr<NetworkTables>>();
    return *kept;
}
}  // namespace

void CloseConnectionsAndFree(std::unique_ptr<NetworkTables>& tables)
{
    if (!tables) return;
    // What was sent before the release (a last message to everyone) goes out first, within bounds.
    tables->connections.FlushAll(std::min(g_networkCloseWait_ms, 2000));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_networkCloseWait_ms);
    bool done = tables->connections.CloseAllAndWait(g_networkCloseWait_ms);
    // After its cleanup a receive thread only drops its last references; let it finish.
    while (done && NetworkConnection::RunningThreads() != 0) {
        if (std::chrono::steady_clock::now() >= deadline) done = false;
        else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!done) {
        tables->groups.DetachSubscriber();
        *Logger::GetInstance("") << "Network: a receive thread did not end in time; its tables are left behind\n";
        Abandoned().push_back(std::move(tables));
        return;
    }
    tables.reset();
}
