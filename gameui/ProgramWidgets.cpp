/*
 * Adapts the kit's icon, text, string and prompt widgets to the program and gives map icon entries
 * copies of their own. The keyword and plain text widgets take their colours from the current help
 * book when they are built, and on two redraw codes both bypass their direct base class and paint
 * themselves through Draw. A keyword that receives code 1002 or 1003 turns the book to its topic.
 * The icon takes its pixels from the resource loader, and the hot text takes its hint from there.
 */
#include "gameui/ProgramWidgets.h"

#include <set>

#include "gameui/GameBook.h"
#include "common/GameErrors.h"
#include "gameui/HintText.h"
#include "common/ResourceLoader.h"
#include "uikit/UIEventManager.h"

Orvanel_Icon::Orvanel_Icon(std::uint32_t id, const char* caption)
    : UIW_ICON(10, 40, nullptr, caption, 0x402, 0x401), resourceId(id)
{
    const std::string* bytes = ResourceLoader::LoadBytes(id);
    // A whole icon is 772 header bytes plus 1024 pixel bytes, 1796 in all. A shorter resource goes
    // back to the loader here and never reaches Request, which would be handed too few pixels.
    if (!bytes || bytes->size() < kIconResourceBytes) {
        if (bytes) ResourceLoader::Free(id);
        static std::set<std::uint32_t> reported;
        if (reported.insert(id).second) ReportNonfatalError("Orvanel_Icon: icon resource " + std::to_string(id) + " is missing or short");
        return;
    }
    // The icon keeps its own copy of the image, so the resource goes back at once.
    std::string image = *bytes;
    ResourceLoader::Free(id);
    Request(264, image.data() + kIconHeaderBytes, 0);
}

// ---------------------------------------------------------------------------------------------------
UIW_HOT_TEXT::UIW_HOT_TEXT(int left, int top, int width, int height, const char* text, std::uint16_t textFlags)
    : UIW_TEXT(left, top, width, height, text, -1, static_cast<std::uint16_t>(textFlags | WOF_VIEW_ONLY))
{
    // Read-only through view only; the text flag 0x80 is not an object flag here.
}

int UIW_HOT_TEXT::HandleEvent(UI_EVENT& event)
{
    // 0x011B is Esc: scan code 1 with character 27. The close request joins the tail of the queue
    // with this widget as its data, and the key itself still reaches UIW_TEXT below.
    if (event.type == UIEventCode::Keyboard && (event.rawCode & 0xFFFF) == 0x011B && Kit().eventManager) {
        UI_EVENT close(UIEventCode::CloseFront);
        close.data = this;
        Kit().eventManager->Put(close, kQueueTail);
    }
    if (MapLogicalEvent(15, event) == -204) SetHintText(ResourceLoader::Load(kHotTextHint).c_str());
    return UIW_TEXT::HandleEvent(event);
}

// ---------------------------------------------------------------------------------------------------
UIW_KEYWORD::UIW_KEYWORD(int left, int top, int width, const char* text) : UIW_STRING(left, top, width, text, -1, 0, WOF_VIEW_ONLY)
{
    // The colours are copied once. Without a current book the palette keeps its zero
    // initialisation.
    if (UIW_GAME_BOOK* book = UIW_GAME_BOOK::Current()) palette = book->keywordPalette;
}

int UIW_KEYWORD::HandleEvent(UI_EVENT& event)
{
    const int code = MapLogicalEvent(18, event);
    switch (code) {
        case 1002:
        case 1003: {
            UIW_GAME_BOOK* book = UIW_GAME_BOOK::Current();
            if (!book) return code;
            // History is pushed only for a keyword that was found, and before GoToTopic changes
            // the topic. An unknown keyword opens kUnknownTopic and leaves the history as it was.
            const UIW_GAME_BOOK::Keyword* k = UIW_GAME_BOOK::FindKeyword(Text(), book->keywords);
            if (k) book->PushHistory();
            UIW_GAME_BOOK::GoToTopic(k ? k->topic : UIW_GAME_BOOK::kUnknownTopic, *book, 1);
            UI_EVENT redisplay(UIEventCode::Redisplay);
            book->HandleEvent(redisplay);
            return code;
        }
        case -202:
        case -203: {
            // Calls the root class directly, so UIW_STRING does not handle these codes, and then
            // paints only if there is a display and a screen id.
            UI_WINDOW_OBJECT::HandleEvent(event);
            if (Display() && screenId) Draw(event, code);
            return code;
        }
        default: return UIW_STRING::HandleEvent(event);
    }
}

int UIW_KEYWORD::Draw(const UI_EVENT&, int code)
{
    UI_DISPLAY* d = Display();
    if (!d) return 0;
    UI_REGION r = screenRegion;
    if (objectFlags & WOF_BORDER) DrawBorder(code, r, screenId);
    d->DrawRectangle(screenId, r.left, r.top, r.right, r.bottom, &palette, 0, true, false, &clipRegion);
    // The text is inset by 4 pixels at each side: a region from 10 to 109 gives text from 14 to
    // 105. A password string gets its background but no text.
    if (!(stringFlags & STF_PASSWORD)) DrawTextInRegion({r.left + 4, r.top, r.right - 4, r.bottom}, screenId, Text(), &palette, false, code);
    statusFlags &= ~WOS_REDISPLAY;
    return 1;
}

// ---------------------------------------------------------------------------------------------------
UIW_NORMAL_TEXT::UIW_NORMAL_TEXT(int left, int top, const char* text) : UIW_PROMPT(left, top, text, 0)
{
    if (UIW_GAME_BOOK* book = UIW_GAME_BOOK::Current()) palette = book->textPalette;
}

int UIW_NORMAL_TEXT::HandleEvent(UI_EVENT& event)
{
    const int code = MapLogicalEvent(18, event);
    if (code == -202 || code == -203) {
        UI_WINDOW_OBJECT::HandleEvent(event);
        if (Display() && screenId) Draw(event, code);
        return code;
    }
    return UIW_PROMPT::HandleEvent(event);
}

int UIW_NORMAL_TEXT::Draw(const UI_EVENT&, int code)
{
    UI_DISPLAY* d = Display();
    if (!d) return 0;
    UI_REGION r = screenRegion;
    if (objectFlags & WOF_BORDER) DrawBorder(code, r, screenId);
    d->DrawRectangle(screenId, r.left, r.top, r.right, r.bottom, &palette, 0, true, false, &clipRegion);
    DrawTextInRegion(r, screenId, Text(), &palette, false, code);
    statusFlags &= ~WOS_REDISPLAY;
    return 1;
}

// ---------------------------------------------------------------------------------------------------
MapIconEntry::MapIconEntry(const MapIconEntry& other) : id(other.id), value1(other.value1), value2(other.value2)
{
    // The default member initialiser has already made a fresh Q7Position, so the two entries never
    // share one. Only latitude and longitude are carried over.
    position->location.latitude = other.position->location.latitude.Get();
    position->location.longitude = other.position->location.longitude.Get();
    std::copy(std::begin(other.values), std::end(other.values), values);
}

MapIconEntry& MapIconEntry::operator=(const MapIconEntry& other)
{
    // Values are written into the position this entry already owns. Because the copy operations
    // are declared, there is no implicit move: moving an entry copies it and leaves the source's
    // position in place.
    if (this == &other) return *this;
    id = other.id;
    value1 = other.value1;
    value2 = other.value2;
    position->location.latitude = other.position->location.latitude.Get();
    position->location.longitude = other.position->location.longitude.Get();
    std::copy(std::begin(other.values), std::end(other.values), values);
    return *this;
}
