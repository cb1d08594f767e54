// The select windows' table and their copy, delete and country actions over the fixture database on
// the memory display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <unistd.h>
#include <vector>
#include <string>

#include "annex/AnnexLists.h"
#include "annex/AnnexSettings.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "editor/EntryWindowFixture.h"
#include "editor/database/CountryWindows.h"
#include "editor/database/DatabaseEditLock.h"
#include "editor/database/EditorTools.h"
#include "editor/database/EditorWindows.h"
#include "editor/database/EntryActions.h"
#include "editor/database/EntryWindow.h"
#include "editor/database/EquipmentWindows.h"
#include "editor/database/RecordWindows.h"
#include "common/DialogSpec.h"
#include "common/GameErrors.h"
#include "gameui/DialogWindow.h"
#include "uikit/UIString.h"

namespace {

using namespace annexdata;

// Runs the select windows' actions on the filled fixture lists, mostly without clicking. Choose
// marks a row in a window's spec and calls its action directly, while the tests that need real
// events build the window and send them. Bytes turns a record into its stored form so two records
// can be compared whole.
class EntryActions : public EntryWindows {
protected:
    void SetUp() override
    {
        // The base set-up has to come first: it readies the surroundings into which the fixture
        // records are then filled.
        EntryWindows::SetUp();
        FillFixtureAnnexes();
    }
    // A select window's spec with the member of that id chosen, run through its action.
    static void Choose(int code, std::uint16_t id)
    {
        DBAnnexElementSelectWindow* select = OpenAnnexSelectWindow(code);
        // A failed assertion here leaves only Choose, not the calling test, which goes on to its
        // own checks.
        ASSERT_NE(select, nullptr);
        // The action takes a spec it may change while the window hands out a const one, so the
        // cast lets the choice be written without touching the list on the screen.
        DialogSpec& spec = const_cast<DialogSpec&>(select->Spec());
        // Setting each row, not just the wanted one, also clears the " Add New Entry" row that
        // edit windows start with. An id the list lacks leaves nothing chosen, which is how the
        // tests ask for "no choice".
        for (dialog_list_member& m : spec.lists[0]) m.state = m.id == id ? 1 : 0;
        // The spec belongs to the window, so the action must run before the window is removed and
        // deleted below.
        SelectWindowAction(code)(spec);
        InterfaceWindowManager()->RemoveWindow(select);
        delete select;
    }
    // Comparing the written bytes covers each field that Write stores, with no comparison operator
    // needed on the record types. A field Write leaves out would not be noticed.
    template <class T>
    static std::string Bytes(const T& record)
    {
        ByteWriter w;
        record.Write(w);
        return w.Data();
    }
};

using Action = void (*)(DialogSpec&);
// Callbacks cannot be compared with each other, so the plain function pointer is taken out of the
// wrapper. target gives null unless exactly this pointer type is stored; a lambda would yield
// nullptr here and fail the comparison instead of crashing.
Action ActionOf(int code)
{
    DialogSpec::Callback f = SelectWindowAction(code);
    Action* a = f.target<Action>();
    return a ? *a : nullptr;
}

// Checks the table three ways: sample rows for title and action, pairs of windows for equal lists,
// and a count of titled codes so that a row added or lost is noticed.
TEST_F(EntryActions, EveryCodeHasItsTitleListAndAction)
{
    struct Row {
        int code;
        const char* title;
        Action action;
    };
    const Row rows[] = {
        {1401, "Sensor Select", EditSelectedEntry}, {1406, "WeaponRec Select", EditSelectedEntry},
        {1408, "Fuel StorageSelect", EditSelectedEntry}, {1416, "Magazine Select", EditSelectedEntry},
        {10017, "Sensor Delete", DeleteSelectedEntry}, {10024, "Fuel Storage Delete", DeleteSelectedEntry},
        {10027, "Air Facility Delete", DeleteSelectedEntry}, {10032, "Loadout Delete", DeleteSelectedEntry},
        {10034, "Magazine Delete", DeleteSelectedEntry}, {10035, "Print Sensor Annex Entry", PrintSelectedEntry},
        {10044, "Print Submarine Annex Entry", PrintSelectedEntry}, {10047, "Print Facility Annex Entry", PrintSelectedEntry},
        {10051, "Sensor Cross-Reference", PrintSelectedEntry}, {10052, "Weapon Cross-Reference", PrintSelectedEntry},
        {10073, "Weapon Cross-Reference", PrintSelectedEntry}, {10069, "Comm Cross-Reference", PrintSelectedEntry},
        {10070, "WeaponRec Cross-Reference", PrintSelectedEntry}, {10074, "Copy Submarine Annex Entry", CopySelectedEntry},
        {10080, "Copy Mount Annex Entry", CopySelectedEntry}, {10082, "Copy Magazine Annex Entry", CopySelectedEntry},
        {11002, "Delete Country Annex Entry", DeleteCountry}, {11003, "Edit Country Annex Entry", EditCountryEntry},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        DBAnnexElementSelectWindow* w = OpenAnnexSelectWindow(row.code);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->Caption(), row.title);
        EXPECT_EQ(ActionOf(row.code), row.action);
        const DialogList& list = w->Spec().lists.at(0);
        // The edit codes are 1401 to 1416 and the other codes in these rows start at 10017, so any
        // limit between them separates the two groups.
        const bool edit = row.code < 2000;
        // The edit windows offer a new entry first, chosen; the others start with nothing chosen.
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list.front().text == " Add New Entry", edit);
        if (edit) {
            EXPECT_EQ(list.front().id, 0u);
        }
        // Counts the chosen rows instead of looking at the first alone, so a second preselected
        // row in an edit window fails too.
        std::size_t chosen = 0;
        for (const dialog_list_member& m : list) chosen += m.Selected();
        EXPECT_EQ(chosen, edit ? 1u : 0u);
        InterfaceWindowManager()->RemoveWindow(w);
        delete w;
    }
    // Lists by kind: delete and copy windows list the same entries as the edit window minus the new one.
    const std::map<int, int> sameList{{10028, kEditShip}, {10077, kEditShip}, {10082, kEditMagazine}, {10070, kEditWeaponRec},
                                      {10024, kEditFuel}, {10075, kEditInstallation}};
    // The edit list has one row more, its new entry at the front, so the last rows must be the
    // same record. With three ships the delete list has three rows and the edit list four. Only
    // length and last id are compared.
    for (const auto& [code, edit] : sameList) {
        DBAnnexElementSelectWindow* a = OpenAnnexSelectWindow(code);
        DBAnnexElementSelectWindow* b = OpenAnnexSelectWindow(edit);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->Spec().lists[0].size() + 1, b->Spec().lists[0].size()) << code;
        EXPECT_EQ(a->Spec().lists[0].back().id, b->Spec().lists[0].back().id) << code;
    }
    // Every title of the table is distinct but the two weapon cross references.
    int windows = 0;
    // The sum below is 54. An empty title means the code has no select window, so this loop finds
    // the table's size without knowing its rows.
    for (int code = 1; code < 12000; ++code) windows += !SelectWindowTitle(code).empty();
    EXPECT_EQ(windows, 16 + 16 + 6 + 5 + 9 + 2);
    // Codes just outside the used ranges, such as 1400 and 1417 around the edit codes or 11001 and
    // 11004 around the country codes, must give no window and not a neighbour's.
    for (int code : {10016, 1069, 10053, 11001, 11004, 0, 1400, 1417})
        EXPECT_EQ(OpenAnnexSelectWindow(code), nullptr) << code;
}

