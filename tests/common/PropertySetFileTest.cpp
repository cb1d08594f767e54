/*
 * Exercises property sets as text files, as entries in the process-wide register and as a binary
 * stream. Most tests write small files into a temporary folder that serves as the base directory,
 * load or save sets by name, and compare both the resulting set and the exact texts sent to the
 * error handler. Parents and set-valued properties are stored as names, so they are looked up in
 * the register or loaded from further files. That nesting is why cycles, depth and foreign names
 * get tests of their own.
 */
#include "common/PropertySet.h"

#include "common/DiagnosticHandlers.h"
#include "common/PropertyItemBase.h"
#include "common/PropertySetManager.h"
#include "platform/Paths.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace fs = std::filesystem;

namespace {

// An empty name leaves the set unnamed, which the stream tests use both for the smallest possible
// form and as a blank target to read into.
SmartPointer<PropertySet> NewSet(const std::string& name = "")
{
    auto set = AdoptSmart<PropertySet>(new PropertySet);
    if (!name.empty()) set->SetName(name);
    return set;
}

// Each test gets its own property-set folder and collects the reports. Set names are unique per
// test: the register is process-wide.
class PropertySetFiles : public testing::Test {
protected:
    void SetUp() override
    {
        SetErrorHandler([this](const std::string& text) { reports_.push_back(text); });
        SetBaseDirectory(dir_.Dir());
    }
    // The error handler captures this fixture and must go before it does. The base directory and
    // the drive roots outlive a test too, so they are put back for the next one.
    void TearDown() override
    {
        SetErrorHandler(nullptr);
        SetBaseDirectory("");
        plat::ResetDriveRoots();
    }

    std::string Write(const std::string& name, const std::string& text) { return dir_.Write(name, text); }
    // The name is appended directly, so Dir() has to end in a separator.
    std::string Path(const std::string& name) const { return dir_.Dir() + name; }

