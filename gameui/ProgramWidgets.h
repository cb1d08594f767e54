#pragma once
// The program's own widgets on the kit: the resource icon, the read-only hot text, the help book's
// keyword and plain text, the base of map-like windows, and the map's icon entry.
#include <cstdint>
#include <memory>

#include "Arena/Entities/Position.h"
#include "uikit/UIIcon.h"
#include "uikit/UIString.h"
#include "uikit/UIText.h"

/// Icon resources: a header the icon does not read, then 32 x 32 pixel bytes, top row first.
constexpr std::size_t kIconHeaderBytes = 772;
constexpr std::size_t kIconResourceBytes = kIconHeaderBytes + 32 * 32;
/// The hint a hot text shows while current.
constexpr std::uint32_t kHotTextHint = 0x4000B;

class Orvanel_Icon : public UIW_ICON {
public:
    /// A resource shorter than a whole icon gives no image (reported once per resource id).
    Orvanel_Icon(std::uint32_t resourceId, const char* caption);
    std::uint32_t resourceId;
};

class UIW_HOT_TEXT : public UIW_TEXT {
public:
    UIW_HOT_TEXT(int left, int top, int width, int height, const char* text, std::uint16_t textFlags = 0);
    int HandleEvent(UI_EVENT& event) override;
};

class UIW_KEYWORD : public UIW_STRING {
public:
    UIW_KEYWORD(int left, int top, int width, const char* text);
    int HandleEvent(UI_EVENT& event) override;
    int Draw(const UI_EVENT& event, int code) override;
    UI_PALETTE palette{};
};

class UIW_NORMAL_TEXT : public UIW_PROMPT {
public:
    UIW_NORMAL_TEXT(int left, int top, const char* text);
    int HandleEvent(UI_EVENT& event) override;
    int Draw(const UI_EVENT& event, int code) override;
    UI_PALETTE palette{};
};

/// Base of the map-like windows.
class IconUtil {
public:
    virtual ~IconUtil() = default;
};

/// One icon the map's unit drawing queues.
struct MapIconEntry {
    MapIconEntry() = default;
    MapIconEntry(const MapIconEntry& other);
    MapIconEntry& operator=(const MapIconEntry& other);

    std::uint16_t id = 0;
    std::uint16_t value1 = 0, value2 = 0;
    std::unique_ptr<Q7Position> position = std::make_unique<Q7Position>();
    std::int32_t values[4] = {};
};
