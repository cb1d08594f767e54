/*
 * Builds scenario headers byte by byte and checks what ScenarioHeader makes of them: which
 * versions and signatures it accepts, what it copies into the current session, which messages it
 * posts and how far it moves the reader. HeaderBytes supplies the input, and the fixture installs
 * a session and a listener that collects the posted texts for Mentions to search. Read and
 * ReadScenarioText report a refusal by returning false, so the tests check that result together
 * with the reader's position or the collected messages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Arena/CurrentSession.h"
#include "Arena/HeaderNotes.h"
#include "Arena/ScenarioHeader.h"
#include "Arena/Session.h"
#include "common/GameErrors.h"

namespace {
/// A header in the file layout: version, 36 name bytes, description, flag, signature block, header byte.
std::string HeaderBytes(const FormatVersion& v, const std::string& name36, const std::string& description,
                        std::uint8_t signatureByte = 0, std::uint8_t headerByte = 0x5A)
{
    // The order of the writes fixes the offsets: version at 0, name at 8, length at 44,
    // description from 46. With "desc" the header is 8 + 36 + 2 + 5 + 3 + 30 = 84 bytes long.
    ByteWriter w;
    v.Write(w);
    std::string name = name36;
    name.resize(ScenarioHeader::kNameBytes, '\0');
    w.bytes(name);
    // The stored length counts the closing zero, so an empty description is stored as 1, not 0.
    w.u16(static_cast<std::uint16_t>(description.size() + 1));
    w.bytes(description);
    w.u8(0);
    w.u8(1);
    w.u8(signatureByte);
    w.u8(headerByte);
    w.bytes(std::string(30, '\0'));
    return w.Data();
}

class ScenarioHeaderFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentSession(&session);
        SetGameMessageListener([this](const std::string& m) { messages.push_back(m); });
    }
    void TearDown() override
    {
        // The listener captures the fixture and the session pointer refers to one of its members,
        // so both are taken back before the fixture goes. The editor rules are static and would
        // otherwise let a mismatched signature pass in a later test.
        SetGameMessageListener(nullptr);
        ScenarioHeader::SetEditorRules(false);
        SetCurrentSession(nullptr);
    }
    bool Mentions(const std::string& text) const
    {
        for (const std::string& m : messages)
            if (m.find(text) != std::string::npos) return true;
        return false;
    }
    Session session;
    std::vector<std::string> messages;
};

TEST_F(ScenarioHeaderFile, VersionRules)
{
    {
        ScenarioHeader h;
        const std::string bytes = HeaderBytes(ScenarioHeader::GameFormatVersion(), "Current", "d");
        ByteReader r(bytes);
        EXPECT_TRUE(h.Read(r, false));
        EXPECT_EQ(r.Left(), 0u);
        EXPECT_FALSE(Mentions("Loading old file"));
        EXPECT_TRUE(Mentions("Scenario database signature matches current database!"));
        EXPECT_EQ(session.fileVersion, ScenarioHeader::GameFormatVersion());
    }
    // Mentions searches everything collected so far, so each block has to start from an empty
    // list.
    messages.clear();
    {
        ScenarioHeader h;
        const std::string bytes = HeaderBytes(FormatVersion(3, 9, 2, 1), "Old", "d");
        ByteReader r(bytes);
        EXPECT_TRUE(h.Read(r, false));
        // Two messages, the version's first.
        EXPECT_EQ(messages, (std::vector<std::string>{
                                "Loading old file...\nGame Format Version = 3.10.0.29\nFile Format Version = 3.9.2.1",
                                "Scenario database signature matches current database!"}));
    }
    messages.clear();
    {
        ScenarioHeader h;
        // One step in the last part, 30 against the game's 29, is enough to be refused.
        const std::string bytes = HeaderBytes(FormatVersion(3, 10, 0, 30), "Later", "d");
        ByteReader r(bytes);
        EXPECT_FALSE(h.Read(r, false));
        EXPECT_EQ(r.Pos(), 8u);  // nothing but the version is read
        EXPECT_TRUE(Mentions("Scenario Version later than Program Version, aborting load"));
    }
}

TEST_F(ScenarioHeaderFile, TheStartScreensReadLeavesTheSessionsVersion)
{
    // A version that differs from the file's, so that an overwrite by the read would show.
    session.fileVersion = FormatVersion(1, 2, 3, 4);
    ScenarioHeader h;
    const std::string bytes = HeaderBytes(FormatVersion(3, 9, 0, 0), "Browse", "d");
    ByteReader r(bytes);
    EXPECT_TRUE(h.Read(r, true));
    EXPECT_EQ(session.fileVersion, FormatVersion(1, 2, 3, 4));
    EXPECT_EQ(h.GetFileVersion(), FormatVersion(3, 9, 0, 0));
}

TEST_F(ScenarioHeaderFile, EmptyDescriptionAndWritingBackWhatWasRead)
{
    ScenarioHeader fresh;
    EXPECT_EQ(fresh.HeaderByte(), 0);  // never read
    EXPECT_EQ(fresh.ReleaseText(), "3.10.1.0");
    ByteWriter w;
    fresh.Write(w);
    EXPECT_EQ(w.Data().substr(44, 3), std::string("\x01\x00\x00", 3));  // L = 1 and one zero byte

    // name bytes after the zero and the header byte come back as read
    const std::string name = std::string("Gulf\0junk", 9);
    // The name field holds "Gulf", a zero and "junk". Name() stops at the zero, yet the written
    // header must equal the input, so the raw field has to survive and cannot be rebuilt from
    // Name().
    const std::string bytes = HeaderBytes(ScenarioHeader::GameFormatVersion(), name, "About the gulf", 0, 0x77);
    ScenarioHeader h;
    ByteReader r(bytes);
    ASSERT_TRUE(h.Read(r, false));
    EXPECT_EQ(h.Name(), "Gulf");
    EXPECT_EQ(h.HeaderByte(), 0x77);
    ByteWriter again;
    h.Write(again);
    EXPECT_EQ(again.Data(), bytes);
}

TEST_F(ScenarioHeaderFile, DamagedHeaders)
{
    const std::string good = HeaderBytes(FormatVersion(3, 10, 0, 28), "Name", "desc");
    {
        std::string bytes = good;
        // The length is stored low byte first: 0xA1 + 0x1F * 256 = 161 + 7936 = 8097, one above
        // the limit.
        bytes[44] = '\xA1';  // L = 8097
        bytes[45] = '\x1F';
        ScenarioHeader h;
        ByteReader r(bytes);
        EXPECT_FALSE(h.Read(r, false));
        EXPECT_TRUE(Mentions("longer than 8096"));
    }
    // The cuts end in the version (3), in the name (20), after one description byte (47) and one
    // byte short of the full 84. The last shows that even the closing filler must be complete.
    for (std::size_t cut : {std::size_t{3}, std::size_t{20}, std::size_t{47}, good.size() - 1}) {
        ScenarioHeader h;
        ByteReader r(std::string_view(good).substr(0, cut));
        EXPECT_FALSE(h.Read(r, true)) << cut;
    }
}

TEST_F(ScenarioHeaderFile, SignatureMismatchRefusesExceptInTheEditors)
{
    const std::string bytes = HeaderBytes(FormatVersion(3, 10, 0, 28), "Mismatch", "d", 2, 9);
    {
        ScenarioHeader h;
        ByteReader r(bytes);
        EXPECT_FALSE(h.Read(r, false));
        EXPECT_TRUE(Mentions("WARNING! Scenario: Mismatch. Scenario database signature does not match current database!  Aborting Load."));
        EXPECT_EQ(h.Name(), "Mismatch");  // what was read before the refusal stays
    }
    // The warning of the refused read is still in the list and would fail the last check below.
    messages.clear();
    ScenarioHeader::SetEditorRules(true);
    ScenarioHeader h;
    ByteReader r(bytes);
    EXPECT_TRUE(h.Read(r, false));
    EXPECT_EQ(h.HeaderByte(), 9);
    EXPECT_FALSE(Mentions("WARNING!"));
}

TEST_F(ScenarioHeaderFile, ReadScenarioTextForTheStartScreen)
{
    const std::string bytes = HeaderBytes(FormatVersion(3, 10, 0, 28), "Browse", "Long text");
    ScenarioHeader h;
    std::string notes;
    ByteReader r(bytes);
    // The notes come back in the string and nothing is posted yet: after PostHeaderNotes the
    // listener has exactly these two messages.
    ASSERT_TRUE(h.ReadScenarioText(r, notes));
    EXPECT_EQ(h.BrowseName(), "Browse");
    EXPECT_EQ(h.BrowseDescription(), "Long text");
    EXPECT_EQ(h.BrowseVersion(), FormatVersion(3, 10, 0, 28));
    // two messages, each posted on its own
    EXPECT_EQ(HeaderNoteMessages(notes),
              (std::vector<std::string>{"Game Version = 3.10.1.0\n", "File Version = 3.10.0.28\n"}));
    PostHeaderNotes(notes);
    EXPECT_EQ(messages, (std::vector<std::string>{"Game Version = 3.10.1.0\n", "File Version = 3.10.0.28\n"}));
    // That is 56: "Long text" has nine letters and its zero makes ten.
    EXPECT_EQ(r.Pos(), 8u + 36 + 2 + 10);  // nothing further is read
    // The browse values are kept apart, so the header's own file version is still the default one.
    EXPECT_EQ(h.GetFileVersion(), FormatVersion());
    // Fifty bytes end four bytes into the ten of the description.
    ByteReader shortOne(std::string_view(bytes).substr(0, 50));
    EXPECT_FALSE(h.ReadScenarioText(shortOne, notes));
}
}  // namespace
