// The resource compiler: the project's sources compile and read back through the game's loader, and
// faulty sources stop it with the file and line named and nothing written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "Map/MapTypes.h"
#include "common/ByteWriter.h"
#include "common/IniFile.h"
#include "gameui/PaletteFile.h"
#include "gameui/ProgramWidgets.h"
#include "common/ResourceLoader.h"
#include "scenario/SideTexts.h"
#include "gameui/SymbolSets.h"
#include "support/RunCommand.h"
#include "support/TempFolder.h"
#include "tools/rescomp/HelpCompiler.h"
#include "tools/rescomp/ResFile.h"
#include "tools/rescomp/ResourceCompiler.h"
#include "uikit/AnimationFile.h"
#include "uikit/KitPaletteTable.h"
#include "uikit/UIWindowObject.h"

namespace fs = std::filesystem;

namespace {
// Compiles the project's own resources once for the whole suite, since the tests only read the
// result. Each test then opens the compiled set through ResourceLoader and shuts the loader down
// again, so no loader state passes from one test to the next.
class CompiledSet : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        out = new TempFolder("rescomp_set");
        std::string fault;
        // The result is kept so that SetUp can stop each test when the compile failed, instead of
        // letting them all report missing resources.
        compiled = rescomp::Compile(ORVANEL_RESOURCES_DIR, out->Dir(), fault);
        EXPECT_TRUE(compiled) << fault;
    }
    static void TearDownTestSuite()
    {
        delete out;
        out = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(compiled);
        // Dir() already ends with a slash, so RESOURCE can follow it directly. The section name
        // has to match the one handed to Initialize.
        out->Write("check.ini", "[Orvanel3]\nResDirCount=1\nResDir1=" + out->Dir() + "RESOURCE\n");
        IniFile ini(out->File("check.ini"));
        ASSERT_EQ(ResourceLoader::Initialize(ini, "Orvanel3", out->Dir(), ""), ResourceLoader::kUsable);
    }
    void TearDown() override { ResourceLoader::Shutdown(); }
    static TempFolder* out;
    static bool compiled;
};
TempFolder* CompiledSet::out = nullptr;
bool CompiledSet::compiled = false;

/// Text ids (file 0x7B) a source names, in the forms the code writes them: decimal ids, 0x7Bxxxx, and
/// an index added to the message base (kMessageBase + 0x1BB, kRes + 0x1BB). Index -> first line.
std::map<std::uint32_t, std::string> TextIdsIn(const std::string& text, const std::string& where)
{
    // Matches 8060000 to 8129999, a little more than file 0x7B covers (8060928 to 8126463); the
    // shift test below drops the rest.
    static const std::regex kDecimal(R"(\b(80[6-9]\d{4}|81[0-2]\d{4})\b)");
    // Exactly four digits must follow 7B, and the word boundaries keep longer numbers such as
    // 0x17B01EA out.
    static const std::regex kHex(R"(\b0x7[bB]([0-9A-Fa-f]{4})\b)");
    static const std::regex kIndex(R"(\b(?:kMessageBase|kRes)\s*\+\s*(0x[0-9A-Fa-f]+|\d+)\b)");
    std::map<std::uint32_t, std::string> ids;
    std::istringstream in(text);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        // Most lines name no id: test cheaply before the expressions.
        if (line.find("0x7") == std::string::npos && line.find("80") == std::string::npos &&
            line.find("81") == std::string::npos && line.find("kMessageBase") == std::string::npos &&
            line.find("kRes") == std::string::npos)
            continue;
        // emplace leaves an existing entry alone, so an index keeps the first line that named it.
        auto add = [&](std::uint32_t index) { ids.emplace(index, where + ":" + std::to_string(n)); };
        for (std::sregex_iterator it(line.begin(), line.end(), kDecimal), end; it != end; ++it) {
            const std::uint32_t v = static_cast<std::uint32_t>(std::stoul((*it)[1].str()));
            // 8061098 is 0x7B00AA, so it passes and adds index 0xAA; 8126464 is 0x7C0000 and is
            // dropped.
            if ((v >> 16) == 0x7B) add(v & 0xFFFF);
        }
        for (std::sregex_iterator it(line.begin(), line.end(), kHex), end; it != end; ++it)
            add(static_cast<std::uint32_t>(std::stoul((*it)[1].str(), nullptr, 16)));
        // Base 0 lets the prefix decide: 0x1BB is read as hex, 67 as decimal.
        for (std::sregex_iterator it(line.begin(), line.end(), kIndex), end; it != end; ++it)
            add(static_cast<std::uint32_t>(std::stoul((*it)[1].str(), nullptr, 0)) & 0xFFFF);
    }
    return ids;
}

