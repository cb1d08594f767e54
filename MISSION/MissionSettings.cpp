/*
 * Builds the built-in mission parameter sets, keeps the process-wide mission rules, and reads and
 * writes the settings of a single mission. InitMissionParameterDefaults drives the first job: it
 * fills one standard set, then a set per mission kind that has the standard set as its parent and
 * stores mainly what differs. The Build functions write through a Builder, which also records each
 * key name and its id in file-level tables that the key lookups at the end read. Those tables are
 * therefore empty until the defaults have been built once. The rules object is separate from the
 * sets and feeds the starting pursuit radius of a newly constructed MissionSettings.
 */
#include "MISSION/MissionSettings.h"

#include <algorithm>
#include <limits>
#include <map>

#include "common/PropertySet.h"
#include "common/PropertySetManager.h"
#include "common/StringRegistry.h"

namespace {
MissionRules g_rules;
// Guards the build: set on entry to InitMissionParameterDefaults and cleared by ResetMissionRules,
// which leaves the two key tables below as they are.
bool g_defaultsBuilt = false;
// Keys in order of first registration. g_keyIds holds the same keys by name, and Register keeps
// the two in step.
std::vector<MissionParameterKey> g_keys;
std::map<std::string, std::uint32_t> g_keyIds;

// The order is fixed: the columns and rows of the value tables below, and bare index tests such as
// t == 2 for Sub, depend on it.
constexpr const char* kClasses[] = {"None", "Surface", "Sub", "Air"};
// Position matters twice. It is the column in each 14-entry array below, and it is the bit number
// in MissionTargetConcern, so Torpedo, at index 11, is bit 0x0800.
constexpr const char* kCategories[] = {"Surface Vessel", "Submarine", "Aircraft", "Missile", "Radar", "Runway",
                                       "Land Structure", "Hardened Structure", "Soft Target", "Hardened Target",
                                       "Base", "Torpedo", "Mine", "Air-to-Air Missile"};
// The loops that write ReengageTime test these positions as plain numbers: 1 is Engage, 2 is
// Investigate, 5 is Evade. Reordering the names would silently give the times to other actions.
constexpr const char* kActions[] = {"Ignore", "Engage", "Investigate", "Drop", "Shadow", "Evade"};
// Column order of the two 13-entry AssumedContact arrays in BuildStandardKeys.
constexpr const char* kContactTypes[] = {"Ship_VLarge", "Ship_Large", "Ship_Medium", "Ship_Small", "Ship_VSmall",
                                         "Ship", "Sub", "Plane", "Missile", "LandHard", "LandSoft", "Runway", "Other"};

// Keeps at most the first 63 characters of an index name, so two longer names that agree that far
// would give the same key.
std::string Index(const char* name) { return std::string(name).substr(0, 63); }
std::string Key(const std::string& base, const char* a) { return base + "[" + Index(a) + "]"; }
// The first index is the outer one: "SearchThrottle", "Air", "Surface" gives
// "SearchThrottle[Air][Surface]". Lookups by name need this exact spelling.
std::string Key(const std::string& base, const char* a, const char* b)
{
    return base + "[" + Index(a) + "][" + Index(b) + "]";
}

// Safe to repeat for the same key: emplace reports true only on the first insertion, so g_keys
// gets no duplicates when a mission kind overrides a standard key or the defaults are built again.
std::uint32_t Register(const std::string& key)
{
    const std::uint32_t id = StringRegistry::GetId(key);
    if (g_keyIds.emplace(key, id).second) g_keys.push_back({key, id});
    return id;
}

// Pairs each write to a property set with registration of its key, so that a stored value can also
// be found through the key list. It holds only a reference, so the set must outlive it.
struct Builder {
    PropertySet& set;
    // Makes the key known but leaves the set untouched, so the set has neither a value nor a
    // declaration for it.
    void KeyOnly(const std::string& key) { Register(key); }
    // Declares the property without giving it a value; what counts is that it is present in the
    // set.
    void Marker(const std::string& key)
    {
        Register(key);
        set.DeclareProperty(key);
    }
    void Integer(const std::string& key, std::int32_t v)
    {
        Register(key);
        set.SetInteger(key, v);
    }
    void Real(const std::string& key, double v)
    {
        Register(key);
        set.SetReal(key, v);
    }
};

// Per unit class (None, Surface, Sub, Air).
struct OneIndexReal {
    const char* key;
    double v[4];
};
// Same layout as OneIndexReal, but stored through SetInteger.
struct OneIndexInt {
    const char* key;
    std::int32_t v[4];
};
// Per unit class (rows) and target class (columns); nullopt-like "key only" rows use keyOnly.
struct TwoIndex {
    const char* key;
    // Chooses SetReal or SetInteger. Integer rows also keep their numbers as doubles in v and are
    // cast when written.
    bool real;
    bool keyOnly;
    double v[4][4];
};

// Read each row as v[unit][target]. For ProsecuteAltitude, unit Air is row 3 and target Sub is
// column 2, so ProsecuteAltitude[Air][Sub] is 11.
const TwoIndex kTwoIndex[] = {
    {"DriftThrottle", false, false, {{0, 1, 0, 1}, {0, 1, 0, 1}, {0, 0, 0, 0}, {1, 1, 1, 1}}},
    {"InterceptAltitude", true, false, {{0, 0, 0, 0}, {0, 0, 0, 0}, {-500, -50, -500, -20}, {2001, 0, 101, 50001}}},
    {"InterceptEngagedAltitude", true, false, {{0, 0, 0, 0}, {0, 0, 0, 0}, {-500, -500, -500, -500}, {2001, 0, 101, 50001}}},
    {"InterceptBaseThrottle", false, false, {{0, 1, 0, 1}, {2, 2, 2, 2}, {0, 0, 0, 0}, {2, 2, 2, 2}}},
    {"InterceptEngagedThrottle", false, false, {{0, 1, 0, 1}, {1, 1, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 1}}},
    {"InvestigateAltitude", true, false, {{0, 0, 0, 0}, {0, 0, 0, 0}, {-500, -50, -500, -20}, {2001, 50001, 101, 50001}}},
    {"LongInterceptAltitude", true, false, {{0, 0, 0, 0}, {0, 0, 0, 0}, {-500, -50, -500, -20}, {2001, 2001, 2001, 2001}}},
    {"ProsecuteAltitude", true, false, {{0, 0, 0, 0}, {0, 0, 0, 0}, {-50, -50, -500, -20}, {50001, 50001, 11, 50001}}},
    {"ProsecuteAltitudeMode", false, false, {{2, 2, 2, 2}, {2, 2, 2, 2}, {2, 2, 2, 2}, {2, 2, 2, 2}}},
    {"SearchThrottle", false, false, {{0, 1, 0, 1}, {1, 1, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 1}}},
    // Registered without a default: the getters fall back to their own standard altitude.
    {"StandardAltitude", true, true, {}},
    {"StandardAltitudeMode", false, false, {}},
};
// Columns follow kClasses, so CommAltitude is -20 for Sub and 50001 for Air.
const OneIndexReal kOneIndexReal[] = {
    {"CommAltitude", {0.0, 0.0, -20.0, 50001.0}},
    {"ReadyAltitude", {0.0, 0.0, -50.0, 2001.0}},
    {"ShadowAltitude", {0.0, 0.0, -500.0, 0.0}},
};
const OneIndexInt kOneIndexInt[] = {{"CommThrottle", {1, 1, 1, 1}}, {"ReadyThrottle", {1, 1, 1, 1}}, {"StandardThrottle", {1, 1, 1, 1}}};

// Fills the set that the mission kinds fall back on. It runs before the other Build functions, so
// its order of calls also decides the order of nearly all of g_keys; only the three MissionStrike_
// keys are added later.
void BuildStandardKeys(Builder& b)
{
    b.Marker("MissionParameterSet");
    b.Integer("Mission_AirGroupSize", 4);
    b.Integer("Mission_AirGroupSizeFocused", 4);
    b.Integer("Mission_AirGroupSizeSubTarget", 1);
    // These keys get an id but no entry in the standard set. A mission kind that wants one
    // declares or sets it itself, as BuildInterceptKeys does with Mission_AttackWait.
    for (const char* k : {"Mission_AirMaintainStationCoverage", "Mission_Board", "Mission_BoardTakeover",
                          "Mission_DoNotCloseToAttack", "Mission_TrackUnengageableTarget", "Mission_AttackWait",
                          "Mission_PatrolWaypointSelection"})
        b.KeyOnly(k);
    b.Integer("Mission_StrikeProsecuteUZ", 0);
    for (const char* k : {"Mission_StrikeAllowRedundancy", "Mission_NavPointBaseStandard", "Mission_NavPointVarianceStandard"})
        b.KeyOnly(k);
    const std::int32_t slowReengage[14] = {300, 300, 60, 5, 300, 300, 300, 300, 300, 300, 300, 120, 300, 5};
    const std::int32_t fastReengage[14] = {120, 120, 15, 1, 120, 120, 120, 120, 120, 120, 120, 120, 120, 1};
    // Writes 6 x 14 = 84 keys. ReengageTime[Engage][Aircraft] takes fastReengage[2] = 15, while
    // ReengageTime[Shadow][Aircraft] takes slowReengage[2] = 60.
    for (std::size_t a = 0; a < 6; ++a) {
        const bool fast = a == 1 || a == 5;  // Engage, Evade
        for (std::size_t c = 0; c < 14; ++c)
            b.Integer(Key("ReengageTime", kActions[a], kCategories[c]), fast ? fastReengage[c] : slowReengage[c]);
    }
    // One bit per entry of kCategories. 0x3FFF sets bits 0 to 13, which is all 14 categories.
    b.Integer("MissionTargetConcern", 0x3FFF);
    // Aircraft get 90; Missile, Torpedo and Air-to-Air Missile get 100; the other categories get
    // 10.
    const std::int32_t priority[14] = {10, 10, 90, 100, 10, 10, 10, 10, 10, 10, 10, 100, 10, 100};
    for (std::size_t c = 0; c < 14; ++c) b.Integer(Key("MissionTargetPriority", kCategories[c]), priority[c]);
    b.Integer("MissionAutoDefenseWeaponsFree", 1);
    b.Integer("MissionAutoDefenseWeaponsTight", 0);
    b.Integer("MissionTargetPriority_TargetMatch", 100);
    b.Integer("MissionTargetPriority_TypeMatch", 80);
    b.Integer("MissionTargetPriority_TypeHelo", 20);
    const std::int32_t defense[13] = {12, 12, 6, 2, 2, 1, 0, 1, 0, 0, 0, 0, 0};
    const std::int32_t survivability[13] = {500, 250, 120, 2, 20, 1, 20, 1, 1, 40, 10, 50, 0};
    for (std::size_t t = 0; t < 13; ++t) b.Integer(Key("AssumedContactDefense", kContactTypes[t]), defense[t]);
    for (std::size_t t = 0; t < 13; ++t) b.Integer(Key("AssumedContactSurvivability", kContactTypes[t]), survivability[t]);
    // The spelling "Intermittance" is part of the key. The mission kinds override these entries by
    // the same string, so correcting it in one place would create a second, unrelated key.
    const std::pair<const char*, std::int32_t> intermittence[] = {
        {"DefaultRadarIntermittanceStandbyDuration", 600}, {"DefaultRadarIntermittanceStandbyVariance", 50},
        {"DefaultRadarIntermittanceActiveDuration", 120},  {"DefaultRadarIntermittanceActiveVariance", 50},
        {"DefaultSonarIntermittanceStandbyDuration", 300}, {"DefaultSonarIntermittanceStandbyVariance", 50},
        {"DefaultSonarIntermittanceActiveDuration", 60},   {"DefaultSonarIntermittanceActiveVariance", 50},
        {"DefaultECMIntermittanceStandbyDuration", 300},   {"DefaultECMIntermittanceStandbyVariance", 50},
        {"DefaultECMIntermittanceActiveDuration", 120},    {"DefaultECMIntermittanceActiveVariance", 50},
    };
    for (const auto& [k, v] : intermittence) b.Integer(k, v);
    b.Integer("SearchBreakoffMin", 5);
    b.Integer("SearchBreakoffRange", 10);
    // Each class gets 3 real, 3 integer and 12 x 4 two-index keys, 54 in all, which makes 216 for
    // the four classes.
    for (std::size_t u = 0; u < 4; ++u) {
        // A class's one-index keys first, then its two-index keys.
        for (const auto& k : kOneIndexReal) b.Real(Key(k.key, kClasses[u]), k.v[u]);
        for (const auto& k : kOneIndexInt) b.Integer(Key(k.key, kClasses[u]), k.v[u]);
        for (const auto& k : kTwoIndex)
            for (std::size_t t = 0; t < 4; ++t) {
                const std::string key = Key(k.key, kClasses[u], kClasses[t]);
                // keyOnly has to be tested before real. StandardAltitude has both flags set and an
                // all-zero table, so testing real first would store 0 and the getters would no
                // longer see the value as absent.
                if (k.keyOnly) b.KeyOnly(key);
                else if (k.real) b.Real(key, k.v[u][t]);
                else b.Integer(key, static_cast<std::int32_t>(k.v[u][t]));
            }
    }
}

/// The patrol's own values over the standard set.
void BuildPatrolKeys(Builder& b)
{
    const std::int32_t slow[14] = {600, 600, 60, 60, 600, 600, 600, 600, 600, 600, 600, 120, 600, 60};
    const std::int32_t fast[14] = {45, 45, 15, 1, 45, 45, 45, 45, 45, 45, 45, 45, 45, 1};
    const std::int32_t investigate[14] = {60, 60, 30, 1, 60, 60, 60, 60, 60, 60, 60, 60, 60, 1};
    for (std::size_t a = 0; a < 6; ++a) {
        // Engage and Evade take the fast row, Investigate its own row, and Ignore, Drop and Shadow
        // the slow one. A missile is therefore 1 under Engage but 60 under Shadow.
        const std::int32_t* v = a == 1 || a == 5 ? fast : a == 2 ? investigate : slow;
        for (std::size_t c = 0; c < 14; ++c) b.Integer(Key("ReengageTime", kActions[a], kCategories[c]), v[c]);
    }
    // Bits 0 to 3 and 11 to 13: surface vessels, submarines, aircraft, missiles, torpedoes, mines
    // and air-to-air missiles. The radar, runway, structure, ground target and base bits are off.
    b.Integer("MissionTargetConcern", 0x380F);
    b.Integer("MissionTargetPriority_TypeMatch", 90);
    b.Integer(Key("MissionTargetPriority", "Torpedo"), 95);
    b.Integer(Key("MissionTargetPriority", "Aircraft"), 80);
    b.Integer("DefaultRadarIntermittanceStandbyDuration", 900);
    b.Integer("DefaultRadarIntermittanceActiveDuration", 300);
    b.Integer("DefaultSonarIntermittanceStandbyDuration", 600);
    b.Integer("DefaultECMIntermittanceStandbyVariance", 30);
    // The lowest finite double. numeric_limits<double>::min() would not do here, as it is the
    // smallest positive normal value.
    b.Real(Key("ReadyAltitude", "Sub"), -std::numeric_limits<double>::max());
    const double airStandard[4] = {2001.0, 50001.0, 2001.0, 50001.0};
    const double subStandard[4] = {-500.0, -50.0, -500.0, -20.0};
    for (std::size_t t = 0; t < 4; ++t) {
        // Supplies values for StandardAltitude, which the standard set leaves without any. The
        // Surface and None unit classes stay without one here too.
        b.Real(Key("StandardAltitude", "Air", kClasses[t]), airStandard[t]);
        b.Integer(Key("StandardAltitudeMode", "Air", kClasses[t]), 1);
        b.Real(Key("StandardAltitude", "Sub", kClasses[t]), subStandard[t]);
        // Only targets None and Sub, the two with -500 in subStandard, get mode 1. Against Surface
        // and Air the standard set's 0 still applies.
        if (t == 0 || t == 2) b.Integer(Key("StandardAltitudeMode", "Sub", kClasses[t]), 1);
    }
    b.Integer(Key("StandardThrottle", "Sub"), 0);
    b.Integer("Mission_PatrolWaypointSelection", 0);
    b.Integer("Mission_NavPointBaseStandard", 20);
    b.Integer("Mission_NavPointVarianceStandard", 80);
}

/// The transit's own values over the standard set.
void BuildTransitKeys(Builder& b)
{
    // Only the standby side of the radar cycle changes; the active duration of 120 and variance of
    // 50 still come from the standard set. No re-engage times are set either, so those are the
    // standard ones as well.
    b.Integer("DefaultRadarIntermittanceStandbyDuration", 1800);
    b.Integer("DefaultRadarIntermittanceStandbyVariance", 40);
    b.Integer("DefaultSonarIntermittanceStandbyDuration", 900);
    b.Integer("DefaultECMIntermittanceStandbyVariance", 90);
    // Covers only the case without a target class. StandardAltitude for a submarine against
    // Surface, Sub or Air gets no value in this set.
    b.Real(Key("StandardAltitude", "Sub", "None"), -std::numeric_limits<double>::max());
    b.Integer(Key("StandardAltitudeMode", "Sub", "None"), 1);
    b.Integer(Key("StandardThrottle", "Sub"), 0);
    b.Integer("Mission_PatrolWaypointSelection", 0);
    b.Integer("Mission_NavPointBaseStandard", 20);
    b.Integer("Mission_NavPointVarianceStandard", 40);
    b.Integer("MissionTargetConcern", 0x380F);
}

/// The re-engage times the reconnaissance sets share.
void BuildReconReengage(Builder& b)
{
    const std::int32_t slow[14] = {600, 600, 180, 180, 600, 600, 600, 600, 600, 600, 600, 300, 600, 180};
    const std::int32_t fast[14] = {300, 300, 60, 1, 300, 300, 300, 300, 300, 300, 300, 120, 300, 1};
    for (std::size_t a = 0; a < 6; ++a) {
        // Unlike in the standard set, Investigate counts as quick here, so looking at a surface
        // vessel again takes 300 rather than 600.
        const bool quick = a == 1 || a == 2 || a == 5;  // Engage, Investigate, Evade
        for (std::size_t c = 0; c < 14; ++c) b.Integer(Key("ReengageTime", kActions[a], kCategories[c]), quick ? fast[c] : slow[c]);
    }
}

// Used for the reconnaissance set, which also serves as a parent for electronic support, so a
// change here can reach that kind too.
void BuildReconKeys(Builder& b)
{
    BuildReconReengage(b);
    b.Integer("MissionTargetConcern", 0x380F);
    b.Integer("MissionTargetPriority_TypeMatch", 90);
    b.Integer(Key("MissionTargetPriority", "Aircraft"), 80);
    b.Integer("DefaultRadarIntermittanceStandbyDuration", 900);
    b.Integer("DefaultRadarIntermittanceStandbyVariance", 50);
    b.Integer("DefaultRadarIntermittanceActiveDuration", 300);
    b.Integer("DefaultRadarIntermittanceActiveVariance", 50);
    b.Integer("DefaultECMIntermittanceStandbyVariance", 60);
    const double sub[4] = {-50, -50, -500, -20}, air[4] = {50001, 50001, 2001, 2001};
    // Standard and intercept altitudes get the same numbers, so for these two unit classes an
    // intercept is set to the same altitude as normal movement against that target.
    for (std::size_t t = 0; t < 4; ++t) {
        b.Real(Key("StandardAltitude", "Sub", kClasses[t]), sub[t]);
        b.Real(Key("StandardAltitude", "Air", kClasses[t]), air[t]);
        b.Real(Key("InterceptAltitude", "Sub", kClasses[t]), sub[t]);
        b.Real(Key("InterceptAltitude", "Air", kClasses[t]), air[t]);
    }
    // Mode 1 goes to exactly the pairs that have -500 or 50001 in the arrays above; the other
    // pairs keep the standard 0.
    b.Integer(Key("StandardAltitudeMode", "Sub", "Sub"), 1);
    b.Integer(Key("StandardAltitudeMode", "Air", "None"), 1);
    b.Integer(Key("StandardAltitudeMode", "Air", "Surface"), 1);
    b.Integer("SearchBreakoffMin", 40);
    b.Integer("SearchBreakoffRange", 50);
    b.Integer("Mission_PatrolWaypointSelection", 0);
    b.Integer("Mission_NavPointBaseStandard", 20);
    b.Integer("Mission_NavPointVarianceStandard", 80);
}

// Holds only what differs from reconnaissance, apart from the shared re-engage times, which it
// writes again. Radar active duration becomes 900 instead of 300, for example, while the standby
// duration of 900 is left to the parent.
void BuildElectronicSupportKeys(Builder& b)
{
    BuildReconReengage(b);
    b.Integer("DefaultRadarIntermittanceActiveDuration", 900);
    b.Integer("DefaultRadarIntermittanceActiveVariance", 25);
    b.Real(Key("StandardAltitude", "Sub", "None"), -20);
    b.Integer(Key("StandardThrottle", "Sub"), 0);
}

// Sets no MissionTargetConcern, so the standard mask with all 14 categories stays in force, unlike
// the narrower mask of patrol, transit and reconnaissance.
void BuildGroundReconKeys(Builder& b)
{
    // Brings torpedoes down from the standard 100 to the 10 that most categories have.
    b.Integer(Key("MissionTargetPriority", "Torpedo"), 10);
    b.Integer("DefaultRadarIntermittanceStandbyDuration", 900);
    b.Integer("DefaultRadarIntermittanceActiveDuration", 300);
    b.Integer("DefaultSonarIntermittanceStandbyDuration", 600);
    b.Integer("DefaultECMIntermittanceStandbyVariance", 30);
    for (const char* target : {"None", "Surface"}) {
        b.Real(Key("StandardAltitude", "Air", target), 11.0);
        b.Real(Key("StandardAltitude", "Sub", target), -20.0);
    }
    b.Integer(Key("StandardThrottle", "Air"), 2);
    b.Integer(Key("StandardThrottle", "Sub"), 0);
    b.Integer(Key("SearchThrottle", "Surface", "Surface"), 2);
    b.Integer(Key("SearchThrottle", "Air", "Surface"), 2);
    b.Real(Key("InterceptAltitude", "Air", "Surface"), 50001.0);
    // The standard set only registers this key, so declaring it here is what makes it present for
    // this kind.
    b.Marker("Mission_DoNotCloseToAttack");
    b.Integer("Mission_PatrolWaypointSelection", 1);  // sequential
    b.Integer("Mission_NavPointBaseStandard", 100);
    b.Integer("Mission_NavPointVarianceStandard", 0);
}

// Narrows the re-engage times for Engage, Evade and Investigate; its slow row repeats the standard
// numbers. A surface vessel under Engage goes from 120 to 15.
void BuildInterceptKeys(Builder& b)
{
    const std::int32_t slow[14] = {300, 300, 60, 5, 300, 300, 300, 300, 300, 300, 300, 120, 300, 5};
    const std::int32_t fast[14] = {15, 15, 5, 1, 15, 15, 15, 15, 15, 15, 15, 15, 15, 1};
    const std::int32_t look[14] = {45, 45, 15, 1, 45, 45, 45, 45, 45, 45, 45, 45, 45, 1};
    for (std::size_t a = 0; a < 6; ++a) {
        const std::int32_t* row = (a == 1 || a == 5) ? fast : a == 2 ? look : slow;  // Engage, Evade; Investigate
        for (std::size_t c = 0; c < 14; ++c) b.Integer(Key("ReengageTime", kActions[a], kCategories[c]), row[c]);
    }
    b.Integer("MissionTargetPriority_TypeMatch", 10);
    // Lowers these three from the standard 100 to 90, which still leaves them above aircraft at 80
    // and the remaining categories at 10.
    for (const char* c : {"Missile", "Air-to-Air Missile", "Torpedo"}) b.Integer(Key("MissionTargetPriority", c), 90);
    b.Integer(Key("MissionTargetPriority", "Aircraft"), 80);
    b.Integer("DefaultRadarIntermittanceStandbyDuration", 1800);
    b.Integer("DefaultRadarIntermittanceStandbyVariance", 40);
    b.Integer("DefaultECMIntermittanceStandbyVariance", 60);
    // Air gets both an altitude and mode 1 against each target class. Sub gets only the mode, so
    // StandardAltitude for submarines still has no value in this set.
    for (const char* target : kClasses) {
        b.Real(Key("StandardAltitude", "Air", target), 2001.0);
        b.Integer(Key("StandardAltitudeMode", "Air", target), 1);
        b.Integer(Key("StandardAltitudeMode", "Sub", target), 1);
    }
    b.Integer(Key("StandardThrottle", "Surface"), 0);
    b.Integer(Key("StandardThrottle", "Sub"), 0);
    b.Marker("Mission_AttackWait");
    b.Marker("Mission_TrackUnengageableTarget");
}

// Sets altitudes only for the case without a target class and leaves StandardAltitudeMode at the
// standard 0. Re-engage times, priorities and throttles are the standard ones.
void BuildFerryKeys(Builder& b)
{
    b.Integer("DefaultRadarIntermittanceStandbyDuration", 1800);
    b.Integer("DefaultRadarIntermittanceStandbyVariance", 40);
    b.Integer("DefaultECMIntermittanceStandbyVariance", 180);
    b.Real(Key("StandardAltitude", "Air", "None"), 2001.0);
    b.Real(Key("StandardAltitude", "Sub", "None"), -500.0);
}

// The one kind that brings keys of its own: the three MissionStrike_ keys are not registered by
// BuildStandardKeys, so they are appended to the end of the key list when this runs.
void BuildStrikeKeys(Builder& b)
{
    const std::int32_t slow[14] = {900, 900, 60, 5, 900, 900, 900, 900, 900, 900, 900, 120, 0, 5};
    const std::int32_t fast[14] = {15, 15, 5, 1, 120, 120, 120, 120, 120, 120, 120, 120, 120, 1};
    const std::int32_t look[14] = {15, 15, 15, 1, 900, 900, 900, 900, 900, 900, 900, 900, 900, 1};
    for (std::size_t a = 0; a < 6; ++a) {
        const std::int32_t* row = (a == 1 || a == 5) ? fast : a == 2 ? look : slow;  // Engage, Evade; Investigate
        for (std::size_t c = 0; c < 14; ++c) b.Integer(Key("ReengageTime", kActions[a], kCategories[c]), row[c]);
    }
    b.Integer("Mission_AirGroupSize", 4);
    // Six times the standard focused size of 4, while the plain group size set above stays equal
    // to the standard one.
    b.Integer("Mission_AirGroupSizeFocused", 24);
    b.Integer("MissionStrike_TargetEngageReengageTime", 1);
    b.Integer("MissionStrike_ActiveEngageReengageTime", 15);
    b.Integer("MissionStrike_ActiveGetInfoReengageTime", 45);
    b.Integer("MissionTargetPriority_TypeMatch", 70);
    // Torpedo is not in this list, so it keeps the standard 100 and ranks above both missile
    // categories.
    for (const char* c : {"Missile", "Air-to-Air Missile"}) b.Integer(Key("MissionTargetPriority", c), 90);
    b.Integer(Key("MissionTargetPriority", "Aircraft"), 80);
    b.Integer("MissionTargetPriority_TypeHelo", 50);
    b.Integer("DefaultRadarIntermittanceStandbyDuration", 1800);
    b.Integer("DefaultRadarIntermittanceStandbyVariance", 40);
    b.Integer("DefaultSonarIntermittanceStandbyDuration", 600);
    b.Integer("DefaultSonarIntermittanceStandbyVariance", 120);
    b.Integer("DefaultECMIntermittanceStandbyVariance", 60);
    // Paired by position with targets, which leaves out None. These three columns therefore do not
    // line up with kClasses, and StandardAltitude against None gets no value here.
    const double sub[3] = {-50.0, -500.0, -20.0};
    const char* targets[3] = {"Surface", "Sub", "Air"};
    for (std::size_t t = 0; t < 3; ++t) {
        b.Real(Key("StandardAltitude", "Air", targets[t]), 2001.0);
        b.Real(Key("StandardAltitude", "Sub", targets[t]), sub[t]);
    }
    b.Integer(Key("StandardThrottle", "Surface"), 0);
    b.Integer(Key("StandardThrottle", "Air"), 0);
    b.Integer(Key("StandardThrottle", "Sub"), 1);
    b.Marker("Mission_AttackWait");
    b.Marker("Mission_TrackUnengageableTarget");
}

/// A per-kind set: the standard set as parent and the marker.
SmartPointer<PropertySet> KindSet(const char* name, const SmartPointer<PropertySet>& standard)
{
    // The key of the marker declared below is already registered by BuildStandardKeys, so it can
    // be declared directly without a Builder.
    auto set = AdoptSmart<PropertySet>(new PropertySet);
    set->SetName(name);
    set->SetParent(standard);
    set->DeclareProperty("MissionParameterSet");
    return set;
}
}  // namespace

