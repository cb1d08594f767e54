#pragma once
// The map's numbered messages (ids in MapTypes.h). Until the program's resource loader is installed as
// the source, the built-in texts below answer.
#include <cstdint>
#include <functional>
#include <string>

using MapTextSource = std::function<std::string(std::uint32_t id)>;

/// The text of a map message id; the installed source first, then the built-in text.
std::string MapResourceText(std::uint32_t id);
/// Installs (or with an empty function removes) the source of the texts; an empty answer falls back.
void SetMapTextSource(MapTextSource source);