    TempFolder dir_{"qvs"};
    std::vector<std::string> reports_;
};

TEST_F(PropertySetFiles, WritesTheTextForm)
{
    auto parent = NewSet("Fmt.Parent");
    auto target = NewSet("Fmt.Target");
    auto set = NewSet("Fmt.Set");
    set->SetParent(parent);
    // Ids follow first use, so the items come out in this order.
    set->SetInteger("fmt.minus1", -1);
    // Reals are written with six significant digits, so this one comes out as 0.123457 and 1.5e20
    // as 1.5e+20. A value with more digits does not survive a round trip exactly.
    set->SetReal("fmt.real", 0.1234567);
    set->SetString("fmt.text", "two words ; kept");
    set->SetPropertySet("fmt.ref", target);
    set->DeclareProperty("fmt.marker");
    set->SetPropertySet("fmt.noref", SmartPointer<PropertySet>());
    set->SetReal("fmt.big", 1.5e20);

    ASSERT_TRUE(set->WriteText(Path("out.qvs")));
    // The integer -1 appears as its unsigned 32-bit value, 4294967295. A declared property without
    // a value has type Null, whereas an empty set reference keeps the type PropertySet; both have
    // an empty value.
    EXPECT_EQ(ReadAll(Path("out.qvs")),
              "[PropertySet]\r\nName=Fmt.Set\r\n"
              "\r\nInherit=Fmt.Parent\r\n"
              "\r\nPropertyName1=fmt.minus1\r\nPropertyType1=Integer\r\nPropertyValue1=4294967295\r\n"
              "\r\nPropertyName2=fmt.real\r\nPropertyType2=Real\r\nPropertyValue2=0.123457\r\n"
              "\r\nPropertyName3=fmt.text\r\nPropertyType3=String\r\nPropertyValue3=two words ; kept\r\n"
              "\r\nPropertyName4=fmt.ref\r\nPropertyType4=PropertySet\r\nPropertyValue4=Fmt.Target\r\n"
              "\r\nPropertyName5=fmt.marker\r\nPropertyType5=Null\r\nPropertyValue5=\r\n"
              "\r\nPropertyName6=fmt.noref\r\nPropertyType6=PropertySet\r\nPropertyValue6=\r\n"
              "\r\nPropertyName7=fmt.big\r\nPropertyType7=Real\r\nPropertyValue7=1.5e+20\r\n");
    EXPECT_FALSE(fs::exists(Path("out.qvs.tmp")));
    EXPECT_TRUE(reports_.empty());
}

TEST_F(PropertySetFiles, ReadsBackWhatItWrote)
{
    auto parent = NewSet("Trip.Parent");
    // The file holds only the names of the parent and the target. Both must be registered before
    // the set is read back, and the pointer comparisons below show that the very same objects are
    // found.
    ASSERT_TRUE(RegisterPropertySet(parent));
    auto target = NewSet("Trip.Target");
    ASSERT_TRUE(RegisterPropertySet(target));
    auto set = NewSet("Trip.Set");
    set->SetParent(parent);
    set->SetInteger("trip.minus1", -1);
    set->SetInteger("trip.min", INT32_MIN);
    set->SetReal("trip.real", -2.5);
    set->SetString("trip.text", "a = b");
    set->SetPropertySet("trip.ref", target);
    set->SetPropertySet("trip.noref", SmartPointer<PropertySet>());
    set->DeclareProperty("trip.marker");
    ASSERT_TRUE(set->WriteText(Path("Trip.Set.qvs")));

    auto read = AdoptSmart<PropertySet>(new PropertySet(Path("Trip.Set.qvs"), true));
    ASSERT_TRUE(read->IsValid()) << (reports_.empty() ? "" : reports_[0]);
    EXPECT_EQ(read->GetName(), "Trip.Set");
    EXPECT_EQ(read->GetPath(), Path("Trip.Set.qvs"));
    EXPECT_EQ(read->GetParent().Get(), parent.Get());
    ASSERT_EQ(read->Items().size(), set->Items().size());
    for (const auto& [id, item] : set->Items()) {
        // Items are keyed by an id that belongs to the property name, so the same name is found
        // under the same id in both sets.
        const auto it = read->Items().find(id);
        ASSERT_NE(it, read->Items().end());
        EXPECT_TRUE(item->Equals(*it->second));
    }
    SmartPointer<PropertySet> ref;
    EXPECT_TRUE(read->GetPropertySet("trip.ref", ref));
    EXPECT_EQ(ref.Get(), target.Get());
    // ref still holds the target from the call before. A stored empty reference counts as found
    // and must overwrite it with null, unlike a missing property.
    EXPECT_TRUE(read->GetPropertySet("trip.noref", ref));
    EXPECT_FALSE(ref);
    EXPECT_TRUE(reports_.empty());
}

// One damaged or incomplete file. The expected text is that of the last report, since a failed
// parent load may report first.
struct ErrorCase {
    const char* label;
    std::string text;
    bool valid;
    std::string lastReport;  // with "<P>" for the file's path
};

// Reads each file twice, with reporting on and then off, and expects the same validity. "Unable"
// texts go with an invalid set, "Warning" texts with one that remains usable.
TEST_F(PropertySetFiles, ReportsReadErrorsWithTheirTexts)
{
    const std::string head = "[PropertySet]\nName=Err.Set\n";
    const ErrorCase cases[] = {
        {"no name key", "[PropertySet]\nInherit=x\n", false,
         "Unable to create Property Set from <P> : Key not found : Name\n"},
        {"no section", "[Other]\nName=x\n", false, "Unable to create Property Set from <P> : Section Not Found\n"},
        {"unknown parent", head + "Inherit=Err.NoSuchParent\n", false,
         "Unable to create Property Set from <P> : Unable to load parent set\n"},
        {"lower-case type", head + "PropertyName1=a\nPropertyType1=integer\nPropertyValue1=1\n", false,
         "Unable to create Property Set from <P> :  Invalid property type in property definitions\n"},
        {"unknown set value", head + "PropertyName1=a\nPropertyType1=PropertySet\nPropertyValue1=Err.Nowhere\n",
         false, "Unable to create Property Set from <P> :  Invalid property set in property definitions\n"},
        {"no properties", head, true, "Warning creating Property Set from <P> : No properties defined\n"},
        {"value missing", head + "PropertyName1=a\nPropertyType1=Integer\n", true,
         "Warning creating Property Set from <P> : Property 1 missing, later properties ignored\n"},
        {"parent outside the folder", head + "Inherit=..\\..\\etc\\passwd\n", false,
         "Unable to create Property Set from <P> : Unable to load parent set\n"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.label);
        reports_.clear();
        const std::string path = Write("err.qvs", c.text);
        auto set = AdoptSmart<PropertySet>(new PropertySet(path, true));
        EXPECT_EQ(set->IsValid(), c.valid);
        // Must stop the test here, because back() on an empty vector is undefined.
        ASSERT_FALSE(reports_.empty());
        std::string expected = c.lastReport;
        expected.replace(expected.find("<P>"), 3, path);
        EXPECT_EQ(reports_.back(), expected);

        reports_.clear();
        auto quiet = AdoptSmart<PropertySet>(new PropertySet(path, false));
        EXPECT_EQ(quiet->IsValid(), c.valid);
        for (const std::string& report : reports_)  // a parent is still loaded with reporting on
            EXPECT_EQ(report.find(path), std::string::npos) << report;
    }
}

TEST_F(PropertySetFiles, MissingFileAndForeignNames)
{
    SmartPointer<PropertySet> set;
    EXPECT_FALSE(LoadPropertySet("Miss.None", set, true));
    // A failed load still hands back a set, marked invalid, rather than null.
    ASSERT_TRUE(set);
    EXPECT_FALSE(set->IsValid());
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0], "Unable to create Property Set from " + Path("Miss.None.QVS") + " : Unable to open file\n");

    reports_.clear();
    Write("miss.qvs", "[PropertySet]\nName=Miss.Set\nInherit=..\\..\\etc\\passwd\n");
    EXPECT_FALSE(LoadPropertySet("miss", set, true));
    // The parent reports first, then the file that names it. The first text shows the bare name
    // and no path under the folder, so the name was refused before a path was built from it.
    ASSERT_EQ(reports_.size(), 2u);
    EXPECT_EQ(reports_[0], "Unable to create Property Set from ..\\..\\etc\\passwd : Not a plain set name\n");
    for (const char* name : {"C:\\x", "/etc/x", "..", ".hidden", "a/b", "a\\b", ""})
        EXPECT_FALSE(IsPlainSetName(name)) << name;
    EXPECT_TRUE(IsPlainSetName("Strike Mission"));
}

