/*
 * Checks which classes and units a country has in service in a given year. Service records hold
 * only ids, names and years; a class is listed only if its id is also in the matching annex, and
 * its text comes from there. Unit names are taken from the service records themselves and end with
 * a row for typing a name.
 */
#include "editor/database/ServiceLists.h"

#include <gtest/gtest.h>

#include "editor/EditorFixture.h"

namespace {

using namespace editortest;
using Texts_ = std::vector<std::string>;

ClassServiceRecord Class(std::uint16_t id, std::uint16_t start, std::uint16_t end,
                         std::vector<UnitServiceRecord> units = {})
{
    ClassServiceRecord c;
    c.id = id;
    // Differs from the database names on purpose: the class lists must show F-1 Kestrel and not
    // this text.
    c.className = "Class " + std::to_string(id);
    c.startYear = start;
    c.endYear = end;
    c.units = std::move(units);
    return c;
}

class InService : public EmptyDatabase {
protected:
    void SetUp() override
    {
        EmptyDatabase::SetUp();
        AddShip(1, {}, {}, {}, {}, "Kestrel", "F-1");
        AddShip(2, {}, {}, {}, {}, "Osprey");
        AddFacility(3, std::string(40, 'P'));
    }
};

TEST_F(InService, ClassesByYear)
{
    const std::vector<ClassServiceRecord> ships = {Class(1, 1990, 0), Class(2, 1970, 1989), Class(9, 1900, 0)};
    struct Case {
        std::uint16_t year;
        Texts_ listed;
    };
    // Both end years count: class 2 is still listed in 1989 and class 1 from 1990 on. An end year
    // of 0 means no end, and asking for year 0 lists all years.
    for (const Case& c : {Case{1989, {"Osprey"}}, Case{1990, {"F-1 Kestrel"}}, Case{2030, {"F-1 Kestrel"}},
                          Case{1969, {}}, Case{0, {"F-1 Kestrel", "Osprey"}}}) {  // class 9 is not in the database
        const DialogList l = ListShipClassesInService(ships, c.year);
        EXPECT_EQ(Texts(l), c.listed) << c.year;
        EXPECT_TRUE(SelectedTexts(l).empty());
    }
    EXPECT_EQ(Values(ListShipClassesInService(ships, 0)), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(Texts(ListFacilityClassesInService({Class(3, 1950, 0)}, 2000)), Texts_{std::string(31, 'P')});
    EXPECT_TRUE(ListSubClassesInService(ships, 0).empty());  // the same ids name no subs
}

TEST_F(InService, UnitNamesEndWithEnterName)
{
    const std::vector<ClassServiceRecord> ships = {
        Class(1, 1990, 0,
              {{"Kestrel", "F01", 1990, 0}, {"Merlin", "F02", 1995, 2000}, {std::string(40, 'U'), "F03", 1991, 0}}),
        Class(2, 1970, 0)};
    DialogList out;
    ListShipUnitNamesInService(ships, 1, 2001, out);
    // Merlin left service in 2000 and is missing in 2001.
    EXPECT_EQ(Texts(out), (Texts_{"Kestrel", std::string(31, 'U'), " ENTER NAME"}));
    EXPECT_EQ(SelectedTexts(out), Texts_{" ENTER NAME"});
    out.clear();
    ListShipUnitNamesInService(ships, 1, 0, out);
    // Year 0 brings Merlin back: three names and the entry row.
    EXPECT_EQ(out.size(), 4u);
    for (std::uint16_t id : {2, 7}) {  // no units; a class the country lacks
        out.clear();
        ListSubUnitNamesInService(ships, id, 1999, out);
        EXPECT_EQ(Texts(out), Texts_{" ENTER NAME"});
        EXPECT_EQ(SelectedTexts(out), Texts_{" ENTER NAME"});
    }
}

}  // namespace
