/*
 * Checks how UI_REGION_LIST divides an area among owners and how ClipToScreen trims a rectangle.
 * Right and bottom edges are inclusive throughout, so 0 to 639 is 640 pixels wide. Split replaces
 * the elements it touches by the parts outside the cut, which keep their owner's id. Pieces()
 * turns the list into plain values in list order, so the comparisons cover the order of the parts
 * as well as their geometry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "uikit/UIRegion.h"

namespace {
// Needs its own equality for comparing whole vectors. GoogleTest finds PrintTo through the
// argument's namespace, so the two must stay in the same one for failures to print readable
// regions.
struct Piece {
    int id;
    UI_REGION r;
    bool operator==(const Piece& o) const
    {
        return id == o.id && r.left == o.r.left && r.top == o.r.top && r.right == o.r.right && r.bottom == o.r.bottom;
    }
};
void PrintTo(const Piece& p, std::ostream* os)
{
    *os << p.id << ":{" << p.r.left << "," << p.r.top << "," << p.r.right << "," << p.r.bottom << "}";
}
std::vector<Piece> Pieces(const UI_REGION_LIST& list)
{
    std::vector<Piece> out;
    for (UI_REGION_ELEMENT* e = list.First(); e; e = UI_REGION_LIST::Next(e)) out.push_back({e->screenId, e->region});
    return out;
}
}  // namespace

TEST(UIRegionList, SplitCutsTheRegionOutOfEveryElement)
{
    struct Case {
        const char* name;
        std::vector<Piece> before;
        UI_REGION cut;
        // When true and the cut leaves nothing, a strip two pixels high is put just below the cut
        // under the id given to Split: a bottom of 30 gives rows 31 to 32.
        bool emptyFill;
        std::vector<Piece> after;
    };
    // The parts come in the order top, bottom, left, right. Top and bottom take the full width and
    // the sides only the rows of the cut: cutting 40 to 59 out of 0 to 99 gives rows 0 to 39, rows
    // 60 to 99, then columns 0 to 39 and 60 to 99 between them.
    const Case cases[] = {
        {"covering an element removes it", {{7, {10, 10, 20, 20}}}, {0, 0, 30, 30}, false, {}},
        {"middle leaves two bands and two sides",
         {{7, {0, 0, 99, 99}}},
         {40, 40, 59, 59},
         false,
         {{7, {0, 0, 99, 39}}, {7, {0, 60, 99, 99}}, {7, {0, 40, 39, 59}}, {7, {60, 40, 99, 59}}}},
        {"touching the top edge leaves the part below", {{7, {0, 0, 99, 99}}}, {-5, -5, 120, 0}, false, {{7, {0, 1, 99, 99}}}},
        {"missing every element changes nothing",
         {{7, {0, 0, 9, 9}}, {8, {20, 0, 29, 9}}},
         {11, 0, 18, 9},
         false,
         {{7, {0, 0, 9, 9}}, {8, {20, 0, 29, 9}}}},
        {"pieces keep their own ids and follow the untouched",
         {{7, {0, 0, 9, 9}}, {8, {20, 0, 29, 9}}},
         {5, 5, 24, 20},
         false,
         {{7, {0, 0, 9, 4}}, {7, {0, 5, 4, 9}}, {8, {20, 0, 29, 4}}, {8, {25, 5, 29, 9}}}},
        {"top-level window keeps a strip below", {{7, {10, 10, 50, 30}}}, {10, 10, 50, 30}, true, {{3, {10, 31, 50, 32}}}},
        {"child window stays empty", {{7, {10, 10, 50, 30}}}, {10, 10, 50, 30}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UI_REGION_LIST list;
        for (const Piece& p : c.before) list.Add(new UI_REGION_ELEMENT(p.id, p.r));
        list.Split(c.cut, 3, c.emptyFill);
        EXPECT_EQ(Pieces(list), c.after);
    }
}

TEST(UIRegionList, SplitPiecesNeverOverlap)
{
    UI_REGION_LIST list;
    list.Add(new UI_REGION_ELEMENT(1, 0, 0, 639, 479));
    const UI_REGION windows[] = {{10, 10, 300, 200}, {100, 50, 400, 300}, {0, 400, 639, 479}, {250, 150, 260, 160}};
    for (int i = 0; i < 4; ++i) {
        // The cut has to come before the Add, or the new window's own element would be cut away as
        // well.
        list.Split(windows[i], 0, false);
        list.Add(new UI_REGION_ELEMENT(i + 2, windows[i]));
    }
    const auto pieces = Pieces(list);
    long area = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        area += long(pieces[i].r.right - pieces[i].r.left + 1) * (pieces[i].r.bottom - pieces[i].r.top + 1);
        for (std::size_t j = i + 1; j < pieces.size(); ++j) EXPECT_FALSE(RectanglesIntersect(pieces[i].r, pieces[j].r)) << i << " " << j;
    }
    // With no two pieces overlapping, an area equal to the screen's also proves that no pixel was
    // lost.
    EXPECT_EQ(area, 640L * 480);
}

TEST(ClipToScreen, ClipsToTheScreenAndTheClipRegion)
{
    UI_REGION r{-10, -10, 700, 500};
    ASSERT_TRUE(ClipToScreen(640, 480, r));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 639);
    EXPECT_EQ(r.bottom, 479);
    const UI_REGION clip{100, 200, 300, 250};
    // On each side the tighter limit wins: left 100 and bottom 250 come from the clip region, top
    // 220 and right 150 from the rectangle itself.
    r = {50, 220, 150, 600};
    ASSERT_TRUE(ClipToScreen(640, 480, r, &clip));
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 220);
    EXPECT_EQ(r.right, 150);
    EXPECT_EQ(r.bottom, 250);
    r = {700, 10, 800, 20};
    EXPECT_FALSE(ClipToScreen(640, 480, r));
    // Ends at -1, one pixel short of column 0, so nothing is left and the result is false.
    r = {-50, -50, -1, -1};
    EXPECT_FALSE(ClipToScreen(640, 480, r));
}