TEST_F(PropertySetFiles, PropertyListStopsAtTheFirstGap)
{
    // Covers several reading rules at once: 12abc is read as 12, blanks before -7 are skipped, the
    // keys of one property may come in any order, and the header [Anywhere] does not end the list.
    // Number 3 is absent, so property 4 is ignored and a warning names the gap.
    Write("gap.qvs",
          "[PropertySet]\r\nName=Gap.Set\r\n"
          "PropertyName1=gap.a\r\nPropertyType1=Integer\r\nPropertyValue1=12abc\r\n"
          "[Anywhere]\r\nPropertyValue2=  -7\r\nPropertyType2=Real\r\nPropertyName2=gap.b\r\n"
          "PropertyName4=gap.d\r\nPropertyType4=Integer\r\nPropertyValue4=4\r\n");
    SmartPointer<PropertySet> set;
    ASSERT_TRUE(LoadPropertySet("gap", set, true));
    EXPECT_EQ(set->Items().size(), 2u);
    std::int32_t a = 0;
    double b = 0;
    EXPECT_TRUE(set->GetInteger("gap.a", a));
    EXPECT_EQ(a, 12);
    EXPECT_TRUE(set->GetReal("gap.b", b));
    EXPECT_EQ(b, -7.0);
    EXPECT_FALSE(set->HasProperty("gap.d"));
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0], "Warning creating Property Set from " + Path("gap.QVS") +
                               " : Property 3 missing, later properties ignored\n");
}