TEST_F(EntryActions, MenuCommandsOpenTheirSelectWindows)
{
    RunDatabaseCommand(10027);
    DBAnnexElementSelectWindow* w = Open<DBAnnexElementSelectWindow>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Caption(), "Air Facility Delete");
    RunDatabaseCommand(10012);
    EXPECT_EQ(Open<DBAnnexElementSelectWindow>()->Caption(), "Air Facility Select");
    // This code has no select window, so the caption found afterwards must still be the one the
    // previous command left.
    RunDatabaseCommand(10016);  // no window
    EXPECT_EQ(Open<DBAnnexElementSelectWindow>()->Caption(), "Air Facility Select");
}

TEST_F(EntryActions, CopyHoldsEverythingButIdVersionAndName)
{
    // A version other than zero on the source makes a wrongly copied version visible; the check
    // after the loop expects 0 on the copy.
    ShipAnnex->Find(id::kDestroyer)->dataVersion = 7;
    // The annex lists hold different record types, so each row hides its list behind three
    // functions and one loop can serve them all.
    struct Row {
        int code;
        std::uint16_t source;
        std::function<std::string(std::uint16_t)> bytes;
        std::function<std::uint16_t()> next;
        std::function<std::string(std::uint16_t)> name;
    };
    auto row = [](int code, std::uint16_t source, auto* list) {
        return Row{code, source,
                   [list](std::uint16_t id) {
                       auto* r = list->Find(id);
                       // A missing copy gives a text that differs from the source's bytes, so the
                       // comparison fails cleanly instead of following a null pointer.
                       if (!r) return std::string("gone");
                       // Compared with the source's id, version and name.
                       const auto keepId = r->id;
                       const auto keepVersion = r->dataVersion;
                       const std::string keepName = r->name;
                       // This blanks the live record in the list, not a copy of it, so the three
                       // values must be put back before anything looks the record up by id or
                       // reads its name again.
                       r->id = 0, r->dataVersion = 0, r->name.clear();
                       std::string b = Bytes(*r);
                       r->id = keepId, r->dataVersion = keepVersion, r->name = keepName;
                       return b;
                   },
                   [list] { return list->NextFreeId(); }, [list](std::uint16_t id) { return list->Find(id)->name; }};
    };
    const Row rows[] = {
        row(10077, id::kDestroyer, ShipAnnex),       row(10074, id::kDieselSub, SubAnnex),
        row(10081, id::kFighter, PlaneAnnex),        row(10076, id::kAirfield, FacilityAnnex),
        row(10078, id::kSsm, WeaponAnnex),           row(10075, id::kAirBase, InstallationAnnex),
        row(10079, id::kStrike, LoadoutAnnex),       row(10080, id::kSamLauncher, MountAnnex),
        row(10082, id::kTorpedoRoom, MagazineAnnex),
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        // The next free id is read before copying, because the copy takes it.
        const std::uint16_t expected = r.next();
        const std::string sourceName = r.name(r.source);
        const std::uint16_t fresh = CopyEntry(r.code, r.source);
        ASSERT_EQ(fresh, expected);
        EXPECT_EQ(r.bytes(fresh), r.bytes(r.source));
        // "COPY " is 5 characters and 26 of the source name follow, which makes the 31 that a name
        // may have.
        EXPECT_EQ(r.name(fresh), "COPY " + sourceName.substr(0, 26));
        EXPECT_EQ(CopyEntry(r.code, 999), 0);  // a vanished choice does nothing
        // One id has been used up by two calls: the failed copy of 999 must not have taken
        // another.
        EXPECT_EQ(r.next(), expected + 1);
    }
    EXPECT_EQ(ShipAnnex->Find(ShipAnnex->NextFreeId() - 1)->dataVersion, 0u);
    // The magazine copy opened in the magazine window, the mount copy in the mount window.
    ASSERT_NE(OpenEntryWindowOf(kEditMagazine), nullptr);
    ASSERT_NE(OpenEntryWindowOf(kEditMount), nullptr);
    // Deep: the copy's lists are its own.
    const std::uint16_t copy = ShipAnnex->NextFreeId() - 1;
    // Emptying the copy's list would empty the destroyer's as well if the two shared it.
    ShipAnnex->Find(copy)->comms.clear();
    EXPECT_FALSE(ShipAnnex->Find(id::kDestroyer)->comms.empty());
    // The copy exists from Copy Entry on: its window's &Cancel keeps it.
    auto* shipWindow = dynamic_cast<DBEntryWindow*>(OpenEntryWindowOf(kEditShip));
    ASSERT_NE(shipWindow, nullptr);
    // The window's spec carries the id of the record it edits, which shows that it opened on the
    // copy and not on the source.
    EXPECT_EQ(shipWindow->Spec().data, copy);
    Click(shipWindow->Button(DBEntryWindow::kCancel));
    Pump();
    EXPECT_EQ(OpenEntryWindowOf(kEditShip), nullptr);
    EXPECT_NE(ShipAnnex->Find(copy), nullptr);
}

