#include "Arena/ScenarioHeader.h"

ScenarioHeader& DefaultScenarioHeader()
{
    static ScenarioHeader header;
    return header;
}