TEST_F(PropertySetFiles, FirstOfTwoSameNamedPropertiesCounts)
{
    // The second dup.x is passed over without a report. A Null property needs no value line, and a
    // list that simply ends, with no later entries, gives no warning.
    Write("Dup.QVS",
          "[PropertySet]\nName=Dup.Set\n"
          "PropertyName1=dup.x\nPropertyType1=Integer\nPropertyValue1=1\n"
          "PropertyName2=dup.x\nPropertyType2=Integer\nPropertyValue2=2\n"
          "PropertyName3=dup.n\nPropertyType3=Null\n");
    SmartPointer<PropertySet> set;
    ASSERT_TRUE(LoadPropertySet("Dup", set, true));
    std::int32_t x = 0;
    EXPECT_TRUE(set->GetInteger("dup.x", x));
    EXPECT_EQ(x, 1);
    EXPECT_TRUE(set->HasProperty("dup.n"));
    EXPECT_TRUE(reports_.empty());
}

// CycA asks for CycB, which asks for CycA again while that is still loading. The inner request
// reports the cycle and each outer load then fails in turn, so the last report belongs to the file
// asked for first. A cycle through property values ends the same way with a different final text.
TEST_F(PropertySetFiles, CyclesBetweenFilesAreReportedNotFollowed)
{
    Write("CycA.QVS", "[PropertySet]\nName=CycA\nInherit=CycB\nPropertyName1=c\nPropertyType1=Null\n");
    Write("CycB.QVS", "[PropertySet]\nName=CycB\nInherit=CycA\nPropertyName1=c\nPropertyType1=Null\n");
    Write("CycSelf.QVS", "[PropertySet]\nName=CycSelf\nInherit=CycSelf\n");
    Write("RefA.QVS", "[PropertySet]\nName=RefA\nPropertyName1=r\nPropertyType1=PropertySet\nPropertyValue1=RefB\n");
    Write("RefB.QVS", "[PropertySet]\nName=RefB\nPropertyName1=r\nPropertyType1=PropertySet\nPropertyValue1=RefA\n");

    SmartPointer<PropertySet> set;
    EXPECT_FALSE(LoadPropertySet("CycA", set, true));
    EXPECT_NE(std::find(reports_.begin(), reports_.end(),
                        "Unable to create Property Set from " + Path("CycA.QVS") + " : Cyclic set reference\n"),
              reports_.end());
    EXPECT_EQ(reports_.back(), "Unable to create Property Set from " + Path("CycA.QVS") + " : Unable to load parent set\n");
    // A set that failed to load must not stay in the register.
    EXPECT_FALSE(GetPropertySet("CycB", set));

    EXPECT_FALSE(LoadPropertySet("CycSelf", set, true));
    reports_.clear();
    EXPECT_FALSE(LoadPropertySet("RefA", set, true));
    EXPECT_EQ(reports_.back(),
              "Unable to create Property Set from " + Path("RefA.QVS") + " :  Invalid property set in property definitions\n");
}

// Set i inherits set i + 1; the last inherits nothing.
void WriteChain(const TempFolder& dir, const std::string& prefix, int count)
{
    // With count 3, set 0 inherits 1, set 1 inherits 2, and set 2 has no Inherit line. Each
    // defines the same .level property with its own index, so the value read back tells which set
    // answered.
    for (int i = 0; i < count; ++i) {
        std::string text = "[PropertySet]\nName=" + prefix + std::to_string(i) + "\n";
        if (i + 1 < count) text += "Inherit=" + prefix + std::to_string(i + 1) + "\n";
        text += "PropertyName1=" + prefix + ".level\nPropertyType1=Integer\nPropertyValue1=" + std::to_string(i) + "\n";
        dir.Write(prefix + std::to_string(i) + ".QVS", text);
    }
}

