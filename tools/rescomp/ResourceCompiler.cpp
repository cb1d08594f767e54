/*
 * Turns a folder of .rsm manifests into the game's data files, or stops at the first fault with a
 * message. Manifest lines are parsed into a CompiledSet held in memory: resource files with
 * numbered entries, and loose files whose bytes are finished at once. Pictures, tones and
 * animations are computed here or read from text sources. Once all manifests have parsed and the
 * ids and names are distinct, the set is written to a staging folder, read back there and moved
 * into place. Palette work changes shared tables, which are saved first and restored afterwards.
 */
#include "tools/rescomp/ResourceCompiler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/IniFile.h"
#include "gameui/PaletteFile.h"
#include "gameui/ProgramPalettes.h"
#include "common/ResourceLoader.h"
#include "tools/rescomp/HelpCompiler.h"
#include "tools/rescomp/PcxWriter.h"
#include "tools/rescomp/ResFile.h"
#include "uikit/AnimationFile.h"
#include "uikit/KitPaletteTable.h"
#include "uikit/UIWindowObject.h"

namespace fs = std::filesystem;

namespace rescomp {
namespace {
constexpr int kSampleRate = 11025;
// Bounds the product in ToneSamples: 11025 * 60000 = 661,500,000, which still fits a 32-bit long.
constexpr long kMaxTone_ms = 60000;
constexpr int kMaxPictureSide = 1024;

struct Line {
    std::string where;
    std::vector<std::string> words;
    std::string rest;  ///< the line after its first two words
};

// Returns false, with bytes untouched, if the file cannot be opened. An empty file counts as read
// and leaves bytes empty.
bool ReadFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    bytes = s.str();
    return true;
}

// Takes the whole word as a number from lo to hi, both included, and sets value only on success.
// Base 0 lets the prefix choose the base, so 0x10 is 16 and 010 is 8.
bool ParseNumber(const std::string& word, long lo, long hi, long& value)
{
    // For an empty word strtol gives 0 with end at the terminator, so without this it could pass
    // as a number.
    if (word.empty()) return false;
    char* end = nullptr;
    // strtol reports overflow through errno but does not clear it, so a stale value would reject a
    // good number.
    errno = 0;
    const long v = std::strtol(word.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    value = v;
    return true;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/// A quoted text with C escapes, and nothing after the closing quote.
bool ParseQuoted(const std::string& rest, std::string& out, std::string& why)
{
    std::size_t i = rest.find_first_not_of(" \t");
    if (i == std::string::npos || rest[i] != '"') {
        why = "a text must be quoted";
        return false;
    }
    out.clear();
    for (++i; i < rest.size(); ++i) {
        const char c = rest[i];
        if (c == '"') {
            if (rest.find_first_not_of(" \t\r", i + 1) != std::string::npos) {
                why = "characters after the closing quote";
                return false;
            }
            // ParseManifest ends a text entry with a zero byte, so an inner zero, such as one
            // written \x00, would cut the text short for a reader that stops there.
            if (out.find('\0') != std::string::npos) {
                why = "a zero byte inside a text";
                return false;
            }
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= rest.size()) break;
        switch (rest[i]) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'x': {
            // Digits missing at the end of the line count as bad ones, so rest is not indexed past
            // its end. Exactly two digits are taken: \x41B gives A followed by B.
            const int h = i + 1 < rest.size() ? HexDigit(rest[i + 1]) : -1;
            const int l = i + 2 < rest.size() ? HexDigit(rest[i + 2]) : -1;
            if (h < 0 || l < 0) {
                why = "\\x needs two hexadecimal digits";
                return false;
            }
            out += static_cast<char>(h * 16 + l);
            i += 2;
            break;
        }
        default: why = std::string("unknown escape \\") + rest[i]; return false;
        }
    }
    why = "the text has no closing quote";
    return false;
}

// Makes unsigned 8-bit samples around the middle value 128 with amplitude 100, so they stay within
// 28 to 228. The frequency moves in a straight line from hz towards hzEnd; equal values give a
// steady tone.
std::string ToneSamples(long hz, long ms, long hzEnd)
{
    const long n = kSampleRate * ms / 1000;
    std::string s(static_cast<std::size_t>(n), '\0');
    // Fading in and out avoids a click at either end. It lasts 110 samples, about 10 ms, but at
    // most a quarter of the tone: 1 ms gives 11 samples and a fade of 2.
    const long fade = std::min<long>(n / 4, kSampleRate / 100);
    double phase = 0;
    for (long i = 0; i < n; ++i) {
        const double f = hz + (hzEnd - hz) * static_cast<double>(i) / static_cast<double>(std::max<long>(1, n));
        // Adding up the phase keeps a sweep true to f. Multiplying the current f by the elapsed
        // time would overshoot: a sweep from 400 to 800 Hz would end near 1200.
        phase += 2 * M_PI * f / kSampleRate;
        double amp = 100;
        if (fade > 0 && i < fade) amp *= static_cast<double>(i) / fade;
        if (fade > 0 && n - 1 - i < fade) amp *= static_cast<double>(n - 1 - i) / fade;
        s[static_cast<std::size_t>(i)] = static_cast<char>(static_cast<int>(std::lround(128 + amp * std::sin(phase))));
    }
    return s;
}

// Puts a 44-byte wave header before the samples, which must be 8-bit mono at kSampleRate, as
// ToneSamples makes them. One sample is one byte, so the byte rate equals the sample rate.
std::string WaveBytes(const std::string& samples)
{
    ByteWriter w;
    w.bytes("RIFF");
    w.u32(static_cast<std::uint32_t>(36 + samples.size()));
    w.bytes("WAVEfmt ");
    w.u32(16);
    w.u16(1);  // PCM
    w.u16(1);  // mono
    w.u32(kSampleRate);
    w.u32(kSampleRate);
    w.u16(1);
    w.u16(8);
    w.bytes("data");
    w.u32(static_cast<std::uint32_t>(samples.size()));
    w.bytes(samples);
    return w.Data();
}

// Reads a picture written as text in three stages: the size line, legend lines that tie a
// character to a palette index and, after "pixels", one line per row. Rows are appended, so p must
// arrive without pixels.
bool ParsePixmap(const std::string& path, Picture& p, std::string& why)
{
    std::string text;
    if (!ReadFile(path, text)) {
        why = "cannot read " + path;
        return false;
    }
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    std::map<char, int> legend;
    bool inPixels = false, sized = false;
    auto fail = [&](const std::string& what) {
        why = path + ":" + std::to_string(lineNo) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A leading # marks a comment only before the size line; after it, # can be a legend
        // character.
        if (!sized && (line.empty() || line[0] == '#')) continue;
        if (!inPixels && line.empty()) continue;
        if (!sized) {
            std::istringstream w(line);
            if (!(w >> p.width >> p.height) || p.width < 1 || p.height < 1 || p.width > kMaxPictureSide || p.height > kMaxPictureSide)
                return fail("expected \"<width> <height>\"");
            sized = true;
            continue;
        }
        if (!inPixels) {
            if (line == "pixels") {
                inPixels = true;
                continue;
            }
            long index = 0;
            // The character is at position 0 and one blank at position 1, so the blank itself can
            // have an index: two blanks and then 5 give it index 5.
            if (line.size() < 3 || line[1] != ' ' || !ParseNumber(line.substr(2), 0, 255, index))
                return fail("expected \"<character> <palette index>\" or \"pixels\"");
            legend[line[0]] = static_cast<int>(index);
            continue;
        }
        // Empty lines are accepted only once all rows are in. Before that they fail the width test
        // below, since the width is at least 1.
        if (static_cast<int>(p.pixels.size()) >= p.width * p.height) {
            if (line.empty()) continue;
            return fail("more rows than the height");
        }
        if (static_cast<int>(line.size()) != p.width) return fail("a row must hold " + std::to_string(p.width) + " characters");
        for (char c : line) {
            const auto it = legend.find(c);
            if (it == legend.end()) return fail(std::string("character '") + c + "' is not in the legend");
            p.pixels.push_back(static_cast<std::uint8_t>(it->second));
        }
    }
    if (!sized || static_cast<int>(p.pixels.size()) != p.width * p.height) return fail("fewer rows than the height");
    p.rgb = ProgramPaletteRgb();
    return true;
}

// Palette ranges the drawn pictures use.
constexpr int kGrey = 16, kSky = 80, kSea = 144, kFire = 208;

// Spreads t from 0 to 1 over count palette entries starting at base. The min is for t = 1, which
// would land one past the range: Ramp(kFire, 48, 1.0) is 208 + 47 = 255.
std::uint8_t Ramp(int base, int count, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return static_cast<std::uint8_t>(base + std::min(count - 1, static_cast<int>(t * count)));
}

/// A seascape: sky over sea, the sun and a ship's outline placed by the variant.
std::uint8_t Seascape(int variant, int w, int h, int x, int y)
{
    // From variant 0 to 5 the horizon moves from 45 to 60 percent of the height, the sun from 15
    // to 85 percent of the width and the ship's left end from 70 to 25. The tests below run from
    // front to back, and the first match gives the colour.
    const int horizon = h * (45 + 3 * variant) / 100;
    const int sunX = w * (15 + 14 * variant) / 100, sunY = horizon * 2 / 5, sunR = std::max(2, h / 12);
    const int shipX = w * (70 - 9 * variant) / 100, shipLen = w / 4, shipH = std::max(2, h / 24);
    if (y >= horizon - shipH && y < horizon && x >= shipX && x < shipX + shipLen) {
        // The hull narrows upwards: the row just above the horizon loses 2 pixels at the left and
        // 1 at the right, the next row 4 and 2. Trimmed pixels fall through to the sun or the sky.
        const int inset = (horizon - y) * 2;
        if (x >= shipX + inset && x < shipX + shipLen - inset / 2) return static_cast<std::uint8_t>(kGrey + 6);
    }
    if (y >= horizon - 3 * shipH && y < horizon - shipH && x >= shipX + shipLen / 3 && x < shipX + shipLen / 2)
        return static_cast<std::uint8_t>(kGrey + 10);
    const int dx = x - sunX, dy = y - sunY;
    if (dx * dx + dy * dy <= sunR * sunR) return Ramp(kFire, 48, 0.7 + 0.3 * variant / 5.0);
    if (y < horizon) return Ramp(kSky, 64, static_cast<double>(y) / horizon);
    return Ramp(kSea, 64, 1.0 - static_cast<double>(y - horizon) / std::max(1, h - horizon));
}

// Fills p with a computed picture and the program's palette. An unknown kind is noticed only while
// drawing the first pixel, so w and h must be at least 1, which ParseManifest ensures.
bool DrawPicture(const std::string& kind, int variant, int w, int h, Picture& p, std::string& why)
{
    p.width = w;
    p.height = h;
    p.pixels.assign(static_cast<std::size_t>(w) * h, 0);
    p.rgb = ProgramPaletteRgb();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t& px = p.pixels[static_cast<std::size_t>(y) * w + x];
            if (kind == "seascape") {
                px = Seascape(variant, w, h, x, y);
            } else if (kind == "pause") {
                // Two bars on a dark panel.
                const bool bar = y > h / 4 && y < 3 * h / 4 &&
                                 ((x > w * 3 / 10 && x < w * 9 / 20) || (x > w * 11 / 20 && x < w * 7 / 10));
                px = bar ? 15 : static_cast<std::uint8_t>(kGrey + 8);
            } else if (kind == "class") {
                // A hull outline on sea, its length set by the variant.
                const int len = w * (40 + 8 * (variant % 6)) / 100, left = (w - len) / 2;
                // The left end slopes, moving one pixel right for each row down. Lengths repeat
                // after six variants: at width 100, variants 0 and 6 give 40 and variant 5 gives
                // 80.
                const bool hull = y > h / 2 && y < h / 2 + h / 8 && x > left + (y - h / 2) && x < left + len;
                px = hull ? static_cast<std::uint8_t>(kGrey + 40) : Ramp(kSea, 64, 0.5);
            } else {
                why = "unknown drawing \"" + kind + "\" (seascape, pause, class)";
                return false;
            }
        }
    return true;
}

// Sets a.draw to a function that gives the palette index of pixel x, y in frame k, and fills in
// size and palette. The caller must set a.frames first, because the drawing functions copy it
// here.
bool AnimationFrames(const std::string& kind, int w, int h, animdata::Animation& a, std::string& why)
{
    if (kind == "title") {
        // The seascape of variant 0 rising from the bottom of the frame.
        a.draw = [w, h, frames = a.frames](int k, int x, int y) {
            // Ten frames of height 200 start with a shift of 90: row 0 shows row 90 of the
            // seascape and the lowest 90 rows get index 0. In the last frame the shift is 0 and
            // the whole picture shows.
            const int shift = (frames - 1 - k) * h / std::max(1, 2 * frames);
            const int sy = y + shift;
            return sy < h ? Seascape(0, w, h, x, sy) : static_cast<std::uint8_t>(0);
        };
    } else if (kind == "burst") {
        // A fireball growing over the sea.
        a.draw = [w, h, frames = a.frames](int k, int x, int y) {
            // The radius ends at half the smaller side: at 320 x 200 with ten frames it grows from
            // 10 to 100.
            const double r = (k + 1) * std::min(w, h) / (2.0 * std::max(1, frames));
            const double d = std::hypot(x - w / 2.0, y - h * 0.6);
            if (d < r) return Ramp(kFire, 48, 1.0 - d / std::max(1.0, r));
            return y < h * 6 / 10 ? Ramp(kSky, 64, static_cast<double>(y) / h) : Ramp(kSea, 64, 0.4);
        };
    } else if (kind == "flight") {
        // An aircraft crossing the sky from left to right.
        a.draw = [w, h, frames = a.frames](int k, int x, int y) {
            // px is the nose. Dividing by frames + 1 leaves room at both sides: nine frames at
            // width 320 put it at 32 up to 288. The body trails to the left as a wedge, one row
            // taller above and below for every three columns.
            const int px = (k + 1) * w / (frames + 1), py = h / 3;
            const int dx = px - x, dy = std::abs(y - py);
            if (dx >= 0 && dx < w / 8 && dy <= dx / 3) return static_cast<std::uint8_t>(15);
            return Ramp(kSky, 64, static_cast<double>(y) / h);
        };
    } else {
        why = "unknown animation \"" + kind + "\" (title, burst, flight)";
        return false;
    }
    a.width = w;
    a.height = h;
    // The game shows a frame in its own palette once the playback ends (the frame stays in its window),
    // so the frames are drawn in the game's colours: each drawn colour becomes the nearest of them, and
    // the file carries the game's palette, which the player then sets unchanged.
    static const std::vector<std::uint8_t> game = [] {
        ProgramPaletteTable table{};
        FillBuiltInPalette(table);
        std::vector<std::uint8_t> rgb(768);
        for (int i = 0; i < 256; ++i)
            for (int c = 0; c < 3; ++c) rgb[3 * i + c] = table[4 * i + c];
        return rgb;
    }();
    static const std::array<std::uint8_t, 256> nearest = [] {
        const std::vector<std::uint8_t> drawn = ProgramPaletteRgb();
        std::array<std::uint8_t, 256> to{};
        for (int i = 0; i < 256; ++i) {
            long best = -1;
            for (int j = 0; j < 256; ++j) {
                long d = 0;
                for (int c = 0; c < 3; ++c) d += long{drawn[3 * i + c] - game[3 * j + c]} * (drawn[3 * i + c] - game[3 * j + c]);
                // The strict comparison keeps the lowest index when several game colours are
                // equally near.
                if (best < 0 || d < best) best = d, to[i] = static_cast<std::uint8_t>(j);
            }
        }
        return to;
    }();
    // The old function is moved into the capture before the assignment replaces a.draw, so the
    // wrapper owns it and does not call itself.
    a.draw = [draw = std::move(a.draw)](int k, int x, int y) { return nearest[draw(k, x, y)]; };
    // This points into a static vector, so the address stays valid after the return; a local one
    // would dangle in the caller.
    a.paletteRgb = game.data();
    return true;
}

// Splits at white space and loses runs of blanks, so a quoted text has to be taken from the raw
// line with After.
std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

/// The text after the first n words of line.
std::string After(const std::string& line, int n)
{
    std::size_t i = 0;
    for (int k = 0; k < n; ++k) {
        i = line.find_first_not_of(" \t", i);
        if (i == std::string::npos) return {};
        i = line.find_first_of(" \t", i);
        if (i == std::string::npos) return {};
    }
    // The result begins with the blanks after the n-th word, which ParseQuoted skips. A line that
    // ends with that word gives an empty string, which ParseQuoted reports as an unquoted text.
    return line.substr(i);
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a write that fails only then, as on a full disk, is still
    // seen by the test below. A failed open also ends as false.
    out.close();
    return static_cast<bool>(out);
}
}  // namespace

