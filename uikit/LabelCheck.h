#pragma once
// The check that every label can be read: while a LabelWatch lives, each text the display draws for a
// window object is measured against the box it may draw in (the object's clip, the screen); a text that
// does not fit whole, left to right and top to bottom, is recorded as cut. CheckLabels shows a window,
// opens every pull-down, sub-menu and drop-down list it holds, and gives back the texts drawn cut.
// Texts drawn into the map bitmap (unit labels at the map's edge), a map's own texts at map positions
// (a formation window's axis names) and the typed text of editable fields (which scrolls) are not labels
// and are not measured.
#include <functional>
#include <string>
#include <vector>

#include "uikit/UIEvent.h"

class UI_WINDOW_OBJECT;
class UIW_WINDOW;

/// A text drawn where it did not fit.
struct CutLabel {
    std::string window;  ///< the title of the window it belongs to (or "screen id n")
    std::string text;    ///< as drawn, hot-key markers removed
    UI_REGION needed{};  ///< where its glyphs (and hot-key underline) stand
    UI_REGION allowed{}; ///< where it could be drawn
};
std::string Describe(const CutLabel& cut);
std::string Describe(const std::vector<CutLabel>& cuts);

/// Measures every text drawn while it lives (one at a time).
class LabelWatch {
public:
    /// Told of each text as it is first seen cut (a program's own check hands them to its log).
    using Sink = std::function<void(const CutLabel&)>;
    explicit LabelWatch(Sink sink = {});
    ~LabelWatch();
    LabelWatch(const LabelWatch&) = delete;
    LabelWatch& operator=(const LabelWatch&) = delete;

    /// Every cut text seen so far, each (window, text) once; window names resolved from screen ids
    /// through the window manager's windows.
    std::vector<CutLabel> Cut() const;
    void Clear();

    /// The display reports a text: needed is where its glyphs stand, allowed where they may be drawn.
    static void NoteText(int screenId, const std::string& text, const UI_REGION& needed, const UI_REGION& allowed);
    /// Set by the object drawing a text for the time of the draw (the kit's text drawing does it).
    class Drawing {
    public:
        explicit Drawing(const UI_WINDOW_OBJECT* object);
        ~Drawing();
        Drawing(const Drawing&) = delete;
        Drawing& operator=(const Drawing&) = delete;

    private:
        const UI_WINDOW_OBJECT* m_previous;
    };
    static bool Active();
    /// While one lives, the texts drawn are a map's, placed at map positions (not labels).
    class MapText {
    public:
        MapText();
        ~MapText();
        MapText(const MapText&) = delete;
        MapText& operator=(const MapText&) = delete;
    };

private:
    struct Seen {
        int screenId;
        std::string window;
        CutLabel cut;
    };
    std::vector<Seen> m_cut;
    Sink m_sink;
};

/// Puts the window on the screen (it stays there), draws it whole, opens each pull-down and sub-menu of
/// its menus and each drop-down list of its combo boxes in turn, and gives back the texts drawn cut.
/// Needs the kit's window manager and display.
std::vector<CutLabel> CheckLabels(UIW_WINDOW& window);