TEST_F(PropertySetFiles, InheritanceDeeperThanTheLimitIsRefused)
{
    const int limit = static_cast<int>(kMaxSetNesting);
    // Far more files than the limit allows. Sets 0 to limit - 1 may nest, and the file with number
    // limit is the one refused; every set waiting on it then fails, up to Deep0.
    WriteChain(dir_, "Deep", 3000);
    SmartPointer<PropertySet> set;
    EXPECT_FALSE(LoadPropertySet("Deep0", set, true));
    EXPECT_NE(std::find(reports_.begin(), reports_.end(),
                        "Unable to create Property Set from " + Path("Deep" + std::to_string(limit) + ".QVS") +
                            " : Sets nest deeper than 32 files\n"),
              reports_.end());
    EXPECT_EQ(reports_.back(), "Unable to create Property Set from " + Path("Deep0.QVS") + " : Unable to load parent set\n");
    EXPECT_FALSE(GetPropertySet("Deep0", set));

    // A chain at the limit loads whole.
    WriteChain(dir_, "Full", limit);
    reports_.clear();
    ASSERT_TRUE(LoadPropertySet("Full0", set, true));
    std::int32_t level = -1;
    EXPECT_TRUE(set->GetInteger("Full.level", level));
    EXPECT_EQ(level, 0);
    EXPECT_TRUE(reports_.empty());

    // Registered one by one from the far end, no file nests, but the chain still may not grow past the limit.
    WriteChain(dir_, "Reg", limit + 8);
    // Sets limit + 7 down to 8 make exactly limit sets. Each finds its parent already registered,
    // so just one file is open at a time; Reg7 would be one set too many and is refused all the
    // same.
    for (int i = limit + 7; i >= 8; --i) EXPECT_TRUE(LoadPropertySet("Reg" + std::to_string(i), set, true)) << i;
    reports_.clear();
    EXPECT_FALSE(LoadPropertySet("Reg7", set, true));
    EXPECT_EQ(reports_, std::vector<std::string>{"Unable to create Property Set from " + Path("Reg7.QVS") +
                                                 " : Sets nest deeper than 32 files\n"});
}

TEST_F(PropertySetFiles, LoadResolvesNamesAgainstTheFolder)
{
    fs::create_directories(dir_.Path() / "Sub");
    const std::string body = "[PropertySet]\nName=Res.X\nPropertyName1=p\nPropertyType1=Null\n";
    Write("plain.qvs", body);  // found in any letter case
    Write("Short.txt", body);
    Write("Dotted.QVS", body);
    Write("ab", body);
    Write("Sub/Drv.QVS", body);
    plat::SetDriveRoot('S', dir_.Dir());

    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"Plain", Path("Plain.QVS")},
        {"Short.txt", Path("Short.txt")},
        {".\\Dotted", Path("Dotted.QVS")},
        {".\\ab", Path("ab")},
        {"S:\\sub\\drv", "S:\\sub\\drv.QVS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SmartPointer<PropertySet> set;
        EXPECT_TRUE(LoadPropertySet(c.name, set, true));
        ASSERT_TRUE(set);
        EXPECT_EQ(set->GetPath(), c.path);
    }
    EXPECT_TRUE(reports_.empty()) << reports_.front();

    SmartPointer<PropertySet> set;
    const std::string longName(260, 'n');
    EXPECT_FALSE(LoadPropertySet(longName, set, true));
    EXPECT_EQ(reports_.back(), "Unable to create Property Set from " + Path(longName) + ".QVS : Path too long\n");
}

