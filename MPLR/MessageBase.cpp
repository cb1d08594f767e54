#include "MPLR/MessageBase.h"

namespace mplr {

bool IsValidName(const std::string& name)
{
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

}  // namespace mplr
