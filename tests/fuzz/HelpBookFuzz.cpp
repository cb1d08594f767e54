// The help book over any book file: opened at a topic, every named topic laid out and paged through,
// its links followed, then Back 60 times; bad records end a list, never the program.
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "FuzzTarget.h"
#include "common/IniFile.h"
#include "gameui/GameBook.h"
#include "gameui/ProgramWidgets.h"
#include "common/ResourceLoader.h"
#include "tools/rescomp/HelpCompiler.h"
#include "tools/rescomp/ResFile.h"

namespace {
// Writes each input out as a resource file, opens it through the resource loader and drives the
// help book over it as a player would, by topics, pages, links and Back. Initialize must report
// the file usable before a book is made, and Shutdown ends every run so the next input starts with
// a fresh loader. The seeds are real books, compiled from short sources under this file id.
constexpr std::uint16_t kFileId = 0x7B1A;

// Compiles a source and packs its entries into one file. The reader callback accepts any
// attachment name and makes up its content, so no file is needed. A source that fails to compile
// gives an empty string.
std::string Book(const std::string& source)
{
    std::vector<std::string> entries;
    std::string fault;
    const auto reader = [](const std::string& name, std::string& bytes) {
        bytes = "attached " + name;
        return true;
    };
    if (!rescomp::CompileHypertext("seed", source, kFileId, reader, entries, fault)) return {};
    return rescomp::ResFileBytes(kFileId, entries);
}
}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    // Made once per process and named by process id, so fuzzers running side by side do not
    // overwrite each other's files.
    static const std::string folder = [] {
        const std::string f = (std::filesystem::temp_directory_path() / ("orvanel_fuzz_book_" + std::to_string(::getpid()))).string() + "/";
        std::filesystem::create_directories(f);
        std::ofstream(f + "book.ini") << "[Orvanel3]\nResDirCount=1\nResDir1=" << f << "\n";
        return f;
    }();
    // The temporary stream closes at the end of this statement, so the whole file is on disk
    // before the loader opens it.
    std::ofstream(folder + "HELP.RES", std::ios::binary | std::ios::trunc) << FuzzBytes(data, size);
    IniFile ini(folder + "book.ini");
    if (ResourceLoader::Initialize(ini, "Orvanel3", folder, "") == ResourceLoader::kUsable) {
        {
            // The inner braces destroy the book before Shutdown takes the loader away.
            UIW_GAME_BOOK book(0, 480, "A", UIW_GAME_BOOK::kHelpBase, 0, 360);
            // A copy, so the loop does not depend on the book keeping its own list unchanged while
            // it moves between topics.
            const std::vector<UIW_GAME_BOOK::Keyword> names = book.names;
            for (std::size_t i = 0; i < names.size() && i < 64; ++i) {
                UIW_GAME_BOOK::GoToTopic(names[i].topic, book, 1);
                book.LayOut();
                // Stops at the first page-down that is refused; the limit of 200 bounds the time
                // spent on a very long topic.
                for (int p = 0; p < 200 && book.Act(UIW_GAME_BOOK::kPageDown); ++p) {}
                FuzzCheck(book.position >= 1 && book.position <= book.pages, "the page shown is one of the topic's");
                for (UI_WINDOW_OBJECT* o = book.First(); o; o = UIW_WINDOW::Next(o))
                    if (auto* link = dynamic_cast<UIW_KEYWORD*>(o)) {
                        UI_EVENT enter(UIEventCode::Keyboard);
                        enter.rawCode = 0x1C0D;
                        link->HandleEvent(enter);
                        // One link per topic is enough, and leaving here avoids calling Next on a
                        // child the jump may have replaced.
                        break;
                    }
            }
            for (int i = 0; i < 60; ++i) book.Act(UIW_GAME_BOOK::kBack);
            FuzzCheck(book.history.empty(), "60 steps back empty the history");
        }
    }
    ResourceLoader::Shutdown();
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    // Eighty lines, meant to spread topic A over several pages, each line also naming topic B.
    std::string lines;
    for (int i = 0; i < 80; ++i) lines += "line " + std::to_string(i) + " of A, see B\n";
    return {
        {"two-topics.res", Book("@A@@@ A and B\n@B@@@B text")},
        {"keywords.res", Book("intro\n@A@@Sea Power@Naval@@Sea Power here\n@Air@pic@@Air and Sea \\escaped blanks\\ here\n")},
        {"pages.res", Book("@A@@@" + lines + "@B@@@back to A")},
        {"long-word.res", Book("@A@@@" + std::string(100, 'x') + " A end")},
    };
}
