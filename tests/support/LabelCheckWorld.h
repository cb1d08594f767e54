#pragma once
// The program's screens on the memory display, for the label check: the compiled resources (every
// numbered label as the game shows it), the sample database and the sample scenario loaded, the menu
// bar and the message log made as the program makes them, at the sample's 640 x 480 unless the fixture
// asks for another screen (the editors' 1024 x 768). ExpectLabelsFit shows one window, opens every menu
// and list it holds and fails on each text that is cut; CheckEach does it for each window an opener puts up.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Arena/CurrentSession.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/Ship.h"
#include "Arena/GameFile.h"
#include "Arena/GameSettings.h"
#include "gameui/GameWindows.h"
#include "gameui/InterfaceSetup.h"
#include "common/ResourceLoader.h"
#include "gameui/SidesWindow.h"
#include "gameui/SymbolSets.h"
#include "gameui/UserEventQueue.h"
#include "support/AnnexTestData.h"
#include "support/ProgramTestData.h"
#include "support/SampleFixture.h"
#include "support/SampleWorld.h"
#include "support/TempFolder.h"
#include "support/WorldFixture.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"
#include "uikit/LabelCheck.h"
#include "uikit/OrvanelDisplay.h"
#include "uikit/UIWindowManager.h"
#include "uikit/XWindowReader.h"

class LabelCheckWorld : public WorldFixture {
protected:
    LabelCheckWorld() = default;
    LabelCheckWorld(int width, int height) : screenWidth(width), screenHeight(height) {}
    /// The program's one start-up call, made before the menu bar is built (the game needs none).
    virtual void SelectProgram() {}

    void SetUp() override
    {
        WorldFixture::SetUp();
        ASSERT_TRUE(resources.Usable());
        std::string error;
        // The sample's database too, as the program loads it (the writer leaves none behind).
        scenario = sample::InstallSample(folder.Dir(), error);
        ASSERT_FALSE(scenario.empty()) << error;
        SelectProgram();
        InterfaceSettings settings;
        settings.width = screenWidth, settings.height = screenHeight;
        ASSERT_TRUE(CreateDisplayAndDevices(memory, input, settings).displayReady);
    }
    void TearDown() override
    {
        DestroyInterface();
        FreeSymbolSet();
        sample::RemoveSample();
        ResetGameSettings();
        WorldFixture::TearDown();
    }
    /// The sample scenario loaded as the program loads it (the side choice not made).
    void LoadSample() { ASSERT_TRUE(LoadScenarioFile(scenario)) << (errors.empty() ? "" : errors.back()); }
    /// The sample loaded, Blue chosen at the side choice and the game's windows opened, as a player starts it.
    void StartSampleAsBlue()
    {
        LoadSample();
        if (HasFatalFailure()) return;
        SidesWindow* choice = OpenSideChoice();
        ASSERT_NE(choice, nullptr);
        choice->ChooseSide(sample::kBlue);
        choice->Confirm();
        Settle();
        OpenGameWindows();
    }
    /// The deferred work run and the queued window events handled, as the main loop would.
    static void Settle()
    {
        for (int k = 0; k < 20; ++k) {
            UserEventQueue::Instance().RunAll();
            bool end = false;
            ProcessNextUIEvent(&end);
        }
    }

    /// Shows the window (it stays on the screen), opens every menu and list it holds, and fails the test
    /// for each text drawn cut; `what` names it in the failure. The screen as it then stands goes to
    /// screens/labels/<what>.png.
    void ExpectLabelsFit(UIW_WINDOW* window, const std::string& what)
    {
        ASSERT_NE(window, nullptr) << what;
        const std::vector<CutLabel> cut = CheckLabels(*window);
        EXPECT_TRUE(cut.empty()) << what << ": texts cut by their boxes:\n" << Describe(cut);
        UI_EVENT redraw(UIEventCode::Redisplay);
        window->HandleEvent(redraw);
        SaveScreen("labels/" + what);
    }
    /// The window in front (not a menu left open).
    static UIW_WINDOW* Front()
    {
        UI_WINDOW_MANAGER* m = InterfaceWindowManager();
        for (UI_WINDOW_OBJECT* o = m ? m->First() : nullptr; o; o = UIW_WINDOW::Next(o))
            if (!(o->advancedFlags & WOAF_TEMPORARY)) return static_cast<UIW_WINDOW*>(o);
        return nullptr;
    }
    /// Each opener puts one window in front; it is checked and closed again.
    struct Opened {
        std::string what;
        std::function<void()> open;
    };
    /// An opener that knows its window names it here (else the window in front is checked).
    static UIW_WINDOW*& CheckedWindow()
    {
        static UIW_WINDOW* window = nullptr;
        return window;
    }
    void CheckEach(const std::vector<Opened>& windows)
    {
        for (const Opened& w : windows) {
            std::vector<UI_WINDOW_OBJECT*> before;
            for (UI_WINDOW_OBJECT* o = InterfaceWindowManager()->First(); o; o = UIW_WINDOW::Next(o)) before.push_back(o);
            CheckedWindow() = nullptr;
            w.open();
            // Every window the opener put up is checked (some open a second one), then closed again.
            std::vector<UIW_WINDOW*> opened;
            if (CheckedWindow()) opened.push_back(CheckedWindow());
            for (UI_WINDOW_OBJECT* o = InterfaceWindowManager()->First(); o; o = UIW_WINDOW::Next(o))
                if (!(o->advancedFlags & WOAF_TEMPORARY) && std::find(before.begin(), before.end(), o) == before.end() &&
                    std::find(opened.begin(), opened.end(), o) == opened.end())
                    opened.push_back(static_cast<UIW_WINDOW*>(o));
            if (opened.empty()) ADD_FAILURE() << w.what << " did not open";
            for (std::size_t k = 0; k < opened.size(); ++k)
                ExpectLabelsFit(opened[k], k == 0 ? w.what : w.what + " " + std::to_string(k + 1));
            for (UIW_WINDOW* o : opened) Close(o);
            Settle();
        }
    }
    /// The memory display's picture as a PNG under the build's screens folder.
    void SaveScreen(const std::string& name)
    {
        Orvanel_Display* d = InterfaceDisplay();
        if (!d) return;
        GfxBitmap* back = d->Screen().GetDisplayBitmap(ProgramScreen::BackBuffer);
        const std::uint8_t* palette = memory.Palette();
        std::vector<Rgb> pixels;
        for (int y = 0; y < d->lines; ++y)
            for (int x = 0; x < d->columns; ++x) {
                const int c = memory.GetPixel(back, x, y) & 0xFF;
                pixels.push_back({palette[4 * c] * 255 / 63, palette[4 * c + 1] * 255 / 63, palette[4 * c + 2] * 255 / 63});
            }
        std::string file = name;
        for (char& c : file)
            if (c == ' ' || c == '\'') c = '_';
        std::filesystem::create_directories(std::filesystem::path(ScreensFolder() + "/" + file).parent_path());
        WritePng(ScreensFolder() + "/" + file + ".png", d->columns, d->lines, pixels);
    }
    /// The window taken off the screen again and deleted.
    static void Close(UIW_WINDOW* window)
    {
        if (!window) return;
        if (UI_WINDOW_MANAGER* m = InterfaceWindowManager()) m->RemoveWindow(window);
        delete window;
    }

    const int screenWidth = 640, screenHeight = 480;
    programdata::CompiledResources resources;
    TempFolder folder{"labels"};
    std::string scenario;
    MemoryGraphics memory;
    ScriptedInputSource input;
};
