// Region-clipped drawing, the screen copy and region cutting, on the memory form of the library.
#include <benchmark/benchmark.h>

#include <memory>

#include "uikit/OrvanelDisplay.h"

namespace {
// Times drawing that must be clipped to many regions, a refresh of the whole screen, and the
// cutting of a region list. The drawing benchmarks share a grid of regions owned by one window, so
// a single call has to be clipped against many rectangles. The split benchmark works on a bare
// list and needs no display.
constexpr int kWindow = 10;

/// A 1024 x 768 display where window 10 owns 30 rectangles (a 6 x 5 grid).
struct GridDisplay {
    GridDisplay()
    {
        display = std::make_unique<Orvanel_Display>(library, 1024, 768, true);
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 6; ++col)
                display->DefineRegion(kWindow, col * 170, row * 150, col * 170 + 160, row * 150 + 140);
    }
    // Declared before the display, which is built on it, so it is also destroyed after it.
    MemoryGraphics library;
    std::unique_ptr<Orvanel_Display> display;
};

const UI_PALETTE kRed{1, 12, 12, 15, 1, 12, 12};

void BM_FilledRectangleOver30Regions(benchmark::State& state)
{
    GridDisplay g;
    for (auto _ : state) g.display->DrawRectangle(kWindow, 0, 0, 1023, 767, &kRed, 1, true);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FilledRectangleOver30Regions);

void BM_LineOver30Regions(benchmark::State& state)
{
    GridDisplay g;
    // The diagonal crosses 10 of the 30 regions, two in each row: in the top row, y 0 to 140
    // covers x 0 to about 187, which touches columns 0 and 1.
    for (auto _ : state) g.display->DrawLine(kWindow, 0, 0, 1023, 767, &kRed, 1);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LineOver30Regions);

void BM_TextOver30Regions(benchmark::State& state)
{
    GridDisplay g;
    for (auto _ : state) g.display->DrawText(kWindow, 100, 140, "&File  Edit  View  Window  Help", &kRed);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextOver30Regions);

void BM_RefreshScreen1024x768(benchmark::State& state)
{
    GridDisplay g;
    for (auto _ : state) {
        // Marks the screen again each time, so that no refresh finds it already up to date.
        MarkScreenDirty();
        RefreshScreen();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RefreshScreen1024x768);

void BM_SplitOver100Regions(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        UI_REGION_LIST list;
        for (int row = 0; row < 10; ++row)
            for (int col = 0; col < 10; ++col) list.Add(new UI_REGION_ELEMENT(1, col * 100, row * 70, col * 100 + 99, row * 70 + 69));
        state.ResumeTiming();
        // The rectangle meets columns 2 to 7 and rows 2 to 7, 36 of the 100 tiles: 16 lie wholly
        // inside and 20 are cut by its edge. Split alters the list, so it is rebuilt untimed for
        // each iteration.
        list.Split({250, 180, 740, 520}, 2, false);
        benchmark::DoNotOptimize(list.First());
        state.PauseTiming();
        list.DeleteAll();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SplitOver100Regions);
}  // namespace
