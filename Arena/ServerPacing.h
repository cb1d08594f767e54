#pragma once
// The server build's tick paces its clients: before a paced second it asks whether the session's
// clients all have the last update (the tick stays at its pacing step until they do), and after it the
// cycle's update goes out. The game and the editors set nothing: their tick paces real time only.
class Session;

struct ServerPacing {
    /// False holds the tick at its pacing step (the session keeps pumping its messages).
    bool (*mayPace)(Session& game) = nullptr;
    /// One paced second has passed: the clients' update is written and sent.
    void (*paced)(Session& game) = nullptr;
};
/// Set once at start-up by the server; empty hooks bring back the plain pacing.
void SetServerPacing(const ServerPacing& pacing);
const ServerPacing& GetServerPacing();
