#pragma once
// The one start-up call through which the unit model gives the platform database what it needs of
// aircraft and weapons: the derived figures, the external model tables, and the 'P' and 'W' classes of
// the unit factory.

/// Registers the plane and weapon unit classes and fills the database's five unit-model hooks.
void InstallAircraftAndWeaponModels();