TEST(TextIds, TheFormsTheCodeWrites)
{
    const auto ids = TextIdsIn("a = 8061098; b = 0x7B01EA, c = kRes + 0x1BB;\n"
                               "Load(ResourceLoader::kMessageBase + 0x67) // 0x7b0000\n"
                               "x = 806109; y = 80610980; z = 0x7C01EA; w = 8126464; v = 0x17B01EA;\n",
                               "f.cpp");
    const std::map<std::uint32_t, std::string> expected = {
        {0xAA, "f.cpp:1"}, {0x1EA, "f.cpp:1"}, {0x1BB, "f.cpp:1"}, {0x67, "f.cpp:2"}, {0, "f.cpp:2"}};
    EXPECT_EQ(ids, expected);
}

// Scans the program sources for text ids and loads every one found from the compiled set. An id
// used in code without an entry in the text source fails here, with the place that names it.
TEST_F(CompiledSet, EveryTextTheCodeNamesHasItsWording)
{
    // Every program source outside the tests, benchmarks and tools.
    const fs::path root = ORVANEL_SOURCE_DIR;
    const std::set<std::string> skipped = {"build", "tests", "bench", "tools", "resources", ".git"};
    std::map<std::uint32_t, std::string> named;
    // With the error_code forms a failed walk ends the loop instead of throwing; the assertion
    // after the loop then fails the test, so a partial scan cannot pass.
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        // Names are skipped at depth 0 only; a folder called tools deeper in the tree is still
        // scanned.
        if (it->is_directory() && it.depth() == 0 && skipped.count(it->path().filename().string())) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string ext = it->path().extension().string();
        if (!it->is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        std::ifstream file(it->path(), std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        // merge keeps entries already present, so the report names the first file met that uses
        // the index.
        named.merge(TextIdsIn(text.str(), fs::relative(it->path(), root).string()));
    }
    ASSERT_FALSE(ec) << ec.message();
    // The scan sees the code: ids of the map, the contacts and the critical hits at least.
    ASSERT_GT(named.size(), 100u);
    // The map holds bare indexes without the file id, hence the mask.
    EXPECT_TRUE(named.count(mapres::kNoVotingPoint & 0xFFFF) && named.count(0xAA) && named.count(0x1BB));
    for (const auto& [index, where] : named)
        EXPECT_FALSE(ResourceLoader::Load(ResourceLoader::kMessageBase + index).empty())
            << "text 0x7B" << std::hex << std::uppercase << std::setw(4) << std::setfill('0') << index << " named at " << where
            << " has no wording in resources/texts.rsm";
    for (std::uint32_t topic = 0x40000; topic <= 0x4001D; ++topic) EXPECT_FALSE(ResourceLoader::Load(topic).empty()) << std::hex << topic;
    EXPECT_EQ(ResourceLoader::Load(sidetext::kZoneDialogTitle), "Select Threat Zone Types");
}

// Reads one or more resources of each binary kind back through the loader and, for animations and
// icons, through the game's own reader or widget, so that compiler and program are shown to agree
// on the layouts.
TEST_F(CompiledSet, PaletteSoundsAnimationsAndIcons)
{
    const std::string* palette = ResourceLoader::LoadBytes(0x10008);
    ASSERT_NE(palette, nullptr);
    // Four bytes, then 256 red, green, blue triples: the kit's colour numbers 0 black, 1 blue, 15 white.
    ASSERT_EQ(palette->size(), 772u);
    // Colour n starts at byte 4 + 3n: black at 4, blue at 7, white at 49.
    EXPECT_EQ(palette->substr(4, 3), std::string(3, '\0'));
    // The explicit length keeps the zero bytes, at which a plain literal would end.
    EXPECT_EQ(palette->substr(7, 3), std::string("\0\0\xAA", 3));
    EXPECT_EQ(palette->substr(4 + 45, 3), std::string("\xFF\xFF\xFF", 3));
    ResourceLoader::Free(0x10008);

    // Sounds are bare 8-bit samples at 11025 Hz: the alert of refusals lasts 250 ms.
    EXPECT_EQ(ResourceLoader::GetSize(0x7000B), 11025 * 250 / 1000);
    for (std::uint32_t id = 0x80000; id <= 0x8000B; ++id) EXPECT_GT(ResourceLoader::GetSize(id), 0) << std::hex << id;

    // Every animation name leads to a file the game's animation reader accepts.
    for (std::uint32_t n = 0; n <= 5; ++n) {
        // The resource holds only the file name; the file itself lies in the ANIM folder beside
        // RESOURCE.
        const std::string name = ResourceLoader::Load(0xA0000 + n);
        ASSERT_FALSE(name.empty()) << n;
        AnimationFileInfo info;
        std::string error;
        EXPECT_TRUE(CheckAnimationFileAt(out->Dir() + "ANIM/" + name, info, error)) << name << ": " << error;
    }
    AnimationFileInfo info;
    std::string error;
    EXPECT_TRUE(CheckAnimationFileAt(out->Dir() + "INTRO/q7title.ani", info, error)) << error;
    EXPECT_TRUE(fs::exists(out->Dir() + "INTRO/q7intro.wav"));

    // An icon whose u16 width has a zero high byte still shows its pixels.
    Orvanel_Icon icon(0x30001, "Memory");
    ASSERT_TRUE(icon.HasImage());
    const std::string* bytes = ResourceLoader::LoadBytes(0x30001);
    ASSERT_NE(bytes, nullptr);
    // Width and height are little-endian u16 values: 0x20 twice is 32 x 32.
    EXPECT_EQ(bytes->substr(0, 4), std::string("\x20\0\x20\0", 4));
    // Comparing with everything after the header also proves that exactly 1024 pixel bytes follow
    // it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(icon.image), 32 * 32), bytes->substr(kIconHeaderBytes));
    // Two all-zero pictures would pass the comparison above, so at least one pixel must be set.
    EXPECT_NE(bytes->substr(kIconHeaderBytes).find_first_not_of('\0'), std::string::npos);
    ResourceLoader::Free(0x30001);
    // The status bar's minimized picture.
    Orvanel_Icon bar(0x30002, "Game Status");
    EXPECT_TRUE(bar.HasImage());
}

// Compares the palette files byte for byte with what WritePaletteColors produces from the tables
// in memory, then loads the five default schemes in turn and checks the colours each one leaves in
// the kit's table.
TEST_F(CompiledSet, PaletteFilesHoldTheBuiltInSchemeAndTheFiveDefaults)
{
    ByteWriter builtIn;
    WritePaletteColors(builtIn);
    const std::size_t scheme = PaletteSchemeRecords() * kPaletteRecordBytes;
    ASSERT_EQ(builtIn.Data().size(), scheme);
    // The start-up palette is the built-in scheme; the defaults are five schemes, the first the same.
    EXPECT_EQ(out->Read("RESOURCE/default.pal"), builtIn.Data());
    const std::string five = out->Read("RESOURCE/pal.bin");
    ASSERT_EQ(five.size(), 5 * scheme);
    EXPECT_EQ(five.substr(0, scheme), builtIn.Data());
    // Each item leaves its own scheme applied: high contrast makes the window colours black and white,
    // grey leaves no colour but greys, and the game's tables are the built-in ones after compiling.
    SetDefaultPalettesPath(out->File("RESOURCE/pal.bin"));
    // Holds each scheme's written form; five different strings prove that no two schemes are
    // equal.
    std::set<std::string> distinct;
    for (int k = 0; k < 5; ++k) {
        // Loading overwrites the program's palette tables, which the next lines read back.
        ASSERT_TRUE(LoadDefaultPaletteSet(k));
        ByteWriter now;
        WritePaletteColors(now);
        distinct.insert(now.Data());
        const UI_PALETTE_MAP* kit = EditableKitPaletteMap();
        for (std::size_t i = 0; i < KitPaletteMapCount(); ++i) {
            const int back = kit[i].palette.colorBackground, fore = kit[i].palette.colorForeground;
            // Item 2 is the high-contrast scheme: of the numbers up to 15, only 0 and 15 may
            // appear. Numbers above 15 are let through here and in the grey check.
            if (k == 2) {
                EXPECT_TRUE((back == 0 || back == 15 || back > 15) && (fore == 0 || fore == 15 || fore > 15)) << i;
            }
            // Item 3 is the grey scheme, where 7 and 8 are allowed besides black and white.
            if (k == 3) {
                for (int c : {back, fore}) EXPECT_TRUE(c == 0 || c == 7 || c == 8 || c == 15 || c > 15) << i << ": " << c;
            }
        }
    }
    EXPECT_EQ(distinct.size(), 5u);
    // Puts the built-in colours back, since the tables outlive this test and later ones read them.
    ASSERT_TRUE(ReadPaletteColors(builtIn.Data()));
    SetDefaultPalettesPath("");
}

// Parses manifests in memory and checks the exact bytes of each entry kind, the numbering with
// gaps, and the layout of a finished resource file.
TEST(ResourceCompiler, EntriesOfEveryKind)
{
    TempFolder src("rescomp_src");
    // The first line is a comment, but "# 15" after the size gives the character # colour 15. The
    // two rows after "pixels" are the picture.
    src.Write("dot.pix", "# two by two\n2 2\n. 0\n# 15\npixels\n.#\n#.\n");
    const std::string manifest =
        "# comment\nfile 0x42 K.RES\n"
        "0 text \"Tab\\there \\\"q\\\" \\x41 @ \"\n"
        "2 hex 00 ff 10\n"
        "3 tone 1000 100\n"
        "4 icon dot.pix\n";
    rescomp::CompiledSet set;
    std::string fault;
    ASSERT_FALSE(rescomp::ParseManifest("m.rsm", manifest, src.Dir(), set, fault));
    // Comment lines count: the icon entry is the sixth line of the manifest.
    EXPECT_EQ(fault, "m.rsm:6: an icon is 32 x 32 pixels");

    set = {};
    // Cuts the manifest before its icon line, so the same text now parses. The set is emptied
    // first so that nothing from the failed parse is counted.
    ASSERT_TRUE(rescomp::ParseManifest("m.rsm", manifest.substr(0, manifest.rfind("4 icon")), src.Dir(), set, fault)) << fault;
    ASSERT_EQ(set.resFiles.size(), 1u);
    const std::vector<std::string> entries = rescomp::EntryList(set.resFiles[0]);
    // The highest index decides the length: 0, 2 and 3 are given, so there are four entries.
    ASSERT_EQ(entries.size(), 4u);
    // The text is stored with its escapes resolved and a closing zero byte, the 18th here.
    EXPECT_EQ(entries[0], std::string("Tab\there \"q\" A @ \0", 18));  // '@' is an ordinary character
    EXPECT_EQ(entries[1], "");                                         // a gap is an empty entry
    EXPECT_EQ(entries[2], std::string("\0\xff\x10", 3));
    // 100 ms at 11025 samples a second is 1102.5, cut to 1102.
    EXPECT_EQ(entries[3].size(), 1102u);
    // Layout: u16 file id, u32 start of the data, one u32 offset per entry plus a last one for the
    // end, then the data. Two entries need three offsets, so the data starts at 2 + 4 + 12 = 18
    // (0x12). The offsets 0, 2, 2 count from there, and the equal pair marks the empty second
    // entry.
    EXPECT_EQ(rescomp::ResFileBytes(0x42, {"ab", ""}), std::string("\x42\0\x12\0\0\0\0\0\0\0\x02\0\0\0\x02\0\0\0ab", 20));

    // A picture of any size: its size, the 768 palette bytes, then the pixels ('.' 0, '#' 15).
    set = {};
    ASSERT_TRUE(rescomp::ParseManifest("p.rsm", "file 0x43 P.RES\n1 picture dot.pix\n", src.Dir(), set, fault)) << fault;
    const std::vector<std::string> pictures = rescomp::EntryList(set.resFiles[0]);
    // Only index 1 is given, so entry 0 is a gap.
    ASSERT_EQ(pictures.size(), 2u);
    ASSERT_EQ(pictures[1].size(), 4u + 768u + 4u);
    EXPECT_EQ(pictures[1].substr(0, 4), std::string("\x02\0\x02\0", 4));
    EXPECT_EQ(pictures[1].substr(772), std::string("\0\x0f\x0f\0", 4));
}

// Runs each faulty manifest through the library and then the command-line tool. Both must refuse
// it, and the output folder must stay empty.
TEST(ResourceCompiler, FaultsNameTheLineAndWriteNothing)
{
    struct Case {
        const char* what;
        std::string a, b;  // two manifests
        std::string fault;
    };
    const Case cases[] = {
        {"one file id twice", "file 5 A.RES\n0 text \"a\"\n", "\nfile 0x5 B.RES\n", "b.rsm:2: file id 5 already used at "},
        {"a duplicate index", "file 5 A.RES\n0 text \"a\"\n0x0 text \"b\"\n", "", "a.rsm:3: index 0x0 already given at "},
        {"a missing source", "file 5 A.RES\n1 icon none.pix\n", "", "a.rsm:2: cannot read "},
        {"an unquoted text", "file 5 A.RES\n1 text a\n", "", "a.rsm:2: a text must be quoted"},
        {"text after the quote", "file 5 A.RES\n1 text \"a\" b\n", "", "a.rsm:2: characters after the closing quote"},
        {"an unknown kind", "file 5 A.RES\n1 sprite x\n", "", "a.rsm:2: unknown entry kind"},
        {"an entry before its file", "1 text \"a\"\n", "", "a.rsm:1: an entry before any"},
        {"an index out of range", "file 5 A.RES\n0xFFFF text \"a\"\n", "", "a.rsm:2: the index must be"},
        {"a bad animation", "animation ANIM a.flc spin 10 10 2 10\n", "", "a.rsm:1: unknown animation"},
        {"an unknown palette", "palettes RESOURCE p.bin standard dusk\n", "", "a.rsm:1: unknown palette \"dusk\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder src("rescomp_bad"), out("rescomp_out");
        src.Write("a.rsm", c.a);
        src.Write("b.rsm", c.b);
        // A faultless manifest stands beside the bad ones, so there is something that could be
        // written; one fault must hold back the whole set.
        src.Write("good.rsm", "file 6 GOOD.RES\n0 text \"fine\"\nanimation ANIM x.flc burst 8 8 1 10\n");
        std::string fault;
        EXPECT_FALSE(rescomp::Compile(src.Dir(), out.Dir(), fault));
        EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
        // rfind with position 0 tests the start only: the message has to begin with the source
        // folder's path.
        EXPECT_EQ(fault.rfind(src.Dir(), 0), 0u) << fault;
        EXPECT_TRUE(fs::is_empty(out.Path()));
        EXPECT_EQ(RunCommand({ORVANEL_RESCOMP, "--sources", src.Dir(), "--out", out.Dir()}), 1);
        EXPECT_TRUE(fs::is_empty(out.Path()));
    }
}

TEST(ResourceCompiler, ToolWritesTheSetAndReplacesOldFiles)
{
    TempFolder src("rescomp_src"), out("rescomp_out");
    src.Write("a.rsm", "file 6 GOOD.RES\n0 text \"fine\"\n");
    fs::create_directories(out.Path() / "RESOURCE");
    // An older file is put in the way to show that the new one replaces it.
    out.Write("RESOURCE/GOOD.RES", "old");
    EXPECT_EQ(RunCommand({ORVANEL_RESCOMP, "--sources", src.Dir(), "--out", out.Dir()}), 0);
    EXPECT_EQ(out.Read("RESOURCE/GOOD.RES"), rescomp::ResFileBytes(6, {std::string("fine\0", 5)}));
    EXPECT_FALSE(fs::exists(out.Path() / ".rescomp-staging"));
    // A call without --out is a usage error with exit code 2, apart from the 1 that faulty sources
    // give.
    EXPECT_EQ(RunCommand({ORVANEL_RESCOMP, "--sources", src.Dir()}), 2);
}
}  // namespace

namespace {
// Four bytes, lowest first; each cast drops the higher bits, so U32(0x880007) is 07 00 88 00.
std::string U32(std::uint32_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)}; }

