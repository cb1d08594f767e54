#pragma once
// Renames of groups and reference points that players make in a hosted game. The client's rename
// dialogs send message 68; the server checks it as it checks every order, gives the name and keeps the
// object marked until the session's next update, which carries the marked objects' names after the
// world's change records. The names have no word in the records' change maps: a new word would change
// every group's recorded change map, so recordings and the single-player game stay as they were.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Arena;
class ByteReader;
class ByteWriter;

enum class RenameKind : std::uint8_t { Group = 1, ReferencePoint = 2 };

/// An object renamed since the session's last update: a group of the side, or one of the side's points.
struct RenameMark {
    RenameKind kind = RenameKind::Group;
    std::uint16_t sideId = 0;
    std::uint16_t id = 0;
    bool operator==(const RenameMark&) const = default;
};

/// The names' field holds 31 characters.
constexpr std::size_t kMaxRenameChars = 31;

/// Why `name` may not be given ("" when it may): longer than the field, or holding '|' or a zero byte,
/// where the files' readers cut names.
std::string RenameRefusal(const std::string& name);

/// The renames section: u16 count, then per object u8 kind, u16 side, u16 id and its current name
/// (u16 length, bytes). Objects gone since their rename are left out.
void WriteRenames(Arena& world, const std::vector<RenameMark>& marks, ByteWriter& w);
/// Gives the section's names in the client's world (a point's label follows); objects it does not hold
/// are skipped. False, with the reader failed, for a section cut short, an unknown kind or a name no
/// rename may give.
bool ReadRenames(Arena& world, ByteReader& r);

/// The client's rename dialogs: message 68 for the group or the side's point, the name cut to the field.
void SendRename(RenameKind kind, std::uint16_t sideId, std::uint16_t id, const std::string& name);
