#pragma once
// The map windows' tool-bar buttons that start an edit on the map: kind 1 edits the selected unit's
// path (each click adds a point, command mode 2), kind 2 draws a new threat zone (mode 8). Other kinds
// send their key to the map window, as the action buttons do.
#include "uikit/UIButton.h"

class Operation_Button : public UIW_BUTTON {
public:
    static constexpr int kEditPath = 1, kNewZone = 2;
    Operation_Button(int left, int kind, int key, const char* text);
    int Kind() const { return m_kind; }
    void Act();

private:
    static int Selected(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
    int m_kind;
};
