#pragma once
// The provider the programs install: no symbol tables are shipped, so it never has information.
#include "common/DebugInfo.h"

class CoffDebugInfo : public DebugInfo {
public:
    bool FindAddress(std::uintptr_t address, std::uintptr_t moduleBase) override;
    std::string GetModuleName() override;
    std::string GetFileName() override;
    std::string GetSymbolName() override;
    std::string GetLineNumber() override;
};
