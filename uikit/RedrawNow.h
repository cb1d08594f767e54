#pragma once
// Drawing one object at once, outside the event loop's redraw: a list or field whose contents a
// command just changed shows them before the next pass.
class UI_WINDOW_OBJECT;

/// Draws the object in its active state on its screen; nothing while it is not shown or without a display.
void RedrawNow(UI_WINDOW_OBJECT* object);
