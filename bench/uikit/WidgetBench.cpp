// The message log's path (a 32 KB text set, laid out and redrawn) and a sorted 1,000-row list.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "uikit/OrvanelDisplay.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIStrings.h"
#include "uikit/UIText.h"
#include "uikit/UIVtList.h"
#include "uikit/UIWindowManager.h"

namespace {
// Times a text window taking and redrawing a long log, and a sorted list being filled and paged
// through. Kit holds the display, event manager and window manager; each is built from the members
// declared above it, so their order must stay, and they are torn down in reverse. LogText and
// ByLabel supply the log and the row order. The insert benchmark uses a bare list without a Kit.
struct Kit {
    Kit()
    {
        display = std::make_unique<Orvanel_Display>(library, 1024, 768, true);
        events = std::make_unique<UI_EVENT_MANAGER>(display.get());
        manager = std::make_unique<UI_WINDOW_MANAGER>(display.get(), events.get());
    }
    MemoryGraphics library;
    std::unique_ptr<Orvanel_Display> display;
    std::unique_ptr<UI_EVENT_MANAGER> events;
    std::unique_ptr<UI_WINDOW_MANAGER> manager;
};

std::string LogText(std::size_t bytes)
{
    std::string text;
    // Whole lines are added until the size is reached, then the text is cut to exactly that many
    // bytes, so the last line may be incomplete. There are no null characters inside, so c_str()
    // passes on the full length.
    for (int i = 0; text.size() < bytes; ++i) text += "12:00:" + std::to_string(i % 60) + " Contact " + std::to_string(i) + " reported bearing 270 range 12 nm\r\n";
    text.resize(bytes);
    return text;
}

void BM_TextSetText32K(benchmark::State& state)
{
    Kit kit;
    auto* text = new UIW_TEXT(10, 10, 600, 400, "", 0x8000, WOF_BORDER | WOF_VIEW_ONLY);
    text->statusFlags |= WOS_GRAPHICS;
    kit.manager->AddWindow(text);
    const std::string log = LogText(32 * 1024);
    for (auto _ : state) text->SetText(-1, log.c_str());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(log.size()));
}
BENCHMARK(BM_TextSetText32K)->Unit(benchmark::kMicrosecond);

void BM_TextRelayoutAndRedraw32K(benchmark::State& state)
{
    Kit kit;
    auto* text = new UIW_TEXT(10, 10, 600, 400, "", 0x8000, WOF_BORDER | WOF_VIEW_ONLY);
    text->statusFlags |= WOS_GRAPHICS;
    kit.manager->AddWindow(text);
    const std::string log = LogText(32 * 1024);
    // Set once outside the loop, so only the layout and the redraw are timed.
    text->SetText(-1, log.c_str());
    for (auto _ : state) {
        text->UpdateLines(false, true);
        UI_EVENT redisplay(UIEventCode::Redisplay);
        text->HandleEvent(redisplay);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(log.size()));
}
BENCHMARK(BM_TextRelayoutAndRedraw32K)->Unit(benchmark::kMicrosecond);

int ByLabel(UI_ELEMENT* a, UI_ELEMENT* b)
{
    // The casts are unchecked, so this may only order lists that hold nothing but buttons. Labels
    // compare as text, not as numbers: "Row 10" comes before "Row 9".
    return ui_stricmp(static_cast<UIW_BUTTON*>(a)->GetText(), static_cast<UIW_BUTTON*>(b)->GetText());
}

void BM_SortedListInsert1000(benchmark::State& state)
{
    for (auto _ : state) {
        UIW_VT_LIST list(0, 0, 200, 300, &ByLabel);
        for (int i = 0; i < 1000; ++i) {
            // 7919 and 1000 share no factor, so the 1000 rows get each number from 0 to 999
            // exactly once in scattered order: 0, 919, 838, 757 and so on. Inserts therefore land
            // all over the list, not just at its end.
            const std::string label = "Row " + std::to_string((i * 7919) % 1000);
            list.AddObject(new UIW_BUTTON(0, 0, 20, label.c_str(), BTF_NO_TOGGLE | BTF_NO_3D, 0));
        }
        benchmark::DoNotOptimize(list.First());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_SortedListInsert1000)->Unit(benchmark::kMillisecond);

void BM_SortedListPageDown1000(benchmark::State& state)
{
    Kit kit;
    auto* list = new UIW_VT_LIST(10, 10, 200, 300, &ByLabel, 0, 0);
    list->statusFlags |= WOS_GRAPHICS;
    for (int i = 0; i < 1000; ++i) {
        const std::string label = "Row " + std::to_string((i * 7919) % 1000);
        list->AddObject(new UIW_BUTTON(0, 0, 20, label.c_str(), BTF_NO_TOGGLE | BTF_NO_3D, 0));
    }
    // The list is filled and attached before the loop, so only the key handling is timed, along
    // with the check below.
    kit.manager->AddWindow(list);
    for (auto _ : state) {
        UI_EVENT page(UIEventCode::Keyboard, 0x51E0);
        list->HandleEvent(page);
        // Runs only when a page has brought the current row to the last one; its cost counts
        // towards that iteration.
        if (list->Current() == list->Last()) list->AddObject(list->First());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SortedListPageDown1000)->Unit(benchmark::kMicrosecond);
}  // namespace
