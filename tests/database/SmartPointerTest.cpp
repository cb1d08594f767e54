/*
 * Follows the reference count of one object through every way a SmartPointer can take, copy, swap
 * or drop it. Thing carries its own counter, which starts at 1 for the creator, and reports its
 * destruction through an int that belongs to the test. The tests therefore read Count while the
 * object lives and the int once it may be gone.
 */
#include <gtest/gtest.h>

#include <utility>

#include "database/SmartObject.h"
#include "database/SmartPointer.h"

namespace {

class IThing : public virtual ISmartObject {
public:
    virtual int Value() const = 0;
};

// A shared class as the library writes them: the counter is a member, not a base.
class Thing : public IThing {
public:
    explicit Thing(int* destroyed) : m_destroyed(destroyed) {}
    // Counts into the caller's variable, which must outlive the object.
    virtual ~Thing() { ++*m_destroyed; }
    std::uint32_t AddRef() override { return m_counter.AddRef(); }
    std::uint32_t Release() override { return m_counter.Release(); }
    int Value() const override { return 7; }
    std::uint32_t Count() const { return m_counter.GetCount(); }

private:
    // The counter is given its owner so that it can delete the whole Thing when the count reaches
    // zero.
    SmartObject<Thing> m_counter{this};
    int* m_destroyed;
};

// The creation protocol: construct (1), temporary holder (2), result holder (3), temporary gone (2),
// creation reference dropped (1).
SmartPointer<IThing> Create(int* destroyed, std::uint32_t* countAfter)
{
    SmartPointer<IThing> result;
    Thing* t = new Thing(destroyed);
    {
        SmartPointer<IThing> temp;
        temp.Assign(t);
        result = temp;
    }
    // The arrow calls the object's own Release and drops the creation reference, while result
    // keeps its pointer. With a dot it would empty result instead.
    result->Release();
    *countAfter = t->Count();
    return result;
}

}  // namespace

// The count lives in the object, so the pointer has no room for, or need of, a separate control
// block.
TEST(SmartPointer, IsOnePointerWide) { EXPECT_EQ(sizeof(SmartPointer<IThing>), sizeof(void*)); }

TEST(SmartPointer, CreationProtocolLeavesOneReference)
{
    int destroyed = 0;
    std::uint32_t count = 0;
    {
        SmartPointer<IThing> p = Create(&destroyed, &count);
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(p->Value(), 7);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(SmartPointer, SelfAssignmentKeepsObjectAlive)
{
    int destroyed = 0;
    Thing* t = new Thing(&destroyed);
    SmartPointer<IThing> p;
    p.Assign(t);
    t->Release();  // creation reference
    ASSERT_EQ(t->Count(), 1u);
    // The count is 1 here, so releasing the old pointer before adding the new reference would
    // delete the object being assigned. The copy assignment through alias below runs the same
    // risk.
    p.Assign(t);
    EXPECT_EQ(t->Count(), 1u);
    SmartPointer<IThing>& alias = p;
    p = alias;
    EXPECT_EQ(t->Count(), 1u);
    EXPECT_EQ(destroyed, 0);
    p.Release();
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(p);
    p.Release();  // empty stays empty
    EXPECT_EQ(p.Get(), nullptr);
}

// The count runs 1 at creation, 2 with a, 3 with b, 4 with c, and back to 2 when the inner block
// ends. Dropping the creation reference leaves a as the only holder.
TEST(SmartPointer, CopiesCountAndLastReleaseDeletes)
{
    int destroyed = 0;
    Thing* t = new Thing(&destroyed);
    SmartPointer<IThing> a;
    a.Assign(t);
    EXPECT_EQ(t->Count(), 2u);
    {
        SmartPointer<IThing> b(a);
        SmartPointer<IThing> c;
        c = b;
        EXPECT_EQ(t->Count(), 4u);
    }
    EXPECT_EQ(t->Count(), 2u);
    EXPECT_EQ(t->Release(), 1u);
    SmartPointer<IThing> empty;
    a = empty;  // drops the last reference
    EXPECT_EQ(destroyed, 1);
}

TEST(SmartPointer, AssigningAnotherObjectReleasesTheOld)
{
    // Declared before p, so t2 can still count its destruction when p lets go of it at the end of
    // the test.
    int d1 = 0, d2 = 0;
    Thing* t1 = new Thing(&d1);
    Thing* t2 = new Thing(&d2);
    SmartPointer<IThing> p;
    p.Assign(t1);
    t1->Release();
    p.Assign(t2);
    t2->Release();
    EXPECT_EQ(d1, 1);
    EXPECT_EQ(d2, 0);
    EXPECT_EQ(p.Get(), t2);
}

// The counter starts at 1, so two releases take it to 0 and then to its maximum, and the next
// AddRef must end the process. EXPECT_DEATH runs the block in a child process and looks for
// "overflow" in its error output.
TEST(SmartObjectDeathTest, CountLimitIsFatal)
{
    struct Plain {
        virtual ~Plain() = default;
    };
    EXPECT_DEATH(
        {
            SmartObject<Plain> c(nullptr);
            c.Release();  // 0, no owner: nothing deleted
            c.Release();  // wraps to the maximum on purpose
            c.AddRef();
        },
        "overflow");
}