// Hands out the live object. A change to it affects MissionSettings constructed afterwards, not
// existing ones, because the constructor copies the radius.
MissionRules& GetMissionRules() { return g_rules; }

// Also clears the built flag, so the next InitMissionParameterDefaults runs the whole build again.
// Registered property sets and recorded keys are not removed.
void ResetMissionRules()
{
    g_rules = MissionRules{};
    g_defaultsBuilt = false;
}

MissionSettings::MissionSettings()
    : pursuitRadius(static_cast<std::uint16_t>(std::clamp<std::int32_t>(g_rules.defaultPursuitRadius, 0, 1000)))
{
}

// Field order and widths form the stored layout. Read takes the fields back in the same sequence
// with no tags or lengths, so both must be changed together.
void MissionSettings::Write(ByteWriter& w) const
{
    w.u16(pursuitRadius);
    w.u32(flags);
    for (const std::uint16_t v : intermittence) w.u16(v);
    w.u32(parameterSet);
    w.u32(followOn);
    w.u32(startDelay_s);
    w.u32(startWindow_s);
}

bool MissionSettings::Read(ByteReader& r)
{
    // Reads into a temporary so that a short or bad input leaves this object unchanged. The
    // reader's state is checked once after the last field, before anything is copied over.
    MissionSettings read;
    read.pursuitRadius = r.u16();
    read.flags = r.u32();
    for (std::uint16_t& v : read.intermittence) v = r.u16();
    read.parameterSet = r.u32();
    read.followOn = r.u32();
    read.startDelay_s = r.u32();
    read.startWindow_s = r.u32();
    if (!r.ok()) return false;
    *this = read;
    return true;
}

