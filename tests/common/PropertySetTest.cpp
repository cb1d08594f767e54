/*
 * Checks how property sets look up, inherit, copy and register their values, and how the typed
 * items inside them compare. Most tests build sets with NewSet, link them with SetParent, fill
 * them, then read back both the returned bool and the output argument, since a failed read also
 * resets its output. Registration tests look sets up by name again, which shows which object the
 * register holds. The fixture routes error reports into a vector, so tests can count and compare
 * them. The register outlives a single test, so set names must stay unique and no fixture test may
 * assume it starts empty.
 */
#include "common/PropertySet.h"

#include "common/DiagnosticHandlers.h"
#include "common/PropertyItemBase.h"
#include "common/PropertySetManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Sets live in the process-wide register, so every test names its sets after itself.
SmartPointer<PropertySet> NewSet(const std::string& name = "")
{
    auto set = AdoptSmart<PropertySet>(new PropertySet);
    // A set left without a name is the one kind these tests expect to fail IsValid, so the name is
    // set only when one is given.
    if (!name.empty()) set->SetName(name);
    return set;
}

class PropertySetTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The handler captures this fixture, so it may stay installed only while the fixture
        // lives; TearDown removes it before the object is destroyed.
        SetErrorHandler([this](const std::string& text) { reports_.push_back(text); });
    }
    void TearDown() override { SetErrorHandler(nullptr); }
    std::vector<std::string> reports_;
};

// A read tries the set itself first and then its parent. With 5 in the parent the child reads 5;
// once the child has its own 7 it reads 7, while the parent still holds 5, so writing through a
// child does not change what it inherited.
TEST_F(PropertySetTest, LookupsInheritAndOwnValuesShadow)
{
    auto parent = NewSet("Inh.Parent");
    auto child = NewSet("Inh.Child");
    ASSERT_TRUE(child->SetParent(parent));
    ASSERT_TRUE(parent->SetInteger("inh.x", 5));

    // The odd starting value makes sure the 5 below was written by the getter.
    std::int32_t value = -9;
    EXPECT_TRUE(child->GetInteger("inh.x", value));
    EXPECT_EQ(value, 5);
    EXPECT_TRUE(child->HasProperty("inh.x"));

    ASSERT_TRUE(child->SetInteger("inh.x", 7));
    EXPECT_TRUE(child->GetInteger("inh.x", value));
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(parent->GetInteger("inh.x", value));
    EXPECT_EQ(value, 5);

    // A failed lookup does not leave the old result standing: value goes from 5 to 0.
    EXPECT_FALSE(child->GetInteger("inh.absent", value));
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(child->HasProperty("inh.absent"));
}

// The search ends at the first item with the right name, whatever its type. The child holds a real
// 2.5, so asking for an integer fails instead of going on to the parent's 3.
TEST_F(PropertySetTest, TypeMismatchStopsTheSearchAndKeepsTheItem)
{
    auto parent = NewSet("Mis.Parent");
    auto child = NewSet("Mis.Child");
    ASSERT_TRUE(child->SetParent(parent));
    parent->SetInteger("mis.x", 3);
    child->SetReal("mis.x", 2.5);

    std::int32_t integer = 99;
    EXPECT_FALSE(child->GetInteger("mis.x", integer));  // the child's real hides the parent's integer
    EXPECT_EQ(integer, 0);
    // A setter does not change the type of an existing item. The refused write leaves the integer
    // 3 readable.
    EXPECT_FALSE(parent->SetReal("mis.x", 1.0));
    EXPECT_TRUE(parent->GetInteger("mis.x", integer));
    EXPECT_EQ(integer, 3);

    std::string text = "junk";
    EXPECT_FALSE(child->GetString("mis.x", text));
    EXPECT_EQ(text, "");
    // Starts out pointing at a real set, so the null check afterwards proves that the failed read
    // cleared it.
    SmartPointer<PropertySet> set = parent;
    EXPECT_FALSE(child->GetPropertySet("mis.x", set));
    EXPECT_FALSE(set);
}

