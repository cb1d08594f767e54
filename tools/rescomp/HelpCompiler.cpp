/*
 * Turns @-marked help text into the numbered entries of a book. CompileHypertext first splits the
 * source into topics and collects their keywords, then builds the tables, and only then runs
 * LinkText, since a topic may link to a keyword that a later header defines. The order of the
 * entries matters: nine come before the topics and the attachments follow them, so a topic or
 * attachment stands at the index that forms the low part of its id.
 */
#include "tools/rescomp/HelpCompiler.h"

#include <map>

#include "common/ByteWriter.h"

namespace rescomp {
namespace {
constexpr std::uint32_t kFirstTopic = 9;
constexpr std::size_t kMaxName = 79;
constexpr std::size_t kWindow = 79;
constexpr char kLinkStart = static_cast<char>(0xE0), kLinkEnd = static_cast<char>(0xEA);

struct Topic {
    std::string name, attachment, text;
};

void Id(std::string& out, std::uint32_t id)
{
    ByteWriter w;
    w.u32(id);
    out += w.Data();
}

/// The topic text with every keyword linked: the earliest keyword within the next 79 characters
/// (the first in keyword order when several start there), else one word.
std::string LinkText(const std::string& text, const std::map<std::string, std::uint32_t>& keywords)
{
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t end = std::min(text.size(), i + kWindow);
        std::size_t best = std::string::npos;
        const std::string* bestWord = nullptr;
        for (const auto& [word, topic] : keywords) {
            const std::size_t at = text.find(word, i);
            if (at == std::string::npos || at + word.size() > end) continue;
            // Strictly less keeps the first keyword in map order on a tie: with "map" and "map
            // room", the text "map room" links only "map".
            if (at < best) {
                best = at;
                bestWord = &word;
            }
        }
        if (bestWord) {
            out.append(text, i, best - i);
            out += kLinkStart;
            out += *bestWord;
            out += kLinkEnd;
            // Keywords are not empty, so i moves forward; going on behind the word keeps links
            // from overlapping.
            i = best + bestWord->size();
            continue;
        }
        // One word: a blank alone, else through the next blank or line feed, else the window. A long
        // run without blanks simply takes several steps.
        std::size_t stop = i + 1;
        if (text[i] != ' ') {
            stop = text.find_first_of(" \n", i);
            stop = stop == std::string::npos || stop >= end ? end : stop + 1;
        }
        // Only a short step is taken, so the window slides on and a keyword just past its end can
        // come into reach.
        out.append(text, i, stop - i);
        i = stop;
    }
    return out;
}
}  // namespace

bool CompileHypertext(const std::string& where, const std::string& source, std::uint16_t fileId,
                      const AttachmentReader& attachments, std::vector<std::string>& entries, std::string& fault)
{
    const std::uint32_t base = static_cast<std::uint32_t>(fileId) << 16;
    std::vector<Topic> topics;
    std::map<std::string, std::uint32_t> keywords;
    std::string before;  // text ahead of the first header joins the first topic
    int line = 1;
    auto fail = [&](const std::string& what) {
        fault = where + ":" + std::to_string(line) + ": " + what;
        return false;
    };
    std::size_t i = 0;
    while (i < source.size()) {
        const char c = source[i];
        if (c != '@') {
            if (c == '\n') ++line;
            // Carriage returns are dropped, so CR LF and LF sources give the same text.
            if (c != '\r') (topics.empty() ? before : topics.back().text) += c;
            ++i;
            continue;
        }
        // A header: fields up to each '@', the name first, then the attachment, then keywords until an
        // empty field.
        std::vector<std::string> fields;
        ++i;
        for (;;) {
            const std::size_t at = source.find('@', i);
            if (at == std::string::npos) return fail("a header without its closing \"@@\"");
            std::string field = source.substr(i, at - i);
            // A forgotten '@' is thus reported on the header's own line, and line needs no
            // counting inside headers.
            if (field.find('\n') != std::string::npos) return fail("a header field runs over a line end");
            i = at + 1;
            // An empty name or attachment does not end the header, so fields holds at least two
            // after the loop. "@Map@@chart@@" gives the name Map, no attachment and the keyword
            // chart.
            if (fields.size() >= 2 && field.empty()) break;
            fields.push_back(std::move(field));
        }
        if (fields[0].empty()) return fail("a topic without a name");
        if (fields[0].size() > kMaxName) return fail("a topic name longer than 79 characters");
        const std::uint32_t number = kFirstTopic + static_cast<std::uint32_t>(topics.size());
        // Keeps a topic number within 16 bits, so adding it to base leaves the file id intact.
        if (number > 0xFFF0) return fail("too many topics");
        topics.push_back({fields[0], fields[1], {}});
        // emplace keeps an existing key, so a word shared by several topics leads to the first of
        // them.
        keywords.emplace(fields[0], number);
        for (std::size_t k = 2; k < fields.size(); ++k) keywords.emplace(fields[k], number);
    }
    if (topics.empty()) return fail("no topic header");
    topics.front().text = before + topics.front().text;

    const auto T = static_cast<std::uint32_t>(topics.size());
    std::vector<std::string> attached;
    std::string table;
    for (const Topic& t : topics) {
        if (t.attachment.empty()) {
            // The 0 holds the place, so the table keeps one id per topic in topic order.
            Id(table, 0);
            continue;
        }
        std::string bytes;
        if (!attachments || !attachments(t.attachment, bytes)) return fail("cannot read the attachment " + t.attachment);
        // Attachments are numbered on from the last topic: file id 2 with 3 topics gives the
        // second attachment 0x20000 + 9 + 3 + 1 = 0x2000D.
        Id(table, base + kFirstTopic + T + static_cast<std::uint32_t>(attached.size()));
        attached.push_back(std::move(bytes));
    }
    std::vector<std::pair<std::uint32_t, std::string>> names = {{7, "Table of Contents"}, {8, "Index"}};
    for (std::uint32_t k = 0; k < T; ++k) names.emplace_back(kFirstTopic + k, topics[k].name);

    // Every fault returns before this point, so a failed run leaves the caller's entries as they
    // were.
    entries.clear();
    entries.push_back(table);
    std::string nameEntry, keywordEntry, index;
    for (const auto& [number, name] : names) {
        nameEntry += name + '\0';
        Id(nameEntry, base + number);
        index += kLinkStart + name + kLinkEnd + '\n';
    }
    index += '\0';
    for (const auto& [word, number] : keywords) {
        keywordEntry += word + '\0';
        Id(keywordEntry, base + number);
    }
    entries.push_back(nameEntry);
    entries.push_back(keywordEntry);
    ByteWriter rects;
    for (const int v : {1, 1, -1, -4, 0, 0, 0, 0, 30, -2, 42, -1, 44, -2, 56, -1, 48, -2, 68, -1, 2, -2, 14, -1, 16, -2, 28, -1})
        rects.i32(v);
    entries.push_back(rects.Data());
    // These fill indexes 4 to 6, so that the next two entries land on 7 and 8, the numbers of the
    // contents and the index.
    entries.insert(entries.end(), 3, std::string());
    entries.push_back(std::string(1, '\0'));
    entries.push_back(index);
    for (const Topic& t : topics) entries.push_back(LinkText(t.text, keywords) + '\0');
    for (std::string& a : attached) entries.push_back(std::move(a));
    return true;
}

}  // namespace rescomp
