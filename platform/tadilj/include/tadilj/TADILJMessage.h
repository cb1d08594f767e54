#pragma once
// One Link 16 message as units receive it: J12.0 is label 12, sub-label 0. Receivers share it.
#include <cstdint>
#include <memory>

namespace TADIL_J {

class TADILJMessage {
public:
    TADILJMessage(std::uint8_t label, std::uint8_t subLabel) : m_label(label), m_subLabel(subLabel) {}

    std::uint8_t GetLabel() const { return m_label; }
    std::uint8_t GetSubLabel() const { return m_subLabel; }

private:
    std::uint8_t m_label;
    std::uint8_t m_subLabel;
};

using TADILJMessageRef = std::shared_ptr<const TADILJMessage>;

}  // namespace TADIL_J