// Already true while the build is still running, since the flag is set before the first set is
// filled.
bool MissionParameterDefaultsBuilt() { return g_defaultsBuilt; }

// Refers to the live vector. A first build appends to it, so iterators taken earlier may become
// invalid.
const std::vector<MissionParameterKey>& MissionParameterKeys() { return g_keys; }

// Expects the full key including its indices, such as "StandardThrottle[Sub]". An unknown name
// gives 0 and, unlike Register, is not added.
std::uint32_t MissionParameterKeyId(const std::string& name)
{
    const auto it = g_keyIds.find(name);
    return it == g_keyIds.end() ? 0 : it->second;
}

void InitMissionParameterDefaults()
{
    if (g_defaultsBuilt) return;
    // Set before the work starts, so a call that comes back here during the build returns at once
    // instead of starting over.
    g_defaultsBuilt = true;
    auto standard = AdoptSmart<PropertySet>(new PropertySet);
    standard->SetName("MissionDefault_Standard");
    Builder b{*standard};
    BuildStandardKeys(b);
    RegisterPropertySet(standard);
    // A set of that name registered before stays the registered object and took the values.
    GetPropertySet("MissionDefault_Standard", standard);

    // Recon must come before ElectronicSupport, whose step looks it up by name. NoMission has no
    // step of its own and carries just its name, parent and marker.
    for (const char* name : {"MissionDefault_Ferry", "MissionDefault_GroundRecon", "MissionDefault_Patrol",
                             "MissionDefault_Intercept", "MissionDefault_Recon", "MissionDefault_Strike",
                             "MissionDefault_Transit", "MissionDefault_Plotted", "MissionDefault_NoMission",
                             "MissionDefault_ElectronicSupport"}) {
        SmartPointer<PropertySet> set = KindSet(name, standard);
        // Plotted watches submarines, aircraft, missiles, torpedoes, mines and air-to-air missiles.
        if (std::string(name) == "MissionDefault_Plotted") set->SetInteger("MissionTargetConcern", 0x380E);
        if (std::string(name) == "MissionDefault_Patrol") {
            Builder pb{*set};
            BuildPatrolKeys(pb);
        }
        if (std::string(name) == "MissionDefault_Recon") {
            Builder rb{*set};
            BuildReconKeys(rb);
        }
        if (std::string(name) == "MissionDefault_ElectronicSupport") {
            // Electronic support inherits the reconnaissance set.
            SmartPointer<PropertySet> recon;
            // Replaces the parent given by KindSet. If the lookup fails, the standard set stays
            // the parent.
            if (GetPropertySet("MissionDefault_Recon", recon)) set->SetParent(recon);
            Builder eb{*set};
            BuildElectronicSupportKeys(eb);
        }
        if (std::string(name) == "MissionDefault_GroundRecon") {
            Builder gb{*set};
            BuildGroundReconKeys(gb);
        }
        if (std::string(name) == "MissionDefault_Intercept") {
            Builder ib{*set};
            BuildInterceptKeys(ib);
        }
        if (std::string(name) == "MissionDefault_Strike") {
            Builder sb{*set};
            BuildStrikeKeys(sb);
        }
        if (std::string(name) == "MissionDefault_Ferry") {
            Builder fb{*set};
            BuildFerryKeys(fb);
        }
        if (std::string(name) == "MissionDefault_Transit") {
            Builder tb{*set};
            BuildTransitKeys(tb);
        }
        SmartPointer<PropertySet> registered;
        if (GetPropertySet(name, registered)) registered->SetParent(standard);
        RegisterPropertySet(set);
    }
    // Runs last, when the standard set and the ten kind sets are already registered.
    LoadAllPropertySets();
}
