// The weather section of scenario files (present byte, parameter byte from 2.1.10.0 on, the grid).
// Byte 0 bit 0 picks an older file; bit 1 installs a grid. The scenario code brings the real grid; until
// then the grid here reads a counted block, so the section's own handling is what this covers.
#include "FuzzTarget.h"
#include "common/ByteReader.h"
#include "common/FormatVersion.h"
#include "common/WeatherAtPosition.h"

namespace {

class CountedGrid : public Weather {
public:
    bool Read(ByteReader& r) override
    {
        const std::uint16_t n = r.u16();
        if (!r.CheckCount(n, 4, "weather grid")) return false;
        cells_.resize(n);
        for (auto& c : cells_) c = r.u32();
        return r.ok();
    }
    void Update(std::int32_t) override {}
    WeatherSample GetWeather(const LatLonPoint&) const override { return {}; }
    void DrawWindOverlay(const Q7Rect&) const override {}
    void DrawSecondOverlay(const Q7Rect&) const override {}
    void DrawThirdOverlay(const Q7Rect&) const override {}

private:
    std::vector<std::uint32_t> cells_;
};

}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    if (size == 0) return 0;
    if (data[0] & 2)
        SetWeatherFactory([](const Q7Rect&, std::uint8_t) { return std::make_unique<CountedGrid>(); });
    else
        SetWeatherFactory(nullptr);
    const FormatVersion version = (data[0] & 1) ? FormatVersion(2, 1, 9, 0) : FormatVersion(3, 7, 2, 4);
    ByteReader r(FuzzBytes(data + 1, size - 1));
    WeatherHolder holder;
    if (ReadWeatherSection(holder, r, version) && holder.weather) {
        WeatherSample sample;
        GetWeatherAt(holder, LatLonPoint(0, 0), sample);
    }
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    return {
        {"absent", std::string("\0\0\0", 3)},
        {"grid", std::string("\2\1\7\2\0", 5) + std::string(8, '\x11')},
        {"older-grid", std::string("\3\1\1\0", 4) + std::string(4, '\x22')},
    };
}
