#include "editor/database/SanityChecks.h"

bool SanityChecksResult::AllWritten() const
{
    return loadouts.written && magazines.written && mounts.written && planes.written && sensors.written &&
           ships.written && submarines.written && weapons.written;
}

SanityChecksResult RunSanityChecks()
{
    SanityChecksResult r;
    r.loadouts = CheckLoadouts();
    r.magazines = CheckMagazines();
    r.mounts = CheckMounts();
    r.planes = CheckPlanes();
    r.sensors = CheckSensors();
    r.ships = CheckShips();
    r.submarines = CheckSubmarines();
    r.weapons = CheckWeapons();
    return r;
}
