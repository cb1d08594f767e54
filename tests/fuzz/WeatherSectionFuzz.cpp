// The weather section of scenario files (present byte, margin byte from 2.1.10.0 on, the grid) with the
// real grid over a small map. Byte 0 bit 0 picks an older file. A grid that reads writes back the same
// bytes and reads again.
#include "FuzzTarget.h"
#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "Map/Map.h"
#include "common/ByteReader.h"
#include "common/FormatVersion.h"
#include "common/WeatherAtPosition.h"
#include "scenario/Weather.h"

namespace {
// A map from 12 N to 10 N and 0 to 2 E: a grid of 5 x 5 cells, 13 x 13 with the margin.
const Q7Rect kBoundary(12 * 245760, 0, 10 * 245760, 2 * 245760);

Session& MapSession()
{
    static Session* session = [] {
        auto* s = new Session;
        s->map = std::make_unique<Map>(kBoundary, 1, LatLonPoint(11 * 245760, 245760));
        return s;
    }();
    SetCurrentSession(session);
    return *session;
}

std::string Section(bool margin, std::uint8_t chance)
{
    WeatherHolder holder;
    auto grid = std::make_unique<WeatherGrid>(kBoundary, margin);
    grid->changeChance = static_cast<std::int8_t>(chance);
    grid->baseTemperature = 310;
    grid->temperatureStep = -2;
    for (std::int32_t r = 0; r < grid->Rows(); ++r)
        for (std::int32_t c = 0; c < grid->Columns(); ++c) {
            Weather_Cell& cell = grid->Cell(r, c);
            cell.pressure = static_cast<std::uint16_t>(10000 + 7 * r + 3 * c);
            cell.windSpeed = 4096 * (r + c);
            cell.moisture = static_cast<std::int8_t>(c % 20);
        }
    holder.weather = std::move(grid);
    ByteWriter w;
    WriteWeatherSection(holder, w);
    return w.Data();
}
}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    if (size == 0) return 0;
    MapSession();
    InstallWeatherGrid();
    const bool older = data[0] & 1;
    const FormatVersion version = older ? FormatVersion(2, 1, 9, 0) : FormatVersion(3, 7, 2, 4);
    ByteReader r(FuzzBytes(data + 1, size - 1));
    WeatherHolder holder;
    if (ReadWeatherSection(holder, r, version) && holder.weather) {
        WeatherSample sample;
        GetWeatherAt(holder, LatLonPoint(11 * 245760, 245760), sample);
        if (!older) {
            ByteWriter once;
            WriteWeatherSection(holder, once);
            WeatherHolder again;
            ByteReader back(once.Data());
            FuzzCheck(ReadWeatherSection(again, back, version), "a written grid reads again");
            ByteWriter twice;
            WriteWeatherSection(again, twice);
            FuzzCheck(twice.Data() == once.Data(), "a grid read back writes the same bytes");
        }
    }
    SetWeatherFactory(nullptr);
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    return {
        {"absent", std::string("\0\0\0", 3)},
        {"grid", std::string(1, '\0') + Section(false, 30)},
        {"grid-margin", std::string(1, '\0') + Section(true, 100)},
        {"older-grid", std::string(1, '\1') + Section(false, 0).erase(1, 1)},
    };
}
