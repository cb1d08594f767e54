#pragma once
// The memory display with the map colours as plain slots, and a session holding the 20-tile test map:
// what the map window tests share. A test adds its window with Show and its own state after SetUp.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "Arena/TimeCompression.h"
#include "Map/Map.h"
#include "Map/MainMapPen.h"
#include "Map/Map_Window.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/ProgramPalettes.h"
#include "support/MapTestData.h"
#include "support/TempFolder.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"
#include "uikit/OrvanelDisplay.h"
#include "uikit/UIWindowManager.h"

class MapWindowFixture : public testing::Test {
protected:
    explicit MapWindowFixture(const std::string& folder) : dir(folder) {}

    void SetUp() override
    {
        ResetTimeCompression();
        for (int i = 0; i < kMapColorCount; ++i) MapColorTable()[i] = UI_PALETTE{1, i, i, 15, 1, i, i};
        ASSERT_TRUE(CreateDisplayAndDevices(library, input, InterfaceSettings{}).displayReady);
        session = std::make_unique<Session>();
        SetCurrentSession(session.get());
        session->map = std::make_unique<Map>();
        MapTestData d(20, 0, 10, 20);
        ASSERT_TRUE(d.Load(*session->map, dir.Dir()));
    }
    void TearDown() override
    {
        SetMainMapPen(nullptr);
        DestroyInterface();
        SetCurrentSession(nullptr);
        session.reset();
        ResetTimeCompression();
    }

    /// The window over the whole map, fitted to its shape and shown.
    template <class W>
    W* Show(W* window)
    {
        window->SetWorldRect(session->map->XYBoundary());
        window->FitWindowToWorld();
        InterfaceWindowManager()->AddWindow(window);
        return window;
    }
    GfxBitmap* Back() { return InterfaceDisplay()->Screen().GetDisplayBitmap(ProgramScreen::BackBuffer); }

    MemoryGraphics library;
    ScriptedInputSource input;
    TempFolder dir;
    std::unique_ptr<Session> session;
};
