#pragma once
// The mouse device: reads buttons and position at most every 16 ms, posts raw mouse events, and draws
// the pointer through the display's device image 0.
#include <cstdint>

#include "uikit/InputSource.h"
#include "uikit/UIDevice.h"

struct PointerImage {
    int hotX, hotY, width, height;
    const std::uint8_t* pixels;  ///< width x height, colour 14 transparent
};
/// Null for a code without an image.
const PointerImage* FindPointerImage(int code);

class Orvanel_Mouse : public UI_DEVICE {
public:
    static constexpr std::int64_t kPollInterval_ms = 16;
    explicit Orvanel_Mouse(InputSource& source);
    ~Orvanel_Mouse() override;
    int HandleEvent(const UI_EVENT& event) override;
    void Poll() override;

    int image = 1298;
    int x = 0, y = 0;
    int hotX = 0, hotY = 0;

    /// The mouse the start-up made, null when none.
    static inline Orvanel_Mouse* global = nullptr;

private:
    InputSource& m_source;
    std::int64_t m_lastPoll_ms = INT64_MIN / 2;
    std::int32_t m_lastPosition = 0;
    int m_lastButtons = 0;
};
