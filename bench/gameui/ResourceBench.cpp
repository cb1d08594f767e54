/*
 * Times two resource paths: fetching a short text through ResourceLoader, and decoding a PCX image
 * held in memory. Each benchmark prepares its data before the timed loop, so writing files and
 * encoding stay out of the figures.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "common/IniFile.h"
#include "gameui/PcxPicture.h"
#include "common/ResourceLoader.h"
#include "tools/rescomp/ResFile.h"

namespace {
/// A text cached after the first load: each round is a cache hit and a free.
void CachedTextLoadFree(benchmark::State& state)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "orvanel_bench_res";
    std::filesystem::create_directories(dir);
    // The explicit length 9 keeps the terminating zero in the text. The stream is a temporary, so
    // the file is flushed and closed before the loader is initialised.
    std::ofstream(dir / "T.RES", std::ios::binary) << rescomp::ResFileBytes(0x7B, {std::string("Main Map\0", 9)});
    std::ofstream(dir / "b.ini") << "[Orvanel3]\nResDirCount=1\nResDir1=" << dir.string() << "/\n";
    IniFile ini((dir / "b.ini").string());
    ResourceLoader::Initialize(ini, "Orvanel3", dir.string() + "/", "");
    ResourceLoader::Load(0x7B0000);
    for (auto _ : state) {
        std::string text = ResourceLoader::Load(0x7B0000);
        benchmark::DoNotOptimize(text);
    }
    ResourceLoader::Shutdown();
    std::filesystem::remove_all(dir);
}
BENCHMARK(CachedTextLoadFree);

/// A 640 x 480 picture of mixed runs decoded into pixels.
void DecodeFullScreenPicture(benchmark::State& state)
{
    std::vector<std::uint8_t> pixels(640 * 480);
    // Left of column 320 pixels come in runs of 7; to the right, adding i % 3 makes neighbours
    // differ. Values reach 201, and PCX must escape bytes from 192 up even when single.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>((i / 7) % 200 + (i % 640 < 320 ? 0 : i % 3));
    std::vector<std::uint8_t> rgb(768, 100);
    const std::string file = EncodePcx(pixels.data(), 640, 480, rgb.data());
    for (auto _ : state) {
        PcxPicture p(std::string_view(file), false, nullptr);
        benchmark::DoNotOptimize(p.pixels.data());
    }
}
BENCHMARK(DecodeFullScreenPicture)->Unit(benchmark::kMillisecond);
}  // namespace