// Writes the palette tables once for each named scheme, one after another. It does so by changing
// the live tables, so they must hold the built-in colours at the call. bytes is set only if every
// name is known.
bool PaletteSchemeBytes(const std::vector<std::string>& names, std::string& bytes, std::string& fault)
{
    // Each scheme recolours the kit's sixteen colours of the built-in one; the map's colours stay.
    struct Scheme {
        const char* name;
        std::array<int, 16> to;
    };
    static const Scheme kSchemes[] = {
        {"standard", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"night", {0, 0, 0, 0, 4, 4, 4, 8, 0, 1, 2, 3, 4, 5, 6, 7}},
        {"contrast", {0, 0, 0, 0, 0, 0, 0, 15, 0, 15, 15, 15, 15, 15, 15, 15}},
        {"grey", {0, 8, 8, 8, 8, 8, 8, 7, 8, 7, 7, 15, 7, 7, 15, 15}},
        {"desert", {0, 6, 6, 14, 4, 12, 6, 7, 8, 14, 14, 14, 12, 12, 14, 15}},
    };
    // The built-in tables, put back however the writing ends.
    ByteWriter builtIn;
    WritePaletteColors(builtIn);
    // The destructor runs on every return, including the one for an unknown name. restore is
    // declared after builtIn and so destroyed before it, while the saved bytes still exist.
    struct Restore {
        const std::string& bytes;
        ~Restore() { ReadPaletteColors(bytes); }
    } restore{builtIn.Data()};
    ByteWriter out;
    for (const std::string& name : names) {
        const Scheme* scheme = nullptr;
        for (const Scheme& s : kSchemes)
            if (name == s.name) scheme = &s;
        if (!scheme) {
            fault = "unknown palette \"" + name + "\" (standard, night, contrast, grey, desert)";
            return false;
        }
        // Each scheme starts from the saved colours. Without this, night followed by grey would
        // turn colour 12 into 4 and then 8, instead of 7.
        ReadPaletteColors(builtIn.Data());
        auto recolour = [&](UI_PALETTE& p) {
            for (int* c : {&p.colorBackground, &p.colorForeground, &p.grayScaleBackground, &p.grayScaleForeground})
                if (*c >= 0 && *c < 16) *c = scheme->to[static_cast<std::size_t>(*c)];
        };
        recolour(ScreenBackgroundPalette());
        UI_PALETTE_MAP* kit = EditableKitPaletteMap();
        for (std::size_t i = 0; i < KitPaletteMapCount(); ++i) recolour(kit[i].palette);
        WritePaletteColors(out);
    }
    bytes = out.Data();
    return true;
}

