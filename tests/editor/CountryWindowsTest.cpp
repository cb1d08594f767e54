// The country tree on the memory display over the fixture's two countries: classes moved in and out
// of service, class and unit windows committing into the country's copies, only the country's commit
// writing the record, and nested windows closed in any order without a write after a close.
#include <gtest/gtest.h>

#include <random>
#include <typeinfo>
#include <string>
#include <vector>

#include "annex/AnnexLists.h"
#include "annex/Country.h"
#include "common/ByteWriter.h"
#include "editor/EntryWindowFixture.h"
#include "editor/database/CountryWindows.h"
#include "editor/database/EditorTools.h"
#include "editor/database/EditorWindows.h"
#include "uikit/UIDataField.h"

namespace {
namespace id = annexdata::id;

// The tests drive the windows in two ways. Act takes effect at once, so a selection and the button
// that uses it can follow each other directly. Click leaves its work to the event queue, so a test
// has to call Pump before it looks at the result or at which windows are open.
class CountryWindows : public EntryWindows {
protected:
    void SetUp() override
    {
        EntryWindows::SetUp();
        annexdata::FillFixtureAnnexes();
    }
    // Two countries count as equal when Write produces the same bytes for them. A field that Write
    // leaves out would therefore go unnoticed by the comparisons.
    static std::string Bytes(const Country& c)
    {
        ByteWriter w;
        c.Write(w);
        return w.Data();
    }
    // Matches by prefix because an in-service row carries its years after the name, as in "Kestrel
    // 1995-". The first match wins. A missing row records a failure without stopping the test, and
    // the caller gets null.
    static EntryButton* Row(UIW_VT_LIST* list, const std::string& prefix)
    {
        for (EntryButton* b : Entries(list))
            if (std::string(b->GetText()).rfind(prefix, 0) == 0) return b;
        ADD_FAILURE() << "no row " << prefix;
        return nullptr;
    }
    static void Press(UIW_BUTTON* b)
    {
        ASSERT_NE(b, nullptr);
        Click(b);
    }
    static void Year(UIW_INTEGER* field, const char* text) { Type(field, text); }
    // Returns null when the country does not have the class in service, which is how the tests
    // recognise a class that was taken out. The pointer leads into the country's own list, so it
    // should not be kept across a later commit.
    static const ClassServiceRecord* ClassOf(const Country& c, CountryClassKind kind, std::uint16_t classId)
    {
        for (const ClassServiceRecord& r : c.Classes(kind))
            if (r.id == classId) return &r;
        return nullptr;
    }
};

TEST_F(CountryWindows, TheMenuOpensTheSelectListAndAnUntouchedCommitKeepsTheCountry)
{
    const std::string before = Bytes(*CountryAnnex.Find(id::kNorthland));
    RunDatabaseCommand(kCommandEditCountry);
    auto* select = Open<DBAnnexElementSelectWindow>();
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->Caption(), "Edit Country Annex Entry");
    // The row is chosen by the id it carries rather than by its text, and by setting the selection
    // flag directly; the Ok below then works on the flagged row.
    for (EntryButton* e : Entries(select->List()))
        if (e->Value() == id::kNorthland) e->statusFlags |= WOS_SELECTED;
    Click(select->OkButton());
    Pump();
    DBCountryWindow* w = Open<DBCountryWindow>();
    ASSERT_NE(w, nullptr);
    // A class without an end year shows nothing after the dash. List 0 holds the ships.
    EXPECT_EQ(Texts(w->InService(0)), (std::vector<std::string>{"Albatross 2010-", "Kestrel 1995-"}));
    Click(w->Button(DBCountryWindow::kOk));
    Pump();
    EXPECT_EQ(Open<DBCountryWindow>(), nullptr);
    // Opening and committing without an edit must not reorder or normalise anything, since even
    // one changed byte would fail here.
    EXPECT_EQ(Bytes(*CountryAnnex.Find(id::kNorthland)), before);
}

