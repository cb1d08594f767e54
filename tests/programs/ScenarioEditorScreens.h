#pragma once
// The scenario editor on a private X screen, driven with xdotool and read back: the end-to-end tests' fixture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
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
#include "Event/NewUnitEvent.h"
#include "annex/AnnexLists.h"
#include "programs/ProgramRun.h"
#include "scenario/Side.h"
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
    /// Clicks `word` (the first line from `fromY` down that holds it) until the screen reads as `done`
    /// wants; false when the word is not shown or the screen never turns.
    bool Press(ScreenDriver& screen, const std::string& word, const ScreenDriver::Want& done, int fromY = 40)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            std::vector<TextLine> lines;
            lastScreen = screen.Text(screen.Whole(), ScreenDriver::Has(word), &lines, std::chrono::seconds(5));
            const auto [x, y] = ScreenDriver::Find(lines, word, fromY);
            if (x < 0) return false;
            screen.Click(x + 4, y, 8, kHeight - 40);
            lastScreen = screen.Text(screen.Whole(), done, nullptr, std::chrono::seconds(10));
            if (done(lastScreen)) return true;
        }
        return false;
    }
    /// The bar's `title` pull-down, its `item`, until `shows` is on the screen.
    bool OpenMenuItem(ScreenDriver& screen, const std::string& title, const std::string& item, const std::string& shows)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!screen.ChooseMenuItem(title, item, 8, kHeight - 40)) continue;
            lastScreen = screen.Screen(ScreenDriver::Has(shows), std::chrono::seconds(10));
            if (lastScreen.find(shows) != std::string::npos) return true;
        }
        return false;
    }
    /// The y of the first line (from `fromY` down) that holds `words`; -1 when none does.
    int LineOf(ScreenDriver& screen, const std::string& words, int fromY = 0)
    {
        std::vector<TextLine> lines;
        lastScreen = screen.Text(screen.Whole(), ScreenDriver::Has(words), &lines, std::chrono::seconds(5));
        return ScreenDriver::Find(lines, words, fromY).second;
    }
    /// Scenario > Edit Sides: each name added ("Add Side", "Enter New Side Name"), then each side in
    /// turn picked in the list and made hostile toward the others (Postures, Hostile, Ok), Ok. The last
    /// side picked is the current side. Writes `png`-sides and `png`-postures.
    bool AddHostileSides(ScreenDriver& screen, const std::vector<std::string>& names, const std::string& png)
    {
        if (!OpenMenuItem(screen, "Scenario", "Edit Sides", "Edit Sides")) return false;
        for (const std::string& name : names) {
            if (!Press(screen, "Add Side", ScreenDriver::Has("Enter New Side Name"))) return false;
            screen.Type(name);
            screen.Keys({"Return"});
            lastScreen = screen.Screen(ScreenDriver::Lacks("Enter New Side Name"), std::chrono::seconds(10));
            if (lastScreen.find("Enter New Side Name") != std::string::npos) return false;
        }
        reader->SaveScreenshot(screen.Window(), png + "-sides");
        for (std::size_t i = 0; i < names.size(); ++i) {
            // The list stands first under the window's title.
            const int list = LineOf(screen, "Edit Sides");
            if (list < 0 || !Press(screen, names[i], ScreenDriver::Has("Edit Sides"), list + 8)) return false;
            const std::string title = "Side Postures: " + names[i];
            if (!Press(screen, "Postures", ScreenDriver::Has(title), list + 8)) return false;
            // With two sides the other one is shown: it becomes hostile.
            const int postures = LineOf(screen, title);
            if (!Press(screen, "Hostile", ScreenDriver::Has("Hostile"), postures + 8)) return false;
            if (i == 0) reader->SaveScreenshot(screen.Window(), png + "-postures");
            const int below = LineOf(screen, "human playable", postures);
            if (below < 0 || !Press(screen, "Ok", ScreenDriver::Lacks("Side Postures"), below + 8)) return false;
        }
        const int list = LineOf(screen, "Edit Sides");
        return list >= 0 && Press(screen, "Ok", ScreenDriver::Lacks("Edit Sides"), list + 8);
    }
    /// The View Selection window's Current Side: unless the box shows `name`, its drop-down opened and
    /// its row `row` (0 first, the sides in their list's order) clicked, until the box reads `name`.
    bool MakeSideCurrent(ScreenDriver& screen, const std::string& name, int row)
    {
        const auto shows = [&](const std::string& text) {
            const auto at = text.find("Current Side");
            return at != std::string::npos && text.compare(at + 13, name.size(), name) == 0;
        };
        for (int attempt = 0; attempt < 3; ++attempt) {
            std::vector<TextLine> lines;
            lastScreen = screen.Text(screen.Whole(), ScreenDriver::Has("Current Network"), &lines, std::chrono::seconds(5));
            const auto [lx, y] = ScreenDriver::Find(lines, "Current Side");
            if (lx < 0) return false;
            if (shows(lastScreen)) return true;
            // The box's arrow: the label stands 10 pixels into the window, the box from 133 to 390.
            const int arrow = lx - 4 - 10 + 390 - 9;
            screen.Click(arrow, y, 8, kHeight - 40);
            // The drop-down's rows (17 pixels each) hang under the box; they do not all read back (the
            // current one is blue on grey, the others cross the next label's line).
            screen.Click(arrow - 120, y + 19 + 17 * row, 8, kHeight - 40);
            lastScreen = screen.Text(screen.Whole(), shows, nullptr, std::chrono::seconds(10));
            if (shows(lastScreen)) return true;
            screen.Keys({"Escape"});
        }
        return false;
    }
    /// The main map's drawing area at 1024 x 768 (its window's client, under the tool bar), and the
    /// latitudes and longitudes it shows: a new scenario's map is its box stretched over that area.
    struct MapArea {
        int left = 4, top = 66, right = 1017, bottom = 410;
        double north = 0, south = 0, east = 0, west = 0;
    };
    /// Where a latitude and longitude (degrees) stand on the main map.
    static std::pair<int, int> Spot(const MapArea& map, double latitude, double longitude)
    {
        const double across = (longitude - map.west) / (map.east - map.west);
        const double down = (map.north - latitude) / (map.north - map.south);
        return {map.left + static_cast<int>(across * (map.right - map.left) + 0.5), map.top + static_cast<int>(down * (map.bottom - map.top) + 0.5)};
    }
    /// Grey Insert and a click at (x, y) on the main map, the kind's row (0 first) in "Select Unit Type",
    /// the class list titled `classes` and its row `row` (0 is "NONE"). Writes `png` with the class list
    /// shown.
    bool PlaceUnit(ScreenDriver& screen, int kind, const std::string& classes, int row, int x, int y, const std::string& png)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            // An ordinary click first brings the map in front; one under the spot, off it.
            screen.Click(x, y + 30 < kMapBottom ? y + 30 : y - 30, x, y);
            screen.Keys({"Insert"});
            screen.Click(x, y, 8, kHeight - 40);
            lastScreen = screen.Screen(ScreenDriver::Has("Select Unit Type"), std::chrono::seconds(15));
            if (lastScreen.find("Select Unit Type") != std::string::npos) break;
            screen.Keys({"Escape"});
        }
        if (lastScreen.find("Select Unit Type") == std::string::npos) return false;
        if (!ChooseRow(screen, kind, [&](const std::string& t) { return t.find("Select Unit Type") == std::string::npos && t.find(classes) != std::string::npos; }))
            return false;
        reader->SaveScreenshot(screen.Window(), png);
        return ChooseRow(screen, row, ScreenDriver::Lacks("Choose one"));
    }
    /// Ctrl+A and a click at (x, y): one more of the last unit placed there. True once the key's prompt
    /// was posted and the click taken (no dialog follows).
    bool PlaceAnother(ScreenDriver& screen, int x, int y)
    {
        const std::string prompt = "Now click on spot to place this object.";
        const auto count = [&](const std::string& t) {
            int n = 0;
            for (auto at = t.find(prompt); at != std::string::npos; at = t.find(prompt, at + 1)) ++n;
            return n;
        };
        for (int attempt = 0; attempt < 3; ++attempt) {
            screen.Click(x, y + 30 < kMapBottom ? y + 30 : y - 30, x, y);
            const int before = count(screen.Text(screen.BottomThird(), ScreenDriver::Has("Messages"), nullptr, std::chrono::seconds(5)));
            screen.Keys({"ctrl+a"});
            lastScreen = screen.Text(screen.BottomThird(), [&](const std::string& t) { return count(t) > before; }, nullptr, std::chrono::seconds(10));
            if (count(lastScreen) <= before) continue;
            screen.Click(x, y, 8, kHeight - 40);
            return true;
        }
        return false;
    }
    /// Game > Save As, `name` typed over the offered one, then the scenario text window's Continue; the
    /// saved file's path once it exists (empty when it never does). `asked` gets the requester's text;
    /// `png` shows the text window.
    std::string SaveAs(ScreenDriver& screen, const std::string& name, std::string* asked = nullptr, const std::string& png = "")
    {
        if (!OpenMenuItem(screen, "Game", "Save As", "Save Game As")) return "";
        if (asked) *asked = lastScreen;
        screen.Keys({"End"});
        for (int i = 0; i < 8; ++i) screen.Keys({"BackSpace"});
        screen.Type(name);
        // The requester's Ok, under its lists (Enter in the name field would answer and leave it open).
        const int files = LineOf(screen, "Files");
        if (files < 0 || !Press(screen, "Ok", ScreenDriver::Lacks("Save Game As"), files + 8)) return "";
        const std::string file = folder.Dir() + "SCENARIO/" + name + ".SCN";
        for (int attempt = 0; attempt < 3 && !std::filesystem::exists(file); ++attempt) {
            std::vector<TextLine> lines;
            lastScreen = screen.Text(screen.Whole(), ScreenDriver::Has("Continue"), &lines, std::chrono::seconds(10));
            const auto [cx, cy] = ScreenDriver::Find(lines, "Continue");
            if (cx >= 0 && attempt == 0 && !png.empty()) reader->SaveScreenshot(screen.Window(), png);
            if (cx >= 0) screen.Click(cx, cy, 8, kHeight - 40);
            for (int wait = 0; wait < 20 && !std::filesystem::exists(file); ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        if (std::filesystem::exists(file)) return file;
        // What was written instead, for the failure's message.
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder.Dir() + "SCENARIO", ec)) lastScreen += "\nin SCENARIO: " + e.path().filename().string();
        return "";
    }
    /// A unit of the open world, placed or queued to come at the start: kind letter, side, class, and
    /// where it is (starts) in degrees.
    struct Placed {
        char kind = 0;
        int side = 0, classId = 0;
        double latitude = 0, longitude = 0;
    };
    static std::vector<Placed> PlacedUnits()
    {
        constexpr double kPerDegree = 4096.0 * 60.0;
        std::vector<Placed> out;
        for (Unit* u = CurrentWorld()->Units().First(); u; u = IDListOfFileMgr<Unit>::Next(u))
            out.push_back({u->TypeLetter(), u->sideId, u->databaseId, u->location.latitude / kPerDegree, u->location.longitude / kPerDegree});
        for (GameEvent* e = FindNextEvent(nullptr, Code(EventType::NewUnit)); e; e = FindNextEvent(e, Code(EventType::NewUnit))) {
            auto* n = static_cast<NewUnitEvent*>(e);
            const PathPoint* at = n->path.First();
            out.push_back({static_cast<char>(n->kind.Get()), n->side, n->databaseId, at ? at->location.latitude / kPerDegree : 0.0,
                           at ? at->location.longitude / kPerDegree : 0.0});
        }
        return out;
    }
    /// The last screen text a step read (for failure messages).
    std::string lastScreen;
    static constexpr int kMapBottom = 410;
    TempFolder folder{"scenarioeditorrun"};
    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<ProgramRun> editor;
    std::unique_ptr<XWindowReader> reader;
};
}  // namespace scenarioeditorscreens
