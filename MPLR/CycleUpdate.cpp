/*
 * Writes and reads the clock in one fixed order, time before compression; without an arena both go
 * out as zero.
 */
#include "MPLR/CycleUpdate.h"

#include "Arena/Arena.h"
#include "Arena/Session.h"

void WriteCycleUpdate(Session& game, ByteWriter& w)
{
    w.u32(game.arena ? game.arena->GameTime() : 0);
    w.u16(game.arena ? game.arena->GetTimeCompression() : 0);
}

bool ReadCycleUpdate(ByteReader& r, std::uint32_t& gameTime, std::uint16_t& compression)
{
    gameTime = r.u32();
    compression = r.u16();
    return r.ok();
}
