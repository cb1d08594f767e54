#pragma once
// A temporary folder that is the working folder and the reduced export's folder while it lives, so a
// make-annexes &Ok writes its index lists and .DAT files there and nowhere else.
#include <unistd.h>

#include <string>

#include "Arena/GameSettings.h"
#include "support/TempFolder.h"

class ExportWorkingFolder : public TempFolder {
public:
    explicit ExportWorkingFolder(const std::string& tag = "export") : TempFolder(tag)
    {
        char here[4096];
        if (getcwd(here, sizeof here)) m_before = here;
        m_exportBefore = Game().exportDir;
        Game().exportDir = Dir() + "EXPORT/";
        m_entered = !Path().empty() && chdir(Path().c_str()) == 0;
    }
    ~ExportWorkingFolder()
    {
        if (m_entered && !m_before.empty() && chdir(m_before.c_str()) != 0) m_entered = false;
        Game().exportDir = m_exportBefore;
    }
    bool Entered() const { return m_entered; }
    std::string ExportDir() const { return Dir() + "EXPORT/"; }

private:
    std::string m_before, m_exportBefore;
    bool m_entered = false;
};