TEST_F(EntryActions, CopyNamesAreCutToThirtyOne)
{
    EXPECT_EQ(CopyEntryName("Short"), "COPY Short");
    // 26 is the longest name that survives whole, since 5 + 26 = 31. The 31 letters of the next
    // case lose their last five.
    EXPECT_EQ(CopyEntryName(std::string(26, 'a')), "COPY " + std::string(26, 'a'));
    EXPECT_EQ(CopyEntryName(std::string(31, 'b')), "COPY " + std::string(26, 'b'));
    EXPECT_EQ(CopyEntryName(std::string(500, 'c')).size(), 31u);
    // The source name is itself over the limit here, so the cut is also checked through the
    // window's action and not only in the helper.
    ShipAnnex->Find(id::kDestroyer)->name = std::string(40, 'x');
    Choose(10077, id::kDestroyer);
    EXPECT_EQ(ShipAnnex->Find(ShipAnnex->NextFreeId() - 1)->name, "COPY " + std::string(26, 'x'));
}

// Deleting has two paths: an entry without users goes at once, and one with users waits for the
// answer to a question. The first half takes an unused entry, the second a sensor that a ship
// carries.
TEST_F(EntryActions, DeleteAsksOnlyWhenOthersUseTheEntry)
{
    auto comm = std::make_unique<AnnexComm>();
    comm->id = 99;
    comm->name = "Spare";
    // The list takes ownership of the record, which nothing else in the fixture refers to, so the
    // delete below needs no question.
    CommAnnex->Insert(std::move(comm));
    Choose(10018, 99);
    EXPECT_EQ(CommAnnex->Find(99), nullptr);
    EXPECT_EQ(OpenDialog(), nullptr);

    // The destroyer carries the air search radar: the question names it, Cancel keeps the sensor.
    AnnexIdSets users;
    EntryUsers(AnnexKind::Sensor, id::kAirSearchRadar, users);
    EXPECT_NE(EntryUsersText(users).find("Ship " + std::to_string(id::kDestroyer)), std::string::npos);
    Choose(10017, id::kAirSearchRadar);
    ASSERT_NE(OpenDialog(), nullptr);
    EXPECT_NE(OpenDialog()->title.find("is used by"), std::string::npos);
    EXPECT_TRUE(CancelOpenDialog());
    // Events are run before looking, so that a deletion merely delayed by Cancel would show as
    // well.
    Pump();
    EXPECT_NE(SensorAnnex->Find(id::kAirSearchRadar), nullptr);
    Choose(10017, id::kAirSearchRadar);
    EXPECT_TRUE(ConfirmOpenDialog());
    Pump();
    EXPECT_EQ(SensorAnnex->Find(id::kAirSearchRadar), nullptr);
    // Confirming removes the sensor's own record and leaves its users alone: the destroyer still
    // lists the id, which now finds no sensor.
    bool kept = false;
    for (const AnnexArcEntry& e : ShipAnnex->Find(id::kDestroyer)->sensors) kept = kept || e.id == id::kAirSearchRadar;
    EXPECT_TRUE(kept);
    // Gone meanwhile, or nothing chosen: nothing happens.
    const std::size_t sensors = SensorAnnex->Count();
    // The deleted id is no longer in the list, so this call and the next both reach the action
    // with no row chosen.
    Choose(10017, id::kAirSearchRadar);
    Choose(10017, 0);
    EXPECT_EQ(SensorAnnex->Count(), sensors);
    EXPECT_EQ(OpenDialog(), nullptr);
}

