/*
 * Answers each lookup with false and each getter with one fixed text, so the getters need no
 * FindAddress call before them.
 */
#include "common/CoffDebugInfo.h"

namespace {
const char* const kNotAvailable = "Information not available";
}

bool CoffDebugInfo::FindAddress(std::uintptr_t, std::uintptr_t) { return false; }
std::string CoffDebugInfo::GetModuleName() { return kNotAvailable; }
std::string CoffDebugInfo::GetFileName() { return kNotAvailable; }
std::string CoffDebugInfo::GetSymbolName() { return kNotAvailable; }
std::string CoffDebugInfo::GetLineNumber() { return kNotAvailable; }