TEST_F(CountryWindows, AClassDeletedAndAddedAgainKeepsYearsAndUnitsAndOneTakenOutGoesWithItsUnits)
{
    DBCountryWindow* w = EditCountry(id::kNorthland);
    ASSERT_NE(w, nullptr);
    // Selecting and acting are separate steps: Act on a row only makes it the selection, and the
    // button pressed next works on that selection.
    w->Act(Row(w->InService(0), "Kestrel"));
    w->Act(w->Button(DBCountryWindow::kDeleteClass));
    // A class out of service is listed by its bare name. Its years come back below, so the window
    // must keep the record while the class is in the other list.
    EXPECT_EQ(Row(w->Others(0), "Kestrel")->GetText(), std::string("Kestrel"));
    w->Act(Row(w->Others(0), "Kestrel"));
    w->Act(w->Button(DBCountryWindow::kAddClass));
    EXPECT_EQ(std::string(Row(w->InService(0), "Kestrel")->GetText()), "Kestrel 1995-");
    // Add Class with an in-service entry selected only drops the selection.
    w->Act(w->Button(DBCountryWindow::kAddClass));
    EXPECT_EQ(w->Selected(), nullptr);
    // Unlike the Kestrel, this class is not added back before the commit, so its record and its
    // units have to be gone afterwards.
    w->Act(Row(w->InService(0), "Albatross"));
    w->Act(w->Button(DBCountryWindow::kDeleteClass));
    // Another kind's pair: Edit and Delete do nothing for an entry of the ships.
    w->Act(Row(w->InService(0), "Kestrel"));
    // Shows the third kind while the ship stays selected, so the two buttons below meet a
    // selection that does not belong to the shown lists.
    w->Act(w->Button(DBCountryWindow::kFirstKind + 2));
    w->Act(w->Button(DBCountryWindow::kDeleteClass));
    w->Act(w->Button(DBCountryWindow::kEditClass));
    EXPECT_TRUE(w->ClassWindows().empty());
    Click(w->Button(DBCountryWindow::kOk));
    Pump();
    const Country& c = *CountryAnnex.Find(id::kNorthland);
    // Both checks meet here: the Albatross was really removed, and the Kestrel survived the Delete
    // pressed under another kind. Had that Delete worked, no ship class would be left.
    ASSERT_EQ(c.Classes(CountryClassKind::Ship).size(), 1u);
    const ClassServiceRecord* kestrel = ClassOf(c, CountryClassKind::Ship, id::kDestroyer);
    ASSERT_NE(kestrel, nullptr);
    EXPECT_EQ(kestrel->startYear, 1995);
    // The units belong to the class record, so they have to survive the trip through the other
    // list together with the years.
    EXPECT_EQ(kestrel->units.size(), 2u);
    EXPECT_EQ(ClassOf(c, CountryClassKind::Ship, id::kCarrier), nullptr);
}

