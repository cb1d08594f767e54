#pragma once
// The kit's push button, and the base of every other button: text and/or bitmap face with a 3D shadow,
// selected by pointer or Enter, optionally repeating, telling double clicks, or a check box or radio.
#include <cstdint>
#include <string>

#include "uikit/UIWindowObject.h"

// Button flags.
enum : std::uint16_t {
    BTF_NO_TOGGLE = 0x0001,
    BTF_DOWN_CLICK = 0x0002,
    BTF_REPEAT = 0x0008,
    BTF_DOUBLE_CLICK = 0x0010,
    BTF_AUTO_SIZE = 0x0020,
    BTF_NO_3D = 0x0040,
    BTF_CHECK_BOX = 0x0080,
    BTF_RADIO_BUTTON = 0x0100,
    BTF_SEND_MESSAGE = 0x0200,
    BTF_STATIC_BITMAPARRAY = 0x0400,
};
constexpr std::uint16_t kButtonDepressed = 0x0001;

class UIW_BUTTON : public UI_WINDOW_OBJECT {
public:
    UIW_BUTTON(int left, int top, int width, const char* text, std::uint16_t buttonFlags = BTF_NO_TOGGLE | BTF_AUTO_SIZE,
               std::uint16_t objectFlags = WOF_JUSTIFY_CENTER, UI_CALLBACK callback = nullptr, int value = 0);
    ~UIW_BUTTON() override;

    void* Request(int code, void* data, int kind) override;
    int HandleEvent(UI_EVENT& event) override;
    int Draw(const UI_EVENT& event, int code) override;

    void SetText(const char* text);
    const char* GetText() const { return text; }
    /// The label as shown: outer spaces and hot-key markers removed, "&&" leaving one '&'.
    std::string GetText(bool strip) const;
    void SetBitmap(int width, int height, const std::uint8_t* array);

    /// Default callback of send-message buttons: posts {value, data} (window commands carry their window).
    static int SendMessage(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);

    std::uint16_t buttonFlags = 0;
    int value = 0;
    std::uint16_t buttonStatus = 0;
    int depth = 2;
    char* text = nullptr;
    int bitmapWidth = 0, bitmapHeight = 0;
    std::uint8_t* bitmapArray = nullptr;
    const std::uint8_t* colorImage = nullptr;
    const std::uint8_t* monoImage = nullptr;

protected:
    /// Selection by key, press or release (click timing included); the handler's result.
    int Activate(UI_EVENT& event);
    /// Redraws the shadow after the depressed state changed.
    void ShowDepressed();
    /// Calls the callback every repeat interval while held inside, until the release.
    int RepeatLoop(UI_EVENT& press);
    int MoveAmongButtons(int code);

private:
    void FreeBitmap();
    bool OwnsText() const { return !(objectFlags & WOF_NO_ALLOCATE_DATA); }
};

/// The least width and height of a text button (a 3D face of `depth`, centred text) that shows its text
/// whole in the kit's font: the text's extent plus the outline, the shadow and the face's margins.
int ButtonWidthFor(const char* text, int depth = 2, bool border = false);
int ButtonHeightFor(int depth = 2, bool border = false);

/// Hundredths of the local day from the kit clock (the button clicks' clock).
std::int32_t KitHundredths();
