#pragma once
// The paged hypertext book (help and credits): it pages through the topics of one compiled book
// resource, lays a topic's text out in text cells with clickable links, and keeps a back history.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "uikit/UIButton.h"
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
    struct Rect {
        int x1, y1, x2, y2;
    };
    static constexpr std::size_t kHistoryEntries = 48;
    static constexpr int kUnknownTopic = 7;  // "Table of Contents"
    static constexpr int kIndexTopic = 8;
    static constexpr std::uint32_t kHelpBase = 0x7B1A0000, kCreditsBase = 0x880000;
    static constexpr std::uint32_t kTutorialBase = 0x7B190000;
    enum Action { kBack = 2, kIndex = 3, kContents = 4, kPageDown = 5, kPageUp = 6 };

    /// A bare book (no resource): the keyword widgets' tests use it.
    UIW_GAME_BOOK(int left, int top, int width, int height);
    /// The book over the compiled resource at `base` (file id << 16), opened at the keyword `start`.
    UIW_GAME_BOOK(int left, int width, const char* start, std::uint32_t base, int top, int height);
    ~UIW_GAME_BOOK() override;

    int HandleEvent(UI_EVENT& event) override;

    /// Case-insensitive, forward and then backward through the list; null when absent.
    static const Keyword* FindKeyword(const char* text, const std::vector<Keyword>& list);
    static const Keyword* FindTopicByNumber(const std::vector<Keyword>& list, int number);
    /// Reads name/keyword records (text up to 80 bytes, zero, u32 id); a cut record ends the list.
    static std::vector<Keyword> ReadTopicList(const std::string& bytes, std::string* fault = nullptr);
    /// The seven layout rectangles of entry 3; the built-in ones when it is shorter than 112 bytes.
    static std::vector<Rect> ReadLayout(const std::string* bytes);

    void PushHistory();
    HistoryEntry PopHistory();
    /// false when the topic is already shown; else shows it at `page` and names the window after it.
    static bool GoToTopic(int topic, UIW_GAME_BOOK& book, int page);
    /// What a navigation button or key does; true when the book changed.
    bool Act(int action);
    /// Lays the current topic out again (children rebuilt for the current page).
    void LayOut();
    /// The book colour becomes the background of both palettes.
    void SetBookColor(int color);

    /// The book keywords and plain texts belong to (the one open); null when none.
    static UIW_GAME_BOOK*& Current();

    std::vector<Keyword> keywords;
    std::vector<Keyword> names;
    std::deque<HistoryEntry> history;  // pushed pairs, newest last
    HistoryEntry bottom{kIndexTopic, 1};
    bool bottomUsed = false;
    int topic = 0;
    int position = 0;  // the page shown, from 1
    int pages = 1;
    std::uint32_t base = 0;
    std::uint32_t attachments = 0;
    std::string title;
    /// Texts of the widgets on the page shown, links marked "[...]", in layout order (for the tests).
    std::vector<std::string> shown;
    UI_PALETTE keywordPalette{1, 4, 15, 15, 1, 4, 15};
    UI_PALETTE textPalette{1, 1, 15, 15, 1, 1, 15};

private:
    void NewLine();
    void AddRun(bool link, const std::string& run);
    std::vector<Rect> m_rects;  // in absolute text cells
    int m_layoutPage = 1, m_col = 0, m_row = 0;
    std::vector<UI_WINDOW_OBJECT*> m_frame;
    std::vector<UI_WINDOW_OBJECT*> m_retired;
};

/// The book's paging and navigation button: its value is its action (UIW_GAME_BOOK::Action).
class UIW_GB_BUTTON : public UIW_BUTTON {
public:
    UIW_GB_BUTTON(int left, int top, int width, const char* text, int action);
    static int Pressed(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
};

/// Opens a book centred on the screen, 480 x 360; the help book opens at the current help topic.
UIW_GAME_BOOK* OpenHelpBook(const char* topic = nullptr, std::uint32_t base = UIW_GAME_BOOK::kHelpBase);
