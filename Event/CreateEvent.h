#pragma once
// The event factory: a type code read from a stream becomes an empty event of its class, which the
// caller fills with its Read.
#include <cstdint>
#include <memory>

#include "Event/GameEvent.h"

/// A new default event (time 0, serial 0) of the code's class. Code 0 gives null silently. A code
/// without a class, or one whose class this build cannot read, gives null and reports
/// "Attempted to create an event of unknown type: <code>" as a non-fatal error: the stream it came
/// from cannot be read further and its reader refuses it whole.
std::unique_ptr<GameEvent> CreateEvent(std::uint8_t code);