TEST_F(PropertySetTest, IntegersKeepAll32Bits)
{
    auto set = NewSet("Bits");
    set->SetInteger("bits.v", -1);
    std::int32_t value = 0;
    ASSERT_TRUE(set->GetInteger("bits.v", value));
    EXPECT_EQ(value, -1);
    // The lowest 32-bit value has just its top bit set; storage cut to 16 bits would return 0
    // here, although it could still return -1 correctly.
    set->SetInteger("bits.v", INT32_MIN);
    ASSERT_TRUE(set->GetInteger("bits.v", value));
    EXPECT_EQ(value, INT32_MIN);
}

TEST_F(PropertySetTest, DeclareAndAddPropertyNeverReplace)
{
    auto parent = NewSet("Decl.Parent");
    auto child = NewSet("Decl.Child");
    child->SetParent(parent);
    // Declaring succeeds just once per name in a set, and also fails when the name already belongs
    // to a valued item such as decl.n. A declared name counts as present and is inherited like any
    // other.
    EXPECT_TRUE(parent->DeclareProperty("decl.flag"));
    EXPECT_FALSE(parent->DeclareProperty("decl.flag"));
    EXPECT_TRUE(child->HasProperty("decl.flag"));
    parent->SetInteger("decl.n", 1);
    EXPECT_FALSE(parent->DeclareProperty("decl.n"));

    SmartPointer<IPropertyItem> item = CreatePropertyItem(static_cast<std::uint8_t>(PropertyType::String));
    item->SetString("shared");
    EXPECT_TRUE(child->AddProperty("decl.s", item));
    // The name is taken, so the new item is refused; the string read at the end shows that the
    // first item is still the one in place.
    EXPECT_FALSE(child->AddProperty("decl.s", CreatePropertyItem(0)));
    item->SetString("changed through the item");  // shared, not copied
    std::string text;
    EXPECT_TRUE(child->GetString("decl.s", text));
    EXPECT_EQ(text, "changed through the item");
}

TEST_F(PropertySetTest, CopyPropertiesFromTakesOnlyTheSourcesOwnItems)
{
    auto grand = NewSet("Copy.Grand");
    auto source = NewSet("Copy.Source");
    source->SetParent(grand);
    grand->SetInteger("copy.g", 1);
    source->SetInteger("copy.x", 2);
    auto target = NewSet("Copy.Target");
    target->SetInteger("copy.x", 9);
    target->SetInteger("copy.t", 3);

    // Own items of the source overwrite those of the target, so copy.x goes from 9 to 2. The
    // target's copy.t has no counterpart and survives, and copy.g stays behind because it belongs
    // to the source's parent.
    target->CopyPropertiesFrom(*source);
    std::int32_t v = 0;
    EXPECT_TRUE(target->GetInteger("copy.x", v));
    EXPECT_EQ(v, 2);
    EXPECT_TRUE(target->GetInteger("copy.t", v));
    EXPECT_FALSE(target->HasProperty("copy.g"));
}

TEST_F(PropertySetTest, CopyAllPropertiesFromLetsTheNearestSetWin)
{
    auto parent = NewSet("All.Parent");
    auto child = NewSet("All.Child");
    child->SetParent(parent);
    parent->SetInteger("all.x", 1);
    parent->SetInteger("all.p", 10);
    child->SetInteger("all.x", 2);
    auto target = NewSet("All.Target");
    target->SetInteger("all.own", 5);
    target->SetInteger("all.p", 50);

    // The walk runs from child to parent. It takes all.x as 2 from the child first, so the
    // parent's 1 comes too late, and the parent's all.p of 10 does not displace the target's 50.
    target->CopyAllPropertiesFrom(*child);
    std::int32_t v = 0;
    EXPECT_TRUE(target->GetInteger("all.x", v));
    EXPECT_EQ(v, 2);
    EXPECT_TRUE(target->GetInteger("all.p", v));
    EXPECT_EQ(v, 50);  // already present: kept
    // Values are copied but the inheritance link is not, so later additions to the source's parent
    // do not show up in the target.
    EXPECT_FALSE(target->GetParent());

    // The walk stops on reaching the target itself.
    auto below = NewSet("All.Below");
    // Makes the target the parent of its own source, so the walk would otherwise go on to copy the
    // target into itself.
    below->SetParent(target);
    below->SetInteger("all.b", 1);
    target->CopyAllPropertiesFrom(*below);
    EXPECT_TRUE(target->HasProperty("all.b"));
}