TEST_F(PropertySetFiles, LoadAllMergesFilesOverBuiltInSets)
{
    // The file for All.Std is merged into this registered object: range changes from 10 to 99,
    // speed keeps its 20, and the register still holds the same pointer.
    auto builtIn = NewSet("All.Std");
    builtIn->SetInteger("all.range", 10);
    builtIn->SetInteger("all.speed", 20);
    ASSERT_TRUE(RegisterPropertySet(builtIn));

    Write("all.std.qvs", "[PropertySet]\nName=All.Std\nPropertyName1=all.range\nPropertyType1=Integer\nPropertyValue1=99\n");
    Write("Strike.QVS", "[PropertySet]\nName=All.Strike\nInherit=All.Std\nPropertyName1=all.alt\nPropertyType1=Real\nPropertyValue1=3.5\n");
    // Neither a name that merely contains .QVS nor a folder ending in it may be taken for a set;
    // both must be passed over without a report.
    Write("notes.QVS.bak", "not a set");
    fs::create_directories(dir_.Path() / "Folder.QVS");

    LoadAllPropertySets();
    EXPECT_TRUE(reports_.empty()) << reports_.front();
    SmartPointer<PropertySet> std_, strike;
    ASSERT_TRUE(GetPropertySet("All.Std", std_));
    EXPECT_EQ(std_.Get(), builtIn.Get());
    std::int32_t v = 0;
    EXPECT_TRUE(std_->GetInteger("all.range", v));
    EXPECT_EQ(v, 99);
    EXPECT_TRUE(std_->GetInteger("all.speed", v));
    EXPECT_EQ(v, 20);
    ASSERT_TRUE(GetPropertySet("All.Strike", strike));
    EXPECT_TRUE(strike->GetInteger("all.speed", v));  // through its parent
    EXPECT_EQ(v, 20);
}

TEST_F(PropertySetFiles, SavesUnderTheFolderAndReportsFailures)
{
    auto set = NewSet("Save.Roe");
    set->SetInteger("save.weapons", 2);
    Write("SAVE.ROE.QVS", "old");  // the same file, in another case, is replaced
    ASSERT_TRUE(SavePropertySet(set));
    // No second file may appear beside the one in capitals. The check needs a file system that
    // tells letter case apart.
    EXPECT_FALSE(fs::exists(Path("Save.Roe.qvs")));
    EXPECT_NE(ReadAll(Path("SAVE.ROE.QVS")).find("PropertyValue1=2\r\n"), std::string::npos);
    EXPECT_TRUE(reports_.empty());

    // A null set fails without a report, as there is no name to put in one.
    EXPECT_FALSE(SavePropertySet(SmartPointer<PropertySet>()));
    EXPECT_TRUE(reports_.empty());

    auto sneaky = NewSet("..\\escape");
    EXPECT_FALSE(SavePropertySet(sneaky));
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0], "Unable to save Property Set ..\\escape : Not a plain set name\n");

    // Saving does not create the folder, so the write fails and the report gives the full path.
    SetBaseDirectory(Path("missing-folder/"));
    EXPECT_FALSE(SavePropertySet(set));
    ASSERT_EQ(reports_.size(), 2u);
    EXPECT_EQ(reports_[1], "Unable to save Property Set Save.Roe to " + Path("missing-folder/Save.Roe.qvs") + "\n");
}

