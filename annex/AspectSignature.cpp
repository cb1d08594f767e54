/*
 * Reads and writes three signed 16-bit strengths in the fixed order bow, side, stern.
 */
#include "annex/AspectSignature.h"

#include "common/ByteReader.h"
#include "common/ByteWriter.h"

void AspectSignature::Read(ByteReader& r)
{
    bow = r.i16();
    side = r.i16();
    stern = r.i16();
}

void AspectSignature::Write(ByteWriter& w) const
{
    w.i16(bow);
    w.i16(side);
    w.i16(stern);
}
