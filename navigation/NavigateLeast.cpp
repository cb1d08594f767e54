/*
 * Passes leg checks to a replaceable test in one shared static; while empty, every leg passes.
 */
#include "navigation/NavigateLeast.h"

LegForUnitTest& LegForUnitTestHook()
{
    static LegForUnitTest test;
    return test;
}

bool IsLegForUnitLegal(Unit& unit, const LatLonPoint& from, const LatLonPoint& to)
{
    const LegForUnitTest& test = LegForUnitTestHook();
    return !test || test(unit, from, to);
}