// The select window closes on Esc (nothing chosen), on a double click (that row) and on Enter (the row
// the list stands on), each once; an entry window closes on Esc as Cancel does.
TEST_F(EntryActions, TheSelectWindowTakesEscADoubleClickAndEnter)
{
    constexpr int kShipSelect = 1412;
    // Sends a key straight to the window. The raw value has the scan code in its high byte and the
    // character in its low byte: 0x011B is Esc and 0x1C0D is Enter. It is given both to the event
    // and to its key field.
    auto key = [](UI_WINDOW_OBJECT* w, std::int32_t raw) {
        UI_EVENT e(UIEventCode::Keyboard, raw);
        e.key = {static_cast<std::uint16_t>(raw), 0};
        w->HandleEvent(e);
    };
    auto open = [&] {
        DBAnnexElementSelectWindow* w = OpenAnnexSelectWindow(kShipSelect);
        InterfaceWindowManager()->AddWindow(w);
        return w;
    };
    DBAnnexElementSelectWindow* select = open();
    ASSERT_NE(select, nullptr);
    key(select, 0x011B);
    // The second Esc arrives before Pump, while the window still exists. It must not close the
    // window a second time.
    key(select, 0x011B);
    Pump();
    EXPECT_EQ(Open<DBAnnexElementSelectWindow>(), nullptr);
    EXPECT_EQ(Open<DBShipWindow>(), nullptr);

    // Taken before the double click and the Esc that follow, so the final count of one more also
    // shows that those two steps added no ship.
    const std::size_t ships = ShipAnnex->Count();
    select = open();
    EntryButton* destroyer = nullptr;
    // The row is found by the record id it carries, so its place in the list does not matter.
    for (EntryButton* e : Entries(select->List()))
        if (e->Value() == id::kDestroyer) destroyer = e;
    ASSERT_NE(destroyer, nullptr);
    UI_EVENT twice(UIEventCode::Select);
    DBAnnexElementSelectWindow::RowPicked(destroyer, twice, 1012);
    Pump();
    EXPECT_EQ(Open<DBAnnexElementSelectWindow>(), nullptr);
    DBShipWindow* ship = Open<DBShipWindow>();
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ship->Spec().data, id::kDestroyer);
    // Esc in the entry window: closed, nothing stored.
    const std::string name = ShipAnnex->Find(id::kDestroyer)->name;
    ship->Field(47)->HandleEvent(twice);
    // The new text is only in the window's field. If Esc stored it, the record would be called
    // "Renamed" and differ from the name kept above.
    dynamic_cast<UIW_STRING*>(ship->Field(47))->SetText(-1, "Renamed");
    key(ship, 0x011B);
    Pump();
    EXPECT_EQ(Open<DBShipWindow>(), nullptr);
    EXPECT_EQ(ShipAnnex->Find(id::kDestroyer)->name, name);

    // Enter on the list takes the row it stands on: the first, " Add New Entry", a new ship.
    select = open();
    UI_EVENT current(UIEventCode::AddObject);
    current.data = select->List();
    // Makes the list the window's current object, as Enter acts on the row the list stands on. The
    // base class handler is named outright so that the select window's own handling does not step
    // in.
    select->UIW_WINDOW::HandleEvent(current);
    key(select, 0x1C0D);
    Pump();
    EXPECT_EQ(Open<DBAnnexElementSelectWindow>(), nullptr);
    ASSERT_NE(Open<DBShipWindow>(), nullptr);
    // The new ship is in the annex as soon as its window opens, before any Ok.
    EXPECT_EQ(ShipAnnex->Count(), ships + 1);
    key(Open<DBShipWindow>(), 0x011B);
    Pump();
}

