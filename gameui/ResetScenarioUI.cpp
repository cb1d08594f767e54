#include "gameui/ResetScenarioUI.h"

#include <atomic>

namespace {
std::atomic<unsigned long> g_count{0};
}

void ResetScenarioUI() { ++g_count; }

unsigned long ResetScenarioUICount() { return g_count.load(); }
