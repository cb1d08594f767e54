#include "editor/database/RecordWindows.h"

namespace {
using K = EntryItem;

EntryFieldSpec Number(K kind, const char* prompt, int row, const char* range, int width = 8)
{
    return {kind, prompt, 1, row, 19, row, width, 1, range};
}

EntryFieldSpec Version() { return {K::Big, "Version Number", 73, 0, 91, 0, 8, 1, "0..4000000"}; }

EntryFieldSpec Name(const char* prompt, int row) { return {K::Text, prompt, 1, row, 19, row, 34, 1, nullptr, 32}; }

EntryFieldSpec List(K kind, const char* prompt, int column, int row, int width, int height)
{
    return {kind, prompt, column, row, column, row + 1, width, height};
}

const EntryFieldSpec kNeighbour{K::Neighbour};

EntryLayout MakeCommTable()
{
    EntryLayout t;
    t.caption = "Comm Annex Entry";
    t.items = {
        List(K::OneChoice, "Type of Comm", 1, 6, 32, 10),
        List(K::Check, "Comm Flags", 37, 6, 32, 10),
        // An unsigned member: the range stays within what it holds.
        Number(K::Unsigned16, "Range:", 2, "0..65535"),
        Number(K::Unsigned16, "Text Index:", 1, "0..65535"),
        Name("Name:", 0),
        Number(K::Unsigned16, "Channels:", 3, "0..255", 5),
        Version(),
        kNeighbour,
        kNeighbour,
    };
    t.displayOrder = {4, 6, 3, 2, 5, 0, 1};
    t.buttonRow = 18;
    return t;
}

EntryLayout MakeSensorTable()
{
    EntryLayout t;
    t.caption = "Sensor Annex Entry";
    const char* const signedRange = "-32767..32767";
    const char* const altitudes = "-1000000..100000000";
    t.items = {
        List(K::Check, "Search Frequency", 1, 17, 32, 14),
        List(K::Check, "Illum Frequency", 37, 17, 32, 14),
        List(K::OneChoice, "Sensor Type", 55, 1, 32, 12),
        Number(K::Signed16, "Search Signal", 3, signedRange),
        Number(K::Signed16, "Illum Signal", 4, signedRange),
        Number(K::Signed16, "Act Detect RD", 5, signedRange),
        Number(K::Signed16, "Act Track RD", 6, signedRange),
        Number(K::Signed16, "Pas Detect RD", 7, signedRange),
        // 8-bit members: the fields take what they hold.
        Number(K::Unsigned16, "Max Tracks", 8, "0..255"),
        Number(K::Unsigned16, "Text Index", 2, "0..65535"),
        Number(K::Real, "Max Altitude", 10, altitudes),
        Number(K::Real, "Min Altitude", 11, altitudes),
        List(K::Check, "Search Type", 73, 17, 32, 14),
        Number(K::Unsigned16, "Max Range", 12, "0..65535"),
        Number(K::Unsigned16, "Min Range", 13, "0..65535"),
        Number(K::Unsigned16, "Range Accuracy", 14, "0..65535"),
        Number(K::Unsigned16, "Angle Accuracy", 15, "0..255"),
        List(K::Check, "ECM Type", 91, 1, 32, 12),
        Name("Name", 1),
        Version(),
        kNeighbour,
        kNeighbour,
    };
    t.displayOrder = {19, 18, 2, 17, 9, 3, 4, 5, 6, 7, 8, 10, 11, 13, 14, 15, 16, 0, 1, 12};
    t.buttonRow = 33;
    return t;
}

EntryLayout MakeWeaponRecTable()
{
    EntryLayout t;
    t.caption = "WeaponRec Annex Edit";
    t.items = {
        List(K::OneChoice, "Weapon List", 37, 1, 32, 30),
        Number(K::Unsigned16, "Max Capacity", 3, "0..65535"),
        Number(K::Unsigned16, "Capacity", 5, "0..65535"),
        Number(K::Signed16, "ROF", 1, "-127..127"),
        Number(K::Unsigned16, "Multiple", 7, "1..255"),
        Version(),
        kNeighbour,
        kNeighbour,
    };
    t.displayOrder = {5, 3, 0, 1, 2, 4};
    return t;
}
}  // namespace

const EntryLayout& DBCommWindow::Table()
{
    static const EntryLayout table = MakeCommTable();
    return table;
}

const EntryLayout& DBSensorWindow::Table()
{
    static const EntryLayout table = MakeSensorTable();
    return table;
}

const EntryLayout& DBWeaponRecWindow::Table()
{
    static const EntryLayout table = MakeWeaponRecTable();
    return table;
}