// At the editors' 1024x768 every select window and every entry window keeps its Ok and Cancel (and
// Previous and Next) whole on the screen, over the fixture database's first record of each kind.
TEST_F(EntryActions, EveryEditWindowsButtonsStandOnTheScreen)
{
    const UI_DISPLAY* d = Kit().display;
    ASSERT_NE(d, nullptr);
    // Edges are inclusive and count from 0, so on 1024 columns the right edge may be 1023 at most.
    // A missing button fails, and so does one without width, such as a region left at zeros.
    const auto onScreen = [d](const UI_WINDOW_OBJECT* b) {
        return b && b->screenRegion.left >= 0 && b->screenRegion.top >= 0 && b->screenRegion.right < d->columns &&
               b->screenRegion.bottom < d->lines && b->screenRegion.right > b->screenRegion.left;
    };
    for (int code = 1401; code <= 1416; ++code) {
        SCOPED_TRACE(code);
        DBAnnexElementSelectWindow* select = OpenAnnexSelectWindow(code);
        ASSERT_NE(select, nullptr);
        InterfaceWindowManager()->AddWindow(select);
        EXPECT_TRUE(onScreen(select->OkButton()));
        EXPECT_TRUE(onScreen(select->CancelButton()));
        const std::vector<EntryButton*> rows = Entries(select->List());
        // Row 0 is the new entry, so two rows are needed for row 1 to be an existing record.
        ASSERT_GE(rows.size(), 2u) << select->Caption();
        UI_EVENT twice(UIEventCode::Select);
        DBAnnexElementSelectWindow::RowPicked(rows[1], twice, 1012);
        Pump();
        // The cast to the common base lets one loop serve all sixteen kinds of entry window.
        auto* entry = dynamic_cast<DBEntryWindow*>(InterfaceWindowManager()->First());
        ASSERT_NE(entry, nullptr) << select->Caption();
        for (int value : {DBEntryWindow::kOk, DBEntryWindow::kPrevious, DBEntryWindow::kNext, DBEntryWindow::kCancel})
            EXPECT_TRUE(onScreen(entry->Button(value))) << value;
        UI_EVENT esc(UIEventCode::Keyboard, 0x011B);
        esc.key = {0x011B, 0};
        entry->HandleEvent(esc);
        Pump();
        // A window left open would be found again in the next round and its buttons checked in
        // place of the new one's.
        EXPECT_EQ(dynamic_cast<DBEntryWindow*>(InterfaceWindowManager()->First()), nullptr);
    }
}

