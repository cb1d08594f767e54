/*
 * Turns a world time and a position into daylight, twilight or night by table lookup. The time is
 * first shifted to the local time of the longitude; the local date and the latitude then pick
 * sunrise, sunset and twilight length, and the local minute of the day is compared with them.
 * Nothing is stored between calls, and the session is read only when the caller gives no time.
 */
#include "common/LightCondition.h"

#include <cstdlib>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Math/FixedPoint.h"

using namespace fixedpoint;

namespace {
// Minutes after local midnight; rows are half-months (row 2 * (month - 1), + 1 from the 16th), columns
// the latitude bands 0-10, 10-20, 20-30 degrees, then 5-degree bands from 30 to 85, then 85 and above.
// Sunrise 1440 with sunset 0: the sun does not rise; sunrise 0 with sunset 1440: it does not set.
constexpr std::int16_t kSunrise[24][15] = {
    {359, 377, 394, 416, 428, 442, 458, 479, 507, 543, 1440, 1440, 1440, 1440, 1440},
    {364, 378, 395, 409, 419, 432, 447, 465, 489, 524, 583, 1440, 1440, 1440, 1440},
    {362, 374, 386, 397, 405, 414, 426, 439, 457, 481, 517, 586, 1440, 1440, 1440},
    {360, 368, 376, 383, 389, 395, 402, 411, 422, 436, 458, 492, 563, 1440, 1440},
    {359, 363, 367, 371, 373, 376, 380, 384, 390, 397, 407, 422, 450, 521, 1440},
    {366, 368, 369, 371, 372, 373, 375, 376, 377, 384, 386, 388, 392, 360, 1440},
    {354, 349, 344, 339, 335, 331, 326, 319, 311, 301, 285, 261, 214, 5, 0},
    {352, 343, 333, 324, 317, 310, 300, 289, 274, 254, 224, 171, 0, 0, 0},
    {350, 338, 324, 311, 302, 290, 277, 260, 239, 208, 158, 0, 0, 0, 0},
    {349, 333, 316, 301, 289, 275, 258, 237, 208, 165, 78, 0, 0, 0, 0},
    {348, 330, 311, 293, 280, 264, 245, 220, 186, 131, 0, 0, 0, 0, 0},
    {348, 330, 309, 291, 277, 261, 241, 215, 179, 120, 0, 0, 0, 0, 0},
    {360, 342, 323, 302, 288, 273, 256, 234, 204, 160, 0, 0, 0, 0, 0},
    {349, 334, 317, 302, 290, 277, 260, 240, 212, 171, 91, 0, 0, 0, 0},
    {351, 339, 325, 314, 305, 294, 281, 266, 245, 217, 171, 64, 0, 0, 0},
    {353, 344, 335, 327, 321, 314, 305, 295, 281, 263, 236, 191, 68, 0, 0},
    {355, 351, 347, 343, 340, 337, 333, 328, 321, 313, 301, 282, 248, 151, 0},
    {357, 358, 358, 358, 359, 359, 359, 359, 359, 360, 360, 360, 361, 362, 367},
    {359, 364, 369, 374, 377, 381, 385, 391, 397, 406, 418, 438, 473, 573, 1440},
    {361, 370, 380, 388, 394, 402, 410, 421, 434, 451, 477, 521, 627, 1440, 1440},
    {363, 376, 390, 402, 411, 421, 434, 450, 470, 498, 542, 639, 1440, 1440, 1440},
    {364, 380, 397, 412, 423, 436, 452, 472, 498, 536, 604, 1440, 1440, 1440, 1440},
    {365, 382, 401, 418, 431, 446, 464, 486, 517, 563, 670, 1440, 1440, 1440, 1440},
    {365, 383, 403, 420, 433, 448, 467, 490, 522, 572, 1440, 1440, 1440, 1440, 1440},
};
// Shares the row and column layout of kSunrise, so one pair of indexes reads both tables; a change
// to the rows or bands of one has to be made in the other and in LightTimesAt.
constexpr std::int16_t kSunset[24][15] = {
    {1086, 1069, 1051, 1030, 1018, 1004, 988, 967, 942, 902, 0, 0, 0, 0, 0},
    {1076, 1062, 1045, 1031, 1021, 1008, 993, 975, 951, 916, 857, 0, 0, 0, 0},
    {1078, 1066, 1054, 1043, 1035, 1026, 1014, 1001, 983, 959, 923, 854, 0, 0, 0},
    {1080, 1072, 1064, 1057, 1051, 1045, 1038, 1029, 1018, 1004, 982, 948, 877, 0, 0},
    {1081, 1077, 1073, 1069, 1067, 1064, 1060, 1056, 1050, 1043, 1033, 1018, 990, 919, 0},
    {1092, 1091, 1090, 1088, 1087, 1086, 1085, 1084, 1083, 1081, 1078, 1072, 1066, 1050, 0},
    {1086, 1091, 1096, 1101, 1105, 1109, 1114, 1121, 1129, 1139, 1155, 1179, 1226, 1435, 1440},
    {1088, 1097, 1107, 1116, 1123, 1130, 1140, 1151, 1166, 1186, 1216, 1269, 1440, 1440, 1440},
    {1090, 1102, 1116, 1129, 1138, 1150, 1163, 1180, 1201, 1232, 1282, 1440, 1440, 1440, 1440},
    {1091, 1107, 1124, 1139, 1151, 1165, 1182, 1203, 1232, 1275, 1362, 1440, 1440, 1440, 1440},
    {1092, 1110, 1129, 1147, 1160, 1176, 1195, 1220, 1254, 1309, 1440, 1440, 1440, 1440, 1440},
    {1092, 1110, 1131, 1149, 1163, 1179, 1199, 1225, 1261, 1320, 1440, 1440, 1440, 1440, 1440},
    {1087, 1104, 1123, 1185, 1157, 1193, 1191, 1213, 1243, 1286, 1440, 1440, 1440, 1440, 1440},
    {1091, 1106, 1123, 1138, 1150, 1163, 1180, 1200, 1228, 1269, 1349, 1440, 1440, 1440, 1440},
    {1089, 1101, 1115, 1126, 1135, 1146, 1159, 1174, 1195, 1223, 1269, 1376, 1440, 1440, 1440},
    {1087, 1096, 1105, 1113, 1119, 1126, 1135, 1145, 1159, 1177, 1204, 1249, 1372, 1440, 1440},
    {1085, 1089, 1093, 1097, 1100, 1103, 1107, 1112, 1119, 1127, 1139, 1158, 1192, 1289, 1440},
    {1083, 1082, 1082, 1082, 1081, 1081, 1081, 1081, 1081, 1080, 1080, 1080, 1079, 1078, 1073},
    {1081, 1076, 1071, 1066, 1063, 1059, 1055, 1049, 1043, 1034, 1022, 1002, 967, 867, 0},
    {1079, 1070, 1060, 1052, 1046, 1038, 1030, 1019, 1006, 989, 963, 919, 813, 0, 0},
    {1077, 1064, 1050, 1038, 1029, 1019, 1006, 990, 970, 942, 898, 801, 0, 0, 0},
    {1076, 1060, 1043, 1028, 1017, 1004, 988, 968, 942, 904, 836, 0, 0, 0, 0},
    {1075, 1058, 1039, 1022, 1009, 994, 976, 954, 923, 877, 770, 0, 0, 0, 0},
    {1075, 1057, 1037, 1020, 1007, 992, 973, 950, 918, 868, 0, 0, 0, 0, 0},
};
// Added to both in the south, by the six-month-shifted month.
constexpr std::int16_t kSouthernCorrection[12] = {3, 10, 14, 15, 11, 5, -3, -9, -14, -15, -11, -5};
// Minutes of twilight by month and band (0-30, 30-40, then 5-degree bands up to 85 and above);
// 1440 twilight all night, 0 none.
constexpr std::int16_t kTwilight[12][12] = {
    {73, 83, 95, 103, 115, 132, 156, 0, 0, 0, 0, 0},
    {69, 81, 91, 99, 109, 124, 144, 176, 235, 0, 0, 0},
    {69, 81, 91, 100, 111, 126, 150, 185, 249, 300, 0, 0},
    {70, 85, 95, 110, 127, 155, 200, 1440, 1440, 1440, 1440, 1440},
    {71, 90, 111, 125, 175, 1440, 1440, 1440, 1440, 1440, 1440, 1440},
    {73, 95, 121, 147, 1440, 1440, 1440, 1440, 1440, 1440, 1440, 1440},
    {73, 94, 116, 140, 185, 1440, 1440, 1440, 1440, 1440, 1440, 1440},
    {71, 86, 104, 129, 142, 200, 1440, 1440, 1440, 1440, 1440, 1440},
    {69, 81, 95, 104, 116, 137, 168, 210, 1440, 1440, 1440, 1440},
    {69, 80, 92, 100, 110, 123, 142, 175, 215, 295, 1440, 1440},
    {73, 83, 95, 103, 115, 127, 151, 193, 280, 0, 0, 0},
    {75, 86, 97, 107, 119, 135, 163, 222, 0, 0, 0, 0},
};
// Latitudes count 245760 units to the degree. Without this cap 90 degrees would give sunrise
// column 90 / 5 - 3 = 15 and twilight column 90 / 5 - 6 = 12, each one past the end of its row.
constexpr std::int32_t kLatitudeLimit = 21872640;  ///< 89 degrees
constexpr std::int32_t kDeg30 = 7372800;
constexpr std::int32_t kDeg40 = 9830400;
constexpr std::int32_t kDeg10 = 2457600;
constexpr std::int32_t kDeg5 = 1228800;
}  // namespace

