#include "Arena/ScenarioHeader.h"

#include "annex/DatabaseSignature.h"

ScenarioHeader& DefaultScenarioHeader()
{
    static ScenarioHeader header;
    return header;
}

namespace {
std::string UpToZero(std::string_view bytes) { return std::string(bytes.substr(0, bytes.find('\0'))); }
}  // namespace

bool ScenarioHeader::Read(ByteReader& r, std::string& error, std::string& notes)
{
    FormatVersion v;
    if (!v.Read(r)) {
        error = "Failed to load Scenario Info!";
        return false;
    }
    const FormatVersion game = GameFormatVersion();
    if (v > game) {
        error = "Scenario Version later than Program Version, aborting load";
        return false;
    }
    if (v != game)
        notes = "Loading old file...\nGame Format Version = " + game.ToString() + "\nFile Format Version = " + v.ToString();
    m_fileVersion = v;
    const std::string_view name = r.bytes(kNameBytes);
    const std::uint16_t length = r.u16();
    if (length > kDescriptionBytes) {
        r.Fail("description longer than " + std::to_string(kDescriptionBytes));
        error = "Failed to load Scenario Info!";
        return false;
    }
    const std::string_view description = r.bytes(length);
    const std::uint8_t flag = r.u8();
    if (!r.ok()) {
        error = "Failed to load Scenario Info!";
        return false;
    }
    m_name = UpToZero(name);
    m_description = UpToZero(description);
    m_scenarioFlag = flag;
    if (!CheckScenarioSignature(r)) {
        error = "WARNING! Scenario: " + m_name +
                ". Scenario database signature does not match current database!  Aborting Load.";
        return false;
    }
    m_headerByte = r.u8();
    r.bytes(30);
    if (!r.ok()) {
        error = "Failed to load Scenario Info!";
        return false;
    }
    return true;
}

bool ScenarioHeader::Write(ByteWriter& w) const
{
    GameFormatVersion().Write(w);
    std::string name = m_name;
    name.resize(kNameBytes, '\0');
    w.bytes(name);
    w.u16(static_cast<std::uint16_t>(m_description.size() + 1));
    w.bytes(m_description);
    w.u8(0);
    w.u8(m_scenarioFlag);
    WriteScenarioSignature(w);  // an unsigned file stores "absent"
    w.u8(m_headerByte);
    w.bytes(std::string(30, '\0'));
    return w.ok();
}
