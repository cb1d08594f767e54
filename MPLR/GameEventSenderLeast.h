#pragma once
// Least form of the multiplayer client's way to the server for game events: the unit code of the client
// program hands over the events it would otherwise queue. Until the client's message layer exists the
// events are kept, in order, for whoever takes them (that layer, or a test).
#include <memory>
#include <vector>

class GameEvent;

/// Takes the event (null is ignored).
void SendGameEvent(GameEvent* event);
/// The events sent since the last call, oldest first; the sender is empty afterwards.
std::vector<std::unique_ptr<GameEvent>> TakeSentGameEvents();