// Example: 35 degrees south on 20 January. The shifted month is 7, the row 2 * 6 + 1 = 13 and the
// column 35 / 5 - 3 = 4, which give 290 and 1150; the correction of -3 makes that sunrise 287 and
// sunset 1147.
LightTimes LightTimesAt(const ClockStamp& local, std::int32_t latitude) {
    // Negated in 64 bits because the lowest 32-bit value has no positive 32-bit counterpart.
    std::int64_t a = latitude < 0 ? -std::int64_t{latitude} : latitude;
    if (a > kLatitudeLimit) a = kLatitudeLimit;
    const bool south = latitude < 0;
    // A month outside 1 to 12 is read as January, which keeps the row within the 24 of the tables;
    // the day needs no check, as it only chooses between two rows.
    const int month = local.month >= 1 && local.month <= 12 ? local.month : 1;
    int rowMonth = month;
    if (south) {
        rowMonth += 6;
        if (rowMonth > 12) rowMonth -= 12;
    }
    const int row = 2 * (rowMonth - 1) + (local.day >= 16 ? 1 : 0);
    // Three 10-degree columns come before the 5-degree ones, so 30 degrees, with quotient 6, has
    // to land on column 3; from 85 degrees to the cap the quotient 17 gives the last column, 14.
    const int band = static_cast<int>(a < kDeg30 ? a / kDeg10 : a / kDeg5 - 3);
    LightTimes t;
    t.sunrise = kSunrise[row][band];
    t.sunset = kSunset[row][band];
    if (south) {
        // The 0 and 1440 markers are corrected too, so southern results can leave that range: a
        // sunrise of 0 in shifted month 7 becomes -3. Compare these times rather than testing for
        // the exact markers.
        t.sunrise += kSouthernCorrection[rowMonth - 1];
        t.sunset += kSouthernCorrection[rowMonth - 1];
    }
    const int twilightBand = a < kDeg30 ? 0 : a < kDeg40 ? 1 : static_cast<int>(a / kDeg5 - 6);
    t.twilight = kTwilight[month - 1][twilightBand];
    return t;
}

