#include "Arena/SessionSettings.h"

namespace {
SessionSettings g_settings;
}  // namespace

// Filled once at start-up, before any session exists; read-only afterwards.
const SessionSettings& GetSessionSettings() { return g_settings; }

void SetSessionSettings(const SessionSettings& settings) { g_settings = settings; }
