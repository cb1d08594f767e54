#include "navigation/Navigator.h"

void Navigator::Step() { ++m_steps; }

bool Navigator::Write(ByteWriter& w) const
{
    w.u16(0);
    return w.ok();
}

bool Navigator::Read(ByteReader& r)
{
    const std::uint16_t count = r.u16();
    if (!r.ok()) return false;
    if (count != 0) {
        r.Fail("path requests cannot be read yet");
        return false;
    }
    return true;
}
