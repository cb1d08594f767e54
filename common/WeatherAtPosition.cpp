/*
 * Samples, draws and loads the weather grid kept in a WeatherHolder. Loading builds the grid with
 * the installed factory over the current map's boundary, then lets the grid read itself from the
 * stream. Sampling and drawing pass through to that grid and need a current map as well, so the
 * factory must be installed before a section with weather is read.
 */
#include "common/WeatherAtPosition.h"

#include <utility>

#include "Arena/CurrentSession.h"
#include "Map/Map.h"

namespace {
WeatherFactory& Factory() {
    static WeatherFactory factory;  // set once at start-up, before any scenario is read
    return factory;
}
const FormatVersion kWeatherParameterVersion(2, 1, 10, 0);
}  // namespace

void SetWeatherFactory(WeatherFactory factory) { Factory() = std::move(factory); }

void GetWeatherAt(const WeatherHolder& holder, const LatLonPoint& position, WeatherSample& out) {
    // Zeroed first, so a position off the map or a missing grid never leaves the caller's earlier
    // sample in place.
    out = WeatherSample{};
    const Map* map = CurrentMap();
    if (holder.weather && map && map->Contains(position)) out = holder.weather->GetWeather(position);
}

void GetWeatherAtPosition(const LatLonPoint& position, WeatherSample& out) {
    const Session* s = CurrentSession();
    if (!s) {
        out = WeatherSample{};
        return;
    }
    GetWeatherAt(s->weather, position, out);
}

void DrawWeatherLayers(const WeatherHolder& holder, const XYRect& visible, std::uint32_t flags) {
    if (!holder.weather) return;
    if (!(flags & (kWindOverlayFlag | kSecondWeatherOverlayFlag | kThirdWeatherOverlayFlag))) return;
    const Map* map = CurrentMap();
    if (!map) return;
    Q7Rect box;
    map->GetVisibleLatLonRect(visible, box);
    if (flags & kWindOverlayFlag) holder.weather->DrawWindOverlay(box);
    if (flags & kSecondWeatherOverlayFlag) holder.weather->DrawSecondOverlay(box);
    if (flags & kThirdWeatherOverlayFlag) holder.weather->DrawThirdOverlay(box);
}

bool ReadWeatherSection(WeatherHolder& holder, ByteReader& r, const FormatVersion& version) {
    const std::uint8_t present = r.u8();
    const bool hasParameter = version >= kWeatherParameterVersion;
    const std::uint8_t parameter = hasParameter ? r.u8() : 0;
    // Checked before the holder is touched, so a header cut short leaves it as it was.
    if (!r.ok()) return false;
    holder.present = present;
    if (present == 0) return true;
    const Map* map = CurrentMap();
    const WeatherFactory& factory = Factory();
    if (!factory) {
        r.Fail("weather section: no weather grid available to read it");
        return false;
    }
    holder.weather = factory(map ? map->Boundary() : Q7Rect(), parameter);
    if (!holder.weather || !holder.weather->Read(r)) return false;
    if (!hasParameter) holder.weather->Update(1);
    return true;
}

bool ReadWeatherSection(WeatherHolder& holder, ByteReader& r) {
    const Session* s = CurrentSession();
    return ReadWeatherSection(holder, r, s ? s->fileVersion : FormatVersion());
}