// With sunrise 359, sunset 1086 and twilight 73, minutes 287 to 358 and 1087 to 1158 are twilight,
// 360 to 1085 daylight and the rest night.
LightCondition LightConditionFor(std::int32_t minuteOfDay, const LightTimes& t) {
    const std::int32_t e = minuteOfDay, r = t.sunrise, s = t.sunset, tw = t.twilight;
    // The table markers need no branch of their own: with sunrise 1440 and sunset 0 the daylight
    // test cannot hold, and a twilight of 1440 then makes minutes 1 to 1439 twilight, while a
    // twilight of 0 leaves them night.
    if (r - tw < e && e < r) return LightCondition::Twilight;
    if (r < e && e < s) return LightCondition::Daylight;
    if (s < e && e < s + tw) return LightCondition::Twilight;
    return LightCondition::Night;
}

LightCondition LightConditionAtTime(const CalendarTime& world, const LatLonPoint& position) {
    ClockStamp stamp;
    // The calendar's month counts from 0, the stamp's from 1.
    stamp.month = static_cast<std::uint8_t>(world.month + 1);
    stamp.day = static_cast<std::uint8_t>(world.dayOfMonth);
    stamp.hour = static_cast<std::uint8_t>(world.hour);
    stamp.minute = static_cast<std::uint8_t>(world.minute);
    stamp.second = static_cast<std::uint8_t>(world.second);
    // Table row and minute of the day both come from the shifted stamp, so they belong to the same
    // local date and time.
    const ClockStamp local = ShiftClockStamp(stamp, position.longitude);
    return LightConditionFor(local.hour * 60 + local.minute, LightTimesAt(local, position.latitude));
}

LightCondition LightConditionAt(const LatLonPoint& position) {
    const Session* s = CurrentSession();
    // Without a session or its arena the answer is worked out for a value-initialised calendar
    // time.
    return LightConditionAtTime(s && s->arena ? s->arena->CurrentDate().ToCalendarTime() : CalendarTime{}, position);
}

LightCondition GetLightConditionAtPosition(LatLonPoint position) { return LightConditionAt(position); }