TEST_F(EntryActions, DeletedCountryIsGoneFromTheSavedList)
{
    const std::string folder = MakeTempFolder("country-list");
    const std::string before = AnnexDir();
    // The country file is written to the annex folder, so that is pointed at a temporary one and
    // put back at the end.
    SetAnnexDir(folder);
    const std::size_t count = CountryAnnex.Count();
    Choose(kCommandDeleteCountry, id::kSouthland);
    // No country has this id, so the two calls together remove one entry.
    Choose(kCommandDeleteCountry, 777);
    EXPECT_EQ(CountryAnnex.Count(), count - 1);
    ASSERT_TRUE(SaveCountryList());
    const std::string bytes = ReadBytes(folder + "country.dat");
    ByteWriter expected;
    WriteAnnexFile(AnnexFileIndex::Country, expected);
    EXPECT_EQ(bytes, expected.Data());
    // The loader reads it back as the list in memory.
    CountryAnnex.RemoveAll();
    ByteReader r{std::string_view(bytes)};
    // The file starts with a 32-bit value ahead of the list; the list reader expects to stand
    // behind it.
    r.u32();
    ASSERT_TRUE(ReadAnnexList(AnnexFileIndex::Country, r, AnnexFormat{}));
    EXPECT_EQ(CountryAnnex.Count(), count - 1);
    EXPECT_EQ(FindCountry(id::kSouthland), nullptr);
    EXPECT_NE(FindCountry(id::kNorthland), nullptr);
    // A folder in the file's place: reported, nothing else changes.
    RemoveFolder(folder);
    const std::string blocked = MakeTempFolder("country-blocked");
    ::mkdir((blocked + "country.dat").c_str(), 0755);
    SetAnnexDir(blocked);
    std::vector<std::string> reports;
    SetGameMessageListener([&reports](const std::string& t) { reports.push_back(t); });
    EXPECT_FALSE(SaveCountryList());
    // The listener holds a reference to the local reports, so it is taken off before they go out
    // of scope.
    SetGameMessageListener(nullptr);
    ASSERT_EQ(reports.size(), 1u);
    // Searching from position 0 only tests how the message begins; what follows the path is left
    // open.
    EXPECT_EQ(reports[0].rfind("Error writing to " + blocked + "country.dat", 0), 0u) << reports[0];
    EXPECT_TRUE(std::filesystem::is_directory(blocked + "country.dat"));
    ProgramDatabaseEditLock().Release();
    SetAnnexDir(before);
    RemoveFolder(blocked);
}

TEST_F(EntryActions, UsersAreNamedPerKindAFewIdsEach)
{
    AnnexIdSets users;
    // Eight ships against a limit of six named ids gives "and 2 more". The mount is added last yet
    // named first, so the order goes by kind and not by insertion.
    for (std::uint16_t id = 1; id <= 8; ++id) users.Set(AnnexKind::Ship).Insert(std::make_unique<IDRec>(id));
    users.Set(AnnexKind::Mount).Insert(std::make_unique<IDRec>(4));
    EXPECT_EQ(EntryUsersText(users), "Mount 4; Ship 1, 2, 3, 4, 5, 6 and 2 more");
    EXPECT_EQ(DeleteQuestion(AnnexKind::Sensor, 9, users), "Sensor 9 is used by Mount 4; Ship 1, 2, 3, 4, 5, 6 and 2 more.");
    users.Clear();
    EXPECT_EQ(EntryUsersText(users), "");
    // A weapon record reaches its users through mounts and the ships that carry them.
    EntryUsers(AnnexKind::WeaponRec, id::kRecSam, users);
    EXPECT_NE(EntryUsersText(users).find("Mount " + std::to_string(id::kSamLauncher)), std::string::npos);
    EXPECT_NE(EntryUsersText(users).find("Ship " + std::to_string(id::kDestroyer)), std::string::npos);
}