TEST_F(PropertySetTest, InheritanceCyclesAreRefused)
{
    auto a = NewSet("Cyc.A");
    auto b = NewSet("Cyc.B");
    auto c = NewSet("Cyc.C");
    ASSERT_TRUE(a->SetParent(b));
    ASSERT_TRUE(b->SetParent(c));
    // With A inheriting from B and B from C, this link would close a ring and lookups of an
    // unknown name would go round without end. The self-link below is the shortest such ring.
    EXPECT_FALSE(c->SetParent(a));
    EXPECT_FALSE(a->SetParent(a));
    EXPECT_FALSE(c->GetParent());
    // One report for each refused link; the two accepted links added none.
    ASSERT_EQ(reports_.size(), 2u);
    EXPECT_EQ(reports_[0], "PropertySet::SetParent : Cyc.C cannot inherit from Cyc.A, which inherits from it");
    EXPECT_FALSE(a->HasProperty("cyc.none"));  // lookups still end
    a->SetParent(SmartPointer<PropertySet>());
}

TEST_F(PropertySetTest, RegisteringASecondSetMergesIntoTheFirst)
{
    auto first = NewSet("Reg.Merge");
    first->SetInteger("reg.a", 1);
    first->SetInteger("reg.b", 2);
    ASSERT_TRUE(RegisterPropertySet(first));

    auto second = NewSet("Reg.Merge");
    second->SetInteger("reg.b", 20);
    second->SetInteger("reg.c", 30);
    // The name is already registered, so the values go into the first set: reg.b changes from 2 to
    // 20, reg.c is added and reg.a stays 1. The call still returns true, and a lookup gives the
    // first object, not the one passed here.
    ASSERT_TRUE(RegisterPropertySet(second));

    SmartPointer<PropertySet> found;
    ASSERT_TRUE(GetPropertySet("Reg.Merge", found));
    EXPECT_EQ(found.Get(), first.Get());
    std::int32_t v = 0;
    EXPECT_TRUE(found->GetInteger("reg.a", v));
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(found->GetInteger("reg.b", v));
    EXPECT_EQ(v, 20);
    EXPECT_TRUE(found->GetInteger("reg.c", v));
    EXPECT_EQ(v, 30);
    // A failed lookup clears the pointer, which until now held the first set.
    EXPECT_FALSE(GetPropertySet("Reg.Nobody", found));
    EXPECT_FALSE(found);
}

TEST_F(PropertySetTest, OnlyValidSetsRegister)
{
    EXPECT_FALSE(RegisterPropertySet(SmartPointer<PropertySet>()));
    // Counted before the unnamed set is tried, so the single report belongs to the null pointer.
    EXPECT_EQ(reports_.size(), 1u);
    auto unnamed = NewSet();
    EXPECT_FALSE(unnamed->IsValid());
    EXPECT_FALSE(RegisterPropertySet(unnamed));
}

TEST_F(PropertySetTest, NextPropertySetNameWalksInRegistrationOrder)
{
    for (const char* name : {"Next.One", "Next.Two", "Next.Three"}) RegisterPropertySet(NewSet(name));
    std::vector<std::string> seen;
    // An empty name asks for the first set. Each call replaces the name with the one registered
    // after it, and at the end returns false and empties it, ready for a new walk.
    std::string name;
    while (NextPropertySetName(name)) seen.push_back(name);
    EXPECT_EQ(name, "");
    // Sets registered by earlier tests in the same process may come first, so the order is checked
    // from Next.One onward.
    const auto at = std::find(seen.begin(), seen.end(), "Next.One");
    ASSERT_NE(at, seen.end());
    // Guards the two reads past the iterator below; the distance counts Next.One itself, hence 3.
    ASSERT_GE(std::distance(at, seen.end()), 3);
    EXPECT_EQ(*(at + 1), "Next.Two");
    EXPECT_EQ(*(at + 2), "Next.Three");

    // An unknown name ends the walk instead of starting it over.
    name = "Next.Unregistered";
    EXPECT_FALSE(NextPropertySetName(name));
    EXPECT_EQ(name, "");
}