TEST_F(CountryWindows, ClassAndUnitEditsReachTheCountryOnlyWithItsCommit)
{
    DBCountryWindow* w = EditCountry(id::kSouthland);
    ASSERT_NE(w, nullptr);
    w->Act(Row(w->InService(0), "Kestrel"));
    w->Act(w->Button(DBCountryWindow::kEditClass));
    auto* cls = Open<DBClassWindow>();
    ASSERT_NE(cls, nullptr);
    Type(cls->NameField(), "Kestrel batch 2");
    Year(cls->YearField(0), "1975");
    // An end year of 0 means no end, so the row below reads "1975-" and not "1975-0".
    Year(cls->YearField(1), "0");
    // &Add Unit then &Cancel leaves nothing.
    cls->Act(cls->Button(DBClassWindow::kAddUnit));
    auto* unit = Open<DBUnitWindow>();
    ASSERT_NE(unit, nullptr);
    Click(unit->Button(DBUnitWindow::kCancel));
    Pump();
    // The one unit is the Tern from the fixture. Opening the unit window must not put a blank unit
    // into the list ahead of its Ok.
    EXPECT_EQ(Entries(cls->Units()).size(), 1u);
    // &Add Unit then &Ok adds it.
    cls->Act(cls->Button(DBClassWindow::kAddUnit));
    // Fetched again because the first unit window closed during Pump and the old pointer must not
    // be used any more.
    unit = Open<DBUnitWindow>();
    Type(unit->Field(0), "Petrel");
    Type(unit->Field(1), "F22");
    Year(unit->YearField(0), "1990");
    Click(unit->Button(DBUnitWindow::kOk));
    Pump();
    EXPECT_EQ(Texts(cls->Units()), (std::vector<std::string>{"F21 Tern 2001-2020", "F22 Petrel 1990-"}));
    Click(cls->Button(DBClassWindow::kOk));
    Pump();
    // The class commit has reached the country window's copy, so the row shows the new name and
    // year, while the record in CountryAnnex is still the old one.
    EXPECT_EQ(std::string(Row(w->InService(0), "Kestrel")->GetText()), "Kestrel batch 2 1975-");
    EXPECT_EQ(CountryAnnex.Find(id::kSouthland)->Classes(CountryClassKind::Ship)[0].units.size(), 1u);  // not yet
    Click(w->Button(DBCountryWindow::kOk));
    Pump();
    // Read from the annex after the commit, not through anything held from before it, since the
    // commit may replace the class list.
    const ClassServiceRecord& k = CountryAnnex.Find(id::kSouthland)->Classes(CountryClassKind::Ship)[0];
    EXPECT_EQ(k.className, "Kestrel batch 2");  // the edited name is kept
    EXPECT_EQ(k.startYear, 1975);
    EXPECT_EQ(k.endYear, 0);
    ASSERT_EQ(k.units.size(), 2u);
    EXPECT_EQ(k.units[1].unitName, "Petrel");
    EXPECT_EQ(UnitText(k.units[1]), "F22 Petrel 1990-");
}

TEST_F(CountryWindows, ClosingTheCountryClosesItsClassAndUnitWindowsUncommitted)
{
    const std::string before = Bytes(*CountryAnnex.Find(id::kSouthland));
    DBCountryWindow* w = EditCountry(id::kSouthland);
    w->Act(Row(w->InService(0), "Kestrel"));
    w->Act(w->Button(DBCountryWindow::kEditClass));
    auto* cls = Open<DBClassWindow>();
    cls->Act(cls->Button(DBClassWindow::kAddUnit));
    ASSERT_NE(Open<DBUnitWindow>(), nullptr);
    // Both Ok clicks are waiting when Pump runs. The class and unit windows work on copies that
    // belong to the country window, so once it closes, a late click must neither write into those
    // copies nor reach the annex.
    Click(cls->Button(DBClassWindow::kOk));  // queued behind the country's close
    InterfaceWindowManager()->AddWindow(w);   // the country to the front, then its &Ok
    Click(w->Button(DBCountryWindow::kOk));
    Pump();
    EXPECT_EQ(Open<DBCountryWindow>(), nullptr);
    EXPECT_EQ(Open<DBClassWindow>(), nullptr);
    EXPECT_EQ(Open<DBUnitWindow>(), nullptr);
    // The new unit never got its Ok, so it must not appear in the record even though the country
    // itself was committed.
    EXPECT_EQ(Bytes(*CountryAnnex.Find(id::kSouthland)), before);
}

