#pragma once
// The scenario's weather grid as the core library uses it; the grid itself is built by the scenario code,
// which installs its factory at start-up.
#include <cstdint>
#include <functional>
#include <memory>

#include "Math/LatLonPoint.h"
#include "Math/Q7Rect.h"
#include "common/ByteReader.h"

/// The grid's 12-byte answer for a position; all zero when there is none.
struct WeatherSample {
    std::uint8_t seaState = 0;
    std::uint8_t beaufort = 0;
    std::uint8_t cellByte2 = 0;
    std::uint8_t cellByte3 = 0;
    std::int32_t cellValue0 = 0;
    std::int32_t cellValue1 = 0;
};

class Weather {
public:
    /// Reads the grid; false when the stream fails.
    virtual bool Read(ByteReader& r) = 0;
    /// Advances the grid one step.
    virtual void Update(std::int32_t argument) = 0;
    virtual WeatherSample GetWeather(const LatLonPoint& position) const = 0;
    /// Overlays over a geographic box: wind (window flag 0x20000) and two cell values (0x40000, 0x80000).
    virtual void DrawWindOverlay(const Q7Rect& box) const = 0;
    virtual void DrawSecondOverlay(const Q7Rect& box) const = 0;
    virtual void DrawThirdOverlay(const Q7Rect& box) const = 0;
    virtual ~Weather() = default;
};

/// Builds the grid over the map boundary with the file's parameter byte.
using WeatherFactory = std::function<std::unique_ptr<Weather>(const Q7Rect& boundary, std::uint8_t parameter)>;
void SetWeatherFactory(WeatherFactory factory);

/// The session's weather: the grid (absent without weather), the file's "weather present" byte and the
/// update-due flag (set by the weather alarm, handed to the next Weather::Update).
struct WeatherHolder {
    std::unique_ptr<Weather> weather;
    std::uint8_t present = 0;
    std::uint8_t updateDue = 0;
};
