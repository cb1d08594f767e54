#pragma once
// Weather at a position, the weather overlays of a map window, and the weather section of scenario files.
#include <cstdint>

#include "Math/LatLonPoint.h"
#include "Math/XYRect.h"
#include "common/ByteReader.h"
#include "common/FormatVersion.h"
#include "common/Weather.h"

/// Map-window flags that select the weather overlays.
inline constexpr std::uint32_t kWindOverlayFlag = 0x20000;
inline constexpr std::uint32_t kSecondWeatherOverlayFlag = 0x40000;
inline constexpr std::uint32_t kThirdWeatherOverlayFlag = 0x80000;

/// The grid's sample when the position lies within the current map and there is weather; else zeros.
void GetWeatherAt(const WeatherHolder& holder, const LatLonPoint& position, WeatherSample& out);
void GetWeatherAtPosition(const LatLonPoint& position, WeatherSample& out);
void DrawWeatherLayers(const WeatherHolder& holder, const XYRect& visible, std::uint32_t windowFlags);

/// Reads: u8 present, u8 parameter (files from 2.1.10.0 on), then the grid when present. False when the
/// section is cut short, no grid can be built, or the grid fails to read.
bool ReadWeatherSection(WeatherHolder& holder, ByteReader& r, const FormatVersion& fileVersion);
/// As above with the version of the file the current session is reading.
bool ReadWeatherSection(WeatherHolder& holder, ByteReader& r);
