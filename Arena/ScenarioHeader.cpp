/*
 * Reads and writes the header that opens scenario and saved-game files, and keeps the texts
 * browsed from another file apart from the loaded ones. The stream order is version, name,
 * description with its length, flag, signature, header byte and reserved block, so Read and Write
 * have to change together. Messages gather in one string, each closed by kHeaderNoteEnd, and are
 * split again when posted.
 */
#include "Arena/ScenarioHeader.h"

#include <algorithm>
#include <cstring>

#include "Arena/CurrentSession.h"
#include "Arena/HeaderNotes.h"
#include "Arena/Session.h"
#include "annex/DatabaseSignature.h"
#include "common/GameErrors.h"

namespace {
bool g_editorRules = false;

// Without a zero byte, find returns npos and the whole text is kept.
std::string UpToZero(std::string_view bytes) { return std::string(bytes.substr(0, bytes.find('\0'))); }
}  // namespace

ScenarioHeader& DefaultScenarioHeader()
{
    static ScenarioHeader header;
    return header;
}

void ScenarioHeader::SetEditorRules(bool editor) { g_editorRules = editor; }

ScenarioHeader::ScenarioHeader() : m_releaseText(ReleaseVersion().ToString()) {}

std::string ScenarioHeader::Name() const { return UpToZero(std::string_view(m_name.data(), m_name.size())); }

void ScenarioHeader::SetName(const std::string& name)
{
    m_name.fill('\0');
    // At least one zero always stays behind the name: 40 bytes given means 35 copied and the last
    // 5 dropped.
    std::memcpy(m_name.data(), name.data(), std::min(name.size(), kNameBytes - 1));
}

bool ScenarioHeader::Read(ByteReader& r, std::string& error, std::string& notes)
{
    FormatVersion v;
    if (!v.Read(r)) {
        error = "Failed to load Scenario Info!";
        return false;
    }
    // Stored before the version test, so a file refused as too new still leaves its version here.
    m_fileVersion = v;
    const FormatVersion game = GameFormatVersion();
    if (v > game) {
        error = "Scenario Version later than Program Version, aborting load";
        return false;
    }
    if (v != game)
        AddHeaderNote(notes, "Loading old file...\nGame Format Version = " + game.ToString() + "\nFile Format Version = " +
                                 v.ToString());
    const std::string_view name = r.bytes(kNameBytes);
    const std::uint16_t length = r.u16();
    // A length of 8096 passes and 8097 is refused before the description is read. The ok() test
    // comes first so that a short stream gets the general message below.
    if (r.ok() && length > kDescriptionBytes) {
        r.Fail("description longer than " + std::to_string(kDescriptionBytes) + " bytes");
        error = "Failed to load Scenario Info! The description is longer than " + std::to_string(kDescriptionBytes) + " bytes.";
        return false;
    }
    const std::string_view description = r.bytes(length);
    const std::uint8_t flag = r.u8();
    if (!r.ok()) {
        error = "Failed to load Scenario Info!";
        return false;
    }
    // Name, description and flag are replaced only once all three have been read. A failure after
    // this point, in the signature or the reserved block, leaves the new values in place.
    std::copy(name.begin(), name.end(), m_name.begin());
    m_description = UpToZero(description);
    m_scenarioFlag = flag;
    const bool matches = CheckScenarioSignature(r);
    if (!r.ok()) {
        error = "Failed to load Scenario Info!";
        return false;
    }
    if (matches) {
        AddHeaderNote(notes, "Scenario database signature matches current database!");
    } else if (!g_editorRules) {
        // Name() already gives the refused file's name, copied above. Under editor rules a
        // mismatch skips this branch and loading goes on without a note.
        error = "WARNING! Scenario: " + Name() +
                ". Scenario database signature does not match current database!  Aborting Load.";
        return false;
    }
    m_headerByte = r.u8();
    r.bytes(kReservedBytes);
    if (!r.ok()) {
        error = "Failed to load Scenario Info!";
        return false;
    }
    return true;
}

bool ScenarioHeader::Read(ByteReader& r, bool keep)
{
    std::string error, notes;
    const bool ok = Read(r, error, notes);
    if (!keep && m_fileVersion != FormatVersion())
        if (Session* s = CurrentSession()) s->fileVersion = m_fileVersion;
    PostHeaderNotes(notes);
    if (!ok && !error.empty()) ReportNonfatalError(error);
    return ok;
}

bool ScenarioHeader::Write(ByteWriter& w) const
{
    GameFormatVersion().Write(w);
    w.bytes(m_name.data(), m_name.size());
    // The stored length counts the closing zero written below, so a description of 5 bytes stores
    // 6. SetDescription cuts at 8095, which makes 8096 here, the most that Read accepts.
    w.u16(static_cast<std::uint16_t>(m_description.size() + 1));
    w.bytes(m_description);
    w.u8(0);
    w.u8(m_scenarioFlag);
    WriteScenarioSignature(w);  // an unsigned file stores "absent"
    w.u8(m_headerByte);
    w.bytes(std::string(kReservedBytes, '\0'));
    return w.ok();
}

// The two version messages go to `notes` apart (AddHeaderNote), so the caller posts them as two.
bool ScenarioHeader::ReadScenarioText(ByteReader& r, std::string& notes)
{
    FormatVersion v;
    if (!v.Read(r)) return false;
    m_browseVersion = v;
    if (v != ReleaseVersion()) {
        AddHeaderNote(notes, "Game Version = " + ReleaseVersion().ToString() + "\n");
        AddHeaderNote(notes, "File Version = " + v.ToString() + "\n");
    }
    const std::string_view name = r.bytes(kNameBytes);
    const std::uint16_t length = r.u16();
    if (r.ok() && length > kDescriptionBytes) {
        r.Fail("description longer than " + std::to_string(kDescriptionBytes) + " bytes");
        return false;
    }
    const std::string_view description = r.bytes(length);
    if (!r.ok()) return false;
    // Reached only after a complete read: on failure the earlier name and description remain,
    // although m_browseVersion may already have changed.
    m_browseName = UpToZero(name);
    m_browseDescription = UpToZero(description);
    return true;
}

void AddHeaderNote(std::string& notes, const std::string& message) { notes += message + kHeaderNoteEnd; }

std::vector<std::string> HeaderNoteMessages(const std::string& notes)
{
    std::vector<std::string> messages;
    // Steps past each end mark. Two closed messages give two entries with no empty one after them,
    // and a tail without a mark still becomes a message.
    for (std::size_t at = 0, end; at < notes.size(); at = end + 1) {
        end = notes.find(kHeaderNoteEnd, at);
        if (end == std::string::npos) end = notes.size();
        messages.push_back(notes.substr(at, end - at));
    }
    return messages;
}

void PostHeaderNotes(const std::string& notes)
{
    for (const std::string& message : HeaderNoteMessages(notes)) PostGameMessage(message);
}