TEST_F(CountryWindows, ARandomRunOverNestedWindowsEndsClosedWithoutAWriteAfterAClose)
{
    // The fixed seed makes each failure repeatable, since the standard fixes the output of
    // mt19937. The plain remainder is used for the same reason: the results of the library's
    // distributions may differ between implementations.
    std::mt19937 random(69);
    for (int run = 0; run < 40; ++run) {
        SCOPED_TRACE(run);
        DBCountryWindow* w = EditCountry(random() % 2 ? id::kNorthland : id::kSouthland);
        ASSERT_NE(w, nullptr);
        for (int step = 0; step < 30; ++step) {
            // Collected anew in each step, because the previous Pump may have closed windows and a
            // pointer from an earlier step could lead to a deleted one.
            std::vector<UI_WINDOW_OBJECT*> open;
            for (UI_WINDOW_OBJECT* o = InterfaceWindowManager()->First(); o; o = UIW_WINDOW::Next(o))
                if (dynamic_cast<DBCountryWindow*>(o) || dynamic_cast<DBClassWindow*>(o) || dynamic_cast<DBUnitWindow*>(o)) open.push_back(o);
            if (open.empty()) break;
            UI_WINDOW_OBJECT* pick = open[random() % open.size()];
            // Adding a window that is already open brings it to the front. The cast holds because
            // the loop above collected only the three window types.
            InterfaceWindowManager()->AddWindow(static_cast<UIW_WINDOW*>(pick));
            if (auto* c = dynamic_cast<DBCountryWindow*>(pick)) {
                const int kind = c->ShownKind();
                std::vector<EntryButton*> entries = Entries(c->InService(kind));
                // Rows from both lists are mixed on purpose, so Edit, Add and Delete also meet a
                // selection from the list they are not meant for.
                for (EntryButton* e : Entries(c->Others(kind))) entries.push_back(e);
                // In the other half of the cases the button meets whatever was selected earlier,
                // or nothing at all.
                if (!entries.empty() && random() % 2) c->Act(entries[random() % entries.size()]);
                static const int buttons[] = {DBCountryWindow::kEditClass, DBCountryWindow::kAddClass, DBCountryWindow::kDeleteClass,
                                              DBCountryWindow::kFirstKind, DBCountryWindow::kFirstKind + 1, DBCountryWindow::kOk,
                                              DBCountryWindow::kCancel};
                // The divisor has to match the length of the button array above; a new button
                // needs both changed.
                Click(c->Button(buttons[random() % 7]));
            } else if (auto* k = dynamic_cast<DBClassWindow*>(pick)) {
                std::vector<EntryButton*> units = Entries(k->Units());
                if (!units.empty() && random() % 2) k->Act(units[random() % units.size()]);
                static const int buttons[] = {DBClassWindow::kAddUnit, DBClassWindow::kEditUnit, DBClassWindow::kDeleteUnit,
                                              DBClassWindow::kOk, DBClassWindow::kCancel};
                Click(k->Button(buttons[random() % 5]));
            } else if (auto* u = dynamic_cast<DBUnitWindow*>(pick)) {
                Type(u->Field(0), "Unit");
                Click(u->Button(random() % 2 ? DBUnitWindow::kOk : DBUnitWindow::kCancel));
            }
            Pump();
        }
        // Whatever is left closes from the front, one at a time.
        for (int guard = 0; guard < 50; ++guard) {
            // The search starts afresh after each close, because closing a country also closes its
            // class and unit windows. The limit of 50 keeps a window that refuses to close from
            // hanging the test; the checks after the loop then fail instead.
            UI_WINDOW_OBJECT* ours = nullptr;
            for (UI_WINDOW_OBJECT* o = InterfaceWindowManager()->First(); o && !ours; o = UIW_WINDOW::Next(o))
                if (dynamic_cast<DBCountryWindow*>(o) || dynamic_cast<DBClassWindow*>(o) || dynamic_cast<DBUnitWindow*>(o)) ours = o;
            if (!ours) break;
            InterfaceWindowManager()->AddWindow(static_cast<UIW_WINDOW*>(ours));
            if (auto* c = dynamic_cast<DBCountryWindow*>(ours))
                Click(c->Button(DBCountryWindow::kCancel));
            else if (auto* k = dynamic_cast<DBClassWindow*>(ours))
                Click(k->Button(DBClassWindow::kCancel));
            else if (auto* u = dynamic_cast<DBUnitWindow*>(ours))
                Click(u->Button(DBUnitWindow::kCancel));
            Pump();
        }
        EXPECT_EQ(Open<DBCountryWindow>(), nullptr);
        EXPECT_EQ(Open<DBClassWindow>(), nullptr);
        EXPECT_EQ(Open<DBUnitWindow>(), nullptr);
    }
}

}  // namespace