// Builds the 768 bytes that the indexes of drawn pictures refer to. The range limits are the
// constants the drawing code passes to Ramp, so moving one changes both the colours and the
// drawings.
std::vector<std::uint8_t> ProgramPaletteRgb()
{
    static const std::uint8_t kKit[16][3] = {
        {0, 0, 0},      {0, 0, 170},    {0, 170, 0},    {0, 170, 170},  {170, 0, 0},    {170, 0, 170},
        {170, 85, 0},   {170, 170, 170}, {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
        {255, 85, 85},  {255, 85, 255}, {255, 255, 85}, {255, 255, 255},
    };
    std::vector<std::uint8_t> rgb(768);
    for (int i = 0; i < 256; ++i) {
        std::uint8_t r, g, b;
        if (i < 16) {
            r = kKit[i][0], g = kKit[i][1], b = kKit[i][2];
        } else if (i < kSky) {
            r = g = b = static_cast<std::uint8_t>((i - kGrey) * 255 / 63);
        } else if (i < kSea) {
            const int t = i - kSky;  // deep blue at the top of the sky to pale at the horizon
            r = static_cast<std::uint8_t>(20 + t * 2), g = static_cast<std::uint8_t>(40 + t * 2), b = static_cast<std::uint8_t>(120 + t * 2);
        } else if (i < kFire) {
            const int t = i - kSea;  // dark sea to bright water
            r = static_cast<std::uint8_t>(t / 2), g = static_cast<std::uint8_t>(30 + t * 2), b = static_cast<std::uint8_t>(60 + t * 2);
        } else {
            const int t = i - kFire;  // red through yellow to white
            // Green is full from t = 32, where 256 is cut to 255. Blue starts at t = 33 and
            // reaches 225 at t = 47, the last entry.
            r = 255, g = static_cast<std::uint8_t>(std::min(255, t * 8)), b = static_cast<std::uint8_t>(t > 32 ? (t - 32) * 15 : 0);
        }
        rgb[3 * i] = r, rgb[3 * i + 1] = g, rgb[3 * i + 2] = b;
    }
    return rgb;
}

// Reads one manifest into set. A file or help line adds a resource file; palettes, animation and
// wave lines add a loose file; a line that starts with an index adds an entry to the current file.
// After a fault, set still holds what was added before it, so the caller must not use it.
bool ParseManifest(const std::string& path, const std::string& text, const std::string& dir, CompiledSet& set,
                   std::string& fault)
{
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    ResSource* current = nullptr;
    std::size_t currentIndex = 0;
    std::string why;
    auto fail = [&](const std::string& what) {
        fault = path + ":" + std::to_string(lineNo) + ": " + what;
        return false;
    };
    // Leaves its message in why, not in fault; callers pass it through fail, which adds the path
    // and line.
    auto number = [&](const std::string& word, long lo, long hi, long& v, const char* what) {
        if (ParseNumber(word, lo, hi, v)) return true;
        why = std::string(what) + " must be a number from " + std::to_string(lo) + " to " + std::to_string(hi);
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::vector<std::string> w = Words(line);
        if (w.empty() || w[0][0] == '#') continue;
        const std::string where = path + ":" + std::to_string(lineNo);
        long v = 0;
        if (w[0] == "file") {
            if (w.size() != 3) return fail("expected \"file <id> <NAME.RES>\"");
            if (!number(w[1], 0, 0xFFFF, v, "the file id")) return fail(why);
            // Five characters is one letter plus the extension. A slash would lead out of the
            // RESOURCE folder, where WriteCompiledSet puts these files.
            if (w[2].find('/') != std::string::npos || w[2].size() < 5) return fail("expected a plain .RES file name");
            set.resFiles.push_back({static_cast<std::uint16_t>(v), w[2], where, {}, {}});
            currentIndex = set.resFiles.size() - 1;
            current = &set.resFiles[currentIndex];
            continue;
        }
        if (w[0] == "help") {
            if (w.size() != 4) return fail("expected \"help <id> <NAME.RES> <source>\"");
            if (!number(w[1], 0, 0xFFFF, v, "the file id")) return fail(why);
            if (w[2].find('/') != std::string::npos || w[2].size() < 5) return fail("expected a plain .RES file name");
            std::string source;
            if (!ReadFile(dir + w[3], source)) return fail("cannot read " + dir + w[3]);
            std::vector<std::string> entries;
            const AttachmentReader attachments = [&dir](const std::string& name, std::string& bytes) {
                return name.find('/') == std::string::npos && ReadFile(dir + name, bytes);
            };
            // CompileHypertext is handed fault itself, so its message is returned as it is; fail
            // would overwrite it.
            if (!CompileHypertext(dir + w[3], source, static_cast<std::uint16_t>(v), attachments, entries, fault)) return false;
            ResSource book{static_cast<std::uint16_t>(v), w[2], where, {}, {}};
            for (std::size_t k = 0; k < entries.size(); ++k) {
                book.entries[static_cast<std::uint16_t>(k)] = std::move(entries[k]);
                book.entryWhere[static_cast<std::uint16_t>(k)] = where;
            }
            set.resFiles.push_back(std::move(book));
            // A help file takes no entry lines, so an index line is refused until the next file
            // line. The push above may also have moved the vector's elements, which would leave
            // the old pointer dangling.
            current = nullptr;
            continue;
        }
        if (w[0] == "palettes") {
            if (w.size() < 4) return fail("expected \"palettes <folder> <file> <palette>...\"");
            LooseFile f{w[1], w[2], where, {}, false};
            if (f.folder.find('/') != std::string::npos || f.name.find('/') != std::string::npos)
                return fail("folder and file names are plain names");
            // This is at least 1 here, and WriteCompiledSet uses that to tell palette files from
            // other loose files.
            f.schemes = static_cast<int>(w.size() - 3);
            if (!PaletteSchemeBytes(std::vector<std::string>(w.begin() + 3, w.end()), f.bytes, why)) return fail(why);
            set.looseFiles.push_back(std::move(f));
            continue;
        }
        if (w[0] == "animation" || w[0] == "wave") {
            // Missing words become empty names so that f can be built; the word counts below then
            // report the line.
            LooseFile f{w.size() > 1 ? w[1] : "", w.size() > 2 ? w[2] : "", where, {}, w[0] == "animation"};
            if (f.folder.find('/') != std::string::npos || f.name.find('/') != std::string::npos)
                return fail("folder and file names are plain names");
            if (w[0] == "animation") {
                if (w.size() != 8) return fail("expected \"animation <folder> <file> <kind> <width> <height> <frames> <delay ms>\"");
                long width = 0, height = 0, frames = 0, delay = 0;
                if (!number(w[4], 1, 640, width, "the width") || !number(w[5], 1, 480, height, "the height") ||
                    !number(w[6], 1, 40, frames, "the frame count") || !number(w[7], 0, 10000, delay, "the delay"))
                    return fail(why);
                animdata::Animation a;
                a.frames = static_cast<int>(frames);
                a.speed_ms = static_cast<int>(delay);
                if (!AnimationFrames(w[3], static_cast<int>(width), static_cast<int>(height), a, why)) return fail(why);
                f.bytes = animdata::MakeAnimation(a);
            } else {
                if (w.size() != 5 && w.size() != 6) return fail("expected \"wave <folder> <file> <hz> <ms> [<hz>]\"");
                long hz = 0, ms = 0, hz2 = 0;
                if (!number(w[3], 20, 5000, hz, "the frequency") || !number(w[4], 1, kMaxTone_ms, ms, "the length") ||
                    (w.size() == 6 && !number(w[5], 20, 5000, hz2, "the end frequency")))
                    return fail(why);
                f.bytes = WaveBytes(ToneSamples(hz, ms, w.size() == 6 ? hz2 : hz));
            }
            set.looseFiles.push_back(std::move(f));
            continue;
        }
        // Loose file lines leave current alone, so entries may continue after them. It is local to
        // this call, so each manifest with entries needs its own file line.
        if (!current) return fail("an entry before any \"file\" line");
        current = &set.resFiles[currentIndex];
        if (w.size() < 2) return fail("expected \"<index> <kind> ...\"");
        // The highest index is 65534, so it fits the lower 16 bits of a resource id and EntryList
        // returns at most 65,535 entries.
        if (!number(w[0], 0, 0xFFFE, v, "the index")) return fail(why);
        const auto index = static_cast<std::uint16_t>(v);
        if (current->entries.count(index)) return fail("index " + w[0] + " already given at " + current->entryWhere[index]);
        std::string bytes;
        const std::string& kind = w[1];
        if (kind == "text") {
            if (!ParseQuoted(After(line, 2), bytes, why)) return fail(why);
            bytes.push_back('\0');
        } else if (kind == "hex") {
            for (std::size_t i = 2; i < w.size(); ++i) {
                if (w[i].size() != 2 || HexDigit(w[i][0]) < 0 || HexDigit(w[i][1]) < 0) return fail("\"" + w[i] + "\" is not a hexadecimal byte");
                bytes.push_back(static_cast<char>(HexDigit(w[i][0]) * 16 + HexDigit(w[i][1])));
            }
        } else if (kind == "palette") {
            if (w.size() != 2) return fail("expected \"<index> palette\"");
            // The game's start-up palette: four bytes, then 256 red, green, blue triples of the
            // program's own colours (the kit's sixteen and the map's).
            ProgramPaletteTable table{};
            FillBuiltInPalette(table);
            bytes.assign(4, '\0');
            for (int i = 0; i < 256; ++i)
                for (int c = 0; c < 3; ++c) bytes.push_back(static_cast<char>(table[4 * i + c]));
        } else if (kind == "tone") {
            long hz = 0, ms = 0, hz2 = 0;
            if (w.size() != 4 && w.size() != 5) return fail("expected \"<index> tone <hz> <ms> [<hz>]\"");
            if (!number(w[2], 20, 5000, hz, "the frequency") || !number(w[3], 1, kMaxTone_ms, ms, "the length") ||
                (w.size() == 5 && !number(w[4], 20, 5000, hz2, "the end frequency")))
                return fail(why);
            bytes = ToneSamples(hz, ms, w.size() == 5 ? hz2 : hz);
        } else if (kind == "pcx" || kind == "icon" || kind == "picture") {
            Picture p;
            // Icons and pictures come only from a pixmap, named by the third word. A pcx entry can
            // also be drawn, so its file name is the fourth word, after "pixmap".
            if (kind != "pcx" || (w.size() == 4 && w[2] == "pixmap")) {
                const std::string file = kind != "pcx" ? (w.size() == 3 ? w[2] : "") : w[3];
                if (file.empty()) return fail("expected \"<index> " + kind + " <file.pix>\"");
                if (!ParsePixmap(dir + file, p, why)) return fail(why);
            } else if (w.size() == 7 && w[2] == "drawn") {
                long variant = 0, width = 0, height = 0;
                if (!number(w[4], 0, 255, variant, "the variant") || !number(w[5], 1, kMaxPictureSide, width, "the width") ||
                    !number(w[6], 1, kMaxPictureSide, height, "the height"))
                    return fail(why);
                if (!DrawPicture(w[3], static_cast<int>(variant), static_cast<int>(width), static_cast<int>(height), p, why)) return fail(why);
            } else {
                return fail("expected \"<index> pcx pixmap <file.pix>\" or \"<index> pcx drawn <kind> <variant> <width> <height>\"");
            }
            if (kind == "pcx") {
                bytes = PcxBytes(p);
            } else {
                // Icons are 32 x 32; pictures (tool-bar buttons) any size, in the same layout.
                if (kind == "icon" && (p.width != 32 || p.height != 32)) return fail("an icon is 32 x 32 pixels");
                ByteWriter iw;
                // Width and height, 768 palette bytes, then one byte per pixel: an icon takes 4 +
                // 768 + 1024 = 1796 bytes.
                iw.u16(static_cast<std::uint16_t>(p.width));
                iw.u16(static_cast<std::uint16_t>(p.height));
                for (std::uint8_t c : p.rgb) iw.u8(c);
                for (std::uint8_t c : p.pixels) iw.u8(c);
                bytes = iw.Data();
            }
        } else {
            return fail("unknown entry kind \"" + kind + "\" (text, hex, palette, tone, pcx, icon, picture)");
        }
        current->entries[index] = std::move(bytes);
        current->entryWhere[index] = where;
    }
    return true;
}

// Parses each .rsm file directly inside sourceDir, then checks for ids and names used twice, also
// across manifests. A folder without manifests succeeds with nothing added to set.
bool ReadSources(const std::string& sourceDir, CompiledSet& set, std::string& fault)
{
    std::vector<fs::path> manifests;
    std::error_code ec;
    for (fs::directory_iterator it(sourceDir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".rsm") manifests.push_back(it->path());
    if (ec) {
        fault = sourceDir + ": cannot read the folder";
        return false;
    }
    // Directory order is unspecified. Sorting keeps the order of the files, and which fault is
    // reported first, the same from run to run.
    std::sort(manifests.begin(), manifests.end());
    for (const fs::path& m : manifests) {
        std::string text;
        if (!ReadFile(m.string(), text)) {
            fault = m.string() + ": cannot read";
            return false;
        }
        if (!ParseManifest(m.string(), text, m.parent_path().string() + "/", set, fault)) return false;
    }
    std::map<std::uint16_t, std::string> ids;
    std::map<std::string, std::string> names;
    for (const ResSource& f : set.resFiles) {
        // Ids must differ because the file id is the upper half of each entry's resource id.
        // emplace leaves an existing element alone, so ids still holds the first user's place for
        // the message.
        if (!ids.emplace(f.fileId, f.where).second) {
            fault = f.where + ": file id " + std::to_string(f.fileId) + " already used at " + ids[f.fileId];
            return false;
        }
        // Names are compared in upper case, so menu.res and MENU.RES clash; a file system that
        // ignores case would put both in one file.
        std::string upper = f.output;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (!names.emplace(upper, f.where).second) {
            fault = f.where + ": " + f.output + " already written by " + names[upper];
            return false;
        }
    }
    for (const LooseFile& f : set.looseFiles)
        if (!names.emplace(f.folder + "/" + f.name, f.where).second) {
            fault = f.where + ": " + f.folder + "/" + f.name + " already written by " + names[f.folder + "/" + f.name];
            return false;
        }
    return true;
}

// Turns the sparse map into the list ResFileBytes needs, where the position is the index. Gaps
// become empty entries: indexes 0 and 3 give four elements, with 1 and 2 empty.
std::vector<std::string> EntryList(const ResSource& file)
{
    std::vector<std::string> list;
    if (!file.entries.empty()) list.resize(static_cast<std::size_t>(file.entries.rbegin()->first) + 1);
    for (const auto& [index, bytes] : file.entries) list[index] = bytes;
    return list;
}

// Files are moved into place only after every check has passed, so a failed check leaves earlier
// output as it was.
bool WriteCompiledSet(const CompiledSet& set, const std::string& outDir, std::string& fault)
{
    std::error_code ec;
    const fs::path out(outDir);
    // Staging lies inside outDir because a rename generally cannot cross from one file system to
    // another.
    const fs::path staging = out / ".rescomp-staging";
    fs::remove_all(staging, ec);
    fs::create_directories(staging / "RESOURCE", ec);
    if (ec) {
        fault = staging.string() + ": cannot create the folder";
        return false;
    }
    auto failed = [&](const std::string& what) {
        fault = what;
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        return false;
    };
    std::vector<std::pair<fs::path, fs::path>> moves;  // staged file, its place
    for (const ResSource& f : set.resFiles) {
        const fs::path file = staging / "RESOURCE" / f.output;
        if (!WriteFile(file.string(), ResFileBytes(f.fileId, EntryList(f)))) return failed(file.string() + ": cannot write");
        moves.emplace_back(file, out / "RESOURCE" / f.output);
    }
    for (const LooseFile& f : set.looseFiles) {
        fs::create_directories(staging / f.folder, ec);
        const fs::path file = staging / f.folder / f.name;
        if (!WriteFile(file.string(), f.bytes)) return failed(file.string() + ": cannot write");
        moves.emplace_back(file, out / f.folder / f.name);
    }

    // Read everything back with the game's own readers.
    if (!set.resFiles.empty()) {
        const std::string ini = (staging / "check.ini").string();
        // The loader finds its folders through an ini file, so this one names just the staging
        // folder. It is not listed in moves and goes away with the staging folder.
        if (!WriteFile(ini, "[Orvanel3]\nResDirCount=1\nResDir1=" + (staging / "RESOURCE").string() + "/\n"))
            return failed(ini + ": cannot write");
        IniFile file(ini);
        if (ResourceLoader::Initialize(file, "Orvanel3", staging.string() + "/", "") != ResourceLoader::kUsable)
            return failed(staging.string() + ": the compiled files do not load");
        for (const ResSource& f : set.resFiles) {
            const std::vector<std::string> entries = EntryList(f);
            for (std::size_t i = 0; i < entries.size(); ++i) {
                // The file id fills the upper 16 bits and the index the lower: file 3, entry 5 is
                // 0x00030005.
                const std::uint32_t id = static_cast<std::uint32_t>(f.fileId) << 16 | static_cast<std::uint32_t>(i);
                const std::string* back = ResourceLoader::LoadBytes(id);
                // An entry of size 0 must come back as a null pointer with size 0, others byte for
                // byte. The comparison is done before Free, after which back must not be used.
                const bool same = entries[i].empty() ? back == nullptr && ResourceLoader::GetSize(id) == 0
                                                     : back && *back == entries[i];
                if (back) ResourceLoader::Free(id);
                if (!same) {
                    ResourceLoader::Shutdown();
                    return failed(f.where + ": entry " + std::to_string(i) + " does not read back");
                }
            }
        }
        ResourceLoader::Shutdown();
    }
    for (const LooseFile& f : set.looseFiles) {
        if (f.schemes == 0) continue;
        // Every scheme reads whole, and nothing is left over.
        std::string bytes;
        ReadFile((staging / f.folder / f.name).string(), bytes);
        ByteWriter current;
        // Reading the schemes back overwrites the live palette tables, so they are saved here and
        // put back before the result is tested, on failure too.
        WritePaletteColors(current);
        ByteReader r(bytes);
        bool whole = true;
        for (int k = 0; k < f.schemes && whole; ++k) whole = ReadPaletteColors(r);
        ReadPaletteColors(current.Data());
        if (!whole || r.Left() != 0) return failed(f.where + ": the palettes do not read back");
    }
    for (const LooseFile& f : set.looseFiles) {
        if (!f.animation) continue;
        AnimationFileInfo info;
        std::string error;
        if (!CheckAnimationFileAt((staging / f.folder / f.name).string(), info, error))
            return failed(f.where + ": the animation does not read back: " + error);
    }

    for (const auto& [from, to] : moves) {
        fs::create_directories(to.parent_path(), ec);
        // Replaces a file already at that place. If the folder could not be created, this fails
        // too and sets ec for the test below.
        fs::rename(from, to, ec);
        if (ec) return failed(to.string() + ": cannot move into place");
    }
    fs::remove_all(staging, ec);
    return true;
}

// Writing starts only if all sources were read without a fault, so outDir is not touched
// otherwise. fault comes from whichever step failed.
bool Compile(const std::string& sourceDir, const std::string& outDir, std::string& fault)
{
    CompiledSet set;
    return ReadSources(sourceDir, set, fault) && WriteCompiledSet(set, outDir, fault);
}

}  // namespace rescomp
