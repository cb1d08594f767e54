#pragma once
// The kit's picture object: a small image (32 x 32 unless given another size) with a caption; clicks
// select, drag and double-click.
#include <cstdint>

#include "uikit/UIWindowObject.h"

// Icon flags.
enum : std::uint16_t { ICF_DOUBLE_CLICK = 0x001, ICF_MINIMIZE_OBJECT = 0x002, ICF_STATIC_ICONARRAY = 0x400 };

class UIW_ICON : public UI_WINDOW_OBJECT {
public:
    UIW_ICON(int left, int top, const char* iconName, const char* title, std::uint16_t iconFlags = ICF_DOUBLE_CLICK,
             std::uint16_t objectFlags = WOF_JUSTIFY_CENTER | WOF_NON_SELECTABLE, UI_CALLBACK callback = nullptr);
    ~UIW_ICON() override;

    void* Request(int code, void* data, int kind) override;
    int HandleEvent(UI_EVENT& event) override;
    int Draw(const UI_EVENT& event, int code) override;

    void SetText(const char* title);
    /// Copies width x height bytes (null: no image) and drops the device images.
    void SetImage(const std::uint8_t* pixels);
    bool HasImage() const { return image != nullptr; }

    std::uint16_t iconFlags = 0;
    char* title = nullptr;
    char* iconName = nullptr;
    int width = 32, height = 32;
    std::uint8_t* image = nullptr;
    const std::uint8_t* colorImage = nullptr;
    const std::uint8_t* monoImage = nullptr;
    UI_REGION imageBox{};
    UI_REGION titleBox{};

private:
    bool OwnsTitle() const { return !(objectFlags & WOF_NO_ALLOCATE_DATA); }
    bool InBoxes(int x, int y) const;
};
