/*
 * Keeps one process-wide 16-bit value, zero until set, in an atomic.
 */
#include "gameui/XOAssistance.h"

#include <atomic>

namespace {
std::atomic<std::uint16_t> g_xo{0};
}  // namespace

void SetXOAssistance(std::uint16_t value) { g_xo = value; }
std::uint16_t XOAssistance() { return g_xo; }
