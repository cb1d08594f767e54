#include "gameui/ShowScenarioResults.h"

#include "Arena/CurrentSession.h"

void ShowScenarioResults(int)
{
    if (Session* s = CurrentSession()) s->closing = 1;
}
