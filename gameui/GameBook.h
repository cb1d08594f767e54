#pragma once
// The least form of the paged help book that the keyword and plain-text widgets use: the keyword list,
// the topic shown, the 48-entry history and the two palettes.
#include <deque>
#include <string>
#include <vector>

#include "uikit/UIWindow.h"

class UIW_GAME_BOOK : public UIW_WINDOW {
public:
    struct Keyword {
        std::string word;
        int topic;
    };
    struct HistoryEntry {
        int topic, position;
    };
    static constexpr std::size_t kHistoryEntries = 48;
    static constexpr int kUnknownTopic = 7;

    UIW_GAME_BOOK(int left, int top, int width, int height);
    ~UIW_GAME_BOOK() override;

    /// Case-insensitive, forward and then backward through the list; null when absent.
    static const Keyword* FindKeyword(const char* text, const std::vector<Keyword>& list);
    void PushHistory();
    /// 0 when the topic is already shown, else shows it and returns -1.
    static int ShowTopic(int topic, UIW_GAME_BOOK& book, int flag);
    /// The book colour becomes the background of both palettes.
    void SetBookColor(int color);

    /// The book keywords and plain texts belong to (the one open); null when none.
    static UIW_GAME_BOOK*& Current();

    std::vector<Keyword> keywords;
    std::deque<HistoryEntry> history;
    int topic = 0;
    int position = 0;
    std::string title;
    UI_PALETTE keywordPalette{1, 4, 15, 15, 1, 4, 15};
    UI_PALETTE textPalette{1, 1, 15, 15, 1, 1, 15};
};
