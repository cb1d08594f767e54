/*
 * Turns the lobby catalogue into bytes and back, each battleset carrying its own scenario list
 * inside the same stream. Write and Read must name the fields in the same order, since nothing in
 * the stream marks them.
 */
#include "MPLR/BattlesetInfo.h"

#include "MPLR/MessageBase.h"

namespace {
// Keys travel as u16 though they are held as u32.
void WriteTexts(ByteWriter& w, std::uint32_t key, const std::string& a, const std::string& b, const std::string& c)
{
    w.u16(static_cast<std::uint16_t>(key));
    w.str16(a);
    w.str16(b);
    w.str16(c);
}
}  // namespace

void ScenarioInfoList::Write(ByteWriter& w) const
{
    w.u32(static_cast<std::uint32_t>(entries.size()));
    for (const auto& [key, e] : entries) WriteTexts(w, key, e.fileName, e.displayName, e.description);
}

void ScenarioInfoList::Read(ByteReader& r)
{
    entries.clear();
    const std::uint32_t count = r.u32();
    // 8 bytes is the least an entry can take: 2 for the key and 2 for the length of each of three
    // empty texts.
    if (!r.CheckCount(count, 8, "catalogue entries")) return;
    for (std::uint32_t i = 0; i < count && r.ok(); ++i) {
        const std::uint16_t key = r.u16();
        ScenarioInfo e;
        e.fileName = r.str16(MessageBase::kMaxText);
        e.displayName = r.str16(MessageBase::kMaxText);
        e.description = r.str16(MessageBase::kMaxText);
        if (!r.ok()) return;
        if (!entries.emplace(key, std::move(e)).second) r.Fail("catalogue key " + std::to_string(key) + " twice");
    }
}

void BattlesetInfoList::Write(ByteWriter& w) const
{
    w.u32(static_cast<std::uint32_t>(entries.size()));
    for (const auto& [key, b] : entries) {
        WriteTexts(w, key, b.fileName, b.displayName, b.description);
        b.scenarios.Write(w);
    }
}

void BattlesetInfoList::Read(ByteReader& r)
{
    entries.clear();
    const std::uint32_t count = r.u32();
    // The least is 12 here: 8 as for a scenario, plus the u32 count of an empty scenario list.
    if (!r.CheckCount(count, 12, "battlesets")) return;
    for (std::uint32_t i = 0; i < count && r.ok(); ++i) {
        const std::uint16_t key = r.u16();
        BattlesetInfo b;
        b.fileName = r.str16(MessageBase::kMaxText);
        b.displayName = r.str16(MessageBase::kMaxText);
        b.description = r.str16(MessageBase::kMaxText);
        b.scenarios.Read(r);
        // A failure inside the nested list ends this one too. Battlesets read before it stay in
        // entries, so the caller has to look at r.ok().
        if (!r.ok()) return;
        if (!entries.emplace(key, std::move(b)).second) r.Fail("battleset key " + std::to_string(key) + " twice");
    }
}
