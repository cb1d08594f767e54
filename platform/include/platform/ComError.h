#pragma once
// The exception the ADO layer raises: a result code and the driver's diagnostic text.
#include <stdexcept>
#include <string>

#include "platform/ComTypes.h"

namespace plat {

class ComError : public std::runtime_error {
public:
    ComError(HRESULT code, std::string description);
    HRESULT Error() const { return m_code; }
    const std::string& Description() const { return m_description; }

private:
    HRESULT m_code;
    std::string m_description;
};

}  // namespace plat