// Compiles the smallest book with a cross link and pins its entries: 0 to 2 hold ids and names, 3
// fixed-size records, and from 7 on come the texts of the contents page, the index page and the
// topics in order.
TEST(HelpCompiler, TwoTopicGolden)
{
    std::vector<std::string> e;
    std::string fault;
    ASSERT_TRUE(rescomp::CompileHypertext("book.txt", "@A@@@ A and B\n@B@@@B text", 0x88, nullptr, e, fault)) << fault;
    ASSERT_EQ(e.size(), 11u);  // 12 offsets: T + A + 10
    // Skips the u16 file id and reads where the data starts: 6 bytes, then 12 offsets of 4, which
    // is 54.
    EXPECT_EQ(rescomp::ResFileBytes(0x88, e).substr(2, 4), U32(6 + 4 * 12));
    EXPECT_EQ(e[0], U32(0) + U32(0));
    // Each name ends with a zero byte and is followed by its text's id, the file id in the high
    // half and the entry in the low half: 0x88000A is entry 10 of file 0x88, topic B.
    EXPECT_EQ(e[1], std::string("Table of Contents\0", 18) + U32(0x880007) + std::string("Index\0", 6) + U32(0x880008) +
                        std::string("A\0", 2) + U32(0x880009) + std::string("B\0", 2) + U32(0x88000A));
    EXPECT_EQ(e[2], std::string("A\0", 2) + U32(0x880009) + std::string("B\0", 2) + U32(0x88000A));
    EXPECT_EQ(e[3].size(), 7u * 16);
    // The third of the seven 16-byte records; the negative values are compared as their unsigned
    // 32-bit patterns.
    EXPECT_EQ(e[3].substr(32, 16), U32(30) + U32(static_cast<std::uint32_t>(-2)) + U32(42) + U32(static_cast<std::uint32_t>(-1)));
    EXPECT_EQ(e[4] + e[5] + e[6], "");
    EXPECT_EQ(e[7], std::string(1, '\0'));
    // A linked keyword stands between the bytes E0 and EA. The literal is split before A and B
    // because both are hex digits and would otherwise be read as part of the escape.
    EXPECT_EQ(e[8], std::string("\xE0Table of Contents\xEA\n\xE0Index\xEA\n\xE0" "A\xEA\n\xE0" "B\xEA\n\0", 37));
    EXPECT_EQ(e[9], std::string(" \xE0" "A\xEA and \xE0" "B\xEA\n\0", 14));
    EXPECT_EQ(e[10], std::string("\xE0" "B\xEA text\0", 9));

    // The file id is carried in every id of entries 0-2.
    ASSERT_TRUE(rescomp::CompileHypertext("book.txt", "@A@@@A", 0x7B1A, nullptr, e, fault));
    EXPECT_EQ(e[2], std::string("A\0", 2) + U32(0x7B1A0009));
}

