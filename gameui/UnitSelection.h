#pragma once
// The ids of the units the player has selected, in selection order (filled by the map's rubber band and
// clicks). Read and changed under the global UI lock.
#include <cstdint>
#include <vector>

std::vector<std::uint16_t> SelectedUnitIds();
void SetSelectedUnitIds(std::vector<std::uint16_t> ids);
