/*
 * Field helpers shared by message bodies: bounded readers that fail the ByteReader instead of
 * throwing, their writers, and the rules for usable names. After an error the reader stays failed,
 * so a message's Read can go through all its fields and leave the check of ok() to its caller.
 */
#include "MPLR/MessageBase.h"

#include "MPLR/MessageQueue.h"

#include <algorithm>
#include <cctype>

#include "Arena/ScenarioHeader.h"
#include "Arena/UserOptions.h"

namespace mplr {

bool IsValidName(const std::string& name)
{
    // A std::string can hold a NUL in its middle, so that is tested by itself. "default" is
    // excluded because the queue uses it as the destination that reaches everyone.
    return !name.empty() && name.size() <= MessageBase::kMaxName && name.find('|') == std::string::npos &&
           name.find('\0') == std::string::npos && name != "default";
}

std::string ReadName(ByteReader& r)
{
    std::string name = r.str16(MessageBase::kMaxName);
    if (r.ok() && name.find('|') != std::string::npos) r.Fail("a name holds '|'");
    return name;
}

void WriteName(ByteWriter& w, const std::string& name) { w.str16(name); }

std::string ReadText16(ByteReader& r) { return r.str16(MessageBase::kMaxText); }

std::string ReadBlock32(ByteReader& r, std::size_t max)
{
    const std::uint32_t length = r.u32();
    if (!r.ok()) return {};
    // The announced length is compared before bytes() is called, so an oversized count leads to no
    // read or copy.
    if (length > max) {
        r.Fail("a block of " + std::to_string(length) + " bytes");
        return {};
    }
    return std::string(r.bytes(length));
}

void WriteBlock32(ByteWriter& w, const std::string& bytes)
{
    w.u32(static_cast<std::uint32_t>(bytes.size()));
    w.bytes(bytes);
}

bool SameNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::uint32_t UserOptionBits()
{
    std::uint32_t bits = 0;
    const auto& options = UserOptions();
    // The mask has 32 bits: options from index 32 on are left out, since shifting 1u that far is
    // undefined.
    for (std::size_t i = 0; i < options.size() && i < 32; ++i)
        if (options[i].on) bits |= 1u << i;
    return bits;
}

FormatVersion OwnProgramVersion() { return FormatVersion(1, 0, 10, 0); }
}  // namespace mplr

void MessageBase::ExecuteOnClient(MessageQueue& queue)
{
    queue.WriteMPLog("Message of type " + std::to_string(GetType()) + " is not acted on by this client.\n");
}