// Covers the linking rules where keywords overlap or a word is very long, the placing of
// attachments, and the fault text for each malformed header.
TEST(HelpCompiler, PrefixKeywordsLongWordsAttachmentsAndFaults)
{
    std::vector<std::string> e;
    std::string fault;
    // Two keywords starting at one place: the first in byte order wins.
    ASSERT_TRUE(rescomp::CompileHypertext("b", "@Sea@@Sea Power@@Sea Power here", 0x88, nullptr, e, fault)) << fault;
    // Only "Sea" is linked, so " Power here" stays plain text after the closing byte.
    EXPECT_EQ(e[9], std::string("\xE0Sea\xEA Power here\0", 17));
    // A run of 100 characters without a blank does not end the topic: the link after it is made.
    const std::string run(100, 'x');
    ASSERT_TRUE(rescomp::CompileHypertext("b", "@K@@@" + run + " K end", 0x88, nullptr, e, fault)) << fault;
    EXPECT_EQ(e[9], run + " \xE0K\xEA end" + std::string(1, '\0'));
    // Attachments follow the topic texts; the table names their ids.
    const auto reader = [](const std::string& name, std::string& bytes) {
        // The bytes repeat the name, so the compiled entry shows which attachment was asked for;
        // the name "missing" plays the unreadable one.
        bytes = "<" + name + ">";
        return name != "missing";
    };
    ASSERT_TRUE(rescomp::CompileHypertext("b", "@A@@@a@B@pic@@b", 0x88, reader, e, fault)) << fault;
    // Nine entries come before the topics, then two topics and one attachment.
    ASSERT_EQ(e.size(), 12u);
    // One id per topic: zero for A, which has no attachment, and entry 9 + 2 = 11 for B.
    EXPECT_EQ(e[0], U32(0) + U32(0x880000 + 9 + 2));
    EXPECT_EQ(e[11], "<pic>");

    struct Case {
        std::string source, fault;
    };
    for (const Case& c : {Case{"@A@@", "b:1: a header without its closing"}, Case{"no header", "b:1: no topic header"},
                          Case{"@@@@x", "b:1: a topic without a name"}, Case{"@A@missing@@x", "b:1: cannot read the attachment missing"},
                          Case{"@" + std::string(80, 'n') + "@@@", "b:1: a topic name longer than 79"},
                          Case{"text\n@A\n@@@", "b:2: a header field runs over a line end"}}) {
        EXPECT_FALSE(rescomp::CompileHypertext("b", c.source, 0x88, reader, e, fault)) << c.source;
        EXPECT_EQ(fault.rfind(c.fault, 0), 0u) << fault;
    }
}

