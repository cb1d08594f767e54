/*
 * Holds the process-wide build kind, which is Game until set.
 */
#include "MISSION/MissionBuild.h"

#include <atomic>

namespace missions {
namespace {
std::atomic<Build> g_build{Build::Game};
}  // namespace

void SetBuild(Build b) { g_build = b; }
Build GetBuild() { return g_build; }
}  // namespace missions
