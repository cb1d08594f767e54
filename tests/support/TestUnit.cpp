#include "support/TestUnit.h"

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
}

FormatVersion CurrentFileVersion() { return FormatVersion(3, 10, 0, 29); }

}  // namespace testunit
