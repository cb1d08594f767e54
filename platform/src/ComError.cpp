/*
 * Builds an exception whose what() text joins the code as eight hex digits with the description,
 * so 0x80004005 and "x" give "0x80004005: x".
 */
#include "platform/ComError.h"

#include <cstdio>
#include <utility>

namespace plat {

namespace {
std::string Describe(HRESULT code, const std::string& description)
{
    char head[32];
    std::snprintf(head, sizeof head, "0x%08X: ", static_cast<unsigned>(code));
    return head + description;
}
}  // namespace

// The base class is initialised before the members, so Describe reads the description before
// std::move empties it.
ComError::ComError(HRESULT code, std::string description)
    : std::runtime_error(Describe(code, description)), m_code(code), m_description(std::move(description))
{
}

}  // namespace plat
