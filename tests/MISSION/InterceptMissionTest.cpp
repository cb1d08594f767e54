// Intercept missions: the kind's default parameter set over the standard one.
#include <gtest/gtest.h>

#include <string>

#include "MISSION/MissionSettings.h"
#include "common/PropertySetManager.h"
#include "../Arena/Formation/FormationFixture.h"

namespace {

class InterceptMissionTest : public formtest::FormationFixture {
protected:
    void SetUp() override
    {
        FormationFixture::SetUp();
        InitMissionParameterDefaults();
    }
};

TEST_F(InterceptMissionTest, TheDefaultSetSetsItsOwnValuesAndInheritsTheRest)
{
    SmartPointer<PropertySet> set;
    ASSERT_TRUE(GetPropertySet("MissionDefault_Intercept", set));
    struct Case {
        const char* key;
        std::int32_t value;
    };
    for (const Case k : {Case{"ReengageTime[Ignore][Aircraft]", 60}, Case{"ReengageTime[Engage][Aircraft]", 5},
                         Case{"ReengageTime[Shadow][Torpedo]", 120}, Case{"ReengageTime[Evade][Air-to-Air Missile]", 1},
                         Case{"ReengageTime[Investigate][Surface Vessel]", 45}, Case{"ReengageTime[Investigate][Missile]", 1},
                         Case{"ReengageTime[Engage][Mine]", 15}, Case{"MissionTargetPriority_TypeMatch", 10},
                         Case{"MissionTargetPriority[Torpedo]", 90}, Case{"MissionTargetPriority[Aircraft]", 80},
                         Case{"DefaultRadarIntermittanceStandbyDuration", 1800}, Case{"DefaultECMIntermittanceStandbyVariance", 60},
                         Case{"StandardAltitudeMode[Sub][Air]", 1}, Case{"StandardThrottle[Surface]", 0},
                         Case{"StandardThrottle[Sub]", 0},
                         // Inherited from the standard set.
                         Case{"MissionTargetPriority_TargetMatch", 100}, Case{"MissionTargetConcern", 0x3FFF},
                         Case{"MissionTargetPriority[Surface Vessel]", 10}}) {
        std::int32_t v = -1;
        EXPECT_TRUE(set->GetInteger(k.key, v)) << k.key;
        EXPECT_EQ(v, k.value) << k.key;
    }
    for (const char* target : {"None", "Surface", "Sub", "Air"}) {
        double altitude = 0;
        EXPECT_TRUE(set->GetReal(std::string("StandardAltitude[Air][") + target + "]", altitude)) << target;
        EXPECT_DOUBLE_EQ(altitude, 2001.0) << target;
    }
    EXPECT_TRUE(set->HasProperty("Mission_AttackWait"));
    EXPECT_TRUE(set->HasProperty("Mission_TrackUnengageableTarget"));
}

}  // namespace
