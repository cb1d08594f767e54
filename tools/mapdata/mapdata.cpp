// mapdata: writes the game's map data from Debian's data packages: WORLD.cst, WORLD.cty and WORLD.ice
// tile files and sample map sections (<NAME>.map) with their terrain grids, into one folder; and the
// scenario creator's world files: bordr1.cty (the country tiles, valid from 1900: the year byte 0 and a
// spare byte after them), polar1-3.ice (the one ice file for every season), topo.dat and atmbase.dat. Every
// section is loaded back with the game's map loader and checked before anything is moved into place;
// on any fault nothing is written and the exit code is 1.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/mapdata/MapDataBuilder.h"

namespace fs = std::filesystem;
using namespace mapdata;

namespace {
const std::vector<SectionSpec> kSections = {
    {"CARIB", 25, -90, 10, -60, 1},      // Caribbean islands
    {"ISLANDS", 20, 110, 0, 130, 1},     // Philippines and Borneo: many islands
    {"PACIFIC", -5, 170, -25, -170, 1},  // Fiji and Tonga, across 180 degrees
    {"ROSS", -70, 160, -86, -150, 2},    // Ross Sea and its ice shelf, polar projection
    {"GLOBE", 90, -180, -90, 180, 1},    // the whole world: every coast and ice tile is checked
};
constexpr const char* kTileBase = "WORLD";

void Usage() {
    std::cerr << "usage: mapdata --out FOLDER [--shore binned_GSHHS_l.nc] [--border binned_border_l.nc]\n"
                 "               [--relief etopo5.cdf]\n";
}

bool WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    return static_cast<bool>(out);
}

int Fail(const std::string& text, const fs::path& temp) {
    std::error_code ec;
    if (!temp.empty()) fs::remove_all(temp, ec);
    std::cerr << "mapdata: " << text << "\n";
    return 1;
}
}  // namespace

int main(int argc, char** argv) {
    std::string shorePath = "/usr/share/gmt-gshhg/binned_GSHHS_l.nc";
    std::string borderPath = "/usr/share/gmt-gshhg/binned_border_l.nc";
    std::string reliefPath = "/usr/share/ferret-vis/data/etopo5.cdf";
    std::string outDir;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            Usage();
            return 2;
        }
        if (arg == "--out") outDir = argv[++i];
        else if (arg == "--shore") shorePath = argv[++i];
        else if (arg == "--border") borderPath = argv[++i];
        else if (arg == "--relief") reliefPath = argv[++i];
        else {
            Usage();
            return 2;
        }
    }
    if (outDir.empty()) {
        Usage();
        return 2;
    }
    const auto started = std::chrono::steady_clock::now();
    BinnedOutlines shore, border;
    ReliefGrid relief;
    std::string error;
    if (!ReadBinnedOutlines(shorePath, BinnedKind::Shoreline, shore, error) ||
        !ReadBinnedOutlines(borderPath, BinnedKind::Border, border, error) || !relief.Read(reliefPath, error))
        return Fail(error, {});

    MapDataBuilder builder(shore, border, relief);
    builder.BuildTileFiles();
    std::vector<std::pair<std::string, std::string>> files;  // name, bytes
    for (const auto& [ext, writer] : {std::pair<const char*, TileFileWriter*>{".cst", &builder.Coast()},
                                      {".cty", &builder.Country()}, {".ice", &builder.Ice()}}) {
        std::string bytes = writer->Bytes();
        if (bytes.empty()) return Fail(std::string("the ") + ext + " file cannot hold its outlines", {});
        files.emplace_back(kTileBase + std::string(ext), std::move(bytes));
    }
    for (const SectionSpec& spec : kSections) {
        std::string bytes;
        if (!builder.BuildSection(spec, kTileBase, bytes, error)) return Fail(error, {});
        files.emplace_back(spec.name + ".map", std::move(bytes));
    }
    const std::size_t sectionsEnd = files.size();
    {
        std::string border = files[1].second;
        border.push_back('\0');  // borders valid from 1900
        border.push_back('\0');  // spare
        files.emplace_back("bordr1.cty", std::move(border));
        for (const char* ice : {"polar1.ice", "polar2.ice", "polar3.ice"}) files.emplace_back(ice, files[2].second);
        std::string topo, climate;
        builder.BuildWorldGrids(topo, climate);
        files.emplace_back("topo.dat", std::move(topo));
        files.emplace_back("atmbase.dat", std::move(climate));
    }

    // Everything goes into a temporary folder first, is checked there, then moved into place.
    std::error_code ec;
    fs::create_directories(outDir, ec);
    const fs::path temp = fs::path(outDir) / ".mapdata-new";
    fs::remove_all(temp, ec);
    if (!fs::create_directory(temp, ec)) return Fail("cannot create " + temp.string(), {});
    for (const auto& [name, bytes] : files)
        if (!WriteFile(temp / name, bytes)) return Fail("cannot write " + (temp / name).string(), temp);
    for (std::size_t i = 3; i < sectionsEnd; ++i)
        if (!CheckSection(temp.string() + "/", files[i].second, error)) return Fail(files[i].first + ": " + error, temp);
    for (const auto& [name, bytes] : files) {
        fs::rename(temp / name, fs::path(outDir) / name, ec);
        if (ec) return Fail("cannot move " + name + " into " + outDir, temp);
    }
    fs::remove_all(temp, ec);

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    for (const auto& [name, bytes] : files) std::cout << name << " " << bytes.size() << " bytes\n";
    std::cout << "tiles with outlines: coast " << builder.Coast().TileCount() << ", country "
              << builder.Country().TileCount() << ", ice " << builder.Ice().TileCount() << "; " << seconds << " s\n";
    return 0;
}
