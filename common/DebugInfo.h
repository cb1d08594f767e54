#pragma once
// Debug-information provider consulted by the crash report for each address it lists.
#include <cstdint>
#include <string>

class DebugInfo {
public:
    /// Whether information exists for `address` in the module loaded at `moduleBase`; a provider that
    /// has it selects that address for the four getters.
    virtual bool FindAddress(std::uintptr_t address, std::uintptr_t moduleBase) = 0;
    virtual std::string GetModuleName() = 0;
    virtual std::string GetFileName() = 0;
    virtual std::string GetSymbolName() = 0;
    virtual std::string GetLineNumber() = 0;
    virtual ~DebugInfo() = default;
};
