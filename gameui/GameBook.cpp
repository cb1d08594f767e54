#include "gameui/GameBook.h"

#include "uikit/UIStrings.h"

UIW_GAME_BOOK::UIW_GAME_BOOK(int left, int top, int width, int height) : UIW_WINDOW(left, top, width, height, WOF_BORDER) {}

UIW_GAME_BOOK::~UIW_GAME_BOOK()
{
    if (Current() == this) Current() = nullptr;
}

UIW_GAME_BOOK*& UIW_GAME_BOOK::Current()
{
    static UIW_GAME_BOOK* book = nullptr;
    return book;
}

const UIW_GAME_BOOK::Keyword* UIW_GAME_BOOK::FindKeyword(const char* text, const std::vector<Keyword>& list)
{
    if (!text) return nullptr;
    for (const Keyword& k : list)
        if (ui_stricmp(k.word.c_str(), text) == 0) return &k;
    for (auto k = list.rbegin(); k != list.rend(); ++k)
        if (ui_stricmp(k->word.c_str(), text) == 0) return &*k;
    return nullptr;
}

void UIW_GAME_BOOK::PushHistory()
{
    if (history.size() == kHistoryEntries) history.pop_front();
    history.push_back({topic, position});
}

int UIW_GAME_BOOK::ShowTopic(int newTopic, UIW_GAME_BOOK& book, int)
{
    if (book.topic == newTopic) return 0;
    book.topic = newTopic;
    book.position = 0;
    book.title = "Topic " + std::to_string(newTopic);
    return -1;
}

void UIW_GAME_BOOK::SetBookColor(int color)
{
    keywordPalette.colorBackground = textPalette.colorBackground = color;
    keywordPalette.grayScaleBackground = textPalette.grayScaleBackground = color;
}
