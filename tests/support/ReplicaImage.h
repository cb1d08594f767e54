#pragma once
// The replica image of a world: every member the clients receive, written as one update body in
// which every record is a change record with every member marked (list members by id, in order).
// A server's world and a client's copy of it hold the same replica when their images are equal bytes.
// Writing an image changes nothing the clients' updates rely on (no channel's marks, new flags,
// removals or last-sent values).
#include <string>

class Arena;

namespace replicaimage {
/// The image of what the world holds now.
std::string Of(Arena& world);
/// The image of the world's sides, units and networks saved and read into a fresh world (its clock and
/// compression copied): a record read derives some members (a speed from the ordered speed, ranges from
/// the equipment), so a client's records, read whole and then changed, compare with the server's only
/// after both were read the same way. Made with the world's session current; the unit factory must
/// know the world's classes.
std::string OfReadBack(Arena& world);
}  // namespace replicaimage
