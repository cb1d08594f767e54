/*
 * Draws one object between BeginDraw and EndDraw on its own screen and region, so the display can
 * bracket the drawing as one update.
 */
#include "uikit/RedrawNow.h"

#include "uikit/UIDisplay.h"
#include "uikit/UIEvent.h"
#include "uikit/UIWindowObject.h"

void RedrawNow(UI_WINDOW_OBJECT* o)
{
    if (!o->screenId || !Kit().display) return;
    UI_EVENT redraw(UIEventCode::ShowActive);
    Kit().display->BeginDraw(o->screenId, o->screenRegion.left, o->screenRegion.top, o->screenRegion.right, o->screenRegion.bottom);
    o->Draw(redraw, -202);
    Kit().display->EndDraw(o->screenId);
}
