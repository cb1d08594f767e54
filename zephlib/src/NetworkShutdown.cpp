#include "NetworkShutdown.h"

#include <chrono>
#include <thread>

#include "NetworkConnection.h"
#include "NetworkTables.h"
#include "zephlib/Logger.h"

namespace {
constexpr int kCloseWait_ms = 10000;
}

void CloseConnectionsAndFree(std::unique_ptr<NetworkTables>& tables)
{
    if (!tables) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCloseWait_ms);
    bool done = tables->connections.CloseAllAndWait(kCloseWait_ms);
    // After its cleanup a receive thread only drops its last references; let it finish.
    while (done && NetworkConnection::RunningThreads() != 0) {
        if (std::chrono::steady_clock::now() >= deadline) done = false;
        else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!done) {
        tables->groups.DetachSubscriber();
        *Logger::GetInstance("") << "Network: a receive thread did not end in time; its tables are left behind\n";
        static_cast<void>(tables.release());  // deliberately kept: a late thread may still use them
        return;
    }
    tables.reset();
}