// Checks that each window's help topic is a keyword of the compiled help book, so that help opened
// from a window has a topic to go to.
TEST_F(CompiledSet, HelpBooksNameEveryWindowTopic)
{
    // Entry 2 of file 0x7B1A, the book's list of keywords and their ids.
    const std::string* keywords = ResourceLoader::LoadBytes(0x7B1A0002);
    ASSERT_NE(keywords, nullptr);
    for (std::uint32_t topic = 0x40000; topic <= 0x4001D; ++topic) {
        const std::string name = ResourceLoader::Load(topic);
        // The added zero byte makes the match end where the keyword ends, so "Sea" would not be
        // satisfied by "Sea Power".
        EXPECT_NE(keywords->find(name + '\0'), std::string::npos) << name;
    }
    ResourceLoader::Free(0x7B1A0002);
    EXPECT_GT(ResourceLoader::GetSize(0x7B190002), 0);
    const std::string* credits = ResourceLoader::LoadBytes(0x880001);
    ASSERT_NE(credits, nullptr);
    EXPECT_NE(credits->find("Orvanel 3 ZNT 3.10 Credits"), std::string::npos);
    ResourceLoader::Free(0x880001);
}
}  // namespace

// Replays every symbol's strokes and checks that each list is ended, draws something and stays
// within its box. It then compares the drawn segments to show that symbols which must be told
// apart really differ.
TEST_F(CompiledSet, MapSymbolsOfBothSetsAreWholeFiguresTheirRelationsApart)
{
    // Walks a stroke list as the map draws it at size 6: the segments drawn and the farthest pixel.
    struct Walk {
        bool ended = false;
        int segments = 0, reach = 0;
        std::string drawn;  // the segments, to tell figures apart
    };
    // Reads pairs of signed bytes, each a step from the last point, with the pen down at the
    // start. A list without an end mark, or with a lone last byte, leaves ended false.
    auto walk = [](const std::string& strokes) {
        Walk w;
        int ax = 0, ay = 0, x = 0, y = 0;
        bool down = true;
        for (std::size_t i = 0; i + 1 < strokes.size(); i += 2) {
            const int dx = static_cast<signed char>(strokes[i]), dy = static_cast<signed char>(strokes[i + 1]);
            // The end mark shares its first byte with the pen switch, so it has to be tested
            // first.
            if (dx == -128 && dy == -127) {
                w.ended = true;
                break;
            }
            if (dx == -128) {
                down = !down;
                continue;
            }
            // The total is kept in quarter pixels and shifted only for the position, so rounding
            // does not add up: steps of 1 and 1 give 6 and 12, which are pixels 1 and 3, not 1 and
            // 2.
            ax += dx * 6, ay += dy * 6;
            const int nx = ax >> 2, ny = ay >> 2;
            if (down) {
                ++w.segments;
                w.drawn += std::to_string(x) + "," + std::to_string(y) + "-" + std::to_string(nx) + "," + std::to_string(ny) + " ";
            }
            x = nx, y = ny;
            // Moves with the pen up count as well, so the pen may not leave the box even between
            // strokes.
            w.reach = std::max({w.reach, std::abs(x), std::abs(y)});
        }
        return w;
    };
    std::map<std::pair<int, int>, Walk> seen;  // (set, slot)
    for (const SymbolSetRow* row = SymbolSetTable(); row->slot != 666; ++row)
        for (int set : {1, 2}) {
            SCOPED_TRACE(testing::Message() << "set " << set << " slot " << row->slot);
            const std::string* strokes = ResourceLoader::LoadBytes(set == 1 ? row->set1 : row->set2);
            ASSERT_NE(strokes, nullptr);
            const Walk w = walk(*strokes);
            EXPECT_TRUE(w.ended);
            EXPECT_GE(w.segments, 2);
            // A total of 8 steps along one axis is 48 quarter pixels, exactly 12.
            EXPECT_LE(w.reach, 12) << "beyond the symbol's box";
            seen[{set, row->slot}] = w;
        }
    // Ships, submarines, aircraft, groups and bases of the four relations (hostile, friendly, unknown,
    // neutral) are four figures; the stylized set differs from the first.
    const int kinds[][4] = {{0, 21, 41, 52}, {1, 22, 42, 53}, {2, 23, 43, 54}, {3, 24, 41, 55}, {8, 28, 49, 59}};
    // Columns are the relations, rows the kinds. Figures must differ within a row only: slot 41
    // serves both the unknown ship and the unknown group.
    for (const auto& k : kinds) {
        std::set<std::string> figures;
        for (int slot : k) figures.insert(seen[std::pair(1, slot)].drawn);
        EXPECT_EQ(figures.size(), 4u) << k[0];
        // The two sets are compared by the first column alone.
        EXPECT_NE(seen[std::pair(1, k[0])].drawn, seen[std::pair(2, k[0])].drawn) << k[0];
    }
    // A ship, a submarine and an aircraft of one relation are told apart too.
    for (int first : {0, 21, 41, 52}) {
        // Ship, submarine and aircraft of one relation lie in neighbouring slots: 21, 22 and 23
        // for the friendly ones.
        const std::set<std::string> domains = {seen[std::pair(1, first)].drawn, seen[std::pair(1, first + 1)].drawn,
                                               seen[std::pair(1, first + 2)].drawn};
        EXPECT_EQ(domains.size(), 3u) << first;
    }
}
