#pragma once
// "View Selection": from whose eyes the world is shown, the current side, its data-link network whose
// picture the maps show, and the view mode (Show All or Limited). Window id 24.
#include <cstdint>
#include <string>
#include <vector>

#include "uikit/UIWindow.h"

class UIW_BUTTON;
class UIW_COMBO_BOX;

class UISideWindow : public UIW_WINDOW {
public:
    static constexpr int kId = 24, kWidth = 400, kHeight = 120, kMostLines = 20;
    static constexpr const char* kNoNetworks = "There are no networks within this side.";

    UISideWindow();
    ~UISideWindow() override;
    int HandleEvent(UI_EVENT& event) override;

    /// Rebuilds the side list and makes sure a current side is chosen.
    void FillSides();
    /// Rebuilds the network list of the current side and picks the network.
    void Refresh();
    /// The side ids listed, and the drop-down's height in lines (a scroll bar beyond 20).
    std::vector<std::uint16_t> ListedSides() const;
    int SideLines() const;
    bool SideScrollBar() const;
    std::vector<std::uint16_t> ListedNetworks() const;
    /// A side item became current: that side becomes the world's current side (nothing for the current
    /// one or an id that no longer exists); true when it changed.
    bool ChooseSide(std::uint16_t sideId);
    void ToggleViewMode();
    std::string ViewModeText() const;
    /// What the side and network boxes show.
    std::string SideText() const;
    std::string NetworkText() const;

private:
    UIW_COMBO_BOX *m_sides = nullptr, *m_networks = nullptr;
    UIW_BUTTON* m_view = nullptr;
};

UISideWindow* CurrentSideWindow();
/// Opens the view selection unless it is open (null then, or without a window manager).
UISideWindow* OpenSideViewWindow();
