#pragma once
// One entry of a dialog selection list: a display text, an 8-bit state and a 32-bit value.
// The state is the selected flag of choice lists (1 selected, 0 not) and the hull-arc mask of arc
// lists; the value is a 16-bit database id (widened), an enumeration value or a bit.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/// Where a facility of an installation stands (angle units of the database records).
struct ListMemberPosition {
    std::int32_t latitude = 0x7FFFFFFF;  ///< invalid until set
    std::int32_t longitude = 0x7FFFFFFF;
    bool operator==(const ListMemberPosition&) const = default;
};

struct dialog_list_member {
    std::string text;        ///< owned by the member
    std::uint8_t state = 0;  ///< selected flag, or the arc mask of arc lists
    std::uint32_t id = 0;    ///< the member's value
    /// Set only on the position members of an installation's facility list.
    std::optional<ListMemberPosition> position;
    /// What the entry stands for, kept alive by the list (an attack record, a pool).
    std::shared_ptr<void> data;
    /// Entries under this one (the emitters an anti-radiation weapon may take).
    std::vector<dialog_list_member> sub;
    /// The mission lists' flags byte: 0 for every entry they make now; kept apart from the selected
    /// state so a pick never changes it.
    std::uint8_t flags = 0;

    bool Selected() const { return state != 0; }
    const std::string& Text() const { return text; }
    void SetText(const std::string& t) { text = t; }
};

/// A selection list, members in display order; whoever holds it owns it.
using DialogList = std::vector<dialog_list_member>;
