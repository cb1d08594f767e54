#pragma once
// The scenario editor on a private X screen, driven with xdotool and read back: the end-to-end tests' fixture.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/GameFile.h"
#include "Arena/GameSettings.h"
#include "Arena/ScenarioHeader.h"
#include "Arena/Session.h"
#include "Event/EventTypes.h"
#include "programs/ProgramRun.h"
#include "scenario/SideManager.h"
#include "support/AnnexTestData.h"
#include "support/ProgramTestData.h"
#include "support/SampleWorld.h"
#include "support/ScreenDriver.h"
#include "support/TempFolder.h"
#include "support/WorldFixture.h"
#include "uikit/XWindowReader.h"
#include "uikit/XvfbServer.h"

namespace scenarioeditorscreens {
const char* const kTitle = "Orvanel 3 CA Version 3.10.1.0 Release Version";
constexpr int kWidth = 1024, kHeight = 768;

inline int RunGame(const std::string& folder, const std::string& args)
{
    const std::string command = "cd '" + folder + "' && timeout 300 '" ORVANEL3_BINARY "' " + args + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ScenarioEditorEndToEnd : public WorldFixture {
protected:
    void TearDown() override
    {
        editor.reset();
        reader.reset();
        CloseCurrentSession();
        ScenarioHeader::SetEditorRules(false);
        RegisterUnitClass('S', {});
        RegisterUnitClass('U', {});
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }
    /// Units and queued new units of a scenario file, and its side count; -1 when it does not load.
    struct Contents {
        int units = -1, newUnits = 0, sides = 0;
    };
    Contents Read(const std::string& path)
    {
        Contents c;
        if (!LoadScenarioFile(path)) {
            ADD_FAILURE() << path << ": " << (errors.empty() ? "" : errors.back());
            return c;
        }
        c.units = static_cast<int>(CurrentWorld()->Units().Count());
        for (GameEvent* e = FindNextEvent(nullptr, Code(EventType::NewUnit)); e; e = FindNextEvent(e, Code(EventType::NewUnit)))
            ++c.newUnits;
        c.sides = static_cast<int>(CurrentWorld()->Sides().Sides().Count());
        CloseCurrentSession();
        return c;
    }
    /// Clicks the list row `row` (0 first) of the open choice dialog; true once the screen reads as
    /// `done` wants. The rows (blue on grey) do not read back: they stand where the dialog puts them
    /// under its prompt.
    bool ChooseRow(ScreenDriver& screen, int row, const ScreenDriver::Want& done)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            std::vector<TextLine> lines;
            screen.Text(screen.Whole(), ScreenDriver::Has("Choose one"), &lines);
            const auto [cx, cy] = ScreenDriver::Find(lines, "Choose one");
            if (cx < 0) return false;
            // A row is a button: its click is the choice.
            screen.Click(cx + 24, cy + 32 + 17 * row, 8, kHeight - 40);
            if (done(screen.Text(screen.Whole(), done, nullptr, std::chrono::seconds(10)))) return true;
        }
        return false;
    }
    /// Clicks into the `run`th number (0 first) after `label` on its line of the open form, empties it
    /// and types `text`; true once that line reads the new number there. A lost click or key is tried
    /// again.
    bool Fill(ScreenDriver& screen, const std::string& label, int run, const std::string& text)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            int x = -1, y = -1;
            for (const TextLine& l : screen.Lines(screen.Whole(), ScreenDriver::Has(label))) {
                const auto at = l.text.find(label);
                if (at == std::string::npos) continue;
                int seen = -1;
                for (std::size_t i = at + label.size(); i < l.text.size(); ++i) {
                    const bool number = std::isdigit(static_cast<unsigned char>(l.text[i])) || l.text[i] == '-';
                    const bool starts = number && !(std::isdigit(static_cast<unsigned char>(l.text[i - 1])) || l.text[i - 1] == '-');
                    if (starts && ++seen == run) {
                        x = l.columns[i] + 4, y = l.y + 8;
                        break;
                    }
                }
                break;
            }
            if (x < 0) return false;
            screen.Click(x, y, 8, kHeight - 40);
            screen.Keys({"End"});
            for (int i = 0; i < 6; ++i) screen.Keys({"BackSpace"});
            // A leading minus as its key: xdotool would take "-64" for an option.
            if (text[0] == '-') screen.Keys({"minus"});
            screen.Type(text[0] == '-' ? text.substr(1) : text);
            const std::string shown = screen.Text(screen.Whole(), ScreenDriver::Has(label), nullptr, std::chrono::seconds(5));
            const auto at = shown.find(label);
            if (at == std::string::npos) continue;
            // The line's numbers after the label, squeezed: the run'th must read `text`.
            std::string rest = shown.substr(at + label.size(), 40);
            int seen = -1;
            for (std::size_t i = 0; i < rest.size(); ++i) {
                const bool number = std::isdigit(static_cast<unsigned char>(rest[i])) || rest[i] == '-';
                const bool starts = number && (i == 0 || !(std::isdigit(static_cast<unsigned char>(rest[i - 1])) || rest[i - 1] == '-'));
                if (starts && ++seen == run) {
                    if (rest.compare(i, text.size(), text) == 0 &&
                        (i + text.size() >= rest.size() || !std::isdigit(static_cast<unsigned char>(rest[i + text.size()]))))
                        return true;
                    break;
                }
            }
        }
        return false;
    }
    TempFolder folder{"scenarioeditorrun"};
    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<ProgramRun> editor;
    std::unique_ptr<XWindowReader> reader;
};
}  // namespace scenarioeditorscreens
