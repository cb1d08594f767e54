/*
 * Gives a window test a working interface over empty annex lists and lets it drive widgets
 * directly. SetUp builds the display and devices from the fixture's own graphics library and input
 * source, and TearDown destroys the interface before it empties the lists again. Click, Type and
 * Paste hand events straight to one widget, so events that the widget posts wait in the queue
 * until the test calls Pump. Open, Entries and Texts then read what is on the screen.
 */
#pragma once
// The entry windows' fixture: a 1024x768 memory display with scripted input over the emptied
// database lists, and the clicks, typing and list reading the window tests share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/database/EntryWindow.h"
#include "gameui/InterfaceSetup.h"
#include "support/AnnexTestData.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"
#include "uikit/UIString.h"
#include "uikit/UIVtList.h"
#include "uikit/UIWindowManager.h"

class EntryWindows : public testing::Test {
protected:
    void SetUp() override
    {
        annexdata::ResetAnnexes();
        InterfaceSettings settings;
        settings.width = 1024;
        settings.height = 768;
        ASSERT_TRUE(CreateDisplayAndDevices(library, input, settings).displayReady);
    }
    void TearDown() override
    {
        DestroyInterface();
        annexdata::ResetAnnexes();
    }
    void Pump()
    {
        // Starts true so that the first event is asked for. The limit of 200 keeps a test from
        // hanging if events go on producing events.
        bool taken = true;
        for (int i = 0; i < 200 && taken; ++i) ProcessNextUIEvent(&taken);
    }
    template <class W>
    static W* Open()
    {
        // Gives the first match in the manager's order. The cast also accepts derived types, so
        // asking for a base class finds its special windows too.
        for (UI_WINDOW_OBJECT* o = InterfaceWindowManager()->First(); o; o = UIW_WINDOW::Next(o))
            if (auto* w = dynamic_cast<W*>(o)) return w;
        return nullptr;
    }
    static void Click(UIW_BUTTON* b)
    {
        // A failed ASSERT leaves only this helper; the test that called it runs on.
        ASSERT_NE(b, nullptr);
        UI_EVENT select(UIEventCode::Select);
        b->HandleEvent(select);
    }
    static void Type(UI_WINDOW_OBJECT* field, const char* text)
    {
        auto* s = dynamic_cast<UIW_STRING*>(field);
        ASSERT_NE(s, nullptr);
        // Setting the text alone does not offer it to the field as input; the Enter sent below
        // does that.
        s->SetText(-1, text);
        UI_EVENT enter(UIEventCode::Keyboard, 0x1C0D);
        enter.key = {0, 13};
        s->HandleEvent(enter);
    }
    /// Empties the field, pastes `text` into it from the kit's paste buffer and leaves it with Enter.
    static void Paste(UI_WINDOW_OBJECT* field, const char* text)
    {
        auto* s = dynamic_cast<UIW_STRING*>(field);
        ASSERT_NE(s, nullptr);
        s->SetText(-1, "");
        KitPasteBuffer() = text;
        UI_EVENT paste(UIEventCode::Keyboard, 0x6500);
        s->HandleEvent(paste);
        UI_EVENT enter(UIEventCode::Keyboard, 0x1C0D);
        enter.key = {0, 13};
        s->HandleEvent(enter);
    }
    static std::string Shown(UI_WINDOW_OBJECT* field) { return dynamic_cast<UIW_STRING*>(field)->Text(); }
    static std::vector<EntryButton*> Entries(UIW_VT_LIST* list)
    {
        std::vector<EntryButton*> out;
        for (UI_WINDOW_OBJECT* o = list->First(); o; o = UIW_WINDOW::Next(o))
            if (auto* b = dynamic_cast<EntryButton*>(o)) out.push_back(b);
        return out;
    }
    static std::vector<std::string> Texts(UIW_VT_LIST* list)
    {
        std::vector<std::string> out;
        for (EntryButton* b : Entries(list)) out.push_back(b->GetText());
        return out;
    }

    MemoryGraphics library;
    ScriptedInputSource input;
};
