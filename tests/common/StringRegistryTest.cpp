#include <gtest/gtest.h>

#include "common/StringRegistry.h"

// The registry is process-wide: this program registers names only in this test.
TEST(StringRegistry, IdsFollowFirstUseAndMapBack)
{
    std::string out = "junk";
    EXPECT_FALSE(GetString(1, out));  // fresh: nothing registered yet
    EXPECT_EQ(out, "");
    const auto speed = GetId("MaxSpeed");
    EXPECT_EQ(speed, 1u);
    EXPECT_EQ(GetID("maxspeed"), 2u);  // case matters
    EXPECT_EQ(GetId(""), 3u);          // the empty name is a name
    EXPECT_EQ(GetID("MaxSpeed"), speed);
    ASSERT_TRUE(GetString(2, out));
    EXPECT_EQ(out, "maxspeed");
    EXPECT_FALSE(GetString(4, out));
    EXPECT_EQ(out, "");
    EXPECT_FALSE(GetString(0, out));
    // Looking a name up registers nothing.
    EXPECT_EQ(StringRegistry::FindId("maxspeed"), 2u);
    EXPECT_EQ(StringRegistry::FindId("NeverSeen"), 0u);
    EXPECT_FALSE(GetString(4, out));
}
