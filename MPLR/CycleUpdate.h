#pragma once
// What one simulation update tells the clients of a hosted game. For now the clock alone: the game time
// and the time compression (u32, u16); the units', networks' and sides' changes join it with the
// clients' change list.
#include "common/ByteReader.h"
#include "common/ByteWriter.h"

class Session;

void WriteCycleUpdate(Session& game, ByteWriter& w);
/// Reads what WriteCycleUpdate wrote; false on a short or damaged update.
bool ReadCycleUpdate(ByteReader& r, std::uint32_t& gameTime, std::uint16_t& compression);
