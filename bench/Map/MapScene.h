#pragma once
// A 1,024 x 768 memory display with a map window over one section of the map-data tool's tiles: what
// the map benchmarks draw on. `loaded` is false when the tiles are missing.
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "Map/Map.h"
#include "Map/Map_Window.h"
#include "common/ByteReader.h"
#include "gameui/InterfaceSetup.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"
#include "uikit/UIWindowManager.h"

struct MapScene {
    MemoryGraphics library;
    ScriptedInputSource input;
    Session session;
    Map_Window* window = nullptr;
    bool loaded = false;

    explicit MapScene(const char* section)
    {
        InterfaceSettings s;
        s.width = 1024;
        s.height = 768;
        CreateDisplayAndDevices(library, input, s);
        SetCurrentSession(&session);
        const std::string dir = std::string(ORVANEL_MAPDATA_DIR) + "/";
        std::ifstream in(dir + section, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        ByteReader r(bytes);
        session.map = std::make_unique<Map>();
        loaded = Create_Map(*session.map, r, dir);
        window = new Map_Window(0, 0, 1024, 768, true, 7 | 0x18881, 0, 5);
        window->SetWorldRect(session.map->XYBoundary());
        InterfaceWindowManager()->AddWindow(window);
    }
    ~MapScene()
    {
        SetCurrentSession(nullptr);
        DestroyInterface();
    }
    MapScene(const MapScene&) = delete;
    MapScene& operator=(const MapScene&) = delete;
};
