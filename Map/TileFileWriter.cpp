/*
 * Collects outlines by table entry and serialises them as an offset table, a shared empty record
 * and the tile records. Add enforces the tile id and point count limits, leaving Bytes to check
 * the outline count and file size. Bytes signals failure with an empty string, which Save turns
 * into an error before touching the disk.
 */
#include "Map/TileFileWriter.h"

#include <cstdio>
#include <fstream>

#include "Map/MapTypes.h"
#include "common/ByteWriter.h"

bool TileFileWriter::Add(std::int16_t north, std::int16_t west, TileOutline outline) {
    if (!tilefile::ValidTileId(north, west) || outline.empty() || outline.size() > 0xFFFF) return false;
    tiles_[tilefile::EntryIndex(north, west)].push_back(std::move(outline));
    return true;
}

std::string TileFileWriter::Bytes() const {
    ByteWriter records;
    // Slots start out pointing just past the table, at the shared empty record; tiles with
    // outlines overwrite theirs below.
    std::vector<std::uint32_t> offsets(tilefile::kTableEntries, tilefile::kTableBytes);
    records.i16(tilefile::kAnyTile);  // the shared empty record, right after the table
    records.i16(tilefile::kAnyTile);
    records.u16(0);
    for (const auto& [entry, outlines] : tiles_) {
        if (outlines.size() > 0x7FFF) return {};
        // records starts after the table, so the table size is added; 64 bits let the limit test
        // see a sum that would wrap in 32.
        const std::uint64_t offset = std::uint64_t{tilefile::kTableBytes} + records.Size();
        if (offset > 0xFFFFFFFFu) return {};
        offsets[entry] = static_cast<std::uint32_t>(offset);
        // Recovers the tile id from the entry number: entry 361 is row 1, column 1, giving north
        // 89 and west -179. The casts to signed come first because unsigned subtraction would
        // wrap.
        records.i16(static_cast<std::int16_t>(90 - static_cast<std::int32_t>(entry / 360)));
        records.i16(static_cast<std::int16_t>(static_cast<std::int32_t>(entry % 360) - 180));
        records.u16(static_cast<std::uint16_t>(outlines.size()));
        for (const TileOutline& outline : outlines) {
            records.u16(static_cast<std::uint16_t>(outline.size()));
            for (const TilePoint& p : outline) {
                records.u8(p.level);
                records.i32(p.latitude);
                records.i32(p.longitude);
            }
        }
    }
    ByteWriter file;
    for (const std::uint32_t o : offsets) file.u32(o);
    file.bytes(records.Data());
    return file.Data();
}

bool TileFileWriter::Save(const std::string& path, std::string& error) const {
    const std::string bytes = Bytes();
    if (bytes.empty()) {
        error = path + ": too many outlines for one tile file";
        return false;
    }
    const std::string temp = path + ".tmp";
    {
        // The block closes the stream before the rename. A failed open is caught by the test after
        // the flush, and the existing target stays untouched.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            error = temp + ": cannot be written";
            std::remove(temp.c_str());
            return false;
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        error = path + ": cannot be replaced";
        std::remove(temp.c_str());
        return false;
    }
    return true;
}
