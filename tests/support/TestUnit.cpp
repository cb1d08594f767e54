#include "support/TestUnit.h"

#include "Arena/Entities/Facility.h"

namespace testunit {

namespace {
constexpr char kLetters[] = {'S', 'U', 'P', 'F', 'W'};
}

void RegisterTestUnits()
{
    for (char c : kLetters) RegisterUnitClass(c, [c] { return std::make_unique<TestUnit>(c); });
}

void UnregisterTestUnits()
{
    for (char c : kLetters) RegisterUnitClass(c, {});
    // The group model registers its facility at start-up: later tests of the same run read 'F' units.
    RegisterUnitClass('F', [] { return std::make_unique<Facility>(); });
}

FormatVersion CurrentFileVersion() { return FormatVersion(3, 10, 0, 29); }

}  // namespace testunit