TEST_F(PropertySetTest, DerivedSetsBuiltInCodeInheritFromRegisteredOnes)
{
    auto standard = NewSet("Code.Standard");
    standard->SetInteger("code.range", 100);
    standard->SetReal("code.fuel", 0.5);
    ASSERT_TRUE(RegisterPropertySet(standard));

    auto strike = NewSet("Code.Strike");
    SmartPointer<PropertySet> parent;
    ASSERT_TRUE(GetPropertySet("Code.Standard", parent));
    ASSERT_TRUE(strike->SetParent(parent));
    ASSERT_TRUE(strike->DeclareProperty("code.isStrike"));
    ASSERT_TRUE(RegisterPropertySet(strike));
    // Written after registration, yet the lookup below sees 250: the register shares the set and
    // does not take a snapshot. The fuel value still comes from the parent.
    ASSERT_TRUE(strike->SetInteger("code.range", 250));

    SmartPointer<PropertySet> found;
    ASSERT_TRUE(GetPropertySet("Code.Strike", found));
    std::int32_t range = 0;
    double fuel = 0;
    EXPECT_TRUE(found->GetInteger("code.range", range));
    EXPECT_EQ(range, 250);
    EXPECT_TRUE(found->GetReal("code.fuel", fuel));
    EXPECT_EQ(fuel, 0.5);
    EXPECT_TRUE(found->HasProperty("code.isStrike"));
    EXPECT_FALSE(standard->HasProperty("code.isStrike"));
}

TEST(PropertySetManagerFresh, NothingRegisteredYieldsNoName)
{
    // Run in a fresh process: the register is process-wide and never emptied.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in the child process, where the test's own checks cannot report back, so
    // the outcome travels as the exit code: 0 when no name was found and the string is empty.
    EXPECT_EXIT(
        {
            std::string name;
            const bool found = NextPropertySetName(name);
            std::exit(!found && name.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(PropertyItem, EqualsComparesValuesOfTheSameType)
{
    // The factory takes the type as a raw byte, so the enum has to be cast.
    auto make = [](PropertyType type) { return CreatePropertyItem(static_cast<std::uint8_t>(type)); };
    auto i1 = make(PropertyType::Integer), i2 = make(PropertyType::Integer);
    auto r1 = make(PropertyType::Real), s1 = make(PropertyType::String), s2 = make(PropertyType::String);
    auto p1 = make(PropertyType::PropertySet), p2 = make(PropertyType::PropertySet);
    auto n1 = make(PropertyType::Null), n2 = make(PropertyType::Null);
    i1->SetInteger(4);
    i2->SetInteger(4);
    EXPECT_TRUE(i1->Equals(*i2));
    i2->SetInteger(5);
    EXPECT_FALSE(i1->Equals(*i2));
    r1->SetReal(4.0);
    EXPECT_FALSE(i1->Equals(*r1));  // types differ
    s1->SetString("abc");
    s2->SetString("abc");
    EXPECT_TRUE(s1->Equals(*s2));
    s2->SetString("abd");
    EXPECT_FALSE(s1->Equals(*s2));
    p1->SetPropertySet(NewSet("Eq.One"));
    p2->SetPropertySet(NewSet("Eq.Two"));
    EXPECT_TRUE(p1->Equals(*p2));  // referenced sets are not compared
    EXPECT_TRUE(n1->Equals(*n2));
    // A byte that matches no known type yields a null item, so callers that read the byte from
    // data must test the result.
    EXPECT_FALSE(CreatePropertyItem(5));

    const struct {
        PropertyType type;
        const char* name;
    } names[] = {{PropertyType::Integer, "Integer"}, {PropertyType::PropertySet, "PropertySet"},
                 {PropertyType::Real, "Real"},       {PropertyType::String, "String"},
                 {PropertyType::Null, "Null"}};
    for (const auto& n : names) {
        std::string typeName;
        make(n.type)->GetTypeName(typeName);
        EXPECT_EQ(typeName, n.name);
    }
    std::int32_t v = 7;
    // A Null item refuses integers in both directions; it does not turn into an Integer when
    // written to.
    EXPECT_FALSE(n1->GetInteger(v));
    EXPECT_FALSE(n1->SetInteger(1));
}

}  // namespace
