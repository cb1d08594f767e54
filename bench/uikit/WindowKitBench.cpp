// Routing pointer moves through stacked windows, and redisplaying them, on the memory display.
#include <benchmark/benchmark.h>

#include <memory>

#include "uikit/OrvanelDisplay.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIWindowManager.h"

namespace {
/// Ten overlapping windows of fifty small children each, on a 1024 x 768 memory display.
struct TenWindows {
    // The event manager and the window manager are built from raw pointers to the display, so the
    // display must exist first, and the window manager comes last because it needs both.
    TenWindows()
    {
        display = std::make_unique<Orvanel_Display>(library, 1024, 768, true);
        events = std::make_unique<UI_EVENT_MANAGER>(display.get());
        manager = std::make_unique<UI_WINDOW_MANAGER>(display.get(), events.get());
        // Each window is shifted 20 across and 15 down from the one before, so the tenth starts at
        // (180, 135) and they overlap heavily. Its children fill a grid of ten columns and five
        // rows: child 49 lands in column 9, row 4, at (495, 360).
        for (int w = 0; w < 10; ++w) {
            auto* window = new UIW_WINDOW(20 * w, 15 * w, 600, 500, WOF_BORDER);
            window->statusFlags |= WOS_GRAPHICS;
            for (int c = 0; c < 50; ++c) {
                auto* child = new UI_WINDOW_OBJECT((c % 10) * 55, (c / 10) * 90, 50, 80);
                child->statusFlags |= WOS_GRAPHICS;
                window->AddObject(child);
            }
            manager->AddWindow(window);
        }
    }
    // Members are destroyed in reverse order, so the managers go before the display they point to,
    // and the display before the library it was built with. Keep this order.
    MemoryGraphics library;
    std::unique_ptr<Orvanel_Display> display;
    std::unique_ptr<UI_EVENT_MANAGER> events;
    std::unique_ptr<UI_WINDOW_MANAGER> manager;
};

void BM_MouseMovesRoutedThrough10WindowsOf50Children(benchmark::State& state)
{
    TenWindows kit;
    int i = 0;
    for (auto _ : state) {
        UI_EVENT move(UIEventCode::Mouse, 0);
        // The uneven steps spread the pointer over x 100 to 699 and y 100 to 599. For i = 100 the
        // remainders are 100 and 300, giving (200, 400).
        move.position = {100 + (i * 7) % 600, 100 + (i * 13) % 500};
        ++i;
        benchmark::DoNotOptimize(kit.manager->HandleEvent(move));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MouseMovesRoutedThrough10WindowsOf50Children);

void BM_Redisplay10Windows(benchmark::State& state)
{
    TenWindows kit;
    for (auto _ : state) {
        UI_EVENT redisplay(UIEventCode::Redisplay);
        benchmark::DoNotOptimize(kit.manager->HandleEvent(redisplay));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Redisplay10Windows);
}  // namespace