TEST_F(EntryActions, RandomRunOverEverySelectWindowEndsClosed)
{
    // The codes come from the title table itself, so a window added to it joins the run unasked.
    std::vector<int> codes;
    for (int code = 1; code < 12000; ++code)
        if (!SelectWindowTitle(code).empty()) codes.push_back(code);
    std::uint32_t seed = 70;
    // A small generator with a fixed start, so each run makes the same choices. It drops the low 8
    // bits, keeps the next 16 and reduces them below n, which must not be 0. From 70 the first
    // step gives 4231635463, whose kept bits are 14754; 14754 % 3 is 0, so the first window gets
    // no row click.
    const auto next = [&seed](std::uint32_t n) { return (seed = seed * 1103515245u + 12345u) >> 8 & 0xFFFF ? ((seed >> 8) & 0xFFFF) % n : 0; };
    const std::string before = AnnexDir();
    const std::string folder = MakeTempFolder("select-run");
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    // The run moves into the empty folder so that a report written to the current directory lands
    // where it can be counted.
    ASSERT_EQ(chdir(folder.c_str()), 0);
    // Each action runs at most once: one entry more or fewer in all, one report file at most.
    const auto entries = [] {
        std::size_t n = CountryAnnex.Count();
        for (std::size_t k : {SensorAnnex->Count(), CommAnnex->Count(), PropulsionAnnex->Count(), WeaponAnnex->Count(),
                              WarheadAnnex->Count(), WeaponRecAnnex->Count(), FuelAnnex->Count(), AirFacilityAnnex->Count(),
                              FacilityAnnex->Count(), InstallationAnnex->Count(), LoadoutAnnex->Count(), MountAnnex->Count(),
                              MagazineAnnex->Count(), PlaneAnnex->Count(), ShipAnnex->Count(), SubAnnex->Count()})
            n += k;
        // Signed, because the difference taken later is -1 after a deletion.
        return static_cast<long>(n);
    };
    const auto files = [&folder] {
        long n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
        return n;
    };
    for (int run = 0; run < 3; ++run)
        for (int code : codes) {
            SCOPED_TRACE(code);
            const long entriesBefore = entries(), filesBefore = files();
            DBAnnexElementSelectWindow* w = OpenAnnexSelectWindow(code);
            ASSERT_NE(w, nullptr);
            const std::vector<EntryButton*> rows = Entries(w->List());
            // Up to two random rows are clicked. The empty test comes before the body, so next is
            // not asked for a number below 0 rows.
            for (std::uint32_t k = next(3); k > 0 && !rows.empty(); --k) Click(rows[next(static_cast<std::uint32_t>(rows.size()))]);
            Click(next(2) ? w->OkButton() : w->CancelButton());
            Pump();
            EXPECT_EQ(Open<DBAnnexElementSelectWindow>(), nullptr);
            // Whatever the action opened (an entry window, a question, a cross reference) goes again.
            if (OpenDialog()) next(2) ? ConfirmOpenDialog() : CancelOpenDialog();
            Pump();
            // Each window is taken off the manager before it is deleted, and events are run before
            // the next look, until none is left for the following code to meet.
            while (UI_WINDOW_OBJECT* o = InterfaceWindowManager()->First()) {
                auto* window = dynamic_cast<UIW_WINDOW*>(o);
                InterfaceWindowManager()->RemoveWindow(window);
                delete window;
                Pump();
            }
            // An added or copied entry gives +1, a deleted one -1. The counts are taken afresh for
            // each code, so changes from earlier rounds do not add up.
            EXPECT_LE(std::abs(entries() - entriesBefore), 1);
            EXPECT_LE(files() - filesBefore, 1);
        }
    // The folder is left before it is removed, since it is the current directory until here.
    ASSERT_EQ(chdir(here), 0);
    RemoveFolder(folder);
    SetAnnexDir(before);
}

}  // namespace