// The text form has one key per line, so the first value would come back as a separate Inherit
// line. Saving is refused instead, and the file already there has to keep its contents.
TEST_F(PropertySetFiles, TextsWithLineBreaksAreNotSaved)
{
    struct Case {
        const char* setName;
        const char* parentName;
        const char* text;
        const char* reason;
    } cases[] = {
        {"Brk.Value", nullptr, "one\nInherit=Brk.Elsewhere", "Line break in property brk.text"},
        {"Brk.Cr", nullptr, "one\rtwo", "Line break in property brk.text"},
        {"Brk.Parent", "Brk\nParent", "fine", "Line break in the parent name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setName);
        reports_.clear();
        const std::string path = Path(std::string(c.setName) + ".qvs");
        Write(std::string(c.setName) + ".qvs", "kept");
        auto set = NewSet(c.setName);
        if (c.parentName) set->SetParent(NewSet(c.parentName));
        set->SetString("brk.text", c.text);
        EXPECT_FALSE(SavePropertySet(set));
        ASSERT_EQ(reports_.size(), 1u);
        EXPECT_EQ(reports_[0], "Unable to save Property Set " + std::string(c.setName) + " to " + path + " : " +
                                   c.reason + "\n");
        EXPECT_EQ(ReadAll(path), "kept");  // the earlier file stays
        EXPECT_FALSE(fs::exists(path + ".tmp"));
    }

    // A bad set name is tested through WriteText directly. The reason goes out through an optional
    // pointer, and the call without it must fail in the same way.
    auto named = NewSet("Brk\nName");
    std::string why;
    EXPECT_FALSE(named->WriteText(Path("named.qvs"), &why));
    EXPECT_EQ(why, "Line break in the set name");
    EXPECT_FALSE(fs::exists(Path("named.qvs")));
    EXPECT_FALSE(named->WriteText(Path("named.qvs")));  // without asking why
}

// The ten bytes are three u16 text lengths, for name, path and parent, and a u32 item count: 2 + 2
// + 2 + 4.
TEST(PropertySetStream, EmptyUnnamedSetIsTenZeroBytes)
{
    auto set = NewSet();
    ByteWriter out;
    ASSERT_TRUE(set->WriteBinary(out));
    EXPECT_EQ(out.Data(), std::string(10, '\0'));

    auto read = NewSet();
    ByteReader in(out.Data());
    EXPECT_TRUE(read->ReadBinary(in));
    EXPECT_TRUE(read->IsValid());
    EXPECT_EQ(in.Left(), 0u);
}

// As in the text form, sets are stored by name, so the parent is registered first and is found
// again as the same object. Writing the copy must give identical bytes, which also fixes the order
// of the items.
TEST(PropertySetStream, RoundTripsItemsAndResolvesRegisteredSets)
{
    auto parent = NewSet("Str.Parent");
    ASSERT_TRUE(RegisterPropertySet(parent));
    auto set = NewSet("Str.Set");
    set->SetParent(parent);
    set->SetInteger("str.i", -5);
    set->SetReal("str.r", 0.25);
    set->SetString("str.s", "x|y");
    set->SetPropertySet("str.p", parent);
    set->DeclareProperty("str.n");
    ByteWriter out;
    ASSERT_TRUE(set->WriteBinary(out));

    auto read = NewSet();
    ByteReader in(out.Data());
    ASSERT_TRUE(read->ReadBinary(in));
    EXPECT_EQ(read->GetName(), "Str.Set");
    EXPECT_EQ(read->GetParent().Get(), parent.Get());
    std::string s;
    EXPECT_TRUE(read->GetString("str.s", s));
    EXPECT_EQ(s, "x|y");  // kept whole
    SmartPointer<PropertySet> p;
    EXPECT_TRUE(read->GetPropertySet("str.p", p));
    EXPECT_EQ(p.Get(), parent.Get());
    ByteWriter again;
    ASSERT_TRUE(read->WriteBinary(again));
    EXPECT_EQ(again.Data(), out.Data());
}

TEST(PropertySetStream, DamagedFormsFailTheRead)
{
    // name "N", path "", parent "", count 1, item "a" with type code 5
    const std::string unknownType("\x01\x00N\x00\x00\x00\x00\x01\x00\x00\x00\x01\x00" "a\x05", 15);
    // count 0x7FFFFFFF with nothing after it
    const std::string hugeCount("\x00\x00\x00\x00\x00\x00\xFF\xFF\xFF\x7F", 10);
    // an integer item cut short
    const std::string truncated("\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x01\x00" "a\x00\x01\x02", 16);
    // The last stream announces a one-character name and then ends. The huge count must fail for
    // want of bytes, not lead to work or memory in proportion to it. In each case both the set and
    // the reader have to end up marked as failed.
    for (const std::string& bytes : {unknownType, hugeCount, truncated, std::string("\x01\x00", 2)}) {
        auto set = NewSet();
        ByteReader in(bytes);
        EXPECT_FALSE(set->ReadBinary(in));
        EXPECT_FALSE(set->IsValid());
        EXPECT_FALSE(in.ok());
    }
}

}  // namespace
