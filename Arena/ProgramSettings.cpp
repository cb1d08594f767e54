/*
 * Keeps the one settings object, built when Program() is first called.
 */
#include "Arena/ProgramSettings.h"

ProgramSettings& Program()
{
    static ProgramSettings settings;
    return settings;
}

void ResetProgramSettings() { Program() = ProgramSettings{}; }
