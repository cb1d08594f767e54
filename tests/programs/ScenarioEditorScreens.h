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
#include <tuple>
#include <utility>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/EditorBuild.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/GameFile.h"
#include "Arena/GameSettings.h"
#include "Arena/ScenarioHeader.h"
#include "Arena/Session.h"
#include "Event/EventTypes.h"
#include "Event/NewUnitEvent.h"
#include "annex/AnnexLists.h"
#include "gameui/InterfaceSection.h"
#include "gameui/MessageWindow.h"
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
    const std::string command = "cd '" + folder + "' && timeout 300 '" + std::string(ORVANEL3_BINARY) + "' " + args + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// Saves the open world to `path` as the editor saves a scenario, its message log where the sample
/// writer puts it (across the bottom of a 640 x 480 screen): a leg's starting file.
inline bool SaveAsTheEditorDoes(const std::string& path, const std::string& logText)
{
    EditorBuildScope editor;
    MessageLogRecord record;
    record.left = 0, record.top = 354, record.width = 640, record.height = 126;
    record.iconLeft = 0, record.iconTop = 424, record.iconWidth = 72, record.iconHeight = 54;
    record.text = logText;
    SetOffScreenMessageLogRecord(record);
    const bool ok = SaveGameFile(path);
    SetOffScreenMessageLogRecord(std::nullopt);
    return ok;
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
    /// Double-clicks the list row `row` (0 first) of the open choice dialog (a click only picks a row);
    /// true once the screen reads as `done` wants. The rows stand where the dialog puts them under its
    /// prompt, 17 pixels each.
    bool ChooseRow(ScreenDriver& screen, int row, const ScreenDriver::Want& done)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            std::vector<TextLine> lines;
            screen.Text(screen.Whole(), ScreenDriver::Has("Choose one"), &lines);
            const auto [cx, cy] = ScreenDriver::Find(lines, "Choose one");
            if (cx < 0) return false;
            screen.DoubleClick(cx + 24, cy + 32 + 17 * row, 8, kHeight - 40);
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
            std::vector<std::string> keys{"End"};
            keys.insert(keys.end(), 6, "BackSpace");
            // A leading minus as its key: xdotool would take "-64" for an option.
            if (text[0] == '-') keys.push_back("minus");
            screen.KeyRun(keys);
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
    /// The program folder at 1024 x 768: the map keys, no executive officer's box, then `more` ini lines.
    bool WriteEditorFolder(const std::string& more = "")
    {
        programdata::IniKeys keys;
        keys.videoWidth = kWidth;
        keys.videoHeight = kHeight;
        keys.extra = sample::MapIniKeys() + "ExecutiveOfficerBoxAppears=0\n" + more;
        return programdata::WriteProgramFolder(folder.Dir(), keys);
    }
    /// The scenario editor started in the program folder with `args` on its own X screen: its window, 0
    /// when it never shows.
    unsigned long StartEditor(const std::vector<std::string>& args)
    {
        server = std::make_unique<XvfbServer>();
        editor = std::make_unique<ProgramRun>(folder.Dir(), args, ORVANEL3SCENARIOEDITOR_BINARY);
        reader = std::make_unique<XWindowReader>();
        if (editor->Pid() <= 0 || !reader->Connected()) return 0;
        return reader->FindWindow(kTitle, kWidth, kHeight, std::chrono::milliseconds(120000));
    }
    /// The scenario the editor opened at start shows its main map; a side choice beside it takes its
    /// first side. Which of the two came is told by the screen: a chooser opens in the same pass as the
    /// load's last line, so the map with "Done Loading Scenario." and no chooser has none to take.
    void TakeFirstSide(ScreenDriver& screen)
    {
        const auto settled = [](const std::string& t) {
            return t.find("Choose Side") != std::string::npos ||
                   (t.find("Main Map") != std::string::npos && t.find("Done Loading Scenario") != std::string::npos);
        };
        std::string loaded = screen.Screen(settled, std::chrono::seconds(60));
        ASSERT_TRUE(settled(loaded)) << loaded << folder.Read("stderr.txt");
        for (int attempt = 0; attempt < 3 && loaded.find("Choose Side") != std::string::npos; ++attempt) {
            std::vector<TextLine> lines;
            loaded = screen.Text(screen.Whole(), ScreenDriver::Has("Choose Side"), &lines, std::chrono::seconds(5));
            const auto [okx, oky] = ScreenDriver::Find(lines, "Ok", kHeight / 3);
            if (okx >= 0) screen.Click(okx, oky, 8, kHeight - 40);
            // Gone after the click: the choice was taken.
            loaded = screen.Text(screen.Whole(), ScreenDriver::Lacks("Choose Side"), nullptr, std::chrono::seconds(10));
        }
        ASSERT_EQ(screen.Screen(ScreenDriver::Has("Main Map")).find("Choose Side"), std::string::npos) << loaded;
    }
    /// The scenario named on the command line shows its main map, its current side acting (no side
    /// chooser opens for it).
    void WaitForMap(ScreenDriver& screen)
    {
        const std::string loaded = screen.Screen(ScreenDriver::Has("Main Map"), std::chrono::seconds(60));
        ASSERT_NE(loaded.find("Main Map"), std::string::npos) << folder.Read("stderr.txt");
        EXPECT_EQ(loaded.find("Choose Side"), std::string::npos) << loaded;
    }
    /// Scenario > New Scenario (the first item, just under the bar's own line) until the creator's form
    /// shows; its text.
    std::string OpenCreatorForm(ScreenDriver& screen)
    {
        std::string form;
        for (int attempt = 0; attempt < 3 && form.find("Scenario Data Selection") == std::string::npos; ++attempt) {
            const auto [sx, sy] = ScreenDriver::Find(screen.Lines(screen.Bar(), ScreenDriver::Has("Scenario")), "Scenario");
            if (sx < 0) continue;
            std::vector<TextLine> lines;
            screen.OpenPullDown(sx + 4, ScreenDriver::Has("New Scenario"), &lines);
            const auto [nx, ny] = ScreenDriver::Find(lines, "New Scenario", 12);
            if (nx < 0) continue;
            screen.Click(nx + 8, ny);
            form = screen.Screen(ScreenDriver::Has("Scenario Data Selection"), std::chrono::seconds(15));
        }
        return form;
    }
    /// The creator's form filled with the box (north, south, east, west degrees) and, unless 0, the
    /// duration's hours; true once each field reads what was typed.
    bool FillCreatorForm(ScreenDriver& screen, int north, int south, int east, int west, int hours)
    {
        return (hours == 0 || Fill(screen, "(dd:hh:mm):", 1, std::to_string(hours))) &&
               Fill(screen, "Northern Latitude(-89..90)", 0, std::to_string(north)) &&
               Fill(screen, "Southern Latitude(-90..89)", 0, std::to_string(south)) &&
               Fill(screen, "Eastern Longitude(-179..180)", 0, std::to_string(east)) &&
               Fill(screen, "Western Longitude(-180..179)", 0, std::to_string(west));
    }
    /// Clicks the word where it stands (from `fromY` down) until the screen reads as `done` wants; a
    /// lost click is tried again. False when the word is not there or `done` never holds.
    bool ClickWord(ScreenDriver& screen, const std::string& word, int fromY, const ScreenDriver::Want& done)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            std::vector<TextLine> lines;
            screen.Text(screen.Whole(), ScreenDriver::Has(word), &lines, std::chrono::seconds(attempt ? 5 : 20));
            const auto [x, y] = ScreenDriver::Find(lines, word, fromY);
            if (x < 0) {
                reader->SaveScreenshot(screen.Window(), "scenario-editor/mission-no-word");
                return false;
            }
            screen.Click(x + 4, y, 8, kHeight - 40);
            if (done(screen.Text(screen.Whole(), done, nullptr, std::chrono::seconds(10)))) return true;
        }
        reader->SaveScreenshot(screen.Window(), "scenario-editor/mission-lost-click");
        return false;
    }
    /// A menu item chosen until the screen reads as `done` wants.
    bool ChooseUntil(ScreenDriver& screen, const std::string& title, const std::string& item, const ScreenDriver::Want& done)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!screen.ChooseMenuItem(title, item, 8, kHeight - 40)) continue;
            if (done(screen.Text(screen.Whole(), done, nullptr, std::chrono::seconds(15)))) return true;
            screen.Keys({"Escape"});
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
    /// Scenario > Edit Sides: each name added ("Add Side", "Enter New Side Name"), then, when `hostile`,
    /// each side made hostile toward the others (MakeHostile), Ok. The last side added or picked is the
    /// current side. Writes `png`-sides and `png`-postures.
    bool AddHostileSides(ScreenDriver& screen, const std::vector<std::string>& names, const std::string& png, bool hostile = true)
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
        if (hostile && !MakeHostile(screen, names, png)) return false;
        const int list = LineOf(screen, "Edit Sides");
        return list >= 0 && Press(screen, "Ok", ScreenDriver::Lacks("Edit Sides"), list + 8);
    }
    /// In the open Edit Sides window, each of two sides in turn picked in the list and made hostile toward
    /// the other (Postures, Hostile, Ok); the window stays open. Writes `png`-postures.
    bool MakeHostile(ScreenDriver& screen, const std::vector<std::string>& names, const std::string& png)
    {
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
            // Gone when its title is: the side window's button row reads "Delete Side Postures".
            if (below < 0 || !Press(screen, "Ok", ScreenDriver::Lacks(title), below + 8)) return false;
        }
        return true;
    }
    /// Scenario > Edit Sides, the side `name` picked in the list (it becomes the current side), Ok. The
    /// list's row is the line that starts with the name (the briefing beside it may name the side too).
    bool PickSide(ScreenDriver& screen, const std::string& name)
    {
        if (!OpenMenuItem(screen, "Scenario", "Edit Sides", "Edit Sides")) return false;
        const int list = LineOf(screen, "Edit Sides");
        if (list < 0) return false;
        for (int attempt = 0; attempt < 3; ++attempt) {
            std::vector<TextLine> lines;
            screen.Text(screen.Whole(), ScreenDriver::Has(name), &lines, std::chrono::seconds(5));
            int x = -1, y = -1;
            for (const TextLine& l : lines) {
                const std::size_t first = l.text.find_first_not_of(' ');
                if (l.y < list + 8 || first == std::string::npos || l.text.compare(first, name.size(), name) != 0) continue;
                if (first + name.size() < l.text.size() && l.text[first + name.size()] != ' ') continue;
                x = l.columns[first] + 4, y = l.y + 8;
                break;
            }
            if (x < 0) return false;
            screen.Click(x, y, 8, kHeight - 40);
            // The chosen row shows the side's briefing: the click was taken.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (Press(screen, "Ok", ScreenDriver::Lacks("Edit Sides"), list + 8)) return true;
        }
        return false;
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
    /// Scenario > Victory Conditions for the current side: "Add Damage", "Add Class" and the picker's
    /// row `row` (the world's units in id order, by name: the class of that unit), Ok, Continue. The
    /// condition dialog must show the class's title `classTitle`. Writes mission-1..3.png.
    void AddDamageOnClass(ScreenDriver& screen, unsigned long window, int row, const std::string& classTitle)
    {
        ASSERT_TRUE(ChooseUntil(screen, "Scenario", "Victory Conditions", ScreenDriver::Has("Add Damage")))
            << screen.Screen(ScreenDriver::Has(""), std::chrono::seconds(1));
        ASSERT_TRUE(ClickWord(screen, "Add Damage", 0, ScreenDriver::Has("Damage Enemies Victory Condition")));
        EXPECT_TRUE(reader->SaveScreenshot(window, "scenario-editor/mission-1-damage"));
        ASSERT_TRUE(ClickWord(screen, "Add Class", 0, ScreenDriver::Has("Choose one")));
        EXPECT_TRUE(reader->SaveScreenshot(window, "scenario-editor/mission-2-classes"));
        const std::string wanted = "Class: " + classTitle;
        ASSERT_TRUE(ChooseRow(screen, row, [&](const std::string& t) {
            return t.find("Choose one") == std::string::npos && t.find(wanted) != std::string::npos;
        })) << screen.Screen(ScreenDriver::Has(""), std::chrono::seconds(1));
        EXPECT_TRUE(reader->SaveScreenshot(window, "scenario-editor/mission-3-condition"));
        // The dialog's Ok is in its lower half (the creator's dialog stands at 60 down, 400 high).
        ASSERT_TRUE(ClickWord(screen, "Ok", 300, ScreenDriver::Has("Damage/Destroy")))
            << screen.Screen(ScreenDriver::Has(""), std::chrono::seconds(1));
        ASSERT_TRUE(ClickWord(screen, "Continue", 0, ScreenDriver::Lacks("Damage/Destroy")));
    }
    /// The Mission pull-down's item `downs` rows under its first (which opens highlighted), by Return;
    /// true once the screen reads as `done` wants. The pull-down is known by its lower rows (a text
    /// caret has been seen left over the first ones).
    bool MissionItem(ScreenDriver& screen, int downs, const ScreenDriver::Want& done)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const auto [mx, my] = ScreenDriver::Find(screen.Lines(screen.Bar(), ScreenDriver::Has("Mission")), "Mission");
            if (mx < 0) return false;
            const std::string menu = screen.OpenPullDown(mx + 4, ScreenDriver::Has("Move Reference Point"));
            if (menu.find("Move Reference Point") == std::string::npos) {
                screen.Keys({"Escape"});
                continue;
            }
            std::vector<std::string> keys(static_cast<std::size_t>(downs), "Down");
            keys.push_back("Return");
            screen.Keys(keys);
            if (done(screen.Text(screen.Whole(), done, nullptr, std::chrono::seconds(20)))) return true;
        }
        return false;
    }
    /// A reference point of the current side at each of `points` (key 0 over the map, then a click;
    /// window coordinates at sea, clear of the units). Writes mission-4-points.png.
    void PlacePoints(ScreenDriver& screen, unsigned long window, const std::vector<std::pair<int, int>>& points)
    {
        for (const auto& [x, y] : points) {
            // Armed once the log tells how to place it; a key lost under load is sent again.
            const auto count = [&screen] {
                const std::string log = screen.Text(screen.BottomThird(), ScreenDriver::Has(""), nullptr, std::chrono::seconds(1));
                int n = 0;
                for (auto at = log.find("click on spot to place"); at != std::string::npos; at = log.find("click on spot to place", at + 1)) ++n;
                return n;
            };
            const int before = count();
            bool armed = false;
            for (int attempt = 0; attempt < 3 && !armed; ++attempt) {
                // The map in front first: keys go to the front window (a click on open sea selects nothing).
                screen.Click(x, y, x, y);
                screen.Keys({"0"});
                for (int wait = 0; wait < 20 && !armed; ++wait) {
                    armed = count() > before;
                    if (!armed) std::this_thread::sleep_for(std::chrono::milliseconds(300));
                }
            }
            ASSERT_TRUE(armed) << screen.Screen(ScreenDriver::Has(""), std::chrono::seconds(1));
            screen.Click(x, y, 8, kHeight - 40);
        }
        EXPECT_TRUE(reader->SaveScreenshot(window, "scenario-editor/mission-4-points"));
    }
    /// Blue's patrol over its reference points at `points` (window coordinates): a box dragged round
    /// them selects them, Mission > Create Mission makes a "Patrol ASW" over them, and Mission > Edit
    /// Mission moves each unit named in `units` from the unassigned list to the new mission; Ok. Writes
    /// mission-5..7.png.
    void GivePatrol(ScreenDriver& screen, unsigned long window, const std::vector<std::pair<int, int>>& points,
                    const std::vector<std::string>& units)
    {
        ASSERT_GE(points.size(), 2u);
        int left = kWidth, top = kHeight, right = 0, bottom = 0;
        for (const auto& [x, y] : points)
            left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
        // The box: its edge drawn (the editors keep a dragged box marked) says the drag was taken.
        left -= 20, top -= 20, right += 20, bottom += 20;
        const int edgeX = (left + right) / 2;
        Rgb was{}, now{};
        ASSERT_TRUE(reader->Pixel(window, edgeX, top, was));
        bool boxed = false;
        for (int attempt = 0; attempt < 3 && !boxed; ++attempt) {
            const std::string& id = screen.Id();
            RunCommand({"xdotool", "mousemove", "--window", id, std::to_string(left), std::to_string(top)});
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            RunCommand({"xdotool", "mousedown", "1"});
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            RunCommand({"xdotool", "mousemove", "--window", id, std::to_string(edgeX), std::to_string((top + bottom) / 2)});
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            RunCommand({"xdotool", "mousemove", "--window", id, std::to_string(right), std::to_string(bottom)});
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            RunCommand({"xdotool", "mouseup", "1"});
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            RunCommand({"xdotool", "mousemove", "--window", id, "8", std::to_string(kHeight - 40)});
            for (int wait = 0; wait < 20 && !boxed; ++wait) {
                boxed = reader->Pixel(window, edgeX, top, now) && (now.r != was.r || now.g != was.g || now.b != was.b);
                if (!boxed) std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
        }
        ASSERT_TRUE(boxed);
        EXPECT_TRUE(reader->SaveScreenshot(window, "scenario-editor/mission-5-boxed"));

        ASSERT_TRUE(MissionItem(screen, 0, ScreenDriver::Has("Operation:")));
        std::vector<TextLine> lines;
        const std::string dialog = screen.Text(screen.Whole(), ScreenDriver::Has("Support"), &lines, std::chrono::seconds(20));
        EXPECT_TRUE(reader->SaveScreenshot(window, "scenario-editor/mission-6-create"));
        // "Patrol ASW" stands between "Patrol ASu" and "Support" (its own row has not read back whole:
        // the radius field beside it).
        const auto [ax, ay] = ScreenDriver::Find(lines, "Patrol ASu");
        const auto [sx0, sy0] = ScreenDriver::Find(lines, "Support");
        ASSERT_GE(ax, 0) << dialog;
        ASSERT_GT(sy0, ay) << dialog;
        const int px = ax, py = (ay + sy0) / 2;
        screen.Click(px + 4, py, 8, kHeight - 40);
        // Its Ok button (whose caption does not read back) stands under "Recon Ship", a row and a half down.
        const auto [rx, ry] = ScreenDriver::Find(lines, "Recon Ship");
        ASSERT_GE(rx, 0) << dialog;
        bool made = false;
        for (int attempt = 0; attempt < 3 && !made; ++attempt) {
            screen.Click(rx + 12, ry + 31, 8, kHeight - 40);
            made = screen.Text(screen.Whole(), ScreenDriver::Lacks("Operation:"), nullptr, std::chrono::seconds(10)).find("Operation:") ==
                   std::string::npos;
        }
        ASSERT_TRUE(made);
        ASSERT_TRUE(MissionItem(screen, 1, ScreenDriver::Has("Unassigned Units")));
        // The window opens on the first mission (Plotted): the new patrol's row makes it the one edited,
        // named on the line under the lists.
        const auto edited = [&screen] {
            std::vector<TextLine> read;
            screen.Text(screen.Whole(), ScreenDriver::Has("Behavior Settings"), &read, std::chrono::seconds(2));
            const auto [bx, by] = ScreenDriver::Find(read, "Behavior Settings");
            for (const TextLine& l : read)
                if (l.y + 8 < by && l.y + 8 > by - 30 && l.text.find("Patrol") != std::string::npos) return true;
            return false;
        };
        bool onPatrol = false;
        for (int attempt = 0; attempt < 3 && !onPatrol; ++attempt) {
            std::vector<TextLine> read;
            screen.Text(screen.Whole(), ScreenDriver::Has("Patrol"), &read, std::chrono::seconds(10));
            const auto [mx, my] = ScreenDriver::Find(read, "Patrol");
            if (mx >= 0) screen.Click(mx + 4, my, 8, kHeight - 40);
            for (int wait = 0; wait < 10 && !onPatrol; ++wait) {
                onPatrol = edited();
                if (!onPatrol) std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
        }
        ASSERT_TRUE(onPatrol) << screen.Screen(ScreenDriver::Has(""), std::chrono::seconds(1));
        // A unit's row stands in the right-hand list until its click moves it to the middle one.
        const auto column = [&screen](const std::string& name) {
            std::vector<TextLine> read;
            screen.Text(screen.Whole(), ScreenDriver::Has("Unassigned Units"), &read, std::chrono::seconds(2));
            const auto [ux, uy] = ScreenDriver::Find(read, "Unassigned Units");
            const auto [nx, ny] = ScreenDriver::Find(read, name, uy + 4);
            return std::tuple{nx < 0 ? 0 : nx >= ux - 8 ? 2 : 1, nx, ny};
        };
        for (const std::string& name : units) {
            bool moved = false;
            for (int attempt = 0; attempt < 3 && !moved; ++attempt) {
                const auto [where, nx, ny] = column(name);
                if (where == 1) moved = true;
                else if (where == 2) screen.Click(nx + 4, ny, 8, kHeight - 40);
                else std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
            ASSERT_TRUE(moved || std::get<0>(column(name)) == 1) << name << ": " << screen.Screen(ScreenDriver::Has(""), std::chrono::seconds(1));
        }
        EXPECT_TRUE(reader->SaveScreenshot(window, "scenario-editor/mission-7-assigned"));
        std::vector<TextLine> edit;
        screen.Text(screen.Whole(), ScreenDriver::Has("Unassigned Units"), &edit);
        const auto [sx, sy] = ScreenDriver::Find(edit, "Selected Reference Points");
        ASSERT_GE(sx, 0);
        ASSERT_TRUE(ClickWord(screen, "Ok", sy + 40, ScreenDriver::Lacks("Unassigned Units")));
    }
    /// Scenario > Scenario Duration: days, hours and minutes typed, Ok.
    void SetDuration(ScreenDriver& screen, unsigned long window, int days, int hours, int minutes)
    {
        ASSERT_TRUE(ChooseUntil(screen, "Scenario", "Scenario Duration", ScreenDriver::Has("Reset Elapsed Time")));
        ASSERT_TRUE(Fill(screen, "(dd:hh:mm):", 0, std::to_string(days)));
        ASSERT_TRUE(Fill(screen, "(dd:hh:mm):", 1, std::to_string(hours)));
        ASSERT_TRUE(Fill(screen, "(dd:hh:mm):", 2, std::to_string(minutes)));
        EXPECT_TRUE(reader->SaveScreenshot(window, "scenario-editor/mission-8-duration"));
        // Ok (whose underlined caption does not read back) ends the check box's row, three columns on.
        std::vector<TextLine> lines;
        screen.Text(screen.Whole(), ScreenDriver::Has("Reset Elapsed Time"), &lines, std::chrono::seconds(10));
        const auto [cx, cy] = ScreenDriver::Find(lines, "Reset Elapsed Time");
        ASSERT_GE(cx, 0);
        bool closed = false;
        for (int attempt = 0; attempt < 3 && !closed; ++attempt) {
            screen.Click(cx + 390, cy + 8, 8, kHeight - 40);
            closed = screen.Text(screen.Whole(), ScreenDriver::Lacks("Reset Elapsed Time"), nullptr, std::chrono::seconds(10))
                         .find("Reset Elapsed Time") == std::string::npos;
        }
        ASSERT_TRUE(closed);
    }
    /// Game > Save As `name`: SCENARIO/<name>.SCN written. Writes mission-9-saved.png.
    void SaveAs(ScreenDriver& screen, unsigned long window, const std::string& name)
    {
        const std::string file = SaveAs(screen, name);
        EXPECT_TRUE(reader->SaveScreenshot(window, "scenario-editor/mission-9-saved"));
        ASSERT_FALSE(file.empty()) << lastScreen << folder.Read("stderr.txt");
    }
    /// Closes the editor (its window's close, then Return on the question).
    void CloseEditor(ScreenDriver& screen, unsigned long window)
    {
        reader->SendDeleteWindow(window);
        screen.Keys({"Return"});
        EXPECT_EQ(editor->Wait(std::chrono::seconds(60)), 0) << folder.Read("stderr.txt");
        editor.reset();
    }
    /// The game plays SCENARIO/<name>.SCN in auto-run (-T -R -C1800, results into out/) to its end:
    /// it must end 0 with one results file that has a report for each of `sides`. Answers the file's
    /// text (empty after a failure).
    std::string PlayAndCheck(const std::string& name, const std::vector<std::string>& sides)
    {
        const int ended = RunGame(folder.Dir(), "-T -R -C1800 -O" + folder.Dir() + "out " + name + ".SCN");
        EXPECT_EQ(ended, 0);
        if (ended != 0) return {};
        // The file takes the scenario's title, which Save As leaves as it was.
        std::vector<std::filesystem::path> found;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder.Path() / "out", ec))
            if (e.path().filename().string().find("-Results.TXT") != std::string::npos) found.push_back(e.path());
        EXPECT_EQ(found.size(), 1u);
        if (found.size() != 1) return {};
        std::ifstream in(found.front(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const std::string& side : sides) EXPECT_NE(text.find("Victory report for " + side + ":"), std::string::npos) << text;
        return text;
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
        if (!OpenMenuItem(screen, "Game", "Save As", "Save Scenario As")) return "";
        if (asked) {
            // The name field's caret stands over the filter's first letter until End moves it past the last.
            *asked = lastScreen;
            if (asked->find("*.SCN") == std::string::npos) {
                screen.Keys({"End"});
                *asked = screen.Screen(ScreenDriver::Has("*.SCN"), std::chrono::seconds(5));
            }
        }
        std::vector<std::string> keys{"End"};
        keys.insert(keys.end(), 8, "BackSpace");
        screen.KeyRun(keys);
        screen.Type(name);
        // The requester's Ok, under its lists.
        const int files = LineOf(screen, "Files");
        if (files < 0 || !Press(screen, "Ok", ScreenDriver::Lacks("Save Scenario As"), files + 8)) return "";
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
    /// The open world ends once, `seconds` in (one TimesUp event).
    static void ExpectOneEndAt(std::uint32_t seconds)
    {
        int ends = 0;
        for (GameEvent* e = FindNextEvent(nullptr, Code(EventType::TimesUp)); e; e = FindNextEvent(e, Code(EventType::TimesUp))) {
            ++ends;
            EXPECT_EQ(e->GetTime(), seconds);
        }
        EXPECT_EQ(ends, 1);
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
